/*
 * Points a restored system's "MountedDevices" values at partitions' new places and writes a drive
 * letter's value. FindMountedDevices picks either the running system's live key or the volume's
 * hive files. RewriteMountedDevices and SetDosDevicesValue both go through it, turning each place
 * into 12 bytes with StoreMountedDevicesValue. Each hive is handled in turn, and the first failure
 * stops the walk.
 */
#include "MountedDevices.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "FixupKinds.h"
#include "KSResult.h"
#include "LittleEndian.h"
#include "RegistryAccess.h"

using namespace fixup_kinds;

namespace {

const char* const kLiveKey = "System\\MountedDevices";
const char* const kHiveKey = "MountedDevices";
constexpr DWORD kValueBytes = 260;

bool IsVolumeName(const std::string& path) { return path.compare(0, 4, "\\\\?\\") == 0; }

// The running system's own drive: "X:" whose letter begins its Windows folder.
bool IsRunningSystem(const std::string& path)
{
    // Only a bare "X:" path can be the running system; a "\\?\Volume{...}" name never matches, so
    // its hives are read as files.
    if (path.size() != 2 || path[1] != ':')
        return false;
    char windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    // A length of 0 (failure) or MAX_PATH or more (buffer too small) means the path is not taken
    // for the running system.
    return length > 0 && length < MAX_PATH &&
           std::toupper(static_cast<unsigned char>(windows[0])) == std::toupper(static_cast<unsigned char>(path[0]));
}

struct MoveBytes {
    unsigned char from[12];
    unsigned char to[12];
};

// Enumerates the key's values; each one that holds exactly a move's old 12 bytes gets
// its new ones. A value is compared only when it is 12 bytes long: the buffer is
// reused, and a shorter value must not match on bytes left from the one before.
unsigned long RewriteKey(HKEY key, const std::vector<MoveBytes>& moves)
{
    // The index grows on every pass, skipped values included, so each value is visited once; the
    // loop leaves only through a return.
    for (DWORD index = 0;; ++index) {
        char name[kValueBytes] = {};
        unsigned char data[kValueBytes] = {};
        DWORD nameSize = sizeof name;
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        const LSTATUS rc = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
        // A value whose name or data overflows the buffer is passed over without being compared.
        if (rc == ERROR_MORE_DATA)
            continue;
        // ERROR_NOT_REGISTRY_FILE ends the walk like the last value does, answering 0.
        if (rc == ERROR_NO_MORE_ITEMS || rc == ERROR_NOT_REGISTRY_FILE)
            return 0;
        if (rc != ERROR_SUCCESS)
            return KS_RESULT(KS_MODULE_RESTORE, kRegistryValue);
        if (dataSize != 12)
            continue;
        // The break after the first matching move rewrites a value once, even when a later move's
        // old bytes equal this move's new ones.
        for (const MoveBytes& move : moves) {
            if (std::memcmp(data, move.from, 12) != 0)
                continue;
            // The value keeps its own type; only its data change.
            if (RegSetValueExA(key, name, 0, type, move.to, 12) != ERROR_SUCCESS)
                return KS_RESULT(KS_MODULE_RESTORE, kRegistryValue);
            break;
        }
    }
}

} // namespace

void StoreMountedDevicesValue(const MountedDevicesPlace& place, unsigned char out[12])
{
    // Example: signature 0x11223344 at offset 0x7E00 (sector 63 × 512) gives 44 33 22 11 00 7E 00
    // 00 00 00 00 00.
    StoreLE32(out, place.signature);
    StoreLE64(out + 4, place.offset);
}

MountedDevicesSource FindMountedDevices(const std::string& volumePath)
{
    MountedDevicesSource source;
    if (IsRunningSystem(volumePath)) {
        source.live = true;
        return source;
    }
    const char* const forms[] = {"%s\\WINNT\\system32\\config\\system", "%s\\Windows\\system32\\config\\system"};
    const char* const deviceForms[] = {"\\\\.\\%s\\WINNT\\system32\\config\\system",
                                       "\\\\.\\%s\\Windows\\system32\\config\\system"};
    for (int i = 0; i < 2; ++i) {
        char file[MAX_PATH];
        // A volume name is the prefix as it stands, while "X:" gets the "\\.\" device prefix. Both
        // folders are tried, so a volume with both yields two hives.
        std::snprintf(file, sizeof file, IsVolumeName(volumePath) ? forms[i] : deviceForms[i], volumePath.c_str());
        if (GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES)
            source.hives.push_back(file);
    }
    return source;
}

unsigned long RewriteMountedDevices(const std::string& volumePath, const std::vector<PartitionMove>& moves)
{
    std::vector<MoveBytes> bytes(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        StoreMountedDevicesValue(moves[i].from, bytes[i].from);
        StoreMountedDevicesValue(moves[i].to, bytes[i].to);
    }
    const MountedDevicesSource source = FindMountedDevices(volumePath);
    if (source.live) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLiveKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
            return KS_RESULT(KS_MODULE_RESTORE, kRegistryOpen);
        const unsigned long rc = RewriteKey(key, bytes);
        RegCloseKey(key);
        return rc;
    }
    for (const std::string& file : source.hives) {
        LoadedHiveKey hive;
        // A hive that fails to load stops the walk, and hives already walked stay rewritten.
        if (const unsigned long rc = hive.Load(file, kHiveKey))
            return rc;
        const unsigned long rc = RewriteKey(hive.Key(), bytes);
        // Unload runs even after a failed rewrite, and the rewrite's error is reported ahead of
        // the unload's.
        const unsigned long unloaded = hive.Unload();
        if (rc != 0 || unloaded != 0)
            return rc != 0 ? rc : unloaded;
    }
    return 0;
}

unsigned long SetDosDevicesValue(const std::string& volumePath, char letter, const MountedDevicesPlace& place)
{
    unsigned char bytes[12];
    StoreMountedDevicesValue(place, bytes);
    char name[32];
    // The letter is upper-cased, so 'c' writes "\DosDevices\C:".
    std::snprintf(name, sizeof name, "\\DosDevices\\%c:", std::toupper(static_cast<unsigned char>(letter)));
    const MountedDevicesSource source = FindMountedDevices(volumePath);
    if (source.live)
        return WriteLiveValue(kLiveKey, name, bytes, 12);
    for (const std::string& file : source.hives)
        if (const unsigned long rc = WriteHiveValue(file, kHiveKey, name, bytes, 12))
            return rc;
    return 0;
}
