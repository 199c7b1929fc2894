/*
 * Builds and runs the modal GTK restore wizard: a drawn head, a notebook without tabs holding one
 * page object per position, and a Back/Next/Cancel row with a help area at its other end. Button,
 * key and close signals go to the current page's handlers, and the pages call back into
 * SetCurrentPage, the Show/Enable methods and DestoryDlg. RunDlg shows the window and blocks in
 * gtk_dialog_run until DestoryDlg hides it. It then deletes the pages, the window and the object
 * itself, so the wizard must come from new and must not be used after RunDlg. File-scope globals
 * hold the live count, the last wizard built and the factory for the command object.
 */
#include "CRestoreWizardDialog.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <atomic>

#include "CBaseWizardPage.h"
#include "CHelpViewerLauncher.h"
#include "EnvRoot.h"
#include "EnvScriptsInBackground.h"
#include "IEnvCommandRunner.h"
#include "ITasque.h"
#include "RestorePages.h"
#include "VessmarRescan.h"
#include "WizardHead.h"
#include "WizardKeys.h"
#include "WizardPageArea.h"

namespace {
// Goes up in the constructor and down in the destructor; LiveCount reads it.
std::atomic<int> g_liveRestoreWizards{0};
// Holds the last wizard constructed. A destructor clears it only when it still names that wizard,
// so destroying an older wizard leaves a newer one in place.
CRestoreWizardDialog* g_runningRestoreWizard = nullptr; // GTK work stays on the main thread
// Gives the command object to the one-argument constructor; SetCommandFactory swaps it, and
// passing null puts CreateTasqueObj back.
CRestoreWizardDialog::CommandFactory g_restoreCommandFactory = CreateTasqueObj;
} // namespace

CRestoreWizardDialog::CRestoreWizardDialog(GtkWidget* parent)
    : CRestoreWizardDialog(parent, g_restoreCommandFactory(), MakeRestorePage)
{
}

void CRestoreWizardDialog::SetCommandFactory(CommandFactory factory)
{
    g_restoreCommandFactory = factory != nullptr ? factory : CreateTasqueObj;
}

// The wizard takes over tasque, and the destructor calls Release on it. Running() already returns
// this wizard while Build makes the pages.
CRestoreWizardDialog::CRestoreWizardDialog(GtkWidget* parent, ITasque* tasque, PageMaker maker)
    : m_maker(std::move(maker))
{
    ++g_liveRestoreWizards;
    g_runningRestoreWizard = this;
    m_info.pTasque = tasque;
    Build(parent);
}

CRestoreWizardDialog::~CRestoreWizardDialog()
{
    // DeletePages nulls each slot, so this second call after RunDlg deletes nothing.
    DeletePages();
    // RunDlg destroys the window before the wizard goes; a wizard deleted without a
    // run takes its window along, so that nothing in it calls back here afterwards.
    if (m_dialog)
        gtk_widget_destroy(m_dialog);
    if (m_info.pTasque)
        m_info.pTasque->Release();
    --g_liveRestoreWizards;
    if (g_runningRestoreWizard == this)
        g_runningRestoreWizard = nullptr;
}

int CRestoreWizardDialog::LiveCount()
{
    return g_liveRestoreWizards;
}

CRestoreWizardDialog* CRestoreWizardDialog::Running()
{
    return g_runningRestoreWizard;
}

