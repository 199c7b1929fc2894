/*
 * Holds the choices behind the image and volume page. Choose takes a path, reads its versions
 * through GetVer, and runs the last-disc questions for a set on a disc. It then tells the checker
 * which image and version are chosen. Confirm handles a protected set. The chosen password and the
 * accepted flag persist across calls, so HasPassword can resend the password. The error text and
 * the disc-cancel flag are shared with other pages through ChkImgRunState. OnPrompt answers the
 * checker's disc and file requests through the trampoline registered in the constructor.
 * OnNextClicked hands heap copies of the ticked volumes to the wizard's record; they stay owned
 * here.
 */
#include "CSelectVolumeLogic.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "CdChangeInfo.h"
#include "ChkImgRunState.h"
#include "ChkImgTexts.h"
#include "IChkImgWizard.h"
#include "ITasque.h"
#include "IWizardMessages.h"
#include "ImageFileFailureText.h"
#include "ImageFileTexts.h"
#include "MessageBoxContents.h"
#include "MsgLib.h"
#include "RecoveryEnv.h"
#include "KSResult.h"
#include "WizardText.h"

// A checker-module result code. It is reported both for a path that cannot be converted and for a
// set that lists no version, so its text comes from the message library like any checker code.
const unsigned long CSelectVolumeLogic::kNoVersion = KS_RESULT(KS_MODULE_CHECKER, 0x601);

bool ChkImgWidePath(const std::string& path, std::vector<wchar_t>& out)
{
    // The locale is set on every call, so mbstowcs follows the environment's multibyte encoding.
    std::setlocale(LC_ALL, "");
    // 521 slots hold at most 520 characters plus the terminator. A longer path is converted only
    // as far as 520 characters and still counts as success.
    out.assign(521, L'\0');
    const size_t n = std::mbstowcs(out.data(), path.c_str(), 520);
    if (n == static_cast<size_t>(-1))
        return false;
    out[520] = L'\0';
    return true;
}

std::string ChkImgMessageText(unsigned long code)
{
    char text[2048] = {};
    // When the message library returns false, the result is an empty text.
    if (!ZeFormatFullMessage(static_cast<unsigned int>(code), sizeof text, text))
        return std::string();
    return ToDisplayText(text);
}

namespace {

bool IsDiscPath(const std::string& path)
{
    // Any path containing "/mnt/CD" counts as a disc, for example "/mnt/CD0/set.rvd".
    return path.find("/mnt/CD") != std::string::npos;
}

} // namespace

CSelectVolumeLogic::CSelectVolumeLogic(IChkImgWizard& wizard, IWizardMessages& messages, ChkImgRunState& run,
                                       ITasque* tasque, std::function<std::string(unsigned long)> messageText)
    : wizard_(wizard), messages_(messages), run_(run), tasque_(tasque), messageText_(std::move(messageText))
{
    if (!messageText_)
        messageText_ = &ChkImgMessageText;
    // Routes the checker's prompts to OnPrompt, with this object as the context.
    if (tasque_ != nullptr)
        tasque_->CheckSetPromptCall(&CSelectVolumeLogic::ChangeBackCall, this);
}

CSelectVolumeLogic::~CSelectVolumeLogic()
{
    ClearVolumes();
}

void CSelectVolumeLogic::ClearVolumes()
{
    // The wizard's record points at this vector, so clearing it also empties what pVolumes shows.
    for (_KS_VOLUME* v : volumes_)
        delete v;
    volumes_.clear();
}

void CSelectVolumeLogic::NoteError(const std::string& path, unsigned long code, bool show)
{
    // The text starts with two spaces and is cut to 511 bytes. It is kept in run_, so the page can
    // draw it even when no box is shown.
    run_.versionErrorText = ChkImgTexts::CutToBytes("  " + ImageFileFailureText(path, code, messageText_(code)), 511);
    if (show)
        messages_.Show("Error", GTK_MB_ICON_ERROR, GTK_MB_OK, run_.versionErrorText);
    wizard_.EnableNextBtn(0);
}

bool CSelectVolumeLogic::HasPassword(const std::string& path)
{
    std::vector<wchar_t> wide;
    if (!ChkImgWidePath(path, wide))
        return false;
    // The checker answers 1 for a protected image. When a password was already accepted, it is
    // sent again so each check of this path finds it set.
    const bool locked = tasque_->CheckIsPwdProtect(wide.data()) == 1;
    if (locked && passwordAccepted_)
        SendPassword(password_);
    return locked;
}

