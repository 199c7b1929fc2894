// The clone wizard's last page. Entering it prepares the destination and starts the
// copy; a 200 ms poll then logs each partition as it is copied, moves the two bars and
// reports the end. Cancel asks first and cancels the run; once the engine reports the
// cancellation the page says what the destination now holds and the wizard closes.
// When the preparation fails, the page says why and Cancel closes the wizard.
//
// The preparation (the destination's new table written and flushed, the engine
// started) is disk work that can take seconds: it runs on a thread of its own while
// the poll keeps the window answering, and the poll takes over its outcome once done.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "CCloneWizardPage.h"
#include "CProgressBar.h"
#include "CloneProgressPoll.h"
#include "CloneRunPreparation.h"
#include "CloneTargetAfterRun.h"

class ITasque;
class IVessmarModule;

class CCloneTaskProgressPage : public CCloneWizardPage {
public:
    CCloneTaskProgressPage();
    ~CCloneTaskProgressPage() override;

    CLONE_WIZARD_PAGE GetNextPage() override;
    void UpdateHeader() override;
    void InitPage() override;
    void OnButtonClick(CLONE_WIZARD_BUTTON button) override;
    void OnQuitClicked() override;

    static gboolean GuiCallback(void* page);
    static unsigned long BackCall(void* context, unsigned long message, void* data);
    void InsertCloneInfo(const char* text, int bold, int red);
    void UpdateProInfo(const char* totalText, double total, const char* currentText, double current);

    // What tests read back.
    GtkWidget* LogView() const { return m_textView; }
    std::string LogText() const;
    CProgressBar& TotalBar() { return *m_totalBar; }
    CProgressBar& CurrentBar() { return *m_currentBar; }
    const char* TotalLabel() const { return gtk_label_get_text(GTK_LABEL(m_totalLabel)); }
    const char* CurrentLabel() const { return gtk_label_get_text(GTK_LABEL(m_currentLabel)); }
    const CloneRunOutcome& Outcome() const { return m_outcome; }
    bool RunEnded() const { return m_runEnded != 0; }
    bool Polling() const { return m_timer != 0; }
    bool Preparing() const { return m_preparer.joinable(); }
    GtkWidget* OpenConfirmation() const { return m_confirm; }

private:
    gboolean Poll();
    // The preparation thread has ended: its outcome is taken over (true when the
    // copy runs and the poll goes on).
    bool TakePreparation();
    // The box at the run's end: the text of the result and what the destination holds.
    // fallback: the text when the result has none (or the run had no result).
    std::string EndText(const _KS_PROGRESS_INFO& progress, RunStop how, const char* fallback) const;
    void ReportPreparationFailure();
    void CloseWizard();
    // Closes an open cancel question as if the run's end had answered it.
    void EndCancelQuestion();

    GtkWidget* m_textView = nullptr;
    GtkTextBuffer* m_buffer = nullptr;
    std::unique_ptr<CProgressBar> m_currentBar;
    std::unique_ptr<CProgressBar> m_totalBar;
    ITasque* m_command = nullptr;
    guint m_timer = 0;
    int m_cancelRequested = 0;
    int m_runEnded = 0;
    bool m_idle = false; // the preparation failed: Cancel closes at once
    GtkWidget* m_confirm = nullptr;
    bool m_confirmEndedByReport = false;
    GtkWidget* m_currentLabel = nullptr;
    GtkWidget* m_totalLabel = nullptr;
    CloneProgressPoll m_poll;
    CloneRunOutcome m_outcome;
    // The preparation's thread and what it works on; the page reads them only once
    // m_prepared is set.
    std::thread m_preparer;
    std::atomic<bool> m_prepared{false};
    CloneRunLists m_lists;
    // The destination's new table once the copy runs, for the box at a stop.
    WrittenTarget m_written;
};
