/*
 * Builds the test fixtures with shell commands: mkfs.fat and mtools make and fill a volume, mtype
 * hashes its files, dd overwrites a target's start, and mkdtemp makes a scratch folder.
 */
#include "FatTestVolumes.h"

#include <algorithm>
#include <cstdlib>

#include "CommandOutput.h"

namespace {
const char* const kFiles[] = {"A.TXT", "DOCS/B.BIN", "DOCS/C.BIN"};
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::string Hashes(const std::string& image)
{
    std::string all;
    // One sha256sum line per file, in kFiles order, so two images compare equal only when every
    // file reads the same.
    for (const char* name : kFiles)
        all += CommandOutput("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(image) + " ::/" + name + " | sha256sum");
    return all;
}

bool MakeVolume(const std::string& path, int bits, int clusterSectors, uint64_t sectors, uint64_t big,
                uint64_t filler)
{
    const std::string at = Quote(path);
    const std::string tools = "export MTOOLS_SKIP_CHECK=1; d=$(mktemp -d); "
                              "head -c 40000 /dev/zero | tr '\\0' 'a' > $d/a; "
                              "seq 1 30000 > $d/b; "
                              "yes relaid | head -c " + std::to_string(big) + " > $d/c; ";
    // mkfs.fat takes its size in 1 KiB blocks, hence sectors / 2. The filler is copied before the
    // files and deleted after them, and any failing step in the && chain makes the exit status
    // nonzero.
    const std::string run = tools + "mkfs.fat -F " + std::to_string(bits) + " -s " + std::to_string(clusterSectors) +
                            " -a -n RELAID " + at + " " + std::to_string(sectors / 2) + " >/dev/null 2>&1 && " +
                            "head -c " + std::to_string(filler) + " /dev/zero > $d/f && mcopy -i " + at +
                            " $d/f ::/FILLER.BIN && mmd -i " + at + " ::/DOCS && mcopy -i " + at +
                            " $d/a ::/A.TXT && mcopy -i " + at + " $d/b ::/DOCS/B.BIN && mcopy -i " + at +
                            " $d/c ::/DOCS/C.BIN && mdel -i " + at + " ::/FILLER.BIN; r=$?; rm -rf $d; exit $r";
    return std::system(("bash -c " + Quote(run)).c_str()) == 0;
}

bool MakeUsedTarget(const std::string& path, uint64_t sectors)
{
    const std::string at = Quote(path);
    // The first min(size, 4 MiB) bytes repeat a text, so a file of 8192 sectors is filled whole.
    return std::system(("rm -f " + at + " && truncate -s " + std::to_string(sectors * 512) + " " + at +
                        " && yes 'old bytes' | head -c " + std::to_string(std::min<uint64_t>(sectors * 512, 4u << 20)) +
                        " | dd of=" + at + " conv=notrunc status=none")
                           .c_str()) == 0;
}

std::string FatTestFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the XXXXXX in name itself.
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fat-copier-XXXXXX";
    return mkdtemp(&name[0]) != nullptr ? name : "";
}
