/*
 * Runs the clone's last page from a timer: InitPage logs a summary, makes a command object and
 * starts a thread that prepares the destination and starts the copy, then schedules Poll every
 * kPollMs. Poll waits for that thread's m_prepared flag, takes its outcome through
 * TakePreparation, and from then on reads one progress record per tick through m_poll until it
 * reports Finished or Cancelled. OnQuitClicked runs a modal cancel question; if the run ends while
 * it is open, EndCancelQuestion closes it and m_confirmEndedByReport makes its answer ignored.
 * CloseWizard sets the close sign, which stops the next Poll.
 */
#include "CCloneTaskProgressPage.h"

#include <cstdio>
#include <cstring>

#include "CBaseDialog.h"
#include "CCloneDataBase.h"
#include "CGtkMessageBox.h"
#include "CloneMessage.h"
#include "CloneProgressTexts.h"
#include "CloneTargetAfterRun.h"
#include "ICloneWizard.h"
#include "CloneServices.h"
#include "ITasque.h"
#include "MsgLib.h"
#include "ResPicture.h"
#include "vessmar/IVessmarModule.h"

namespace {

// Both the wait for the preparation thread and the progress reads happen at this interval.
constexpr guint kPollMs = 200;

// Paints the left strip a solid colour first, then the picture at its origin; returning TRUE ends
// the expose handling there.
gboolean OnPictureExpose(GtkWidget* widget, GdkEventExpose*, gpointer)
{
    cairo_t* cr = gdk_cairo_create(widget->window);
    cairo_set_source_rgb(cr, 49 / 255.0, 106 / 255.0, 197 / 255.0);
    cairo_paint(cr);
    PaintResPicture(cr, "../res/second-left-bg-clone.png", 0, 0);
    cairo_destroy(cr);
    return TRUE;
}

// Only primary-button presses are swallowed (TRUE); other buttons go on to the text view's own
// handlers.
gboolean SwallowLeftPress(GtkWidget*, GdkEventButton* event, gpointer)
{
    return event->button == 1 ? TRUE : FALSE;
}

} // namespace

CCloneTaskProgressPage::CCloneTaskProgressPage()
    : m_currentBar(new CProgressBar()), m_totalBar(new CProgressBar())
{
    GtkWidget* row = gtk_hbox_new(FALSE, 0);
    gtk_widget_set_size_request(row, -1, 378);
    GtkWidget* picture = gtk_drawing_area_new();
    gtk_widget_set_size_request(picture, 205, -1);
    g_signal_connect(picture, "expose-event", G_CALLBACK(OnPictureExpose), nullptr);
    gtk_box_pack_start(GTK_BOX(row), picture, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_hbox_new(FALSE, 0), FALSE, FALSE, 5);

    GtkWidget* column = gtk_vbox_new(FALSE, 0);
    m_buffer = gtk_text_buffer_new(nullptr);
    // InsertCloneInfo looks these two tags up by name, so the names here and there must match.
    gtk_text_buffer_create_tag(m_buffer, "bold", "weight", 700, nullptr);
    gtk_text_buffer_create_tag(m_buffer, "color_tag", "foreground", "red", nullptr);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    // InsertCloneInfo moves this mark to the end after each insert and scrolls it into view, which
    // keeps the newest log line shown.
    gtk_text_buffer_create_mark(m_buffer, "scroll", &end, FALSE);
    m_textView = gtk_text_view_new_with_buffer(m_buffer);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(m_textView), FALSE);
    // Long lines (what the destination holds after a cancel) wrap: the pane never
    // scrolls sideways to a line's end, away from the rest of the log.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(m_textView), GTK_WRAP_WORD_CHAR);
    PangoFontDescription* font = pango_font_description_from_string("Monospace 7 ");
    gtk_widget_modify_font(m_textView, font);
    pango_font_description_free(font);
    g_signal_connect(m_textView, "button-press-event", G_CALLBACK(SwallowLeftPress), nullptr);
    GtkWidget* scrolled = m_scrollBar->GetScrollBarWidget();
    // No horizontal scrollbar: with the wrap mode above, lines always fit the pane's width.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(scrolled), m_textView);
    gtk_widget_set_size_request(scrolled, -1, 260);
    gtk_box_pack_start(GTK_BOX(column), scrolled, FALSE, FALSE, 0);

    m_currentLabel = gtk_label_new(kCloneCurrentFirstText);
    gtk_misc_set_alignment(GTK_MISC(m_currentLabel), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), m_currentLabel, FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(column), m_currentBar->GetWidget(), FALSE, FALSE, 0);
    m_totalLabel = gtk_label_new(kCloneTotalFirstText);
    gtk_misc_set_alignment(GTK_MISC(m_totalLabel), 0, 0.5);
    gtk_box_pack_start(GTK_BOX(column), m_totalLabel, FALSE, FALSE, 10);
    gtk_box_pack_start(GTK_BOX(column), m_totalBar->GetWidget(), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 5);
    gtk_box_pack_start(GTK_BOX(m_page), row, TRUE, TRUE, 0);
}

