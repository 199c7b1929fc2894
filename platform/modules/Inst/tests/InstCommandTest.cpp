// Inst's commands over the platform layer's device installer, with the driver's own
// package file, and the program's exit codes when it runs as a process of its own.
#include "InstCommand.h"

#include "KSPlatformControl.h"
#include "KSPlatformSetup.h"
#include "KSResult.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class InstCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a reset platform and a root folder named by the process id. That
        // folder holds the driver package twice, in pkg and in my drivers, whose space tests
        // argument joining.
        KSPlatformReset();
        root_ = fs::path(::testing::TempDir()) / ("inst-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        for (const char* folder : {"pkg", "my drivers"}) {
            fs::create_directories(root_ / folder);
            fs::copy_file(DRIVER_PACKAGE_INF, root_ / folder / "zedisk.inf");
        }
        AddDrive('C', root_);
        // B: is the folder above the program's own, which the command lines below reach as
        // B:\x64\Inst.exe.
        AddDrive('B', fs::path(INST_PROGRAM).parent_path().parent_path());
    }
    void TearDown() override
    {
        // Every test must leave KSPlatformOpenSetupLists at 0; this is checked before the reset.
        EXPECT_EQ(KSPlatformOpenSetupLists(), 0u);
        KSPlatformReset();
        fs::remove_all(root_);
    }
    static void AddDrive(char letter, const fs::path& folder)
    {
        KSDriveEntry drive;
        drive.letter = letter;
        drive.hostFolder = folder.string();
        KSPlatformAddDrive(drive);
    }
    fs::path root_;
};

TEST_F(InstCommandTest, OnlyTheInstallCommandInstalls)
{
    // An empty line, an unknown switch, or -I without a folder gives kind 0x009, and a folder
    // holding no package gives 0x100. -i works like -I, a trailing backslash is accepted, and the
    // words after the switch join with a space.
    const struct {
        std::vector<std::wstring> arguments;
        unsigned long kind;
        const wchar_t* inf;   // the package the bus device got, or none
    } cases[] = {
        {{}, 0x009, nullptr},
        {{L"-X", L"C:\\pkg"}, 0x009, nullptr},
        {{L"-I"}, 0x009, nullptr},
        {{L"-I", L"C:\\none"}, 0x100, nullptr},
        {{L"-I", L"C:\\pkg"}, 0, L"C:\\pkg\\zedisk.inf"},
        {{L"-i", L"C:\\pkg\\"}, 0, L"C:\\pkg\\zedisk.inf"},
        {{L"-I", L"C:\\my", L"drivers"}, 0, L"C:\\my drivers\\zedisk.inf"},
    };
    for (const auto& c : cases) {
        // The trace names only the last argument, and is empty when there are none.
        const std::wstring words = c.arguments.empty() ? L"" : c.arguments.back();
        SCOPED_TRACE(std::string(words.begin(), words.end()));
        // Cleared per case, so the device count below belongs to this case alone.
        KSPlatformClearSetupDevices();
        const unsigned long rc = RunInstCommand(c.arguments);
        EXPECT_EQ(KSResultKind(rc), c.kind);
        if (rc != 0) {
            // Every failure carries module 6.
            EXPECT_EQ(KSResultModule(rc), 6u);
        }
        const std::vector<KSSetupDevice> devices = KSPlatformSetupDevices();
        ASSERT_EQ(devices.size(), c.inf ? 1u : 0u) << "nothing half-installed";
        if (c.inf) {
            EXPECT_EQ(devices[0].hardwareIds, KSSetupMultiString({L"root\\ZeDisk"}));
            EXPECT_EQ(devices[0].driverInf, c.inf);
        }
    }
}

// Windows makes a new root device for each registration; the installer updates the
// bus device it finds instead of registering a second one beside it.
TEST_F(InstCommandTest, InstallingAgainUpdatesTheOneBusDevice)
{
    // The first install makes exactly one bus device; its instance id is the one the second
    // install must keep.
    ASSERT_EQ(RunInstCommand({L"-i", L"C:\\pkg"}), 0u);
    const std::vector<KSSetupDevice> first = KSPlatformSetupDevices();
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(RunInstCommand({L"-i", L"C:\\my", L"drivers"}), 0u);
    const std::vector<KSSetupDevice> second = KSPlatformSetupDevices();
    ASSERT_EQ(second.size(), 1u) << "one root\\ZeDisk bus device";
    EXPECT_EQ(second[0].instanceId, first[0].instanceId) << "the same device, updated";
    EXPECT_EQ(second[0].hardwareIds, KSSetupMultiString({L"root\\ZeDisk"}));
    EXPECT_EQ(second[0].driverInf, L"C:\\my drivers\\zedisk.inf") << "with the new package's driver";
}

TEST_F(InstCommandTest, ExitCodesNeverReadAFailureAsSuccess)
{
    // Kinds up to 0xFF come out as the exit code, 0x100 comes out as 255 rather than 0, and a kind
    // of 0 exits 0 whatever its other fields.
    const struct {
        unsigned long result;
        int exitCode;
    } cases[] = {
        {0, 0},
        {KSMakeResult(77, 6, 0x100), 255},
        {KSMakeResult(12, 6, 0x05F), 0x5F},
        {KSMakeResult(3, 6, 0x009), 9},
        {KSMakeResult(0, 6, 0x000), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstExitCode(c.result), c.exitCode) << c.result;
}

TEST_F(InstCommandTest, TheProgramEndsWithItsResult)
{
    const struct {
        const wchar_t* line;
        DWORD exitCode;
    } cases[] = {
        {L"\"B:\\x64\\Inst.exe\" -I C:\\pkg", 0},
        {L"\"B:\\x64\\Inst.exe\" -I C:\\my drivers", 0},
        {L"\"B:\\x64\\Inst.exe\" -I C:\\none", 255},
        {L"\"B:\\x64\\Inst.exe\" /install C:\\pkg", 9},
    };
    // Counted before the children start, so the last check shows that each process and thread
    // handle was closed.
    const unsigned handles = KSPlatformOpenHandles();
    for (const auto& c : cases) {
        // CreateProcessW may write into the command line, so it gets a writable copy.
        std::wstring line = c.line;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
        // Starts at STILL_ACTIVE rather than 0, in case GetExitCodeProcess fails and leaves it
        // unset.
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(process.hProcess, &code));
        EXPECT_EQ(code, c.exitCode) << std::string(line.begin(), line.end());
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    EXPECT_EQ(KSPlatformOpenHandles(), handles);
    // Two children exited 0, yet this process's device list stays empty.
    EXPECT_TRUE(KSPlatformSetupDevices().empty()) << "the program installs on its own machine";
}

} // namespace