void CRestoreWizardDialog::Build(GtkWidget* parent)
{
    m_dialog = gtk_dialog_new();
    // The weak pointer sets m_dialog to null once the window is destroyed. After RunDlg's destroy,
    // the checks in the destructor and DestoryDlg therefore skip the dead widget.
    g_object_add_weak_pointer(G_OBJECT(m_dialog), reinterpret_cast<gpointer*>(&m_dialog));
    gtk_window_set_title(GTK_WINDOW(m_dialog), kTitle);
    // Sized after its largest page once the pages are built (FitWizardPages); the
    // user may make it larger.
    gtk_window_set_resizable(GTK_WINDOW(m_dialog), TRUE);
    gtk_window_set_modal(GTK_WINDOW(m_dialog), TRUE);
    if (parent) {
        gtk_window_set_transient_for(GTK_WINDOW(m_dialog), GTK_WINDOW(parent));
        gtk_window_set_position(GTK_WINDOW(m_dialog), GTK_WIN_POS_CENTER_ON_PARENT);
    }
    gtk_window_set_decorated(GTK_WINDOW(m_dialog), TRUE);
    gtk_dialog_set_has_separator(GTK_DIALOG(m_dialog), FALSE);
    GdkColor background;
    gdk_color_parse("#E6EADC", &background);
    gtk_widget_modify_bg(m_dialog, GTK_STATE_NORMAL, &background);
    // The path is relative to the working directory; since no GError is taken, a missing file
    // leaves the window without an icon.
    gtk_window_set_icon_from_file(GTK_WINDOW(m_dialog), "../res/main16.ico", nullptr);

    m_headArea = gtk_drawing_area_new();
    // Wide enough that no page's title or subtitle runs under the wizard's picture.
    int headWidth = RestoreWizardRoute::kWidth;
    // Takes the widest of all heads: with kWidth 500 and one page head needing 560 pixels, the
    // area asks for 560.
    for (int position = 0; position < RESTORE_PAGE_COUNT; ++position) {
        const RestorePageHead head = RestoreWizardRoute::Head(position);
        headWidth = std::max(headWidth, WizardHeadWidthFor(m_headArea, head.title, head.subtitle));
    }
    gtk_widget_set_size_request(m_headArea, headWidth, RestoreWizardRoute::kHeadHeight);
    g_signal_connect(m_headArea, "expose-event", G_CALLBACK(OnHeadExpose), this);

    m_notebook = gtk_notebook_new();
    // Without tabs, the user can change pages only through SetCurrentPage.
    gtk_notebook_set_show_tabs(GTK_NOTEBOOK(m_notebook), FALSE);
    gtk_notebook_set_show_border(GTK_NOTEBOOK(m_notebook), FALSE);

    m_mainBox = gtk_vbox_new(FALSE, 0);
    m_pageArea = WrapWizardPages(m_notebook, background);
    gtk_box_pack_start(GTK_BOX(m_mainBox), m_headArea, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_mainBox), m_pageArea, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_mainBox), gtk_hseparator_new(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(m_dialog)->vbox), m_mainBox, TRUE, TRUE, 0);

    // The button row is the dialog's action area: Back, Next and Cancel at its right
    // end in that order (so Tab runs over them left to right), the help area at its
    // left end.
    m_buttonRow = GTK_DIALOG(m_dialog)->action_area;
    gtk_button_box_set_layout(GTK_BUTTON_BOX(m_buttonRow), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(m_buttonRow), 5);
    gtk_container_set_border_width(GTK_CONTAINER(m_buttonRow), 10);
    m_backButton = std::make_unique<CButtonPlus>("<_Back");
    m_nextButton = std::make_unique<CButtonPlus>("_Next>");
    m_cancelButton = std::make_unique<CButtonPlus>("_Cancel");
    m_back = m_backButton->GetButtonWidget();
    m_next = m_nextButton->GetButtonWidget();
    m_cancel = m_cancelButton->GetButtonWidget();
    // Underline use is turned on so the "_" in each label becomes an Alt mnemonic.
    for (CButtonPlus* button : {m_backButton.get(), m_nextButton.get(), m_cancelButton.get()}) {
        button->SetSize(80, 30);
        gtk_button_set_use_underline(GTK_BUTTON(button->GetButtonWidget()), TRUE);
    }
    gtk_box_pack_start(GTK_BOX(m_buttonRow), m_back, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_buttonRow), m_next, FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(m_buttonRow), m_cancel, FALSE, FALSE, 20);
    m_helpArea = gtk_event_box_new();
    gtk_widget_set_size_request(m_helpArea, 70, 30);
    gtk_widget_set_app_paintable(m_helpArea, TRUE);
    gtk_box_pack_start(GTK_BOX(m_buttonRow), m_helpArea, FALSE, FALSE, 20);
    // As a secondary child, the help area goes to the row's left end although it is packed last.
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(m_buttonRow), m_helpArea, TRUE);
    g_signal_connect(m_helpArea, "expose-event", G_CALLBACK(OnHelpExpose), this);
    g_signal_connect(m_helpArea, "button_release_event", G_CALLBACK(OnHelpRelease), this);

    // Both handlers run in connection order. OnEscapeKey returns TRUE for Escape, so OnWizardKey
    // never sees that key.
    g_signal_connect(m_dialog, "key-press-event", G_CALLBACK(OnEscapeKey), this);
    g_signal_connect(m_dialog, "key-press-event", G_CALLBACK(OnWizardKey), this);
    g_signal_connect(m_dialog, "delete_event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(m_dialog, "response", G_CALLBACK(OnResponse), this);
    g_signal_connect(m_back, "clicked", G_CALLBACK(OnBackClicked), this);
    // Next listens to raw events rather than "clicked", so presses and key events are each judged
    // by NextButtonEventActs.
    g_signal_connect(m_next, "event", G_CALLBACK(OnNextEvent), this);
    g_signal_connect(m_cancel, "clicked", G_CALLBACK(OnCancelClicked), this);

    // Pages are appended in position order, so each notebook index equals its position;
    // ReplaceEditPage and SetCurrentPage rely on this.
    for (int position = 0; position < RESTORE_PAGE_COUNT; ++position) {
        m_pages[position] = m_maker(position, this);
        gtk_notebook_append_page(GTK_NOTEBOOK(m_notebook), m_pages[position]->GetPage(), nullptr);
    }
    FitWizardPages(m_dialog, m_pageArea, m_notebook);
}

