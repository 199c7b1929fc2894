// Owns a libfdisk context for one call. Reading lets the device go without flushing
// it; writing flushes what was written before the device is let go.
//
// libfdisk flushes a written device with fsync on its own descriptor; asked to "sync"
// as well, it calls sync() for every disk of the machine, which can take minutes while
// other disks are busy (and the caller waits). Only the disk written is flushed here.
#pragma once

#include <libfdisk/libfdisk.h>
#include <unistd.h>

class FdiskContext {
public:
    enum class Release { WithoutFlush, Flushed };

    explicit FdiskContext(Release release) : release_(release) {}
    ~FdiskContext()
    {
        if (cxt != nullptr) {
            // A device that could not be assigned (a listed disk that cannot be
            // opened) has nothing to let go: libfdisk asserts on it.
            const int fd = fdisk_get_devfd(cxt);
            if (fd >= 0) {
                if (release_ == Release::Flushed)
                    fsync(fd);
                fdisk_deassign_device(cxt, 1); // 1: no sync() of the whole machine
            }
            fdisk_unref_context(cxt);
        }
    }
    FdiskContext(const FdiskContext&) = delete;
    FdiskContext& operator=(const FdiskContext&) = delete;

    fdisk_context* cxt = fdisk_new_context();

private:
    Release release_;
};
