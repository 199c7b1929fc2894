// The restore wizard opened from the console's launcher, walked with real clicks and
// keys over sets the backup engine wrote and target disks made by sfdisk, mkfs.fat and
// mkntfs: a protected set opened with a wrong password typed first and the right one
// after it; a set of two versions; a whole stored disk onto a disk holding data; a
// logical volume onto a logical partition; a restore the engine refuses to queue; and
// the question a boot volume asks before its restore elsewhere. Results are judged by
// fsck.fat, ntfsfix, mtools, ntfscat, sfdisk and sha256sum.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "BackupRunner.h"
#include "CDisplayInfoPage.h"
#include "CLogWriter.h"
#include "COperationLauncher.h"
#include "CRestoreWizardDialog.h"
#include "CDeviceList.h"
#include "CReadImageFilePartitionPage.h"
#include "CRestoreVolListCtrl.h"
#include "CScriptedTasque.h"
#include "CSelectTargetDiskPage.h"
#include "CTargetDiskChoice.h"
#include "CTargetDiskPlanner.h"
#include "CSelectImageFilePage.h"
#include "ChannelFixture.h"
#include "CloneGuiDriver.h"
#include "CommandOutput.h"
#include "DLG_RESULT.h"
#include "FixtureImage.h"
#include "GuiEvents.h"
#include "GuiTest.h"
#include "GuiWait.h"
#include "ITasque.h"
#include "KilledBackup.h"
#include "KSResult.h"
#include "KSVolume.h"
#include "LauncherWalkSteps.h"
#include "PixelSnapshot.h"
#include "RecoveryEnv.h"
#include "WalkSupport.h"

namespace {

using namespace launcher_walk;

// Types a password into the page's entry as a user does: a click into it, whatever it
// holds cleared with the keys, the text typed and Return pressed. Gives back what the
// entry held before Return.
std::string TypePassword(const std::string& text)
{
    GtkWidget* entry = ImagePage()->GetPasswordEntry();
    gui_events::Click(entry);
    gui_wait::Until([&] { return gtk_widget_has_focus(entry) != FALSE; }, 5000);
    gui_events::TapKey(GDK_End);
    for (int i = 0; i < 12; ++i)
        gui_events::TapKey(GDK_BackSpace);
    for (const char c : text)
        gui_events::TapKey(static_cast<unsigned char>(c));
    gui_wait::Settle(20);
    const std::string typed = gtk_entry_get_text(GTK_ENTRY(entry));
    gui_events::TapKey(GDK_Return);
    return typed;
}

// A key pressed, held for a while and released.
void HoldKey(unsigned keyval, int heldMs)
{
    gui_events::PressKey(keyval);
    gui_wait::Settle(heldMs);
    gui_events::ReleaseKey(keyval);
}

struct PasswordWalkResult {
    std::vector<std::string> wrongBoxes; // the "Information" boxes met, by text
    std::string typedBeforeReturn;       // the entry's text when the right password was typed
    std::string resultTitle, resultText;
    std::string stuck;
};

class RestoreLauncherSetWalk : public LauncherWalkTest {
protected:

    // The walk from the launcher to the wizard's end: the steps given, then the same
    // partition of the target chosen for the volume (or, for kWholeDisk, the stored
    // disk onto target disk 1) and every later page taken as offered.
    static constexpr uint64_t kWholeDisk = ~0ull;
    // beforeStart runs as the summary page's Next is pressed, before the run is prepared.
    std::string RunSteps(std::vector<CloneGuiStep> steps, uint64_t volumeStart, std::string& resultTitle,
                         std::string& resultText, std::function<void()> beforeStart = nullptr)
    {
        const auto pressFinalNext = [beforeStart] {
            if (beforeStart)
                beforeStart();
            PressNext();
        };
        const std::vector<CloneGuiStep> partition = {
            {"volume row", [=] { return On(RESTORE_PAGE_IMAGE_PARTITION) && Found(VolumeRow(volumeStart)); },
             [=] {
                 GtkTreePath* row = VolumeRow(volumeStart);
                 ClickRow(VolumePage()->GetList()->GetTreeView(), row);
                 gtk_tree_path_free(row);
             }},
            {"next to the target", [] { return Sensitive(Next()); }, [] { PressNext(); }},
            {"target row", [=] { return On(RESTORE_PAGE_TARGET_PARTITION) && Found(TargetRow(1, volumeStart)); },
             [=] {
                 GtkTreePath* row = TargetRow(1, volumeStart);
                 SelectRow(TargetList()->GetDeviceListWidget(), row);
                 gtk_tree_path_free(row);
             }},
            {"next to the mode", [] { return Sensitive(Next()); }, [] { PressNext(); }},
            {"mode page", [] { return On(RESTORE_PAGE_RESTORE_MODE) && Sensitive(Next()); }, [] { PressNext(); }},
            {"edit page", [] { return On(RESTORE_PAGE_EDIT_PARTITION) && Sensitive(Next()); }, [] { PressNext(); }},
            {"drive letter page", [] { return On(RESTORE_PAGE_DRIVE_LETTER) && Sensitive(Next()); },
             [] { PressNext(); }},
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); }, pressFinalNext},
        };
        std::vector<CloneGuiStep> disk = StepsOntoATargetDisk(1);
        const std::vector<CloneGuiStep> diskTail = {
            {"summary", [] { return On(RESTORE_PAGE_SUMMARY) && Sensitive(Next()); },
             [this, pressFinalNext] {
                 summary_ = static_cast<CDisplayInfoPage*>(W()->GetPageObject(RESTORE_PAGE_SUMMARY))->Summary().Text();
                 pressFinalNext();
             }},
            // The disk's partitions all go: the wizard asks first, and Yes goes on.
            {"deletion question", [] { return VisibleDialog("Warning") != nullptr; },
             [] {
                 GtkWidget* box = VisibleDialog("Warning");
                 EXPECT_NE(std::string::npos, MessageText(box).find("All partitions on destination disk will be deleted"))
                     << MessageText(box);
                 ClickDialogResponse(box, DLG_RESULT_OK);
             }},
        };
        disk.insert(disk.end(), diskTail.begin(), diskTail.end());
        const std::vector<CloneGuiStep>& choose = volumeStart == kWholeDisk ? disk : partition;
        steps.insert(steps.end(), choose.begin(), choose.end());
        const std::vector<CloneGuiStep> tail = {
            {"result box", [] { return VisibleDialog("Succeed") != nullptr || VisibleDialog("Error") != nullptr; },
             [&] {
                 const bool failed = VisibleDialog("Error") != nullptr;
                 GtkWidget* box = VisibleDialog(failed ? "Error" : "Succeed");
                 resultTitle = failed ? "Error" : "Succeed";
                 resultText = MessageText(box);
                 ClickDialogResponse(box, DLG_RESULT_OK);
             }},
            {"finish",
             [] { return On(RESTORE_PAGE_PROGRESS) && Sensitive(Next()) && VisibleDialog("Succeed") == nullptr; },
             [] { PressNext(); }},
        };
        steps.insert(steps.end(), tail.begin(), tail.end());
        CLogWriter::StartCapture();
        CloneGuiDriver driver(std::move(steps), 60000);
        COperationLauncher::Instance().StartRestore(window);
        std::string stuck = driver.Stuck();
        if (!stuck.empty())
            for (const std::string& line : CLogWriter::Captured())
                stuck += "\n" + line;
        EXPECT_EQ(nullptr, W()) << "the wizard ended its own life";
        return stuck;
    }

    // How the newest file of a walked set was left by the append that wrote it.
    enum class NewestFile {
        Killed,       // killed in it: never finished
        BeingWritten, // stopped alive in it: a backup writing the set now
    };
    void WalkASetWhoseNewestFileHoldsNoVersion(NewestFile how, const std::string& name, const std::string& note);

    // The summary page's text of the last whole-disk walk.
    std::string summary_;
};

