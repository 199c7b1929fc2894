#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "CheckerTestSupport.h"
#include "IKSCheck.h"

TEST(CheckerFactory, ChecksOutThenKind)
{
    void* out = nullptr;
    // A null out pointer is refused before the kind is looked at, so kinds 7 and 3 both give
    // FactoryNullOut. Only once there is an out pointer does kind 6 give FactoryWrongKind, and out
    // stays null.
    EXPECT_EQ(0x0023A009u, KSCreateObjectCheck(0, 7, nullptr));
    EXPECT_EQ(0x0023A009u, KSCreateObjectCheck(0, 3, nullptr));
    EXPECT_EQ(0x002DA006u, KSCreateObjectCheck(0, 6, &out));
    EXPECT_EQ(nullptr, out);
    ASSERT_EQ(0u, KSCreateObjectCheck(0x12345, 7, &out));
    ASSERT_NE(nullptr, out);
    IKSCheck* check = static_cast<IKSCheck*>(out);
    _KS_PROGRESS_INFO record;
    // The record is filled with 0xCD first, so the memcmp below proves GetCheckProgress wrote
    // zeros over every byte rather than leaving bytes untouched.
    std::memset(&record, 0xCD, sizeof record);
    EXPECT_EQ(0x02CCA009u, check->GetCheckProgress(nullptr));
    EXPECT_EQ(0u, check->GetCheckProgress(&record));
    const _KS_PROGRESS_INFO zero = {};
    EXPECT_EQ(0, std::memcmp(&zero, &record, sizeof record)) << "a record before any run holds zeros";
    // Release is expected to report no references left on the object the factory made.
    EXPECT_EQ(0u, check->Release());
}

TEST(CheckerInterface, AddCheckRefusesIncompleteVolumes)
{
    FakeChecker c(FakeCofran::OneVolumeSet(kFakeSetFolder, 1, {2}));
    struct Case {
        const char* what;
        void (*spoil)(_KS_VOLUME&);
    } cases[] = {
        {"magic", [](_KS_VOLUME& v) { v.Magic = 0; }},
        {"sectors per cluster", [](_KS_VOLUME& v) { v.SectorsPerCluster = 0; }},
        {"bitmap bytes", [](_KS_VOLUME& v) { v.BitmapSize = 0; }},
        {"total sectors", [](_KS_VOLUME& v) { v.TotalSectors = 0; }},
        {"used sectors", [](_KS_VOLUME& v) { v.UsedSectors = 0; }},
    };
    for (const Case& k : cases) {
        _KS_VOLUME v = c.fake->volumes[0];
        k.spoil(v);
        EXPECT_EQ(0x029AA009u, c.check->AddCheck(&v)) << k.what;
    }
    EXPECT_EQ(0x029AA009u, c.check->AddCheck(nullptr));
    EXPECT_EQ(0u, c.check->AddCheck(&c.fake->volumes[0]));
}

TEST(CheckerInterface, PasswordRulesAndASettledSetLoadsFromTheSamePath)
{
    FakeCofran* set = FakeCofran::OneVolumeSet(kFakeSetFolder, 2, {1, 1});
    set->encrypted = true;
    set->password = L"secret";
    FakeChecker c(set);
    std::wstring path = set->files[0].path;
    _KS_VERSION version = set->versions[0];

    // The encrypted set answers 1. Until a password is settled, SetImgInfo refuses with
    // ImgInfoPasswordNotSettled.
    EXPECT_EQ(1u, c.check->IsPwdProtect(&path[0]));
    EXPECT_EQ(0x0163A005u, c.check->SetImgInfo(&version, &path[0]));

    std::wstring tooLong(65, L'x');
    // Sixty-five characters are refused as PasswordBadArgument, and so is a null text. A wrong
    // password of the right length returns 0, not a failure, and still leaves SetImgInfo refused;
    // only the right one returns 1.
    EXPECT_EQ(0x00D3A009u, c.check->SetPassword(&tooLong[0], 65 * sizeof(wchar_t)));
    EXPECT_EQ(0x00D3A009u, c.check->SetPassword(nullptr, 3 * sizeof(wchar_t)));
    std::wstring wrong = L"secreT";
    EXPECT_EQ(0u, c.check->SetPassword(&wrong[0], 6 * sizeof(wchar_t)));
    EXPECT_EQ(0x0163A005u, c.check->SetImgInfo(nullptr, &path[0]));
    std::wstring right = L"secret";
    EXPECT_EQ(1u, c.check->SetPassword(&right[0], 6 * sizeof(wchar_t)));

    // The path IsPwdProtect stored must still load the set.
    int count = 0;
    // A null array with capacity 0 asks only for the count. Here it must be 1, although the set
    // was built with two files.
    EXPECT_EQ(0u, c.check->GetImageVersions(nullptr, 0, &count, &path[0]));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0u, c.check->SetImgInfo(&version, &path[0]));
    _KS_VOLUME volumes[2];
    EXPECT_EQ(0u, c.check->GetImgVolumes(volumes, 2, &count, &version));
    EXPECT_EQ(1, count);
    EXPECT_EQ(KS_VOLUME_MAGIC, volumes[0].Magic);
}