CBaseWizardPage* CRestoreWizardDialog::GetPageObject(int position) const
{
    // A position outside the page range gives null rather than an out-of-bounds read.
    return position >= 0 && position < RESTORE_PAGE_COUNT ? m_pages[position] : nullptr;
}

int CRestoreWizardDialog::RunDlg()
{
    // When DestoryDlg ran before any run, or the window is gone, no loop runs and teardown follows
    // at once.
    if (m_dialog && !m_ending) {
        gtk_widget_show_all(m_dialog);
        // Pages may have hidden parts of themselves in InitPage: let them again.
        if (Current())
            Current()->InitPage();
        FitWizardPages(m_dialog, m_pageArea, m_notebook);
        // Responses are stopped: the loop ends when the window is hidden or destroyed.
        gtk_dialog_run(GTK_DIALOG(m_dialog));
    }
    // Does nothing when a page already ended the wizard; otherwise the unmount scripts run now.
    DestoryDlg();
    // The pages go while their widgets still exist (they let go of what they put into
    // them), then the window with every widget.
    DeletePages();
    if (m_dialog)
        gtk_widget_destroy(m_dialog);
    // The object must have come from new, and no caller may touch it after this; the result is 0
    // in every case.
    delete this;
    return 0;
}

void CRestoreWizardDialog::DestoryDlg()
{
    // Later calls return at once, so the scripts and the device refresh happen once per wizard.
    if (m_ending)
        return;
    m_ending = true;
    // Earlier pages only changed the device manager's memory; without a run those
    // edits must not survive into the next wizard or the main window's views.
    if (!m_info.bRunStarted) {
        if (IVessmarModule* vessmar = OpenVessmarModule())
            vessmar->Refresh(0);
    }
    // The scripts take seconds: the console goes on drawing while its window, which
    // takes no input until they end, waits for them.
    GtkWindow* parent = m_dialog != nullptr ? gtk_window_get_transient_for(GTK_WINDOW(m_dialog)) : nullptr;
    RunEnvScriptsInBackground(parent != nullptr ? GTK_WIDGET(parent) : nullptr,
                              {EnvPath("/mnt/umnt"), EnvPath("/mnt/umwp")});
    // Called from a page's handler: hiding ends the modal loop, and RunDlg deletes the
    // pages and the window once that handler has returned.
    if (m_dialog)
        gtk_widget_hide(m_dialog);
}

void CRestoreWizardDialog::DeletePages()
{
    for (CBaseWizardPage*& page : m_pages) {
        delete page;
        page = nullptr;
    }
}

