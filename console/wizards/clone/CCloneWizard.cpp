/*
 * Builds the disk clone wizard's window: a header and a frame holding one page, a separator, and
 * the footer's buttons. The four pages sit in an array indexed by the page number, and a history
 * records the pages visited. Next asks the current page whether to go on and which page follows.
 * The history then steps forward, and the new page updates the footer, initialises and is swapped
 * into the frame. Back tells the current page, steps the history back and shows that page. Closing
 * the window is routed to the current page's quit, and the dialog's own responses are stopped.
 */
#include "CCloneWizard.h"

#include "CHelpViewerLauncher.h"

// Set once construction has finished and cleared by this wizard's destructor, so Running() reports
// the wizard on screen.
CCloneWizard* CCloneWizard::s_running = nullptr;

// m_pages must list the pages in the page numbers' order, because ShowPage and the history index
// it by page number. The box, frame and separator are created before InitWindow, which packs them.
CCloneWizard::CCloneWizard(GtkWidget* parent, const char* title, int width, int height)
    : CBaseDialog(parent, title, width, height),
      m_pages{&m_sourcePage, &m_targetPage, &m_descriptionPage, &m_progressPage}, m_parentWindow(parent)
{
    m_footer.SetWizardInterface(this);
    for (CCloneWizardPage* page : m_pages) {
        page->SetWizardInterface(this);
        page->SetMainWindow(parent);
    }
    m_box = gtk_vbox_new(FALSE, 0);
    m_frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(m_frame), GTK_SHADOW_NONE);
    m_separator = gtk_hseparator_new();
    InitWindow();
    // The whole wizard goes into the dialog's content area only after InitWindow has filled m_box.
    gtk_box_pack_start(GTK_BOX(GTK_DIALOG(m_dialog)->vbox), m_box, TRUE, TRUE, 0);
    s_running = this;
}

CCloneWizard::~CCloneWizard()
{
    // Cleared only when it still points here, so the pointer of another wizard built since is
    // kept.
    if (s_running == this)
        s_running = nullptr;
    // The pages' widgets leave the frame before the pages go; the dialog goes with the base.
    if (m_frame != nullptr && m_dialog != nullptr) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(m_frame)))
            gtk_container_remove(GTK_CONTAINER(m_frame), child);
    }
    CBaseDialog::DestoryDlg();
}

void CCloneWizard::InitWindow()
{
    GtkWidget* pageArea = gtk_vbox_new(FALSE, 0);
    gtk_widget_set_size_request(pageArea, kPageAreaWidth, kPageAreaHeight);
    gtk_box_pack_start(GTK_BOX(pageArea), m_header.GetWizardHeaderInterface(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(pageArea), m_frame, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_box), pageArea, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(m_box), m_separator, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(m_box), m_footer.GetWizardFooterInterface(), FALSE, FALSE, 5);
    // The history starts on the source page before that page is initialised and shown; Back is
    // disabled because no page lies before it.
    m_history.Reset(CLONE_PAGE_SOURCE_SELECT);
    m_sourcePage.InitPage();
    ShowPage(CLONE_PAGE_SOURCE_SELECT);
    EnableBackBtn(0);
    // The close box acts as Cancel: the window manager never destroys the dialog itself.
    g_signal_connect(m_dialog, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(m_dialog, "response", G_CALLBACK(OnResponse), nullptr);
}

void CCloneWizard::ShowPage(CLONE_WIZARD_PAGE page)
{
    // Page numbers outside the enum's range, or a missing frame, leave the shown page as it is.
    if (page < CLONE_PAGE_SOURCE_SELECT || page > CLONE_PAGE_TASK_PROGRESS || m_frame == nullptr)
        return;
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(m_frame)))
        gtk_container_remove(GTK_CONTAINER(m_frame), child); // the page keeps its own reference
    CCloneWizardPage* shown = m_pages[page];
    shown->UpdateHeader();
    // The help button shows on every page except the progress page.
    m_footer.ShowHelpBtn(page != CLONE_PAGE_TASK_PROGRESS);
    gtk_container_add(GTK_CONTAINER(m_frame), shown->GetPageInterface());
    gtk_widget_show_all(m_frame);
    if (page == CLONE_PAGE_TASK_PROGRESS)
        m_footer.ShowHelpBtn(0);
    // Focus is set after the page's widgets are in the frame and shown.
    shown->SetWndFocus(m_dialog);
}

