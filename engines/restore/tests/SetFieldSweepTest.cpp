// One bit changed at a time in every place of a split set that holds no block data
// (the head, the folder list, the run-index copy, the volume list and the tail of each
// of its three files), at levels 0 and 6, plain and encrypted. Each restore of the
// volume either ends as damage, naming a file of the set, or writes exactly the bytes
// the intact set restores; the checker calls the set damaged exactly when the restore
// does; and neither asks for a file, since every file is where the set lies.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "KSResult.h"
#include "SetReadOutcome.h"
#include "ThreeFileSet.h"

namespace {

struct SweepCase {
    const char* name;
    uint32_t level;
    const wchar_t* password;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// Every few bytes of a region, one bit each, the bit moving with the byte and the
// first byte with the file: the records' fields are a few bytes wide, so each field
// of each kind of record sees changes of several bits over the three files. The
// head's byte sum guards all its bytes alike; the run index and the volume list are
// where a reader finds the volume's blocks.
uint64_t StrideOf(const std::string& region)
{
    if (region == "head")
        return 401;
    if (region == "folder list")
        return 37;
    if (region == "tail")
        return 29;
    if (region == "volume list")
        return 17;
    return 13;
}

bool NamesAFileOf(const std::wstring& text, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        const std::string name = file.substr(file.rfind('/'));
        if (text.find(std::wstring(name.begin(), name.end())) != std::wstring::npos)
            return true;
    }
    return false;
}

class SetFieldSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SetFieldSweep, EveryChangedBitIsDamageOrRestoresTheSameBytes)
{
    const SweepCase& c = GetParam();
    const std::wstring password = c.password;
    const ThreeFileSet set = MakeThreeFileSet(std::string("set-field-sweep-") + c.name, c.level, password);
    ASSERT_EQ(3u, set.files.size());
    const TargetDisk target(set.folder);

    target.Reset();
    const SetReadOutcome intact = RestoreFat32(set.files.back(), password);

    ASSERT_EQ(0u, intact.result) << std::hex << intact.result;
    const std::vector<unsigned char> expected = target.Fat32Bytes();
    const SetReadOutcome intactCheck = CheckNewest(set.files.back(), password);
    ASSERT_EQ(0u, intactCheck.result) << std::hex << intactCheck.result;

    std::vector<std::string> faults;
    size_t flips = 0, damaged = 0;
    for (size_t f = 0; f < set.files.size(); ++f) {
        for (const SetFileRegion& region : NonDataRegions(set.files[f])) {
            const uint64_t stride = StrideOf(region.name);
            for (uint64_t pos = region.begin + (f * 5) % stride; pos < region.end; pos += stride) {
                const uint8_t mask = static_cast<uint8_t>(1u << ((pos + f) % 8));
                ASSERT_TRUE(FlipBits(set.files[f], pos, mask));
                ++flips;
                target.Reset();
                // Chosen by its last file, where every reader of a set starts.
                const SetReadOutcome restored = RestoreFat32(set.files.back(), password);
                const SetReadOutcome checked = CheckNewest(set.files.back(), password);
                ASSERT_TRUE(FlipBits(set.files[f], pos, mask)); // put back
                std::ostringstream what;
                what << "file " << f << " " << region.name << " +" << (pos - region.begin) << " (at " << pos
                     << ") mask " << std::hex << unsigned(mask) << ": restore 0x" << restored.result << " checker 0x"
                     << checked.result;
                const bool restoreFailed = restored.result != 0 || !restored.ran;
                if (restoreFailed) {
                    ++damaged;
                    if (!IsDamage(restored.result))
                        faults.push_back(what.str() + " (the restore's failure is no damage)");
                    else if (restored.ran && !NamesAFileOf(restored.text, set.files))
                        faults.push_back(what.str() + " (the restore names no file)");
                } else if (target.Fat32Bytes() != expected) {
                    faults.push_back(what.str() + " (restored as success with other bytes)");
                }
                if ((checked.result != 0) != restoreFailed)
                    faults.push_back(what.str() + " (the checker and the restore disagree)");
                else if (checked.result != 0 && !IsDamage(checked.result))
                    faults.push_back(what.str() + " (the checker's failure is no damage)");
                if (restored.requests != 0 || checked.requests != 0)
                    faults.push_back(what.str() + " (a file that is there was asked for)");
            }
        }
    }
    std::ostringstream report;
    for (size_t i = 0; i < faults.size() && i < 60; ++i)
        report << faults[i] << "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << flips << " changes:\n" << report.str();
    EXPECT_GT(damaged, flips / 2) << "most changes of these places are damage";
}

INSTANTIATE_TEST_SUITE_P(LevelsAndCiphers, SetFieldSweep,
                         ::testing::Values(SweepCase{"level0", 0, L""}, SweepCase{"level0encrypted", 0, L"Sweep-7"},
                                           SweepCase{"level6", 6, L""}, SweepCase{"level6encrypted", 6, L"Sweep-7"}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

} // namespace