void CRestoreWizardDialog::SetCurrentPage(int n)
{
    // Out-of-range targets and any call after DestoryDlg are ignored; OnBack on page 0 asks for -1
    // and nothing changes.
    if (n < 0 || n >= RESTORE_PAGE_COUNT || m_ending)
        return;
    m_current = n;
    gtk_notebook_set_current_page(GTK_NOTEBOOK(m_notebook), n);
    // The head shows the current page's title, so it must redraw on each page change.
    if (m_headArea)
        gtk_widget_queue_draw(m_headArea);
    if (Current())
        Current()->InitPage();
    // A page may have rebuilt itself larger.
    if (m_dialog)
        FitWizardPages(m_dialog, m_pageArea, m_notebook);
}

void CRestoreWizardDialog::OnBack()
{
    SetCurrentPage(m_current - 1);
}

void CRestoreWizardDialog::OnNext()
{
    SetCurrentPage(m_current + 1);
}

void CRestoreWizardDialog::ShowBackBtn(int show)
{
    show ? gtk_widget_show(m_back) : gtk_widget_hide(m_back);
}

void CRestoreWizardDialog::ShowNextBtn(int show)
{
    show ? gtk_widget_show(m_next) : gtk_widget_hide(m_next);
}

void CRestoreWizardDialog::ShowHelpBtn(int show)
{
    show ? gtk_widget_show(m_helpArea) : gtk_widget_hide(m_helpArea);
}

void CRestoreWizardDialog::SetBtnNextText(const char* text)
{
    // A null label becomes empty text rather than reaching GTK.
    gtk_button_set_label(GTK_BUTTON(m_next), text ? text : "");
    gtk_button_set_use_underline(GTK_BUTTON(m_next), TRUE);
}

void CRestoreWizardDialog::EnableCancelBtn(int enable)
{
    // Any nonzero value counts as enable.
    gtk_widget_set_sensitive(m_cancel, enable != 0);
}

void CRestoreWizardDialog::EnableBackBtn(int enable)
{
    gtk_widget_set_sensitive(m_back, enable != 0);
}

void CRestoreWizardDialog::EnableNextBtn(int enable)
{
    gtk_widget_set_sensitive(m_next, enable != 0);
}

void CRestoreWizardDialog::EnableHelpBtn(int enable)
{
    gtk_widget_set_sensitive(m_helpArea, enable != 0);
}

void CRestoreWizardDialog::SetNextBtnFocus()
{
    gtk_widget_grab_focus(m_next);
}

void CRestoreWizardDialog::ReplaceEditPage()
{
    const int edit = RESTORE_PAGE_EDIT_PARTITION;
    // The box survives its removal because the page holds its own reference; deleting the old page
    // object then destroys it.
    gtk_notebook_remove_page(GTK_NOTEBOOK(m_notebook), edit);
    delete m_pages[edit];
    m_pages[edit] = m_maker(edit, this);
    // The page is put back at the same index, so the index still equals the position.
    gtk_notebook_insert_page(GTK_NOTEBOOK(m_notebook), m_pages[edit]->GetPage(), nullptr, edit);
    // The new page's widgets start hidden and must be shown.
    gtk_widget_show_all(m_notebook);
    // Removing a page moves the notebook off the current one: put it back.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(m_notebook), m_current);
}

void CRestoreWizardDialog::ActAsNext()
{
    // The edit page is rebuilt, when the route says so, before the current page's Next handler
    // runs; the flag tells the route whether that page exists.
    if (RestoreWizardRoute::RebuildsEditOnNext(m_current, m_pages[RESTORE_PAGE_EDIT_PARTITION] != nullptr))
        ReplaceEditPage();
    if (Current())
        Current()->OnNextClicked();
}

void CRestoreWizardDialog::OpenHelp()
{
    StartHelpViewer(RestoreWizardRoute::kHelpTopic);
}

gboolean CRestoreWizardDialog::OnEscapeKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    // Called with Next treated as off and help disallowed; only Quit is acted on here.
    if (RouteWizardKey(event->keyval, false, false) != WizardKeyAction::Quit)
        return FALSE;
    // Handled here, the key never reaches the dialog's own Escape binding (a response).
    if (wizard->Current())
        wizard->Current()->OnQuitClicked();
    return TRUE;
}