// A backup program stopped alive in the middle of its file (StopBackupToolAt): killed
// at the end unless it was let go on.
struct StoppedBackup {
    int pid = -1;
    StoppedBackup() = default;
    StoppedBackup(const StoppedBackup&) = delete;
    StoppedBackup& operator=(const StoppedBackup&) = delete;
    ~StoppedBackup()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // Lets it go on to its end: its exit status, or -1.
    int Continue()
    {
        const int status = ContinueBackupTool(pid);
        pid = -1;
        return status;
    }
};

std::string Narrow(const std::wstring& path) { return std::string(path.begin(), path.end()); }

// Real command objects, recorded: what each call handed back from the real engines.
std::vector<std::unique_ptr<CScriptedTasque>> g_recordedQueue;
ITasque* RecordingTheRealCommands()
{
    g_recordedQueue.push_back(std::make_unique<CScriptedTasque>(CreateTasqueObj()));
    return g_recordedQueue.back().get();
}

// Real command objects whose set's NTFS volume is described as the running system's
// boot partition was when it was backed up (what a disk-image file never is): a
// restore of it elsewhere asks whether to go on.
class BootVolumeTasque : public CScriptedTasque {
public:
    explicit BootVolumeTasque(ITasque* forward, uint64_t bootStart) : CScriptedTasque(forward), bootStart_(bootStart) {}
    unsigned long RestoreGetImgVolumes(_KS_VOLUME* buffer, unsigned long capacity, unsigned long* count,
                                       _KS_VERSION* version) override
    {
        const unsigned long result = CScriptedTasque::RestoreGetImgVolumes(buffer, capacity, count, version);
        if (result == 0 && buffer != nullptr && count != nullptr)
            for (unsigned long i = 0; i < *count && i < capacity; ++i)
                if (buffer[i].PartitionStart == bootStart_)
                    buffer[i].Flags |= KS_VOLFLAG_PART_BIT1;
        return result;
    }

private:
    uint64_t bootStart_;
};
std::vector<std::unique_ptr<BootVolumeTasque>> g_bootVolume;
ITasque* WithABootVolume()
{
    g_bootVolume.push_back(std::make_unique<BootVolumeTasque>(CreateTasqueObj(), BackupDisk::Get().ntfs.start));
    return g_bootVolume.back().get();
}

// The share of sampled pixels of the wizard that differ between what the screen shows
// and what the window draws when asked again: 0 when the page was drawn.
int PixelsNotRedrawn()
{
    const PixelSnapshot shown = PixelSnapshot::OfWidget(W()->GetDlg());
    gtk_widget_queue_draw(W()->GetDlg());
    gui_wait::Settle(150);
    const PixelSnapshot redrawn = PixelSnapshot::OfWidget(W()->GetDlg());
    if (!shown.Valid() || !redrawn.Valid())
        return -1;
    int differing = 0;
    for (int y = 0; y < shown.Height(); y += 2)
        for (int x = 0; x < shown.Width(); x += 2)
            differing += shown.At(x, y) != redrawn.At(x, y) ? 1 : 0;
    return differing;
}

// The volume the walk restored into the target's partition holding sector start,
// cut out to folder + "/restored.vol"; empty when no partition holds it.
std::string RestoredVolumeAt(const std::string& target, uint64_t start, const std::string& folder)
{
    for (const TableRow& row : TableOf(target))
        if (row.start <= start && start < row.start + row.size)
            return CutSectors(target, row.start, row.size, folder + "/restored.vol");
    return "";
}

// A file's bytes, whole; and bytes written as a file's whole content.
std::vector<unsigned char> BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