void CCloneWizard::ShowNextPage()
{
    // The current page chooses what follows, before the history moves.
    const CLONE_WIZARD_PAGE next = m_pages[m_history.Current()]->GetNextPage();
    // The page may have closed the wizard (its run ended): nothing more to show then.
    if (m_dialog == nullptr || !m_history.Forward(next))
        return;
    // The footer and the page are prepared before ShowPage, so the page appears in its new state.
    m_pages[next]->UpdateFooter();
    m_pages[next]->InitPage();
    ShowPage(next);
}

void CCloneWizard::ShowPrePage()
{
    if (!m_history.Back())
        return;
    ShowPage(m_history.Current());
    // Back to the first page leaves nothing further back, so Back is disabled.
    if (m_history.Current() == CLONE_PAGE_SOURCE_SELECT)
        EnableBackBtn(0);
}

void CCloneWizard::OnHelpClicked()
{
    // Help is ignored on the progress page, which shows no help button.
    if (m_history.Current() != CLONE_PAGE_TASK_PROGRESS)
        OpenHelp();
}

void CCloneWizard::OnBackClicked()
{
    // The page is told before the history steps back; going back does not wait for its answer.
    m_pages[m_history.Current()]->CurrentPageForPrePage();
    ShowPrePage();
}

void CCloneWizard::OnNextClicked()
{
    // The page accepts or refuses leaving it; a refusal keeps the wizard on the page.
    if (m_pages[m_history.Current()]->CurrentPageForNextPage())
        ShowNextPage();
}

void CCloneWizard::OnQuitClicked()
{
    m_pages[m_history.Current()]->OnQuitClicked();
}

int CCloneWizard::OnNext()
{
    // A key cannot move past an insensitive Next: it yields 0 and nothing happens, and 1 means
    // Next was clicked.
    if (!IsNextBtnSensitive())
        return 0;
    OnNextClicked();
    return 1;
}

void CCloneWizard::OpenHelp()
{
    StartHelpViewer("CLONE_DISK");
}

void CCloneWizard::HideSeparator(int hide)
{
    hide ? gtk_widget_hide(m_separator) : gtk_widget_show(m_separator);
    gtk_widget_show(m_box);
}

int CCloneWizard::OnKeyPressCallBack(unsigned int keyval)
{
    GtkWidget* focus = m_dialog != nullptr ? gtk_window_get_focus(GTK_WINDOW(m_dialog)) : nullptr;
    // This is true when keyboard focus is on some button other than Next; CloneKeyFor weighs it
    // with the key and the current page.
    const bool otherButton = focus != nullptr && GTK_IS_BUTTON(focus) && focus != m_footer.NextWidget();
    // The method returns 1 when the key was used for Next or Help, and 0 to let the key go on.
    switch (CloneKeyFor(keyval, m_history.Current(), otherButton)) {
    case CloneKeyAction::Next:
        OnNext();
        return 1;
    case CloneKeyAction::Help:
        OpenHelp();
        return 1;
    default:
        return 0;
    }
}

gboolean CCloneWizard::OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<CCloneWizard*>(self)->OnQuitClicked();
    // TRUE ends the event here, so the toolkit's default handler does not destroy the window.
    return TRUE;
}

void CCloneWizard::OnResponse(GtkDialog* dialog, gint, gpointer)
{
    // Only the pages end the run: the toolkit's own responses are stopped here.
    g_signal_stop_emission_by_name(dialog, "response");
}