TEST(CheckerInterface, ListingsCheckTheirArguments)
{
    FakeCofran* set = FakeCofran::OneVolumeSet(kFakeSetFolder, 1, {1});
    set->volumes.push_back(FakeVolume(1, 4, 10));
    FakeChecker c(set);
    std::wstring path = c.LastPath();
    EXPECT_EQ(0u, c.check->IsPwdProtect(&path[0]));
    _KS_VERSION versions[2];
    int count = 0;
    // A null count or a null path gives VersionsNullArgument. With both given but count still 0,
    // the result is VersionsBadCount.
    EXPECT_EQ(0x00EBA009u, c.check->GetImageVersions(versions, 2, nullptr, &path[0]));
    EXPECT_EQ(0x00EBA009u, c.check->GetImageVersions(versions, 2, &count, nullptr));
    EXPECT_EQ(0x00EFA009u, c.check->GetImageVersions(versions, 2, &count, &path[0]));
    count = 2;
    // A count of 2 against capacity 0 gives VersionsCapacity. Capacity 2 then succeeds and
    // rewrites count to the single version found.
    EXPECT_EQ(0x00FBA00Eu, c.check->GetImageVersions(versions, 0, &count, &path[0]));
    EXPECT_EQ(0u, c.check->GetImageVersions(versions, 2, &count, &path[0]));
    EXPECT_EQ(1, count);
    EXPECT_EQ(0, std::memcmp(&set->versions[0], &versions[0], sizeof versions[0]));

    // A version that is not in the set leaves no version chosen.
    _KS_VERSION stranger = versions[0];
    stranger.Index = 9;
    _KS_VOLUME volumes[2];
    EXPECT_EQ(0x026AA00Au, c.check->GetImgVolumes(volumes, 2, &count, &stranger));

    EXPECT_EQ(0x013BA00Au, c.check->GetImgVolumes(volumes, 2, &count, nullptr));
    EXPECT_EQ(0x013BA00Au, c.check->GetImgVolumes(volumes, 2, nullptr, &versions[0]));
    // Two volumes do not fit in capacity 1, giving VolumesCapacity. A null array with capacity 0
    // still reports the count, 2.
    EXPECT_EQ(0x0151A00Eu, c.check->GetImgVolumes(volumes, 1, &count, &versions[0]));
    EXPECT_EQ(0u, c.check->GetImgVolumes(nullptr, 0, &count, &versions[0]));
    EXPECT_EQ(2, count);

    wchar_t comment[16] = {};
    EXPECT_EQ(0x0286A00Au, c.check->GetVerComment(comment, 16, nullptr, &versions[0]));
    EXPECT_EQ(0x0286A00Au, c.check->GetVerComment(comment, 16, &count, nullptr));
    EXPECT_EQ(0u, c.check->GetVerComment(comment, 16, &count, &versions[0]));
    EXPECT_EQ(std::wstring(L"weekly"), comment);
}

TEST(CheckerInterface, WithoutContainerEveryOperationSaysSo)
{
    // With a null container, every call but IsPwdProtect gives its own NoContainer code (kind
    // 0x005). IsPwdProtect simply answers 0.
    CImageCheck* check = new CImageCheck(nullptr);
    std::wstring path = L"/x.rvd";
    _KS_VERSION version = {};
    int count = 1;
    EXPECT_EQ(0u, check->IsPwdProtect(&path[0]));
    EXPECT_EQ(0x00CFA005u, check->SetPassword(&path[0], 2 * sizeof(wchar_t)));
    EXPECT_EQ(0x015FA005u, check->SetImgInfo(&version, &path[0]));
    EXPECT_EQ(0x00E7A005u, check->GetImageVersions(nullptr, 0, &count, &path[0]));
    EXPECT_EQ(0x0137A005u, check->GetImgVolumes(nullptr, 0, &count, &version));
    EXPECT_EQ(0x0282A005u, check->GetVerComment(nullptr, 0, &count, &version));
    check->Release();
}