// A protected set: the wrong password typed and confirmed with Return brings one
// "The password is incorrect!" box, answered with Return held as a hand holds it (the
// release that comes after the box has gone must not confirm the entry again); the
// right password retyped into the same entry (clicked, cleared, typed) opens the set, and its NTFS
// volume restored onto the target's NTFS partition passes ntfsfix and reads as the
// source's.
TEST_F(RestoreLauncherSetWalk, AWrongPasswordThenTheRightOneTypedOpensTheSetAndRestoresIt)
{
    const ImageSet locked = BackUpFixture("restore-launcher-walk-locked", L"secret");
    const std::string target = MakeRestoreTarget(locked.folder);
    const BackupDisk& disk = BackupDisk::Get();
    PasswordWalkResult result;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), Narrow(locked.firstFile).c_str()); }},
        {"password entry", [] { return GTK_WIDGET_MAPPED(ImagePage()->GetPasswordEntry()); },
         [] { EXPECT_EQ("guess", TypePassword("guess")); }},
        {"wrong password box", [] { return VisibleDialog("Information") != nullptr; },
         [&] {
             GtkWidget* box = VisibleDialog("Information");
             result.wrongBoxes.push_back(MessageText(box));
             // A window manager gives the new box the focus; none runs here.
             gui_events::Focus(box);
             gui_wait::Settle(50);
             // Return held a moment, as a hand presses it: the box closes on the press.
             HoldKey(GDK_Return, 400);
         }},
        // The box's own Return must not bring it back: one more box met here is noted
        // and clicked away, and the right password is typed once none is up.
        {"right password",
         [&] {
             if (GtkWidget* again = VisibleDialog("Information")) {
                 if (result.wrongBoxes.size() < 5)
                     result.wrongBoxes.push_back(MessageText(again));
                 ClickDialogResponse(again, DLG_RESULT_OK);
                 return false;
             }
             return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(ImagePage()->GetPasswordEntry());
         },
         [&] {
             result.typedBeforeReturn = TypePassword("secret");
         }},
        {"next to the volumes",
         [&] {
             if (GtkWidget* again = VisibleDialog("Information")) {
                 if (result.wrongBoxes.size() < 5)
                     result.wrongBoxes.push_back(MessageText(again));
                 ClickDialogResponse(again, DLG_RESULT_OK);
                 return false;
             }
             return Sensitive(Next());
         },
         [] { PressNext(); }},
    };
    result.stuck = RunSteps(std::move(steps), disk.ntfs.start, result.resultTitle, result.resultText);
    EXPECT_EQ("secret", result.typedBeforeReturn) << "the retyped keys reached the entry";
    EXPECT_EQ(std::vector<std::string>{"The password is incorrect!"}, result.wrongBoxes);
    ASSERT_EQ("", result.stuck);
    EXPECT_EQ("Succeed", result.resultTitle) << result.resultText;
    ExpectSameNtfsFiles(CutSectors(target, disk.ntfs.start, disk.ntfs.sectors, locked.folder + "/restored.ntfs"),
                        CutSectors(disk.Path(), disk.ntfs.start, disk.ntfs.sectors, locked.folder + "/source.ntfs"));
}

// The target disk goes away once its partitions were chosen (its image file is moved
// aside as the summary's Next is pressed, as a disk is unplugged): the real engine
// refuses the restore of the FAT32 volume onto its partition, or of the whole stored
// disk, when it is queued, before the disk's table is written. The wizard shows the
// refusal, nothing runs, and once the file is back the target's table (sfdisk --dump)
// and every byte of its image (sha256) are as they were.
TEST_F(RestoreLauncherSetWalk, ARestoreTheEngineRefusesToQueueLeavesTheTargetDiskByteForByte)
{
    const ImageSet set = BackUpFixture("restore-launcher-walk-refused");
    const struct {
        const char* what;
        uint64_t volumeStart;
    } cases[] = {
        {"a volume onto a partition", BackupDisk::Get().fat32.start},
        {"the whole disk", kWholeDisk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = set.folder + "/target.img";
        const std::string aside = target + ".unplugged";
        ASSERT_TRUE(CopyWalkTarget(target));
        NameDisks({BackupDisk::Get().Path(), target});
        const std::string tableBefore = CommandOutput("sfdisk --dump '" + target + "'");
        const std::string hashBefore = CommandOutput("sha256sum < '" + target + "'");
        ASSERT_NE(std::string::npos, tableBefore.find("start=")) << "the target has partitions";

        CRestoreWizardDialog::SetCommandFactory(RecordingTheRealCommands);
        std::string title, text;
        std::vector<CloneGuiStep> steps = {
            {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
             [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), Narrow(set.firstFile).c_str()); }},
            {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
        };
        const std::string stuck = RunSteps(std::move(steps), c.volumeStart, title, text,
                                           [&] { EXPECT_EQ(0, std::rename(target.c_str(), aside.c_str())); });
        CRestoreWizardDialog::SetCommandFactory(nullptr);
        EXPECT_EQ("", stuck);
        ASSERT_EQ(0, std::rename(aside.c_str(), target.c_str())) << "the file is back";
        EXPECT_EQ("Error", title) << text;
        ASSERT_EQ(1u, g_recordedQueue.size());
        const CScriptedTasque& commands = *g_recordedQueue.back();
        EXPECT_EQ(1, commands.Releases()) << "the wizard let go of its command object";
        const std::vector<TasqueCall> queued = commands.CallsOf(TasqueOp::AddRestore);
        ASSERT_FALSE(queued.empty());
        EXPECT_EQ(0x067u, KSResultKind(queued.back().result)) << "the engine refused the item: the disk is gone";
        EXPECT_EQ(0u, commands.CountOf(TasqueOp::RestoreExecute)) << "nothing runs";
        EXPECT_EQ(tableBefore, CommandOutput("sfdisk --dump '" + target + "'"));
        EXPECT_EQ(hashBefore, CommandOutput("sha256sum < '" + target + "'"))
            << "the target image is byte for byte as it was";
        g_recordedQueue.clear();
    }
}

