/*
 * Restyles a toggle button it does not own. Attach sets the button's background, watches it and
 * connects expose and pointer handlers with this object as data; the destructor forgets it again.
 * Pointer events drive state_, and each expose draws an indicator picture chosen from kind_, the
 * button's active flag and that state.
 */
#include "ToggleButtonLook.h"

#include "ResPicture.h"
#include "WidgetWatch.h"

ToggleButtonLook::~ToggleButtonLook()
{
    // Does nothing if the widget was already destroyed.
    ForgetWidget(&widget_, this);
}

void ToggleButtonLook::Attach(GtkWidget* widget)
{
    widget_ = widget;
    WatchWidget(&widget_);
    const GdkColor background = {0, 0xECEC, 0xE9E9, 0xD8D8};
    gtk_widget_modify_bg(widget_, GTK_STATE_NORMAL, &background);
    // Normal and prelight share one colour so hovering does not change GTK's background.
    gtk_widget_modify_bg(widget_, GTK_STATE_PRELIGHT, &background);
    g_signal_connect(widget_, "expose-event", G_CALLBACK(ExposeEventCallBack), this);
    g_signal_connect(widget_, "enter_notify_event", G_CALLBACK(OnEnter), this);
    g_signal_connect(widget_, "leave_notify_event", G_CALLBACK(OnLeave), this);
    g_signal_connect(widget_, "button_release_event", G_CALLBACK(OnRelease), this);
    g_signal_connect(widget_, "button_press_event", G_CALLBACK(OnPress), this);
}

gboolean ToggleButtonLook::ExposeEventCallBack(GtkWidget* widget, GdkEventExpose* event, gpointer self)
{
    ToggleButtonLook* look = static_cast<ToggleButtonLook*>(self);
    GTK_WIDGET_CLASS(G_OBJECT_GET_CLASS(widget))->expose_event(widget, event);
    const bool active = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget));
    const GtkAllocation& a = widget->allocation;
    cairo_t* cr = gdk_cairo_create(gtk_widget_get_window(widget));
    // The indicator area is blanked in the background colour first, so the previous picture never
    // shows through a transparent one.
    cairo_set_source_rgb(cr, 0xEC / 255.0, 0xE9 / 255.0, 0xD8 / 255.0);
    cairo_rectangle(cr, a.x, a.y, kToggleIndicatorWidth, kToggleIndicatorHeight);
    cairo_fill(cr);
    PaintResPicture(cr, ToggleIndicatorPicture(look->kind_, active, look->state_.State()),
                    a.x + kTogglePictureDx, a.y + kTogglePictureDy);
    cairo_destroy(cr);
    return TRUE;
}

gboolean ToggleButtonLook::OnEnter(GtkWidget* widget, GdkEventCrossing*, gpointer self)
{
    // Each pointer handler returns FALSE so GTK's own handling of the button still runs.
    static_cast<ToggleButtonLook*>(self)->state_.OnEnter();
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean ToggleButtonLook::OnLeave(GtkWidget* widget, GdkEventCrossing*, gpointer self)
{
    static_cast<ToggleButtonLook*>(self)->state_.OnLeave();
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean ToggleButtonLook::OnRelease(GtkWidget* widget, GdkEventButton* event, gpointer self)
{
    // The release always counts as inside the button.
    static_cast<ToggleButtonLook*>(self)->state_.OnRelease(event->button, true);
    gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean ToggleButtonLook::OnPress(GtkWidget* widget, GdkEventButton* event, gpointer self)
{
    static_cast<ToggleButtonLook*>(self)->state_.OnPress(event->button);
    gtk_widget_queue_draw(widget);
    return FALSE;
}
