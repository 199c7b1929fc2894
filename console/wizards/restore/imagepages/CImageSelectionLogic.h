// The decisions of the image selection page: which chosen paths name an image set,
// whether the engine can read its versions, whether it asks for a password, and what
// the page then shows. It talks to the engine through the record's command object,
// to the frame through IWizard and to the user through IWizardMessages; the view
// draws what GetState() and the texts say.
#pragma once

#include <functional>
#include <string>

#include "KSImageFormat.h"

class ITasque;
class IWizard;
class IWizardMessages;

class CImageSelectionLogic {
public:
    // Refused: the file chosen last is no set the engine reads; the page shows it so,
    // with what is wrong, and nothing of a set chosen before.
    enum class State { Nothing, Open, Protected, Refused };
    enum class Source { BrowserRow, Entry };
    enum class Outcome { Ignored, Refused, Failed, Shown };

    // messageText gives a result code's full text for display (the message library's).
    CImageSelectionLogic(IWizard& wizard, IWizardMessages& messages,
                         std::function<std::string(unsigned long)> messageText = nullptr);

    // A row chosen in the browser or a path typed into the file name entry (already
    // turned back into file-system text). Shown: the view rebuilds the right side.
    // Failed: the file is refused (its box shown, Next off) and becomes the page's
    // choice all the same, as the browser highlights it: the view shows it refused.
    Outcome Accept(const std::string& path, Source source);
    // The password of a protected image; true when the engine accepted it.
    bool Confirm(const std::wstring& password);

    void InitPage();
    int UpDate();
    void OnNextClicked();

    State GetState() const { return state_; }
    const std::string& Path() const { return path_; }
    const _KS_VERSION& Version() const { return version_; }
    bool PasswordAccepted() const { return passwordAccepted_; }
    // What the page says above the versions of an open set whose newest files were
    // never finished or were cut short, or are being written by another backup now;
    // empty otherwise.
    const std::string& UnfinishedNote() const { return unfinishedNote_; }
    // What is wrong with a refused file, as its box said it; empty otherwise.
    const std::string& Refusal() const { return refusal_; }
    // The first version's comment as multibyte text.
    std::string Comment();
    // The file's byte count; -1 when it cannot be read.
    static int64_t FileBytes(const std::string& path);
    // The chosen file's byte count where the file is part of a version the set offers;
    // -1 for a file of a version never finished (its size says nothing of the version
    // shown) or one that cannot be read.
    int64_t ShownFileBytes() const { return chosenFileOffered_ ? FileBytes(path_) : -1; }

    static constexpr const char* kWrongPassword = "The password is incorrect!";
    static constexpr const char* kPathTooLong = "The path of the image file is too long.";
    static constexpr const char* kInvalidPath = "The path you entered is invalid.";

private:
    bool GetVer(const std::string& path);
    // path is refused: it becomes the choice, with nothing of the set shown before.
    void Refuse(const std::string& path);
    // The engine could not read path: what it says, or what the file itself shows.
    void Note(const std::string& path, unsigned long code);
    ITasque* Tasque() const;

    IWizard& wizard_;
    IWizardMessages& messages_;
    std::function<std::string(unsigned long)> messageText_;
    State state_ = State::Nothing;
    std::string path_;
    _KS_VERSION version_{};
    bool chosenFileOffered_ = true;
    bool passwordAccepted_ = false;
    std::string unfinishedNote_;
    std::string refusal_;
};