// The set's stored disk (its NTFS and FAT32 volumes) onto a disk whose partitions hold
// other file systems and files: the disk's table becomes the planned one (the source's
// two partitions in their order, each as large as its volume at least), and both
// volumes pass fsck.fat -n / ntfsfix -n and hold the source's files.
TEST_F(RestoreLauncherSetWalk, AWholeDiskOntoADiskHoldingPartitionsAndDataTakesTheSourcesLayout)
{
    const BackupDisk& source = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-walk-whole-disk");
    const std::string target = set.folder + "/target.img";
    ASSERT_TRUE(CopyWalkTarget(target));
    NameDisks({source.Path(), target});
    ASSERT_FALSE(TableOf(target).empty()) << "the target has partitions";

    std::string title, text;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), Narrow(set.firstFile).c_str()); }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
    const std::string stuck = RunSteps(std::move(steps), kWholeDisk, title, text);
    ASSERT_EQ("", stuck);
    EXPECT_EQ("Succeed", title) << text;

    const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
    const std::vector<TableRow> after = TableOf(target);
    ASSERT_EQ(2u, after.size()) << dump;
    // The summary named the stored disk and each partition at the size it has now.
    EXPECT_NE(std::string::npos, summary_.find("     From disk: Disk 1")) << summary_;
    EXPECT_NE(std::string::npos, summary_.find("   Partition 1:  NTFS  BKNTFS  " + GetFileSizeString(after[0].size * 512)))
        << summary_ << dump;
    const size_t second = summary_.find("   Partition 2:  FAT32  ");
    EXPECT_NE(std::string::npos, second) << summary_;
    EXPECT_NE(std::string::npos, summary_.find("  " + GetFileSizeString(after[1].size * 512), second))
        << summary_ << dump;
    const struct {
        const FixturePartition& from;
        bool ntfs;
    } volumes[] = {{source.ntfs, true}, {source.fat32, false}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(volumes[i].ntfs ? "NTFS" : "FAT32");
        const TableRow& made = after[i];
        EXPECT_GE(made.size, volumes[i].from.sectors) << dump;
        const std::string restored = CutSectors(target, made.start, made.size, set.folder + "/restored" + std::to_string(i));
        const std::string original =
            CutSectors(source.Path(), volumes[i].from.start, volumes[i].from.sectors, set.folder + "/original" + std::to_string(i));
        if (volumes[i].ntfs) {
            EXPECT_EQ(7u, made.type) << dump;
            ExpectSameNtfsFiles(restored, original);
        } else {
            ExpectSameFatFiles(restored, original);
        }
    }
}

// A set of two versions of one FAT32 volume, its files changed between them (a file
// deleted, another added), opened by its newest file: the wizard lists and restores
// the set's first version, and the restored volume holds the older files.
TEST_F(RestoreLauncherSetWalk, ASetOfTwoVersionsRestoresTheVersionTheWizardOffersWithItsOlderFiles)
{
    const BackupDisk& fixture = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-launcher-walk-versions");
    // The backups read a copy of the fixture disk, changed between them.
    const std::string source = folder + "/source.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + fixture.Path() + "' '" + source + "'").c_str()));
    NameDisks({source});
    BackupRequest request;
    request.imagePath = Wide(folder + "/versions.rvd");
    request.partitions = {fixture.fat32.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::string older = CutSectors(source, fixture.fat32.start, fixture.fat32.sectors, folder + "/older.vol");
    const std::string volume = "'" + source + "@@" + std::to_string(fixture.fat32.start * 512) + "'";
    ASSERT_EQ(0, std::system(("mdel -i " + volume + " ::/BIG.BIN && echo newer > '" + folder +
                              "/newer.txt' && mcopy -i " + volume + " '" + folder + "/newer.txt' ::/NEWER.TXT")
                                 .c_str()));
    request.setMode = 1;
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    std::vector<std::string> files;
    for (const std::string& f : FilesIn(folder))
        if (f.size() > 4 && strcasecmp(f.c_str() + f.size() - 4, ".rvd") == 0)
            files.push_back(f);
    ASSERT_EQ(2u, files.size());
    const std::string target = MakeRestoreTarget(folder);

    std::string title, text;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), (folder + "/" + files.back()).c_str()); }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
    const std::string stuck = RunSteps(std::move(steps), fixture.fat32.start, title, text);
    ASSERT_EQ("", stuck);
    EXPECT_EQ("Succeed", title) << text;
    const std::string restored = RestoredVolumeAt(target, fixture.fat32.start, folder);
    ASSERT_NE("", restored) << CommandOutput("sfdisk --dump '" + target + "'");
    ExpectSameFatFiles(restored, older);
    EXPECT_EQ("", CommandOutput("mdir -b -i '" + restored + "' ::/NEWER.TXT 2>/dev/null")) << "the newer file is absent";
}