// For example, "abc" is sent as 3 x sizeof(wchar_t) bytes, which is 12 where wchar_t is 4 bytes.
unsigned long CSelectVolumeLogic::SendPassword(const std::wstring& password)
{
    std::vector<wchar_t> text(password.begin(), password.end());
    text.push_back(L'\0');
    // The length goes in bytes (characters x sizeof(wchar_t)), as the container
    // takes it and the checker expects it.
    return tasque_->CheckSetPassword(text.data(), static_cast<unsigned long>(password.size() * sizeof(wchar_t)));
}

bool CSelectVolumeLogic::GetVer(const std::string& path, bool showError)
{
    // Clears the disc-refusal flag that OnPrompt sets, so an earlier refusal does not carry over
    // into this read.
    run_.cancelFromCD = false;
    // A protected set whose password is not yet accepted counts as success without reading. Choose
    // then tells it apart through HasPassword.
    if (HasPassword(path) && !passwordAccepted_)
        return true;
    std::vector<wchar_t> wide;
    if (!ChkImgWidePath(path, wide)) {
        NoteError(path, kNoVersion, showError);
        return false;
    }
    int count = 0;
    // This first call passes no buffer and only asks for the count. The second call fills a buffer
    // of exactly that size.
    unsigned long result = tasque_->CheckGetImageVersions(nullptr, 0, &count, wide.data());
    if (result != 0) {
        NoteError(path, result, showError);
        return false;
    }
    // A set that lists no version cannot be checked: shown as one that cannot be read.
    if (count <= 0) {
        NoteError(path, kNoVersion, showError);
        return false;
    }
    std::vector<_KS_VERSION> versions(static_cast<size_t>(count));
    int fetched = count;
    result = tasque_->CheckGetImageVersions(versions.data(), static_cast<unsigned long>(count), &fetched,
                                            wide.data());
    if (result != 0) {
        NoteError(path, result, showError);
        return false;
    }
    if (fetched <= 0) {
        NoteError(path, kNoVersion, showError);
        return false;
    }
    // Only the first version is kept; it drives the volume list and CheckSetImgInfo.
    version_ = versions[0];
    return true;
}

void CSelectVolumeLogic::MakeSureLastCD(const std::string& path, const std::function<void()>& refreshDisc)
{
    if (!IsDiscPath(path))
        return;
    std::vector<wchar_t> wide;
    if (!ChkImgWidePath(path, wide))
        return;
    int count = 0;
    // Acts only when the query succeeds and lists zero versions. Any error or any version found
    // leaves the disc as it is.
    if (tasque_->CheckGetImageVersions(nullptr, 0, &count, wide.data()) != 0 || count != 0)
        return;
    // Any answer other than DLG_RESULT_OK stops here, before the eject.
    if (messages_.Show("Question", GTK_MB_ICON_QUESTION, GTK_MB_YESNO, kInsertLast) != DLG_RESULT_OK)
        return;
    EjectCD(path.c_str());
    const int answer = messages_.Show("Question", GTK_MB_ICON_QUESTION, GTK_MB_YESNO, kConfirmLast);
    // UpdateCD runs after the second question whatever its answer, because the disc was already
    // ejected.
    UpdateCD();
    if (answer != DLG_RESULT_OK)
        return;
    if (refreshDisc)
        refreshDisc();
    // Counts the versions again once the browser row is refreshed.
    tasque_->CheckGetImageVersions(nullptr, 0, &count, wide.data());
}

CSelectVolumeLogic::Outcome CSelectVolumeLogic::Choose(const std::string& path, bool fromBrowser)
{
    if (!HasImageExtension(path))
        return Outcome::Ignored;
    // The path is stored in the wizard's record before any reading, because Confirm and the volume
    // list read it back from there.
    TagChkImgInfo& info = *wizard_.GetParam();
    // A path the wizard's field cannot hold is refused rather than cut: a cut path
    // would name another file.
    if (!ChkImgTexts::CopyPath(path, info.szImagePath, sizeof info.szImagePath))
        return Outcome::TooLong;
    wizard_.EnableNextBtn(0);
    // Resets the password and version of the previous set, so neither carries over to the new
    // path.
    passwordAccepted_ = false;
    password_.clear();
    version_ = _KS_VERSION{};
    bool ok = GetVer(path, false);
    Outcome outcome = Outcome::Failed;
    if (ok) {
        if (HasPassword(path)) {
            outcome = Outcome::Protected;
        } else {
            if (fromBrowser)
                MakeSureLastCD(path);
            // The read is repeated because the last-disc questions may have changed the disc in
            // the drive.
            ok = GetVer(path, false);
            outcome = ok ? Outcome::Listed : Outcome::Failed;
        }
    }
    // An error is shown in a box only for a browser choice. For a typed path the page draws the
    // text instead.
    if (outcome == Outcome::Failed && fromBrowser)
        messages_.Show("Error", GTK_MB_ICON_ERROR, GTK_MB_OK, run_.versionErrorText);
    uint32_t key[2];
    // Copies 8 bytes at offset 24 of the version record into the record's versionKey. On Failed or
    // Protected, version_ is still the cleared record from above.
    std::memcpy(key, reinterpret_cast<const unsigned char*>(&version_) + 24, sizeof key);
    info.versionKey[0] = key[0];
    info.versionKey[1] = key[1];
    std::vector<wchar_t> wide;
    // When the path cannot be converted, the checker is not told about the image.
    if (ChkImgWidePath(path, wide))
        tasque_->CheckSetImgInfo(&version_, wide.data());
    return outcome;
}

