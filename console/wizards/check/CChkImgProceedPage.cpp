/*
 * Gives the check progress page its GTK face and acts as the logic's view: the logic calls back
 * into SetText, AppendText, ShowProgress, HideHelp, ShowResult and EndCancelQuestion. InitPage
 * hands start-up to CChkImgProceedLogic, then a 200 ms timer drives GuiCallback, which calls Poll
 * until it returns false. m_poll holds the timer's source id while polling is on and 0 otherwise;
 * the destructor, InitPage and Polling() all read it. Cancel asks the logic first, runs the modal
 * question, then hands the answer back.
 */
#include "CChkImgProceedPage.h"

#include "CGtkMessageBox.h"
#include "CProgressBar.h"
#include "IChkImgWizard.h"

namespace {

// Builds a caption row: the caption sits left in 200 px, and a right-aligned percent label of 180
// px starts at "0%". The percent label is handed back through the reference so ShowProgress can
// rewrite it.
GtkWidget* PercentRow(const char* caption, GtkWidget*& percent)
{
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    GtkWidget* label = gtk_label_new(caption);
    gtk_widget_set_size_request(label, 200, 15);
    gtk_misc_set_alignment(GTK_MISC(label), 0.0f, 0.5f);
    percent = gtk_label_new("0%");
    gtk_widget_set_size_request(percent, 180, 15);
    gtk_misc_set_alignment(GTK_MISC(percent), 1.0f, 0.5f);
    gtk_box_pack_start(GTK_BOX(row), label, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(row), percent, FALSE, FALSE, 0);
    return row;
}

} // namespace

// m_discChange is declared before m_logic, so it is already built when the logic stores its
// reference to it.
CChkImgProceedPage::CChkImgProceedPage(IChkImgWizard* wizard, ChkImgRunState& run)
    : CChkImgBasePage(wizard), m_discChange(wizard, run), m_logic(*wizard, *this, run, m_discChange),
      m_current(new CProgressBar), m_total(new CProgressBar)
{
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_file("../res/second-left-bg-checkimage.png"), FALSE, FALSE,
                       0);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 10);
    GtkWidget* spacer = gtk_vbox_new(FALSE, 0);
    gtk_widget_set_size_request(spacer, -1, 8);
    gtk_box_pack_start(GTK_BOX(column), spacer, FALSE, FALSE, 0);
    gtk_widget_set_size_request(m_text.GetWidget(), 300, 270);
    gtk_box_pack_start(GTK_BOX(column), m_text.GetWidget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), gtk_label_new(" "), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), PercentRow("Current operation progress:", m_currentPercent), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), m_current->GetWidget(), FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(column), PercentRow("Total progress:", m_totalPercent), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), m_total->GetWidget(), FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(m_functionArea), row, TRUE, TRUE, 0);
}

CChkImgProceedPage::~CChkImgProceedPage()
{
    // A timer still running when the page goes would call GuiCallback on a freed page, so its
    // source is removed first.
    if (m_poll != 0)
        g_source_remove(m_poll);
}

void CChkImgProceedPage::InitPage()
{
    // A second InitPage while polling would add a second timer on the same page.
    if (m_poll != 0)
        return;
    if (m_wizard->GetDlg())
        gtk_widget_queue_draw(m_wizard->GetDlg());
    // A 200 ms timer is added only when the logic says the check runs and must be followed.
    if (m_logic.InitPage())
        m_poll = g_timeout_add(200, &CChkImgProceedPage::GuiCallback, this);
}

gboolean CChkImgProceedPage::GuiCallback(gpointer self)
{
    auto* page = static_cast<CChkImgProceedPage*>(self);
    // The id is cleared before a last poll's boxes run, so nothing removes the
    // source twice.
    const guint id = page->m_poll;
    page->m_poll = 0;
    if (page->m_logic.Poll()) {
        // The source id is put back only when polling goes on; returning FALSE lets GLib drop the
        // source while m_poll stays 0.
        page->m_poll = id;
        return TRUE;
    }
    return FALSE;
}

void CChkImgProceedPage::OnHelpClicked() { m_wizard->OnHelp(); }

// Restores the head-less 640x428 layout, the same one the volume page's UpDate sets, before the
// logic handles Back.
void CChkImgProceedPage::OnBackClicked()
{
    if (GtkWidget* head = m_wizard->GetHeadBox())
        gtk_widget_hide(head);
    if (GtkWidget* notebook = m_wizard->GetContainer())
        gtk_widget_set_size_request(notebook, 640, 428);
    m_logic.OnBackClicked();
}

void CChkImgProceedPage::OnQuitClicked()
{
    // The question is asked only while the logic reports a running check.
    if (!m_logic.OnQuitClicked())
        return;
    // A finishing poll ends the question (EndCancelQuestion) before its result box.
    m_logic.OnCancelAnswer(m_question.Ask(m_wizard->GetDlg()));
}

void CChkImgProceedPage::SetText(const SummaryText& text)
{
    m_text.Clear();
    m_text.Append(text);
}

void CChkImgProceedPage::AppendText(const SummaryText& text)
{
    m_text.Append(text);
    m_text.ScrollToEnd();
}

// Percents map to bar fractions: for example, 45 gives SetPos(0.45) and the label "45%".
void CChkImgProceedPage::ShowProgress(unsigned currentPercent, unsigned totalPercent)
{
    m_current->SetPos(currentPercent / 100.0);
    m_total->SetPos(totalPercent / 100.0);
    gtk_label_set_text(GTK_LABEL(m_currentPercent), (std::to_string(currentPercent) + "%").c_str());
    gtk_label_set_text(GTK_LABEL(m_totalPercent), (std::to_string(totalPercent) + "%").c_str());
}

void CChkImgProceedPage::HideHelp()
{
    if (GtkWidget* help = m_wizard->GetHelpButton())
        gtk_widget_hide_all(help);
}

void CChkImgProceedPage::ShowResult(const std::string& title, int icon, const std::string& text)
{
    // The icon arrives as an int and is cast to the message box's icon type; the box runs modally
    // and is destroyed before returning.
    CGtkMessageBox box(m_wizard->GetDlg(), title.c_str(), static_cast<GTK_MB_ICON_TYPE>(icon), GTK_MB_OK,
                       text.c_str());
    box.RunDlg();
    box.DestoryDlg();
}

void CChkImgProceedPage::EndCancelQuestion()
{
    m_question.End();
}