gboolean CRestoreWizardDialog::OnWizardKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    const bool nextSensitive = GTK_WIDGET_IS_SENSITIVE(wizard->m_next);
    // The router decides from the key, the sensitivity of Next, whether help is allowed on this
    // page and where the focus is. FALSE lets GTK handle the key as usual, for example Tab.
    switch (RouteWizardKey(event->keyval, nextSensitive, RestoreWizardRoute::HelpKeyAllowed(wizard->m_current),
                           WizardFocusOf(wizard->m_dialog, wizard->m_next))) {
    case WizardKeyAction::Next:
        wizard->ActAsNext();
        return TRUE;
    case WizardKeyAction::Help:
        wizard->OpenHelp();
        return TRUE;
    case WizardKeyAction::Swallow:
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean CRestoreWizardDialog::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    if (wizard->Current())
        wizard->Current()->OnQuitClicked();
    // TRUE keeps GTK from destroying the window; as with Cancel and Escape, the page's quit
    // handler decides.
    return TRUE;
}

void CRestoreWizardDialog::OnResponse(GtkDialog* dialog, gint, gpointer)
{
    // Every response, such as one from a built-in binding, is stopped, so gtk_dialog_run cannot
    // end on it.
    g_signal_stop_emission_by_name(dialog, "response");
}

void CRestoreWizardDialog::OnBackClicked(GtkButton*, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    // Any rebuild of the edit page happens before the current page's Back handler runs.
    if (RestoreWizardRoute::RebuildsEditOnBack(wizard->m_current))
        wizard->ReplaceEditPage();
    if (wizard->Current())
        wizard->Current()->OnBackClicked();
}

gboolean CRestoreWizardDialog::OnNextEvent(GtkWidget*, GdkEvent* event, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    NextButtonEvent kind = NextButtonEvent::Other;
    unsigned code = 0;
    const char* text = nullptr;
    // Mouse presses carry no key code or text. Other events go as Other with code 0 and null text.
    if (event->type == GDK_BUTTON_PRESS) {
        kind = NextButtonEvent::ButtonPress;
    } else if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        kind = event->type == GDK_KEY_PRESS ? NextButtonEvent::KeyPress : NextButtonEvent::KeyRelease;
        code = event->key.hardware_keycode;
        text = event->key.string;
    }
    if (NextButtonEventActs(kind, code, text))
        wizard->ActAsNext();
    // FALSE lets the button go on handling the event in its normal way.
    return FALSE;
}

void CRestoreWizardDialog::OnCancelClicked(GtkButton*, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    if (wizard->Current())
        wizard->Current()->OnQuitClicked();
}

gboolean CRestoreWizardDialog::OnHelpRelease(GtkWidget*, GdkEventButton*, gpointer self)
{
    static_cast<CRestoreWizardDialog*>(self)->OpenHelp();
    // TRUE stops the event here, after help opens on release.
    return TRUE;
}

gboolean CRestoreWizardDialog::OnHeadExpose(GtkWidget* widget, GdkEventExpose*, gpointer self)
{
    CRestoreWizardDialog* wizard = static_cast<CRestoreWizardDialog*>(self);
    // A new cairo context is made for each expose and destroyed after painting.
    cairo_t* cr = gdk_cairo_create(widget->window);
    const RestorePageHead head = RestoreWizardRoute::Head(wizard->m_current);
    const WizardHeadLook look{"../res/wizard_head_bg.png", 11, "../res/restore-wizard.png"};
    // Uses the allocated width, so the head fills a dialog the user has widened.
    PaintWizardHead(cr, widget->allocation.width, look, head.title, head.subtitle);
    cairo_destroy(cr);
    // TRUE stops any further default drawing of the area.
    return TRUE;
}

gboolean CRestoreWizardDialog::OnHelpExpose(GtkWidget* widget, GdkEventExpose*, gpointer)
{
    cairo_t* cr = gdk_cairo_create(widget->window);
    PaintWizardHelpArea(cr, widget->allocation.width, widget->allocation.height);
    cairo_destroy(cr);
    return TRUE;
}