bool CSelectVolumeLogic::Confirm(const std::wstring& password)
{
    // The checker answers 1 when it accepts the password; anything else keeps the password box
    // open.
    if (SendPassword(password) != 1) {
        messages_.Show("Error", GTK_MB_ICON_ERROR, GTK_MB_OK, kWrongPassword);
        return false;
    }
    password_ = password;
    passwordAccepted_ = true;
    const std::string path = wizard_.GetParam()->szImagePath;
    // Runs the last-disc check without a browser refresh, then reads the version with errors
    // shown.
    MakeSureLastCD(path);
    if (!GetVer(path, true))
        return false;
    std::vector<wchar_t> wide;
    if (ChkImgWidePath(path, wide))
        tasque_->CheckSetImgInfo(&version_, wide.data());
    return true;
}

unsigned long CSelectVolumeLogic::ChangeBackCall(void* context, unsigned long message, void* data)
{
    // Without a context there is no logic to answer, so the request is reported as not handled.
    if (context == nullptr)
        return kNotHandled;
    return static_cast<CSelectVolumeLogic*>(context)->OnPrompt(message, data);
}

unsigned long CSelectVolumeLogic::OnPrompt(unsigned long message, const void* data)
{
    if ((message != CD_CHANGE_MSG_DISC && message != CD_CHANGE_MSG_FILE) || data == nullptr)
        return kNotHandled;
    CD_CHANGE_INFO request;
    // Works on a copy so the name can be forced to end in a terminator without writing into the
    // checker's buffer.
    std::memcpy(&request, data, sizeof request);
    request.Name[CD_CHANGE_NAME_CHARS - 1] = L'\0';
    std::setlocale(LC_ALL, "");
    char name[520] = {};
    // A name that cannot be converted is shown as empty.
    if (std::wcstombs(name, request.Name, sizeof name - 1) == static_cast<size_t>(-1))
        name[0] = '\0';
    // Ejects the current image's disc before asking, so the user can swap it while the box is up.
    EjectCD(wizard_.GetParam()->szImagePath);
    const char* title = message == CD_CHANGE_MSG_DISC ? "Change CD" : "Change File";
    const int answer = messages_.Show(title, GTK_MB_ICON_INFORMATION, GTK_MB_YESNO, ToDisplayText(name));
    UpdateCD();
    // A refusal sets cancelFromCD, which the check's end can read; GetVer clears it. The refusal
    // returns kRefused; a yes returns 0.
    if (answer != DLG_RESULT_OK) {
        run_.cancelFromCD = true;
        return kRefused;
    }
    return 0;
}

void CSelectVolumeLogic::OnNextClicked(const std::vector<_KS_VOLUME>& ticked)
{
    ClearVolumes();
    for (const _KS_VOLUME& v : ticked)
        volumes_.push_back(new _KS_VOLUME(v));
    TagChkImgInfo& info = *wizard_.GetParam();
    // The record points into this object, so it is valid only while this logic lives and until the
    // next OnNextClicked.
    info.pVolumes = &volumes_;
    info.nVolumeCount = static_cast<uint32_t>(volumes_.size());
    info.pTasque = tasque_;
    wizard_.OnNext();
}

void CSelectVolumeLogic::OnQuitClicked(const std::string& entryText)
{
    // The entry text is converted back from display form and cut to 511 bytes. An empty entry
    // keeps the previously remembered path.
    if (!entryText.empty())
        run_.rememberedPath = ChkImgTexts::CutToBytes(FromDisplayText(entryText, 1040), 511);
    wizard_.DestoryDlg();
}

void CSelectVolumeLogic::OnVolumesTicked(int count)
{
    wizard_.EnableNextBtn(count > 0 ? 1 : 0);
}