// A set whose newest file holds no finished version: version 0 of the FAT32 volume,
// then the volume changed and a second version appended by the backup tool, stopped
// when 2 MiB of its file were written, and there killed with SIGKILL (a file never
// finished) or left alive (a backup writing the set now, which holds it). Opened
// through that newest file, the wizard says above the versions it offers what the file
// is (note), is offered the one finished version and restores it: the restored volume
// passes fsck.fat and holds the files of version 0. A backup left alive then goes on
// to its end.
void RestoreLauncherSetWalk::WalkASetWhoseNewestFileHoldsNoVersion(NewestFile how, const std::string& name,
                                                                   const std::string& note)
{
    const BackupDisk& fixture = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-launcher-walk-" + name);
    const std::string source = folder + "/source.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + fixture.Path() + "' '" + source + "'").c_str()));
    BackupToolRun backup{BACKUP_TOOL_FILE, source,
                         {"--level", "0", "--all-sectors", folder + "/" + name + ".rvd",
                          "0:" + std::to_string(fixture.fat32.index)}};
    ASSERT_EQ(0, RunBackupToolToItsEnd(backup));
    const std::string older = CutSectors(source, fixture.fat32.start, fixture.fat32.sectors, folder + "/older.vol");
    const std::string volume = "'" + source + "@@" + std::to_string(fixture.fat32.start * 512) + "'";
    ASSERT_EQ(0, std::system(("echo newer > '" + folder + "/newer.txt' && MTOOLS_SKIP_CHECK=1 mcopy -i " + volume +
                              " '" + folder + "/newer.txt' ::/NEWER.TXT")
                                 .c_str()));
    backup.args.insert(backup.args.begin(), "--append");
    const std::string newestName = name + "1.RVD";
    StoppedBackup writer;
    if (how == NewestFile::Killed)
        ASSERT_TRUE(KillBackupToolAt(backup, STOP_AT_BYTES_FILE, newestName, 2u << 20));
    else
        ASSERT_GT(writer.pid = StopBackupToolAt(backup, STOP_AT_BYTES_FILE, newestName, 2u << 20), 0);
    const std::string newest = folder + "/" + newestName;
    ASSERT_EQ(std::to_string(2u << 20) + "\n", CommandOutput("stat -c %s '" + newest + "'"));
    const std::string target = MakeRestoreTarget(folder);

    CRestoreWizardDialog::SetCommandFactory(RecordingTheRealCommands);
    std::string title, text, shown, dateSize;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), newest.c_str()); }},
        {"the note above the versions", [] { return Sensitive(Next()); },
         [&] {
             GtkWidget* label = ImagePage()->GetUnfinishedLabel();
             if (GTK_WIDGET_MAPPED(label))
                 shown = gtk_label_get_text(GTK_LABEL(label));
         }},
        {"next to the volumes", [] { return Sensitive(Next()); },
         [&dateSize] {
             dateSize = gtk_label_get_text(GTK_LABEL(ImagePage()->GetDateSizeLabel()));
             PressNext();
         }},
    };
    const std::string stuck = RunSteps(std::move(steps), fixture.fat32.start, title, text);
    CRestoreWizardDialog::SetCommandFactory(nullptr);
    ASSERT_EQ("", stuck);
    EXPECT_EQ(note, shown) << "said above the versions offered";
    EXPECT_EQ("Succeed", title) << text;
    // The finished version's date, without the newest file's own size under it.
    EXPECT_NE(std::string::npos, dateSize.find("Date:")) << dateSize;
    EXPECT_EQ(std::string::npos, dateSize.find("Size:")) << dateSize;
    ASSERT_EQ(1u, g_recordedQueue.size());
    const std::vector<TasqueCall> listings = g_recordedQueue.back()->CallsOf(TasqueOp::RestoreGetImageVersions);
    ASSERT_FALSE(listings.empty());
    for (const TasqueCall& call : listings) {
        EXPECT_EQ(0u, call.result) << std::hex << call.result;
        EXPECT_LE(call.numbers.front(), 1u) << "one finished version to list";
    }
    g_recordedQueue.clear();

    const std::string restored = RestoredVolumeAt(target, fixture.fat32.start, folder);
    ASSERT_NE("", restored) << CommandOutput("sfdisk --dump '" + target + "'");
    EXPECT_EQ(0, std::system(("fsck.fat -n '" + restored + "' >/dev/null 2>&1").c_str()));
    ExpectSameFatFiles(restored, older);
    EXPECT_EQ("", CommandOutput("mdir -b -i '" + restored + "' ::/NEWER.TXT 2>/dev/null")) << "the newer file is absent";
    if (how == NewestFile::BeingWritten) {
        EXPECT_EQ(0, writer.Continue()) << "the backup writing the set ends whole";
    }
}

TEST_F(RestoreLauncherSetWalk, ASetWhoseNewestFileIsUnfinishedOffersAndRestoresItsFinishedVersion)
{
    WalkASetWhoseNewestFileHoldsNoVersion(NewestFile::Killed, "crashed",
                                          "The newest file of this image set, crashed1.RVD, was never finished or was "
                                          "cut short: its backup is not listed below.");
}

// The newest file held by a backup writing it now is no unfinished one: the page says
// the set is in use, naming the file, and still offers and restores the finished version.
TEST_F(RestoreLauncherSetWalk, ASetAnotherBackupIsWritingSaysItIsInUseAndRestoresItsFinishedVersion)
{
    WalkASetWhoseNewestFileHoldsNoVersion(NewestFile::BeingWritten, "written",
                                          "The image set is in use: another backup is writing written1.RVD now. Its "
                                          "finished backups are listed below; wait for that backup to end to restore "
                                          "its own.");
}