CCloneTaskProgressPage::~CCloneTaskProgressPage()
{
    // The timer goes first so Poll cannot run against a page being torn down; Poll zeroes m_timer
    // whenever it stops itself, so an ended source is never removed twice.
    if (m_timer != 0)
        g_source_remove(m_timer);
    // The preparation's disk work is let finish: it holds the command object.
    if (m_preparer.joinable())
        m_preparer.join();
    // Released only after the join, because the preparation thread works through this command
    // object.
    if (m_command != nullptr)
        m_command->Release();
    g_object_unref(m_buffer); // the page's own reference: the log outlives its view
}

void CCloneTaskProgressPage::UpdateHeader()
{
    m_wizard->HideHeader(1);
    if (CBaseDialog* dialog = m_wizard->GetBaseDialog())
        if (GtkWidget* widget = dialog->GetDlgWidget())
            gtk_widget_queue_draw(widget);
}

void CCloneTaskProgressPage::InitPage()
{
    CCloneDataBase* data = CCloneDataBase::Instance();
    // Poll stops as soon as it sees the close sign, so both signs must start cleared for this run.
    data->SetCloseSign(0);
    data->SetEndSign(0);
    const int source = data->GetCloneSourceDisk();
    const int target = data->GetCloneTargetDisk();
    InsertCloneInfo("\t\n", 0, 0);
    InsertCloneInfo("Summary\n", 1, 0);
    InsertCloneInfo(CloneSummaryFrom(source).c_str(), 0, 0);
    InsertCloneInfo(CloneSummaryTo(target).c_str(), 0, 0);

    m_wizard->EnableNextBtn(0);
    m_wizard->EnableBackBtn(0);
    // A preparation from an earlier entry must end before its command object is released below.
    if (m_preparer.joinable())
        m_preparer.join();
    if (m_command != nullptr)
        m_command->Release();
    m_command = NewCloneCommand();
    // Without a command object no thread or timer starts; the failure report leaves Cancel as the
    // way out.
    if (m_command == nullptr) {
        m_outcome.stage = CloneRunStage::NoDeviceManager;
        ReportPreparationFailure();
        return;
    }
    // Until the copy runs there is nothing to cancel.
    m_wizard->EnableCancelBtn(0);
    UpdateProInfo(kCloneInitializeText, 0.0, kClonePreparingText, 0.0);
    // The thread works on the page's own copy of the three lists; the page reads them back only in
    // TakePreparation.
    m_lists = CloneRunLists{data->SourceParts(), data->RestoreParts(), data->AddParts()};
    m_prepared = false;
    // The pointer is captured by value, so the thread does not read m_command while the page runs.
    ITasque* command = m_command;
    m_preparer = std::thread([this, command, source, target] {
        m_outcome = PrepareAndStartClone(*command, OpenCloneVessmar(), static_cast<uint8_t>(source),
                                         static_cast<uint8_t>(target), m_lists, BackCall, nullptr);
        // Set after m_outcome is written; Poll reacts to it by joining, which makes the thread's
        // writes visible.
        m_prepared = true;
    });
    m_timer = g_timeout_add(kPollMs, reinterpret_cast<GSourceFunc>(GuiCallback), this);
}

