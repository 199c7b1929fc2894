#include "Stretta.h"

#include <cstring>
#include <vector>

#include "CLogWriter.h"
#include "CPartitionDevice.h"
#include "CResizeTool.h"
#include "CScratchVolume.h"
#include "ScratchProgress.h"

namespace {
constexpr size_t kBootBytes = 512;

bool IsBlank(const std::vector<unsigned char>& sector)
{
    for (unsigned char b : sector)
        if (b != 0)
            return false;
    return true;
}

bool IsNtfsBootSector(const std::vector<unsigned char>& sector)
{
    return sector.size() == kBootBytes && std::memcmp(sector.data() + 3, "NTFS    ", 8) == 0 && sector[510] == 0x55 &&
           sector[511] == 0xAA;
}

// A volume whose first sector is blank starts from its boot sector's copy in the
// partition's last sector, as NTFS's own checkers fall back on it: a restore keeps the
// first sector blank until the volume is whole at its new size, and the resize writes
// it last. The boot sector found is put at the device's first sector; false when the
// first sector is neither a boot sector nor blank over such a copy.
bool EnsureBootSector(IDevice& device, uint64_t sectors)
{
    std::vector<unsigned char> first(kBootBytes), last(kBootBytes);
    if (device.ReadSector(first.data(), 0, 1) == 0)
        return false;
    if (!IsBlank(first))
        return true;
    if (device.ReadSector(last.data(), static_cast<long long>(sectors - 1), 1) == 0 || !IsNtfsBootSector(last))
        return false;
    CLogWriter::Log("The volume's first sector is blank: it starts from the boot sector's copy.");
    return device.WriteSector(last.data(), 0, 1) != 0;
}

// The scratch copy as a device, for the boot sector's look-up.
class CScratchDevice : public IDevice {
public:
    explicit CScratchDevice(CScratchVolume& scratch) : scratch_(scratch) {}
    int ReadSector(unsigned char* buffer, long long first, long long count) override
    {
        return first >= 0 && count >= 0 && scratch_.Read(buffer, uint64_t(first), uint64_t(count)) ? 1 : 0;
    }
    int WriteSector(unsigned char* buffer, long long first, long long count) override
    {
        return first >= 0 && count >= 0 && scratch_.Write(buffer, uint64_t(first), uint64_t(count)) ? 1 : 0;
    }
    int Open() override { return 1; }
    int Close() override { return 1; }

private:
    CScratchVolume& scratch_;
};

// ntfsresize checks the volume before it resizes it, then marks it for a check all
// the same; the mark would keep ntfs-3g (and so the recovery system) off a volume
// that is sound, so it is cleared again.
unsigned long ClearCheckFlag(const std::string& path, CCallBackOperate& progress)
{
    const std::string tool = CResizeTool::Find("ntfsfix");
    if (tool.empty())
        return STRETTA_TOOL_MISSING;
    CResizeTool run;
    const CResizeTool::Outcome outcome = run.Run({tool, "--clear-dirty", path}, progress);
    if (outcome == CResizeTool::kCancelled)
        return STRETTA_CANCELLED;
    if (outcome != CResizeTool::kSucceeded) {
        CLogWriter::Log("ntfsfix failed: %s", run.Output().c_str());
        return STRETTA_TOOL_REFUSED;
    }
    return 0;
}
}

extern "C" unsigned long StrettaCanRun()
{
    // A resize runs ntfsresize, then ntfsfix to clear the mark it leaves.
    if (CResizeTool::Answers("ntfsresize") && CResizeTool::Answers("ntfsfix"))
        return 0;
    return STRETTA_TOOL_MISSING;
}

unsigned long StrettaRunNtfsResize(const std::string& path, unsigned long long newBytes, CCallBackOperate& progress)
{
    const std::string tool = CResizeTool::Find("ntfsresize");
    if (tool.empty())
        return STRETTA_TOOL_MISSING;
    std::vector<std::string> arguments = {tool, "--force"};
    if (newBytes != 0) {
        arguments.push_back("--size");
        arguments.push_back(std::to_string(newBytes));
    }
    arguments.push_back(path);
    CResizeTool run;
    switch (run.Run(arguments, progress)) {
    case CResizeTool::kSucceeded:
        return ClearCheckFlag(path, progress);
    case CResizeTool::kCancelled:
        return STRETTA_CANCELLED;
    case CResizeTool::kMissing:
        return STRETTA_TOOL_MISSING;
    default:
        CLogWriter::Log("ntfsresize failed: %s", run.Output().c_str());
        return STRETTA_TOOL_REFUSED;
    }
}

extern "C" unsigned long StrettaVolume(const KSPartitionPlace* target, long long firstSector, long long firstAgain,
                                       long long sectorCount, long long sourceStart, KS_OPERATE_CALLBACK callback,
                                       void* context)
{
    if (target == nullptr || firstSector < 0 || uint64_t(firstSector) != target->firstSector ||
        firstAgain != firstSector || sectorCount <= 0 || uint64_t(sectorCount) != target->sectorCount)
        return STRETTA_BAD_ARGUMENT;
    CLogWriter::Log("Resize the NTFS volume backed up at sector %lld to %lld sectors.", sourceStart, sectorCount);
    CCallBackOperate progress(callback, context);
    progress.StartOperation(0, KS_OPERATION_NTFS_RESIZE);
    CPartitionDevice partition(*target);
    if (partition.Open() == 0)
        return STRETTA_BAD_ARGUMENT;
    unsigned long result = 0;
    const std::string node = partition.PartitionNode();
    if (!node.empty()) {
        // In place, the resizer needs the boot sector where it looks first.
        if (!EnsureBootSector(partition, target->sectorCount))
            return STRETTA_READ_FAILED;
        partition.Close();
        result = StrettaRunNtfsResize(node, 0, progress);
    } else {
        // A disk-image file: the resize runs on a copy, the partition changes only after.
        // The steps of the operation's percent: the copy, the resize, the write back.
        CScratchVolume scratch;
        CScratchStepWatch watch(progress);
        if (!scratch.Create(nullptr, target->sectorCount))
            return STRETTA_WRITE_FAILED;
        progress.SetRange(0, 10);
        result = ScratchOutcomeResult(scratch.CopyAllFrom(partition, target->sectorCount, &watch));
        CScratchDevice copy(scratch);
        if (result == 0 && !EnsureBootSector(copy, target->sectorCount))
            result = STRETTA_READ_FAILED;
        progress.SetRange(10, 90);
        if (result == 0)
            result = StrettaRunNtfsResize(scratch.Path(), 0, progress);
        if (result == 0 && progress.Cancelled())
            result = STRETTA_CANCELLED;
        progress.SetRange(90, 100);
        if (result == 0)
            result = ScratchOutcomeResult(scratch.WriteInto(partition, target->sectorCount, true, &watch));
    }
    if (result == 0)
        progress.EndOperation();
    return result;
}