// A set of two versions whose newest file was finished and damaged later (a byte of
// its tail changed; its tail's magic changed with the checksum made to add up; 64 KiB
// taken from its middle; a byte of its head changed), opened by its first file or by
// the damaged file itself: the image page says above the version it offers that the
// newest file is damaged, naming it (never "cut short"), offers the intact version 0
// with Next on, and the set's files are unchanged. Opened by its first file with a
// byte of its tail changed, version 0 is restored through the rest of the wizard: the
// restored volume passes fsck.fat and holds the volume's files.
TEST_F(RestoreLauncherSetWalk, ASetWhoseNewestFileIsDamagedNamesItAboveTheIntactVersionItOffers)
{
    const BackupDisk& fixture = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-launcher-walk-damaged");
    const std::string source = folder + "/source.img";
    ASSERT_EQ(0, std::system(("cp --sparse=always '" + fixture.Path() + "' '" + source + "'").c_str()));
    BackupToolRun backup{BACKUP_TOOL_FILE, source,
                         {"--level", "0", folder + "/damaged.rvd", "0:" + std::to_string(fixture.fat32.index)}};
    ASSERT_EQ(0, RunBackupToolToItsEnd(backup));
    const std::string older = CutSectors(source, fixture.fat32.start, fixture.fat32.sectors, folder + "/older.vol");
    backup.args.insert(backup.args.begin(), "--append");
    ASSERT_EQ(0, RunBackupToolToItsEnd(backup));
    ASSERT_EQ((std::vector<std::string>{"damaged.RVD", "damaged1.RVD", "older.vol", "source.img"}), FilesIn(folder));
    const std::string target = MakeRestoreTarget(folder);

    const std::vector<unsigned char> finished = BytesOf(folder + "/damaged1.RVD");
    ASSERT_GT(finished.size(), 65536u + 192u);
    const struct {
        const char* what;
        void (*apply)(std::vector<unsigned char>& file);
    } cases[] = {
        {"one byte of the tail changed", [](std::vector<unsigned char>& f) { f[f.size() - 192 + 152] ^= 0x10; }},
        {"the tail's magic changed, its checksum made to add up",
         [](std::vector<unsigned char>& f) {
             f[f.size() - 1] = static_cast<unsigned char>(f[f.size() - 1] - 1); // "IMGF" -> "IMGE"
             f[f.size() - 192 + 68] = static_cast<unsigned char>(f[f.size() - 192 + 68] - 1);
             if (f[f.size() - 192 + 68] == 0xFF) // the low byte borrowed
                 f[f.size() - 192 + 69] = static_cast<unsigned char>(f[f.size() - 192 + 69] - 1);
         }},
        {"64 KiB taken from its middle",
         [](std::vector<unsigned char>& f) {
             f.erase(f.begin() + static_cast<long>(f.size() / 2), f.begin() + static_cast<long>(f.size() / 2 + 65536));
         }},
        {"one byte of the head changed", [](std::vector<unsigned char>& f) { f[100] ^= 0x10; }},
    };
    const std::string said = "The newest file of this image set, damaged1.RVD, is damaged: its backup cannot be read "
                             "and is not listed below; the backups listed are whole. The file is kept as it is.";
    int n = 0;
    for (const auto& k : cases) {
        for (const bool openedByTheNewest : {false, true}) {
            SCOPED_TRACE(std::string(k.what) + (openedByTheNewest ? ", chosen itself" : ", the set's first file chosen"));
            const bool restoring = n == 0;
            const std::string copy = folder + "/case" + std::to_string(n++);
            ASSERT_EQ(0, std::system(("mkdir -p '" + copy + "' && cp '" + folder + "/damaged.RVD' '" + copy + "/'")
                                         .c_str()));
            const std::string first = copy + "/damaged.RVD", newest = copy + "/damaged1.RVD";
            const std::string chosen = openedByTheNewest ? newest : first;
            std::vector<unsigned char> bytes = finished;
            k.apply(bytes);
            ASSERT_TRUE(WriteBytes(newest, bytes));
            const std::string hashes = CommandOutput("cd '" + copy + "' && sha256sum damaged.RVD damaged1.RVD");

            std::string shown, dateSize;
            bool nextOn = false;
            std::vector<CloneGuiStep> steps = {
                {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
                 [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), chosen.c_str()); }},
                {"the note above the version", [] { return Sensitive(Next()) || VisibleDialog("Note") != nullptr; },
                 [&] {
                     gui_wait::Settle(100);
                     nextOn = Sensitive(Next());
                     GtkWidget* label = ImagePage()->GetUnfinishedLabel();
                     if (GTK_WIDGET_MAPPED(label))
                         shown = gtk_label_get_text(GTK_LABEL(label));
                     if (GTK_WIDGET_MAPPED(ImagePage()->GetDateSizeLabel()))
                         dateSize = gtk_label_get_text(GTK_LABEL(ImagePage()->GetDateSizeLabel()));
                 }},
            };
            std::string stuck, title, text;
            if (restoring) {
                steps.push_back({"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }});
                stuck = RunSteps(std::move(steps), fixture.fat32.start, title, text);
            } else {
                steps.push_back({"cancel", [] { return true; }, [] { gui_events::Click(W()->GetCancelButton()); }});
                CLogWriter::StartCapture();
                CloneGuiDriver driver(std::move(steps), 10000);
                COperationLauncher::Instance().StartRestore(window);
                stuck = driver.Stuck();
                EXPECT_EQ(nullptr, W()) << "the wizard closed";
            }
            ASSERT_EQ("", stuck);
            EXPECT_EQ(said, shown) << "said above the version offered";
            EXPECT_TRUE(nextOn) << "the intact version is offered";
            EXPECT_NE(std::string::npos, dateSize.find("Date:")) << dateSize;
            EXPECT_EQ(hashes, CommandOutput("cd '" + copy + "' && sha256sum damaged.RVD damaged1.RVD"));
            if (restoring) {
                EXPECT_EQ("Succeed", title) << text;
                const std::string restored = RestoredVolumeAt(target, fixture.fat32.start, copy);
                ASSERT_NE("", restored) << CommandOutput("sfdisk --dump '" + target + "'");
                EXPECT_EQ(0, std::system(("fsck.fat -n '" + restored + "' >/dev/null 2>&1").c_str()));
                ExpectSameFatFiles(restored, older);
            }
        }
    }
}

