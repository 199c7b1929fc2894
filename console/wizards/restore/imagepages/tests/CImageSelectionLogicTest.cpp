/*
 * Checks CImageSelectionLogic against a scripted command object and a recording wizard and message
 * sink, using a real one-byte file in a fresh temporary folder. The tests cover which paths are
 * shown, ignored, refused or failed; the order and arguments of the version queries; the password
 * flow; the path length limit; the record Next leaves behind; and how a refusal replaces an
 * earlier choice.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "CImageSelectionLogic.h"
#include "CRecordingMessages.h"
#include "CRecordingWizard.h"
#include "CScriptedTasque.h"

namespace {

class ImageSelectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A UTF-8 locale is set so that paths convert between multibyte and wide text in the way
        // the logic expects.
        std::setlocale(LC_ALL, "C.UTF-8");
        wizard.info.pTasque = &tasque;
        _KS_VERSION v{};
        v.Flags = 7;
        // Two versions are listed, and only the first carries Flags 7, so a test can tell that the
        // first version was taken.
        tasque.versions = {v, _KS_VERSION{}};
        char pattern[] = "/tmp/rvd-imagepage-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, giving each run its own folder.
        folder = mkdtemp(pattern);
        image = folder + "/set.rvd";
        std::ofstream(image) << "x";
    }
    // The folder is removed whole, together with any files a test added to it.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    CScriptedTasque tasque;
    CRecordingWizard wizard;
    CRecordingMessages messages;
    // The message maker turns an engine code into "text of <code>", so a test can recognise a box
    // built from an engine error by its opening words.
    CImageSelectionLogic logic{wizard, messages, [](unsigned long code) { return "text of " + std::to_string(code); }};
    std::string folder, image;
};

} // namespace

TEST_F(ImageSelectionTest, AnOpenImageIsShownWithItsFirstVersionAndNextOn)
{
    wizard.nextEnabled = false;
    EXPECT_EQ(logic.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    EXPECT_EQ(logic.GetState(), CImageSelectionLogic::State::Open);
    EXPECT_TRUE(wizard.nextEnabled);
    EXPECT_EQ(logic.Version().Flags, 7u);
    EXPECT_STREQ(wizard.info.szImagePath, image.c_str());
    // The count first, then the versions, both for the wide path.
    const auto calls = tasque.CallsOf(TasqueOp::RestoreGetImageVersions);
    ASSERT_EQ(calls.size(), 2u);
    // The first query passes 0 to ask for the count. The second passes that count, 2, to fetch the
    // versions.
    EXPECT_EQ(calls[0].numbers[0], 0u);
    EXPECT_EQ(calls[1].numbers[0], 2u);
    EXPECT_EQ(calls[1].text, std::wstring(image.begin(), image.end()));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ImageSelectionTest, OtherFilesAreRefusedFromTheBrowserAndIgnoredFromTheEntry)
{
    EXPECT_EQ(logic.Accept(folder + "/notes.txt", CImageSelectionLogic::Source::BrowserRow),
              CImageSelectionLogic::Outcome::Refused);
    EXPECT_FALSE(wizard.nextEnabled);
    wizard.nextEnabled = true;
    EXPECT_EQ(logic.Accept(folder + "/notes.txt", CImageSelectionLogic::Source::Entry),
              CImageSelectionLogic::Outcome::Ignored);
    // A name with no "." at all is ignored even when it comes from the browser, where other
    // extensions are refused.
    EXPECT_EQ(logic.Accept(folder + "/README", CImageSelectionLogic::Source::BrowserRow),
              CImageSelectionLogic::Outcome::Ignored);
    EXPECT_TRUE(wizard.nextEnabled);
    // None of these cases reaches the command object.
    EXPECT_EQ(tasque.Calls().size(), 0u);
}

// A file refused after an open set was shown becomes the page's choice, as the browser
// highlights it and the entry shows it: the record names it, Next is off, and nothing
// of the earlier set (its version, its note) is kept to be shown or taken on. A typed
// path that names no file is refused so too, in words and without a box.
TEST_F(ImageSelectionTest, ARefusedFileReplacesTheSetShownBeforeAndLeavesNextOff)
{
    // Each case runs on its own command object, wizard and page, so the scripted failure and the
    // counts start fresh.
    const struct {
        const char* what;
        CImageSelectionLogic::Source source;
        std::string path;
        bool engineAsked;
        size_t boxes;
    } cases[] = {
        {"the engine refuses the set", CImageSelectionLogic::Source::BrowserRow, "", true, 1},
        {"a typed path names no file", CImageSelectionLogic::Source::Entry, "/missing.rvd", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScriptedTasque t;
        t.versions = tasque.versions;
        CRecordingWizard w;
        w.info.pTasque = &t;
        CRecordingMessages m;
        CImageSelectionLogic page(w, m, [](unsigned long code) { return "text of " + std::to_string(code); });
        ASSERT_EQ(page.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
        ASSERT_TRUE(w.nextEnabled);
        // An empty path in a case means the refusal comes from the engine. That needs a real .rvd
        // file in the folder for the engine to be asked about.
        const std::string refused = c.path.empty() ? folder + "/refused.rvd" : folder + c.path;
        if (c.path.empty()) {
            std::ofstream(refused) << "y";
            // The listing's third call: the first set was listed by two.
            t.FailCall(TasqueOp::RestoreGetImageVersions, 0x00031106, 3);
        }
        // The call count is taken before the refused Accept, so the check on engineAsked below
        // counts only calls that Accept made.
        const size_t calls = t.Calls().size();
        EXPECT_EQ(page.Accept(refused, c.source), CImageSelectionLogic::Outcome::Failed);
        EXPECT_EQ(page.GetState(), CImageSelectionLogic::State::Refused);
        EXPECT_EQ(page.Path(), refused);
        EXPECT_STREQ(w.info.szImagePath, refused.c_str());
        EXPECT_FALSE(w.nextEnabled);
        EXPECT_EQ(page.Version().Flags, 0u) << "the earlier set's version";
        // -1 is the size reported once no file is shown.
        EXPECT_EQ(page.ShownFileBytes(), -1);
        EXPECT_EQ(page.UnfinishedNote(), "");
        // An engine refusal shows one box. A typed path that names no file shows none, yet still
        // leaves refusal text on the page.
        EXPECT_EQ(m.shown.size(), c.boxes);
        EXPECT_FALSE(page.Refusal().empty());
        if (!m.shown.empty()) {
            EXPECT_EQ(page.Refusal(), m.shown.back().text);
        }
        EXPECT_EQ(t.Calls().size() > calls, c.engineAsked);
        // The set chosen again is shown again, whole.
        EXPECT_EQ(page.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
        EXPECT_EQ(page.GetState(), CImageSelectionLogic::State::Open);
        EXPECT_EQ(page.Refusal(), "");
        EXPECT_TRUE(w.nextEnabled);
    }
}

TEST_F(ImageSelectionTest, AProtectedImageWaitsForTheRightPasswordAndAsksAgainAfterAnotherChoice)
{
    // The command object is scripted to report the set as protected and to accept only "pw".
    tasque.passwordProtected = true;
    tasque.password = L"pw";
    EXPECT_EQ(logic.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    EXPECT_EQ(logic.GetState(), CImageSelectionLogic::State::Protected);
    EXPECT_FALSE(wizard.nextEnabled);
    // No version is listed before a password has been confirmed.
    EXPECT_EQ(tasque.CountOf(TasqueOp::RestoreGetImageVersions), 0u);

    EXPECT_FALSE(logic.Confirm(L"wrong"));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Information");
    EXPECT_EQ(messages.shown[0].text, "The password is incorrect!");
    EXPECT_EQ(logic.GetState(), CImageSelectionLogic::State::Protected);
    EXPECT_FALSE(wizard.nextEnabled);

    EXPECT_TRUE(logic.Confirm(L"pw"));
    EXPECT_EQ(logic.GetState(), CImageSelectionLogic::State::Open);
    EXPECT_TRUE(wizard.nextEnabled);
    // The length goes out in bytes: characters x sizeof(wchar_t).
    EXPECT_EQ(tasque.CallsOf(TasqueOp::RestoreSetPassword).back().numbers[0], 2 * sizeof(wchar_t));

    // Choosing the same protected set again returns to Protected, so a confirmed password does not
    // carry over to the next choice.
    EXPECT_EQ(logic.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    EXPECT_EQ(logic.GetState(), CImageSelectionLogic::State::Protected);
    EXPECT_FALSE(wizard.nextEnabled);
}

TEST_F(ImageSelectionTest, AnEngineErrorOrAnImageWithoutVersionsIsAReadFailure)
{
    struct Case {
        const char* name;
        std::function<void(CScriptedTasque&)> script;
        const char* text; // how the box's text begins
    };
    // The engine's own text for its refusal; for a set that lists no version, what the
    // chosen file (one byte, "x") shows: no image set at all.
    const Case cases[] = {
        {"count refused", [](CScriptedTasque& t) { t.FailCall(TasqueOp::RestoreGetImageVersions, 0x00031106, 1); },
         "text of "},
        // The scripted refusal of the listing leaves no version listed: the file speaks.
        {"versions refused", [](CScriptedTasque& t) { t.FailCall(TasqueOp::RestoreGetImageVersions, 0x00031106, 2); },
         "The file set.rvd is not an image set"},
        {"no version listed", [](CScriptedTasque& t) { t.versions.clear(); }, "The file set.rvd is not an image set"},
    };
    for (const Case& c : cases) {
        CScriptedTasque t;
        c.script(t);
        CRecordingWizard w;
        w.info.pTasque = &t;
        CRecordingMessages m;
        CImageSelectionLogic page(w, m, [](unsigned long code) { return "text of " + std::to_string(code); });
        EXPECT_EQ(page.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Failed)
            << c.name;
        EXPECT_FALSE(w.nextEnabled) << c.name;
        ASSERT_EQ(m.shown.size(), 1u) << c.name;
        EXPECT_EQ(m.shown[0].title, "Note");
        // rfind with position 0 only matches at the start, so this checks that the box text begins
        // with the expected words.
        EXPECT_EQ(m.shown[0].text.rfind(c.text, 0), 0u) << c.name << ": " << m.shown[0].text;
        EXPECT_EQ(page.GetState(), CImageSelectionLogic::State::Refused) << c.name;
    }
}

TEST_F(ImageSelectionTest, APathTooLongForTheRecordIsRefusedAndTheEarlierChoiceStays)
{
    ASSERT_EQ(logic.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    // The middle part alone is as long as the whole field, so the path cannot fit.
    const std::string tooLong = "/mnt/P1/" + std::string(RESTORE_IMAGE_PATH_BYTES, 'd') + "/set.rvd";
    EXPECT_EQ(logic.Accept(tooLong, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Refused);
    EXPECT_FALSE(wizard.nextEnabled);
    EXPECT_STREQ(wizard.info.szImagePath, image.c_str());
    EXPECT_EQ(logic.Path(), image);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, CImageSelectionLogic::kPathTooLong);
    // Exactly 519 bytes still fits the field with its terminator.
    const std::string longest = "/" + std::string(RESTORE_IMAGE_PATH_BYTES - 6, 'e') + ".rvd";
    ASSERT_EQ(longest.size(), RESTORE_IMAGE_PATH_BYTES - 1);
    EXPECT_EQ(logic.Accept(longest, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    EXPECT_EQ(std::string(wizard.info.szImagePath), longest);
}

TEST_F(ImageSelectionTest, NextLeavesTheCommandObjectInTheRecordAndBackOnForLaterPages)
{
    // Opening the page turns Back off.
    logic.InitPage();
    EXPECT_FALSE(wizard.backEnabled);
    // A nonzero last page is set first, so the check below shows that Next writes 0 into it.
    wizard.info.nLastPage = 3;
    logic.OnNextClicked();
    EXPECT_EQ(wizard.info.pTasque, &tasque);
    EXPECT_EQ(wizard.info.nLastPage, 0u);
    EXPECT_TRUE(wizard.backEnabled);
    // Next moves the wizard to page 1 and leaves the command object in the record for the pages
    // after it.
    EXPECT_EQ(wizard.currentPage, 1);
}

TEST_F(ImageSelectionTest, TheCommentComesFromTheFirstVersionAsStored)
{
    tasque.comment = u"Before the upgrade";
    ASSERT_EQ(logic.Accept(image, CImageSelectionLogic::Source::BrowserRow), CImageSelectionLogic::Outcome::Shown);
    EXPECT_EQ(logic.Comment(), "Before the upgrade");
    // The comment is read into a buffer of 4096, the size passed to the engine.
    EXPECT_EQ(tasque.CallsOf(TasqueOp::RestoreGetVerComment)[0].numbers[0], 4096u);
}
