// The cancel question of a running operation ("Are you sure you want to cancel this
// operation?"), as the restore and check progress pages ask it. Ask runs the box in
// its own loop and returns the answer; End, called from a poll that found the
// operation finished while the question is still up, takes the box off the screen at
// once and makes Ask return "no". The poll may then run its result box: the question
// is no longer behind it, although Ask only returns once that box is answered.
#pragma once

#include <gtk/gtk.h>

class CGtkMessageBox;

class CancelQuestionBox {
public:
    CancelQuestionBox(const char* title, const char* text);
    CancelQuestionBox(const CancelQuestionBox&) = delete;
    CancelQuestionBox& operator=(const CancelQuestionBox&) = delete;
    ~CancelQuestionBox();

    // True for Yes. False for No, for a closed box, and when End ended the question.
    bool Ask(GtkWidget* parent);
    // Ends an open question as if answered No; nothing when none is open.
    void End();
    bool Open() const { return box_ != nullptr; }

private:
    const char* title_;
    const char* text_;
    CGtkMessageBox* box_ = nullptr;
    bool ended_ = false;
};
