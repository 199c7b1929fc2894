#include "CancelQuestionBox.h"

#include "CGtkMessageBox.h"
#include "DLG_RESULT.h"

CancelQuestionBox::CancelQuestionBox(const char* title, const char* text) : title_(title), text_(text) {}

CancelQuestionBox::~CancelQuestionBox()
{
    End();
}

bool CancelQuestionBox::Ask(GtkWidget* parent)
{
    if (box_ != nullptr)
        return false;
    ended_ = false;
    auto* box = new CGtkMessageBox(parent, title_, GTK_MB_ICON_QUESTION, GTK_MB_YESNO, text_);
    box_ = box;
    const int answer = box->RunDlg();
    box_ = nullptr;
    box->DestoryDlg();
    delete box;
    return answer == DLG_RESULT_OK && !ended_;
}

void CancelQuestionBox::End()
{
    if (box_ == nullptr || ended_)
        return;
    ended_ = true;
    GtkWidget* dialog = box_->GetDialog();
    if (dialog == nullptr)
        return;
    // The box's loop only returns once whatever runs inside it (the result box) has
    // returned: hidden now, it is not left on the screen behind the result.
    gtk_widget_hide(dialog);
    gtk_dialog_response(GTK_DIALOG(dialog), DLG_RESULT_CANCEL);
}