bool CCloneTaskProgressPage::TakePreparation()
{
    // Joining leaves m_preparer not joinable, so later polls skip the preparation branch in Poll.
    m_preparer.join();
    if (m_outcome.stage != CloneRunStage::Started) {
        ReportPreparationFailure();
        return false;
    }
    CCloneDataBase* data = CCloneDataBase::Instance();
    // The lists as preparation left them go back into the task data, which later pages and the end
    // texts read.
    data->RestoreParts() = m_lists.restore;
    data->AddParts() = m_lists.add;
    m_written = CloneWrittenTarget(data->GetCloneTargetDisk(), m_lists.restore);
    m_wizard->EnableCancelBtn(1);
    return true;
}

std::string CCloneTaskProgressPage::EndText(const _KS_PROGRESS_INFO& progress, RunStop how,
                                            const char* fallback) const
{
    char text[301] = "";
    std::string out;
    // User cancel wins, then the engine's message for a non-zero result, then the fallback; what
    // the destination holds is appended after a blank line when CloneTargetState has anything to
    // say.
    if (how == RunStop::Cancelled && m_cancelRequested)
        out = kRunCancelledText;
    else if (progress.Result != 0 && ZeFormatFullMessage(progress.Result, 300, text))
        out = text;
    else
        out = fallback;
    const std::string held = CloneTargetState(m_written, progress, how);
    if (!held.empty())
        out += "\n\n" + held;
    return out;
}

void CCloneTaskProgressPage::ReportPreparationFailure()
{
    // Nothing runs: Cancel is the way out, and it closes without asking.
    m_idle = true;
    // Larger than the 300 bytes ZeFormatFullMessage is allowed, so the formatted texts fit too.
    char text[400];
    switch (m_outcome.stage) {
    case CloneRunStage::PartitionFailed:
        // Counted from 1, as the log and every page count partitions.
        std::snprintf(text, sizeof text, kClonePartitionFailedText, m_outcome.failedIndex + 1);
        break;
    case CloneRunStage::NoDeviceManager:
        std::snprintf(text, sizeof text, "%s", kCloneNoManagerText);
        break;
    default:
        if (!ZeFormatFullMessage(static_cast<unsigned>(m_outcome.result), 300, text))
            std::snprintf(text, sizeof text, "Failed! ErrorCode:%lu", m_outcome.result);
        break;
    }
    std::string shown = text;
    // The engine did not start over the table already written: its new partitions
    // hold nothing.
    if (m_outcome.stage == CloneRunStage::StartFailed) {
        // An all-zero record stands for a run that made no progress at all.
        _KS_PROGRESS_INFO none;
        std::memset(&none, 0, sizeof none);
        const WrittenTarget written =
            CloneWrittenTarget(CCloneDataBase::Instance()->GetCloneTargetDisk(), m_lists.restore);
        shown += "\n\n" + CloneTargetState(written, none, RunStop::Failed);
    }
    InsertCloneInfo(shown.c_str(), 1, 1);
    ShowCloneMessage(m_wizard, "Error", GTK_MB_ICON_ERROR, GTK_MB_OK, shown.c_str());
    // Next and Back stay off from InitPage, so Cancel is the only button that acts.
    m_wizard->EnableCancelBtn(1);
}

// Static trampoline for g_timeout_add; returning FALSE removes the timer source.
gboolean CCloneTaskProgressPage::GuiCallback(void* page)
{
    return static_cast<CCloneTaskProgressPage*>(page)->Poll();
}