// The container's own file request carries a whole path; the caller is asked for the
// file's name alone, as the checker's own requests ask. A disc request and the
// answers go through as they are.
TEST(CheckerInterface, TheContainersFileRequestReachesTheCallerAsTheFilesName)
{
    struct Asked {
        std::vector<std::pair<unsigned long, std::wstring>> requests;
        static unsigned long Answer(void* self, unsigned long message, void* data)
        {
            // The disc message carries its number as text and a file message carries a path. The
            // disc answer is a fixed nonzero code, so the test can see that the caller's answer is
            // passed back unchanged.
            const wchar_t* text = message == KS_IMG_MSG_INSERT_DISC ? static_cast<_KS_IMG_MSG_DISC*>(data)->DiscNumber
                                                                    : static_cast<_KS_IMG_MSG_FILE*>(data)->Path;
            static_cast<Asked*>(self)->requests.emplace_back(message, text);
            return message == KS_IMG_MSG_INSERT_DISC ? 0x00DB1607u : 0u;
        }
    } asked;
    FakeChecker c(FakeCofran::OneVolumeSet(kFakeSetFolder, 1, {1}));
    ASSERT_EQ(0u, c.check->SetPromptCall(&Asked::Answer, &asked));
    ASSERT_NE(nullptr, c.fake->callback);

    _KS_IMG_MSG_FILE file{};
    file.FileNumber = 2;
    const std::wstring path = L"/media/a-folder-whose-name-is-long-enough-to-fill-a-request/split2.RVD";
    // The copy stops at KS_PATH_CHARS - 1 characters, so the zeroed last character of the record
    // always ends the text.
    std::wcsncpy(file.Path, path.c_str(), KS_PATH_CHARS - 1);
    // The fake keeps the callback the checker registered. Calling it the way the container would
    // shows that the caller receives only split2.RVD.
    EXPECT_EQ(0u, c.fake->callback(c.fake->callbackContext, KS_IMG_MSG_LOCATE_FILE, &file));
    _KS_IMG_MSG_DISC disc{};
    disc.Kind = 2;
    std::wcsncpy(disc.DiscNumber, L"3", 63);
    EXPECT_EQ(0x00DB1607u, c.fake->callback(c.fake->callbackContext, KS_IMG_MSG_INSERT_DISC, &disc));
    ASSERT_EQ(2u, asked.requests.size());
    EXPECT_EQ(KS_IMG_MSG_LOCATE_FILE, asked.requests[0].first);
    EXPECT_EQ(L"split2.RVD", asked.requests[0].second);
    EXPECT_EQ(path, std::wstring(file.Path)) << "the container's record stays as it was";
    EXPECT_EQ(L"3", asked.requests[1].second);
}

// The chosen version's file list fails to read (a read of the set that did not go
// through) as the version is chosen: the next listing reads it again. Once it reads,
// the volumes and the comment are listed; while it still fails, the listing says the
// read failed, never that no image or version was chosen.
TEST(CheckerInterface, AVersionWhoseFilesCouldNotBeListedIsListedAgainByTheNextCall)
{
    // A failing count of 1 lets the listing after SetImgInfo's failed read go through. A count of
    // 3 keeps both later listings failing, as the two branches below expect.
    for (const int failing : {1, 3}) {
        SCOPED_TRACE(failing);
        FakeCofran* set = FakeCofran::OneVolumeSet(kFakeSetFolder, 2, {1, 1});
        FakeChecker c(set);
        std::wstring path = set->files[0].path;
        _KS_VERSION version = set->versions[0];
        int count = 0;
        EXPECT_EQ(0u, c.check->IsPwdProtect(&path[0]));
        ASSERT_EQ(0u, c.check->GetImageVersions(nullptr, 0, &count, &path[0]));
        set->listingsFailing = failing;
        // Kind 0x106 is KIND_READ_FAILED, the read failure rather than a missing version.
        EXPECT_EQ(0x106u, KSResultKind(c.check->SetImgInfo(&version, &path[0])));
        _KS_VOLUME volumes[2];
        const unsigned long listed = c.check->GetImgVolumes(volumes, 2, &count, &version);
        wchar_t comment[64] = {};
        const unsigned long commented = c.check->GetVerComment(comment, 64, &count, &version);
        if (failing == 1) {
            EXPECT_EQ(0u, listed) << std::hex << listed;
            EXPECT_EQ(KS_VOLUME_MAGIC, volumes[0].Magic);
            // The comment must not fail with kind 0x00A (KIND_NO_VERSION), since the version's
            // list has been read again.
            EXPECT_NE(0x00Au, KSResultKind(commented)) << std::hex << commented;
        } else {
            EXPECT_EQ(0x106u, KSResultKind(listed)) << std::hex << listed;
            EXPECT_EQ(0x106u, KSResultKind(commented)) << std::hex << commented;
        }
    }
}