// A volume of a logical partition onto the target's logical partition at the same
// place: the run finds the partition the pages prepared, and the volume passes
// fsck.fat -n and holds the source's files.
TEST_F(RestoreLauncherSetWalk, ALogicalVolumeOntoTheTargetsLogicalPartition)
{
    const BackupDisk& fixture = BackupDisk::Get();
    const std::string folder = MakeWorkFolder("restore-launcher-walk-logical");
    BackupRequest request;
    request.imagePath = Wide(folder + "/logical.rvd");
    request.partitions = {fixture.fat16.index};
    ASSERT_EQ(0u, RunBackup(request).last.Result);
    const std::vector<std::string> files = FilesIn(folder);
    ASSERT_FALSE(files.empty());
    const std::string target = MakeRestoreTarget(folder);

    std::string title, text;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), (folder + "/" + files[0]).c_str()); }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
    };
    const std::string stuck = RunSteps(std::move(steps), fixture.fat16.start, title, text);
    ASSERT_EQ("", stuck);
    EXPECT_EQ("Succeed", title) << text;
    const std::string dump = CommandOutput("sfdisk --dump '" + target + "' 2>&1");
    const TableRow* made = nullptr;
    const std::vector<TableRow> after = TableOf(target);
    for (const TableRow& row : after)
        if (row.type != 5 && row.start <= fixture.fat16.start && fixture.fat16.start < row.start + row.size)
            made = &row;
    ASSERT_NE(nullptr, made) << dump;
    EXPECT_GE(made->size, fixture.fat16.sectors) << dump;
    ExpectSameFatFiles(CutSectors(target, made->start, made->size, folder + "/restored.vol"),
                       CutSectors(fixture.Path(), fixture.fat16.start, fixture.fat16.sectors, folder + "/original.vol"));
}

// The boot volume of a set onto another partition: Next on the target page asks
// "To restore to this partition cannot ensure boot. Are you sure to go on?"; after Yes,
// clicked, the restore mode page is on screen as it draws itself (no grey hole), no
// widget keeps a grab, and a click on Back takes. Three rounds, then the wizard is
// left with Escape.
TEST_F(RestoreLauncherSetWalk, AfterYesOnTheBootQuestionTheModePageIsDrawnAndTakesClicks)
{
    const BackupDisk& disk = BackupDisk::Get();
    const ImageSet set = BackUpFixture("restore-launcher-walk-boot-question");
    const std::string target = set.folder + "/target.img";
    ASSERT_TRUE(CopyWalkTarget(target));
    NameDisks({disk.Path(), target});
    const std::string hashBefore = CommandOutput("sha256sum < '" + target + "'");
    CRestoreWizardDialog::SetCommandFactory(WithABootVolume);

    std::vector<std::string> questions;
    std::vector<int> notRedrawn;
    std::vector<bool> grabFree, backTook;
    // Up to the target row chosen: Next on the target page is pressed below, where the
    // boot question comes.
    std::vector<CloneGuiStep> steps = StepsToTheModePage(Narrow(set.firstFile), disk.ntfs.start, disk.fat32.start);
    steps.pop_back();
    for (int round = 0; round < 3; ++round) {
        const std::vector<CloneGuiStep> more = {
            {"next on the target page", [] { return On(RESTORE_PAGE_TARGET_PARTITION) && Sensitive(Next()); },
             [] { PressNext(); }},
            // The question runs inside the click: Yes is clicked from the driver's tick.
            {"boot question", [] { return VisibleDialog("Warning") != nullptr; },
             [&] {
                 GtkWidget* box = VisibleDialog("Warning");
                 questions.push_back(MessageText(box));
                 ClickDialogResponse(box, DLG_RESULT_OK);
             }},
            {"mode page shown",
             [] {
                 return VisibleDialog("Warning") == nullptr && On(RESTORE_PAGE_RESTORE_MODE) &&
                        GTK_WIDGET_MAPPED(W()->GetPageObject(RESTORE_PAGE_RESTORE_MODE)->GetPage());
             },
             [&] {
                 gui_wait::Settle(150);
                 grabFree.push_back(gtk_grab_get_current() == W()->GetDlg() &&
                                    !GTK_WIDGET_MAPPED(W()->GetPageObject(RESTORE_PAGE_TARGET_PARTITION)->GetPage()));
                 notRedrawn.push_back(PixelsNotRedrawn());
                 gui_events::Click(W()->GetBackButton());
             }},
            {"back on the target page", [] { return On(RESTORE_PAGE_TARGET_PARTITION); },
             [&] { backTook.push_back(true); }},
        };
        steps.insert(steps.end(), more.begin(), more.end());
    }
    steps.push_back({"leave", [] { return W() != nullptr; },
                     [] {
                         gui_events::Focus(W()->GetDlg());
                         gui_events::TapKey(GDK_Escape);
                     }});
    CLogWriter::StartCapture();
    CloneGuiDriver driver(std::move(steps), 20000);
    COperationLauncher::Instance().StartRestore(window);
    CRestoreWizardDialog::SetCommandFactory(nullptr);
    EXPECT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W()) << "Escape ended the wizard";
    EXPECT_EQ(std::vector<std::string>(3, "To restore to this partition cannot ensure boot. Are you sure to go on?"),
              questions);
    EXPECT_EQ(std::vector<int>(3, 0), notRedrawn) << "sampled pixels that differ from the page drawn again";
    EXPECT_EQ(std::vector<bool>(3, true), grabFree) << "the dialog holds the only grab; the earlier page is gone";
    EXPECT_EQ(std::vector<bool>(3, true), backTook);
    EXPECT_EQ(hashBefore, CommandOutput("sha256sum < '" + target + "'")) << "nothing was written";
    g_bootVolume.clear();
}