gboolean CCloneTaskProgressPage::Poll()
{
    if (CCloneDataBase::Instance()->GetCloseSign()) {
        // GLib drops the source on FALSE, so m_timer is cleared to keep the destructor from
        // removing it.
        m_timer = 0;
        return FALSE;
    }
    if (m_preparer.joinable()) {
        // The destination is being prepared: the window answers meanwhile.
        if (!m_prepared.load())
            return TRUE;
        if (!TakePreparation()) {
            m_timer = 0;
            return FALSE;
        }
    }
    // A fresh record each time: a failed read must not show the last poll's figures.
    _KS_PROGRESS_INFO progress;
    std::memset(&progress, 0, sizeof progress);
    m_command->RestoreGetProgress(&progress);
    // m_poll keeps state between ticks and turns each record into log lines, bar figures and an
    // end state.
    const ClonePollStep step = m_poll.Step(progress, CCloneDataBase::Instance()->SourceParts(),
                                             CCloneDataBase::Instance()->RestoreParts());
    for (const CloneLogLine& line : step.lines)
        InsertCloneInfo(line.text.c_str(), line.bold ? 1 : 0, 0);
    if (step.setProgress)
        UpdateProInfo(step.totalLabel.c_str(), step.total, step.currentLabel.c_str(), step.current);
    if (step.end == ClonePollEnd::Finished) {
        m_timer = 0;
        // An open cancel question is answered first, so its nested loop returns before the result
        // box shows.
        EndCancelQuestion();
        progress.Result = step.result;
        char code[64];
        // Fallback for a result without a message, e.g. 0x00051009 gives "Failed!
        // ErrorCode:0x00051009".
        std::snprintf(code, sizeof code, "Failed! ErrorCode:0x%08X", static_cast<unsigned>(step.result));
        // A cancel the user asked for that came after the copy ended changed nothing:
        // the box says so, and what the destination now holds.
        const std::string shown = step.result != 0 ? EndText(progress, RunStop::Failed, code)
                                  : m_cancelRequested ? FinishedBeforeCancelText(m_written, kCloneBootAdviceText)
                                                      : std::string(kCloneSuccessText);
        if (m_cancelRequested && step.result == 0)
            InsertCloneInfo(kRunFinishedBeforeCancelText, 1, 0);
        ShowCloneMessage(m_wizard, step.result != 0 ? "Error" : "Success",
                         step.result != 0 ? GTK_MB_ICON_ERROR : GTK_MB_ICON_RIGHT, GTK_MB_OK, shown.c_str());
        // Finish leads to GetNextPage, which closes the wizard now that m_runEnded is set.
        m_wizard->SetBtnNextText("_Finish");
        m_wizard->EnableNextBtn(1);
        m_wizard->EnableCancelBtn(0);
        // Also makes OnQuitClicked ignore further Cancel clicks.
        m_runEnded = 1;
        return FALSE;
    }
    if (step.end == ClonePollEnd::Cancelled) {
        m_timer = 0;
        progress.Result = step.result;
        if (!m_cancelRequested) {
            // Cancelled by the engine, not from this page: the user is told why, and
            // what the destination holds, before the wizard goes.
            EndCancelQuestion();
            const std::string text = EndText(progress, RunStop::Failed, kCloneEngineCancelledText);
            InsertCloneInfo(text.c_str(), 1, 1);
            ShowCloneMessage(m_wizard, "Error", GTK_MB_ICON_ERROR, GTK_MB_OK, text.c_str());
        } else {
            // Cancelled as the user asked: what the destination now holds.
            const std::string text = EndText(progress, RunStop::Cancelled, kRunCancelledText);
            InsertCloneInfo(text.c_str(), 1, 0);
            ShowCloneMessage(m_wizard, kCloneCancelledTitle, GTK_MB_ICON_INFORMATION, GTK_MB_OK, text.c_str());
        }
        // The wizard closes in both cases, after the box has been answered.
        CloseWizard();
        return FALSE;
    }
    return TRUE;
}

void CCloneTaskProgressPage::EndCancelQuestion()
{
    if (m_confirm == nullptr)
        return;
    // The cancel question ends by a response; its caller sees the report took over.
    m_confirmEndedByReport = true;
    gtk_widget_hide(m_confirm);
    // The response makes RunDlg in OnQuitClicked return; the flag set above makes it drop that
    // answer.
    gtk_dialog_response(GTK_DIALOG(m_confirm), DLG_RESULT_CANCEL);
    m_confirm = nullptr;
    m_cancelRequested = 0;
}

