/*
 * Polls the toplevels on a GLib timer, which keeps firing inside a dialog's nested gtk_dialog_run
 * loop. Poll picks the mapped modal dialog and answers it on the third poll that finds it. It then
 * keeps polling until that dialog is no longer the one found, or forces the dialog shut at the
 * deadline. Poll clears source_ whenever it stops the timer, so the destructor removes only a
 * timer still running.
 */
#include "ModalDialogAnswerer.h"

#include "GuiEvents.h"
#include "GuiWait.h"

namespace {
constexpr guint kPollMs = 20;
// Polls the dialog must have been mapped for before it is answered, so that it has
// been laid out and drawn.
constexpr int kSettlePolls = 3;
} // namespace

// Monotonic time is in microseconds, hence the stretched ms times 1000: 5000 ms gives 5000000.
ModalDialogAnswerer::ModalDialogAnswerer(Answer answer, int timeoutMs)
    : answer_(std::move(answer)), deadline_(g_get_monotonic_time() + static_cast<gint64>(gui_wait::Stretched(timeoutMs)) * 1000)
{
    source_ = g_timeout_add(kPollMs, Poll, this);
}

ModalDialogAnswerer::~ModalDialogAnswerer()
{
    if (source_)
        g_source_remove(source_);
}

GtkDialog* ModalDialogAnswerer::FindModalDialog()
{
    GtkDialog* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    // When several modal dialogs are mapped, the last one in the toplevel list is the one
    // returned.
    for (GList* it = toplevels; it; it = it->next) {
        GtkWidget* widget = GTK_WIDGET(it->data);
        if (GTK_IS_DIALOG(widget) && gtk_window_get_modal(GTK_WINDOW(widget)) && gtk_widget_get_mapped(widget))
            found = GTK_DIALOG(widget);
    }
    g_list_free(toplevels);
    return found;
}

GtkWidget* ModalDialogAnswerer::ButtonForResponse(GtkDialog* dialog, int response)
{
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(dialog->action_area));
    for (GList* it = children; it; it = it->next) {
        GtkWidget* child = GTK_WIDGET(it->data);
        // When several buttons give the response, the last one found wins.
        if (gtk_dialog_get_response_for_widget(dialog, child) == response)
            found = child;
    }
    g_list_free(children);
    return found;
}

ModalDialogAnswerer::Answer ModalDialogAnswerer::ClickResponse(int response)
{
    return [response](GtkDialog* dialog) {
        if (GtkWidget* button = ButtonForResponse(dialog, response))
            gui_events::Click(button);
    };
}

// No window manager hands out focus, so focus and the pointer are put on the dialog before the key
// is sent.
ModalDialogAnswerer::Answer ModalDialogAnswerer::TapKey(unsigned keyval)
{
    return [keyval](GtkDialog* dialog) {
        gui_events::Focus(GTK_WIDGET(dialog));
        gui_events::MovePointer(gui_events::CentreOf(GTK_WIDGET(dialog)));
        gui_events::TapKey(keyval);
    };
}

ModalDialogAnswerer::Answer ModalDialogAnswerer::Respond(int response)
{
    return [response](GtkDialog* dialog) { gtk_dialog_response(dialog, response); };
}

gboolean ModalDialogAnswerer::Poll(gpointer self)
{
    ModalDialogAnswerer* answerer = static_cast<ModalDialogAnswerer*>(self);
    GtkDialog* dialog = FindModalDialog();

    // After the answer, any change in the dialog found ends polling: either the answered dialog
    // closed, or another dialog took its place.
    if (answerer->answered_ && dialog != answerer->dialog_) {
        answerer->source_ = 0; // the answered dialog is gone: done
        return FALSE;
    }
    if (g_get_monotonic_time() >= answerer->deadline_) {
        answerer->timedOut_ = true;
        if (dialog) {
            // The delete response ends an ordinary dialog's run. The hide that follows covers
            // wizards that stop the response.
            gtk_dialog_response(dialog, GTK_RESPONSE_DELETE_EVENT);
            // The wizards stop every response: hiding ends gtk_dialog_run for them too.
            gtk_widget_hide(GTK_WIDGET(dialog));
        }
        answerer->source_ = 0;
        return FALSE;
    }
    if (!answerer->answered_ && dialog) {
        // A different dialog restarts the count, so each dialog is answered on the third poll that
        // finds it, about 40 ms after it was first seen at 20 ms intervals.
        if (dialog != answerer->dialog_) {
            answerer->dialog_ = dialog;
            answerer->mappedPolls_ = 0;
        }
        if (++answerer->mappedPolls_ >= kSettlePolls) {
            answerer->answered_ = true;
            const gchar* title = gtk_window_get_title(GTK_WINDOW(dialog));
            // An untitled dialog gives an empty title.
            answerer->title_ = title ? title : "";
            answerer->answer_(dialog);
        }
    }
    return TRUE;
}
