// The Windows smoke test's choice of build: scripts/windows/smoke-arch.sh starts the
// `wine` first on PATH (wine's 32-bit loader) and picks the 32-bit modules when it
// runs, the 64-bit build under wine64 when it does not, and says why in one line.
// Each case puts a stand-in `wine` that behaves like a real machine's first on PATH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "CommandOutput.h"

namespace {

const std::string kScript = std::string(RVD_SOURCE_DIR) + "/scripts/windows/smoke-arch.sh";

// A folder for one case's PATH, removed at the end.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/smoke-arch-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~ScratchFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WriteProgram(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

struct WineCase {
    const char* what;
    // The stand-in wine's script body; null puts no wine on PATH at all.
    const char* wine;
    const char* arch;
    // Texts the one line must hold: the reason, with the machine's own words.
    const char* reason[2];
};

const WineCase kCases[] = {
    {"the kernel starts no 32-bit program",
     "echo \"$0: 40: exec: /usr/lib/wine/wine: Exec format error\" >&2\nexit 126\n", "x86_64",
     {"32-bit programs do not start here (wine --version exits 126: ",
      "exec: /usr/lib/wine/wine: Exec format error)"}},
    {"the 32-bit loader runs", "echo wine-8.0\n", "i686",
     {"32-bit programs start here (wine --version: wine-8.0)", "32-bit"}},
    {"wine hands over to wine64 because wine32 is missing",
     "echo 'it looks like wine32 is missing, you should install it.' >&2\necho wine-8.0\n", "x86_64",
     {"wine's 32-bit side is not installed here", "32-bit"}},
    {"no wine at all", nullptr, "x86_64", {"no wine on PATH", "32-bit modules cannot run here"}},
};

// Names a case by what it stands for in test output.
void PrintTo(const WineCase& c, std::ostream* out) { *out << c.what; }

class SmokeArch : public ::testing::TestWithParam<WineCase> {};

TEST_P(SmokeArch, PicksTheBuildAndSaysWhyInOneLine)
{
    const WineCase& c = GetParam();
    ScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::string path;
    if (c.wine != nullptr) {
        WriteProgram(folder.Path() + "/wine", c.wine);
        path = folder.Path() + ":" + std::getenv("PATH");
    } else {
        // Only what the script needs besides a wine.
        ASSERT_EQ(0, symlink("/usr/bin/grep", (folder.Path() + "/grep").c_str()));
        path = folder.Path();
    }
    int status = -1;
    const std::string out = CommandOutput("PATH='" + path + "' /bin/bash '" + kScript + "' 2>&1", &status);
    EXPECT_EQ(0, status) << out;
    // One line of reasons, then the choice.
    const std::string choice = std::string("smoke-arch=") + c.arch + "\n";
    ASSERT_GE(out.size(), choice.size()) << out;
    EXPECT_EQ(choice, out.substr(out.size() - choice.size())) << out;
    const std::string reason = out.substr(0, out.size() - choice.size());
    EXPECT_EQ(reason.size() - 1, reason.find('\n')) << "not one line:\n" << out;
    for (const char* words : c.reason)
        EXPECT_NE(std::string::npos, reason.find(words)) << c.what << ": no \"" << words << "\" in\n" << out;
    const char* runs = std::string(c.arch) == "i686" ? "runs the 32-bit modules under wine"
                                                     : "runs the 64-bit build of the same modules under wine64";
    EXPECT_NE(std::string::npos, reason.find(runs)) << out;
}

INSTANTIATE_TEST_SUITE_P(Machines, SmokeArch, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WineCase>& info) {
                             return std::to_string(info.index);
                         });

} // namespace