void CCloneTaskProgressPage::CloseWizard()
{
    CCloneDataBase* data = CCloneDataBase::Instance();
    // The end sign is set before the dialog is destroyed and the close sign after, so the next
    // Poll stops.
    data->SetEndSign(1);
    if (m_wizard != nullptr && m_wizard->GetBaseDialog() != nullptr)
        m_wizard->GetBaseDialog()->DestoryDlg();
    data->SetCloseSign(1);
}

CLONE_WIZARD_PAGE CCloneTaskProgressPage::GetNextPage()
{
    // Before the run ends Next is off; once ended, Finish closes the wizard, and no page follows
    // either way.
    if (m_runEnded)
        CloseWizard();
    return CLONE_PAGE_NONE;
}

void CCloneTaskProgressPage::OnButtonClick(CLONE_WIZARD_BUTTON button)
{
    if (button == CLONE_BUTTON_QUIT)
        OnQuitClicked();
}

void CCloneTaskProgressPage::OnQuitClicked()
{
    if (m_idle) {
        CloseWizard();
        return;
    }
    // While the destination is prepared there is nothing to cancel yet (the close
    // box and Escape come here too).
    if (m_preparer.joinable() || m_cancelRequested || m_runEnded || m_confirm != nullptr)
        return;
    GtkWidget* parent = nullptr;
    if (m_wizard != nullptr && m_wizard->GetBaseDialog() != nullptr)
        parent = m_wizard->GetBaseDialog()->GetDlgWidget();
    m_confirmEndedByReport = false;
    DLG_RESULT answer;
    {
        CGtkMessageBox box(parent, kCloneCancelTitle, GTK_MB_ICON_QUESTION, GTK_MB_YESNO, kCloneCancelText);
        m_confirm = box.GetDlgWidget();
        answer = box.RunDlg();
        m_confirm = nullptr;
        box.DestoryDlg();
    }
    // A question closed by the run's end, or answered No, leaves the run as it is.
    if (m_confirmEndedByReport || answer != DLG_RESULT_OK)
        return;
    // Poll reads this when the engine reports Cancelled, to tell a user cancel from the engine's
    // own.
    m_cancelRequested = 1;
    if (m_command != nullptr) {
        CCloneDataBase::Instance()->SetEndSign(1);
        m_command->RestoreUserCancel();
    }
    // Off so no second question can follow a cancel already sent.
    m_wizard->EnableCancelBtn(0);
}

unsigned long CCloneTaskProgressPage::BackCall(void* context, unsigned long message, void* data)
{
    // Handed to PrepareAndStartClone in InitPage; everything is forwarded to CloneBackCall.
    return CloneBackCall(context, message, data);
}

void CCloneTaskProgressPage::InsertCloneInfo(const char* text, int bold, int red)
{
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    // Each entry starts with a two-space indent as its own insert.
    gtk_text_buffer_insert(m_buffer, &end, "  ", -1);
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    // Red text also gets the bold tag; bold alone has no colour.
    if (!bold && !red)
        gtk_text_buffer_insert(m_buffer, &end, text, -1);
    else if (red)
        gtk_text_buffer_insert_with_tags_by_name(m_buffer, &end, text, -1, "bold", "color_tag", nullptr);
    else
        gtk_text_buffer_insert_with_tags_by_name(m_buffer, &end, text, -1, "bold", nullptr);
    GtkTextMark* mark = gtk_text_buffer_get_mark(m_buffer, "scroll");
    gtk_text_buffer_get_end_iter(m_buffer, &end);
    gtk_text_buffer_move_mark(m_buffer, mark, &end);
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(m_textView), mark);
    gtk_widget_queue_draw(m_textView);
    gtk_widget_show(m_textView);
}

void CCloneTaskProgressPage::UpdateProInfo(const char* totalText, double total, const char* currentText,
                                           double current)
{
    m_totalBar->SetPos(total);
    m_currentBar->SetPos(current);
    gtk_label_set_text(GTK_LABEL(m_totalLabel), totalText);
    gtk_label_set_text(GTK_LABEL(m_currentLabel), currentText);
}

std::string CCloneTaskProgressPage::LogText() const
{
    // The whole log from start to end, without hidden characters.
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(m_buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(m_buffer, &start, &end, FALSE);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}