namespace {

// The least whole MiB of a disk that a whole-disk restore of the set can take by the
// sum of its volumes, and whether their plan on its cylinders fits it.
struct SmallDisk {
    uint64_t sectors = 0;
    bool planFits = true;
};

SmallDisk SmallestDiskFor(const ImageSet& set)
{
    ITasque* tasque = CreateTasqueObj();
    const OpenedSet opened = OpenSetForRestore(*tasque, set.firstFile);
    tasque->Release();
    std::vector<const _KS_VOLUME*> volumes;
    for (const _KS_VOLUME& v : opened.volumes)
        volumes.push_back(&v);
    const CTargetDiskPlanner planner(volumes);
    SmallDisk disk;
    for (disk.sectors = (planner.ImageNeed(false) / 2048 + 1) * 2048; !planner.DiskCanTake(disk.sectors, false);)
        disk.sectors += 2048;
    disk.planFits = CTargetDiskChoice::PlanFits(planner, TargetDiskShape{255, 63, disk.sectors});
    return disk;
}

} // namespace

// The set's whole stored disk, and a target disk larger than the volumes' sum but too
// small for their layout: the target disk page does not let Next on with it, says why,
// and the wizard keeps its size (measured on screen) through the choice, a click on
// the dead Next, and Back.
TEST_F(RestoreLauncherSetWalk, ATargetDiskTooSmallForTheLayoutIsRefusedOnItsPageAndTheWindowKeepsItsSize)
{
    const ImageSet set = BackUpFixture("restore-launcher-walk-too-small");
    const SmallDisk small = SmallestDiskFor(set);
    // The precondition: by the volumes' sum the disk could take the set, by the plan on
    // the disk's cylinders it cannot.
    ASSERT_FALSE(small.planFits);
    const std::string target = set.folder + "/small.img";
    ASSERT_EQ(0, std::system(("truncate -s " + std::to_string(small.sectors * 512) + " '" + target + "'").c_str()));
    NameDisks({BackupDisk::Get().Path(), target});

    struct Size {
        int width = 0, height = 0;
    };
    const auto measure = [] {
        GtkWidget* dlg = W()->GetDlg();
        return Size{dlg->allocation.width, dlg->allocation.height};
    };
    Size onVolumes, onPage, chosen, afterNext, afterBack;
    bool nextOn = true;
    const char* reason = nullptr;
    std::vector<std::string> boxes;
    std::string headAfterNext = "shown";
    CSelectTargetDiskPage* page = nullptr;
    std::vector<CloneGuiStep> steps = {
        {"image page", [] { return On(RESTORE_PAGE_IMAGE) && GTK_WIDGET_MAPPED(W()->GetDlg()); },
         [&] { gtk_entry_set_text(GTK_ENTRY(ImagePage()->GetFileNameEntry()), Narrow(set.firstFile).c_str()); }},
        {"next to the volumes", [] { return Sensitive(Next()); }, [] { PressNext(); }},
        {"stored disk row", [] { return On(RESTORE_PAGE_IMAGE_PARTITION) && Found(StoredDiskRow()); },
         [] {
             GtkTreePath* row = StoredDiskRow();
             ClickRow(VolumePage()->GetList()->GetTreeView(), row);
             gtk_tree_path_free(row);
         }},
        {"next to the target disk", [] { return Sensitive(Next()); },
         [&] {
             onVolumes = measure();
             PressNext();
         }},
        {"target disk row", [] { return On(RESTORE_PAGE_TARGET_DISK) && TreeRowShown(TargetDiskList(), 1); },
         [&] {
             gui_wait::Settle(100);
             onPage = measure();
             page = static_cast<CSelectTargetDiskPage*>(W()->GetPageObject(RESTORE_PAGE_TARGET_DISK));
             ClickTreeRow(TargetDiskList(), 1);
         }},
        {"next, as the user presses it", [&] { return page->Logic().SelectedDisk() == 1; },
         [&] {
             gui_wait::Settle(100);
             chosen = measure();
             nextOn = Sensitive(Next());
             reason = page->Logic().Reason();
             PressNext();
         }},
        {"whatever box came, answered", [] { return true; },
         [&] {
             gui_wait::Settle(300);
             if (GtkWidget* box = VisibleDialog("Warning")) {
                 boxes.push_back(MessageText(box));
                 ClickDialogResponse(box, DLG_RESULT_OK);
                 gui_wait::Settle(300);
             }
             afterNext = measure();
             headAfterNext = GTK_WIDGET_VISIBLE(W()->GetHeadBox()) ? "shown" : "hidden";
             gui_events::Click(W()->GetBackButton());
         }},
        {"back on the volume page", [] { return On(RESTORE_PAGE_IMAGE_PARTITION); },
         [&] {
             gui_wait::Settle(300);
             afterBack = measure();
             gui_events::Click(W()->GetCancelButton());
         }},
    };
    CLogWriter::StartCapture();
    CloneGuiDriver driver(std::move(steps), 60000);
    COperationLauncher::Instance().StartRestore(window);
    ASSERT_EQ("", driver.Stuck());
    EXPECT_EQ(nullptr, W()) << "the wizard closed";

    EXPECT_FALSE(nextOn) << "Next is on for a disk the layout does not fit";
    ASSERT_NE(nullptr, reason) << "the page says nothing of why";
    EXPECT_STREQ("The destination disk is too small for source disk.", reason);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ("shown", headAfterNext);
    for (const Size& s : {chosen, afterNext}) {
        EXPECT_EQ(onPage.width, s.width);
        EXPECT_EQ(onPage.height, s.height);
    }
    EXPECT_EQ(onVolumes.width, afterBack.width);
    EXPECT_EQ(onVolumes.height, afterBack.height) << "the window grew and stayed so";
}
