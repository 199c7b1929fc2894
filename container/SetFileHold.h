// What a backup run holds of the set it writes: every file of the set it opens or
// makes, from the moment it opens the set to the end of the container object (past
// the deletion of a failed run's files), so that a second writer of the same set is
// refused before it writes a byte, and no writer takes a file still being written
// for one a crash left behind. The lock itself is KSSetFileHold.h's; on Linux the
// layer keeps it per open file description (F_OFD_SETLK), so two objects of one
// process conflict as two processes do. Where the file system keeps no byte-range
// locks, the file is held by a lock file beside it (KSSetHoldFile.h) instead: never
// by nothing, so that two writers of one set never both go on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class SetFileHold {
public:
    SetFileHold() = default;
    ~SetFileHold() { Release(); }
    SetFileHold(const SetFileHold&) = delete;
    SetFileHold& operator=(const SetFileHold&) = delete;

    enum class Result {
        kHeld,     // this object holds the file now
        kInUse,    // another writer holds it
        kNoAccess, // the file does not open (the caller's own open will say why)
    };

    // Holds the file at path; makes it, empty, when it does not exist and create is
    // set (the writer makes its next file only once it holds it). A file this
    // object holds already is not asked for again. A writer's lock file beside the
    // file (one that may live) makes it in use, whatever the byte-range lock says.
    Result Take(const wchar_t* path, bool create);
    bool Holds(const wchar_t* path) const;
    void Release();

    // Whether a writer other than this object holds the file at path.
    bool HeldByAnother(const wchar_t* path) const;

private:
    struct Held {
        std::wstring path;
        HANDLE handle;
        bool byLockFile; // the file system keeps no byte-range locks
    };
    // Makes the lock file beside path, replacing one a writer of this machine left
    // when it ended.
    static Result TakeLockFile(const wchar_t* path);
    static void Drop(const Held& held);
    std::vector<Held> held_;
};
