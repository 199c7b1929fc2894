/*
 * Implements the progress page's view for CFinishProcessPageLogic, which it drives with itself as
 * the view. CFinishProcessPageLogic also gets the disk tables and the engine's message formatter.
 * The page serves disc requests through a server built on the logic's handshake, the no-version
 * prompt and the current image path, and a timer drives that server. InitPage starts a 200 ms poll
 * only when the logic has started a run, and the poll stops once the logic reports the run is
 * over. The destructor stops the poll, wakes any waiting worker, then drops the timer.
 */
#include "CFinishProcessPage.h"

#include "CDiscChangeServer.h"
#include "CGtkMessageBox.h"
#include "CProgressBar.h"
#include "EnvRoot.h"
#include "IEnvCommandRunner.h"
#include "IWizard.h"
#include "MsgLib.h"
#include "TagRestoreInfo.h"
#include "WizardText.h"

CFinishProcessPage::CFinishProcessPage(IWizard* wizard)
    : CBaseWizardPage(wizard), m_logic(wizard, *this, m_tables, &CFinishProcessPage::MessageText),
      m_total(new CProgressBar), m_item(new CProgressBar), m_prompt(new CNoVersionPrompt)
{
    GtkWidget* row = gtk_hbox_new(FALSE, 5);
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_file("../res/second-left-bg-restore.png"), FALSE, TRUE, 0);
    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 5);
    gtk_box_pack_start(GTK_BOX(column), m_text.GetWidget(), FALSE, FALSE, 5);
    m_itemLabel = gtk_label_new("Current operation progress:");
    gtk_misc_set_alignment(GTK_MISC(m_itemLabel), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), m_itemLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), m_item->GetWidget(), FALSE, FALSE, 5);
    m_totalLabel = gtk_label_new("Total progress:");
    gtk_misc_set_alignment(GTK_MISC(m_totalLabel), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), m_totalLabel, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), m_total->GetWidget(), FALSE, FALSE, 5);
    gtk_box_pack_start(GTK_BOX(GetFunctionArea()), row, TRUE, TRUE, 0);

    TagRestoreInfo* info = wizard->GetParam();
    m_server.reset(new CDiscChangeServer(m_logic.Handshake(), *m_prompt,
                                         [info] { return std::string(info->szImagePath); }));
    m_discTimer.reset(new CDiscChangeTimer(*m_server));
}

CFinishProcessPage::~CFinishProcessPage()
{
    // Removing the timeout first keeps GuiCallback from running on a deleted page.
    if (m_poll != 0)
        g_source_remove(m_poll);
    // A worker still asleep in a disc request must not wait for a page that is gone.
    m_logic.Handshake().CancelWaiting();
    m_discTimer.reset();
}

std::string CFinishProcessPage::MessageText(uint32_t code)
{
    // A zeroed 2048-byte buffer; if the message cannot be formatted the text is empty.
    char text[2048] = {};
    if (!ZeFormatFullMessage(code, sizeof text, text))
        return std::string();
    return ToDisplayText(text);
}

void CFinishProcessPage::InitPage()
{
    // A second InitPage while polling starts no second timer or run.
    if (m_poll != 0)
        return;
    if (m_logic.InitPage())
        m_poll = g_timeout_add(200, &CFinishProcessPage::GuiCallback, this);
}

gboolean CFinishProcessPage::GuiCallback(gpointer self)
{
    auto* page = static_cast<CFinishProcessPage*>(self);
    // TRUE keeps the timeout; on FALSE, m_poll is cleared so Polling() reports false and a later
    // InitPage may poll again.
    if (page->m_logic.Poll())
        return TRUE;
    page->m_poll = 0;
    return FALSE;
}

void CFinishProcessPage::OnQuitClicked()
{
    // False means the logic handled Quit itself, for example by closing the wizard when no run
    // exists.
    if (!m_logic.OnQuitClicked())
        return;
    // A finishing poll ends the question (CloseCancelQuestion) before its result box.
    m_logic.OnCancelAnswer(m_question.Ask(m_wizard->GetDlg()));
}

void CFinishProcessPage::OnNextClicked() { m_wizard->DestoryDlg(); }
void CFinishProcessPage::OnBackClicked() { m_wizard->OnBack(); }
void CFinishProcessPage::OnHelpClicked() { m_wizard->OnHelp(); }

void CFinishProcessPage::ClearSummary() { m_text.Clear(); }

void CFinishProcessPage::AppendSummary(const SummaryText& text)
{
    m_text.Append(text);
    // Scrolls so the newest entry is visible.
    m_text.ScrollToEnd();
}

void CFinishProcessPage::UpdateProInfo(const std::string& totalText, double total, const std::string& itemText,
                                       double item)
{
    m_total->SetPos(total);
    m_item->SetPos(item);
    gtk_label_set_text(GTK_LABEL(m_totalLabel), totalText.c_str());
    gtk_label_set_text(GTK_LABEL(m_itemLabel), itemText.c_str());
}

void CFinishProcessPage::EnableCancel(bool enable) { m_wizard->EnableCancelBtn(enable ? 1 : 0); }
void CFinishProcessPage::EnableNext(bool enable) { m_wizard->EnableNextBtn(enable ? 1 : 0); }

void CFinishProcessPage::CloseCancelQuestion()
{
    m_question.End();
}

void CFinishProcessPage::ShowResult(const std::string& title, int icon, const std::string& text)
{
    // Modal: returns only after OK, and the box is destroyed right away.
    CGtkMessageBox box(m_wizard->GetDlg(), title.c_str(), static_cast<GTK_MB_ICON_TYPE>(icon), GTK_MB_OK,
                       text.c_str());
    box.RunDlg();
    box.DestoryDlg();
}

void CFinishProcessPage::RunCleanup()
{
    // Runs the environment's unmount script.
    EnvCommandRunner().Run({EnvPath("/mnt/umnt")});
}
