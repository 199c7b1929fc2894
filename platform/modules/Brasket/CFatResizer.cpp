/*
 * Resizes the FAT volume at the start of the device at path with libparted, turning libparted's
 * timer into a percent for the caller's progress and gathering its exception messages into
 * message_. A process-wide mutex lets one call run at a time, because the exception handler and
 * the global pointer it writes through belong to the whole process. Resize sets both before any
 * libparted call and clears them before the lock is released.
 */
#include "CFatResizer.h"

#include <parted/parted.h>
#include <parted/filesys.h>

#include <mutex>

namespace {
// libparted's exception handler is process-wide: one resize at a time.
std::mutex g_brasketPartedLock;
// Points at the running call's message_ while Resize holds the lock, and is null otherwise.
std::string* g_brasketMessage = nullptr;

PedExceptionOption KeepPartedMessage(PedException* exception)
{
    if (g_brasketMessage != nullptr && exception->message != nullptr) {
        // Several messages from one call are joined with "; ".
        if (!g_brasketMessage->empty())
            *g_brasketMessage += "; ";
        *g_brasketMessage += exception->message;
    }
    // Warnings and notes that offer to go on are ignored; errors stop the call.
    if (exception->type < PED_EXCEPTION_ERROR && (exception->options & PED_EXCEPTION_IGNORE))
        return PED_EXCEPTION_IGNORE;
    // An error, or a warning that offers no ignore, cancels the libparted operation that raised
    // it.
    return PED_EXCEPTION_CANCEL;
}

void ReportPartedTime(PedTimer* timer, void* context)
{
    auto* progress = static_cast<CCallBackOperate*>(context);
    // frac runs from 0 to 1, so 0.42 becomes 42, truncated.
    if (progress != nullptr && timer != nullptr)
        progress->SetPercent(static_cast<unsigned long>(timer->frac * 100));
}
}

CFatResizer::Outcome CFatResizer::Resize(const std::string& path, uint64_t oldSectors, uint64_t newSectors,
                                         CCallBackOperate& progress)
{
    std::lock_guard<std::mutex> hold(g_brasketPartedLock);
    message_.clear();
    g_brasketMessage = &message_;
    ped_exception_set_handler(KeepPartedMessage);
    // Stays kFailed when the device cannot be got or opened.
    Outcome outcome = kFailed;
    PedDevice* device = ped_device_get(path.c_str());
    if (device != nullptr && ped_device_open(device)) {
        // Both geometries start at sector 0, with oldSectors and newSectors as their lengths.
        PedGeometry* old = ped_geometry_new(device, 0, static_cast<PedSector>(oldSectors));
        PedGeometry* wanted = ped_geometry_new(device, 0, static_cast<PedSector>(newSectors));
        PedFileSystem* fs = old != nullptr ? ped_file_system_open(old) : nullptr;
        if (fs == nullptr) {
            // Also reached when the old geometry could not be made.
            outcome = kNotFat;
        } else {
            // The resize itself decides: libparted's constraint refuses a volume that
            // ends on the file's last sector, which the resize then handles well.
            PedTimer* timer = ped_timer_new(ReportPartedTime, &progress);
            outcome = wanted != nullptr && ped_file_system_resize(fs, wanted, timer) ? kResized : kRefused;
            if (timer != nullptr)
                ped_timer_destroy(timer);
            ped_file_system_close(fs);
        }
        if (wanted != nullptr)
            ped_geometry_destroy(wanted);
        if (old != nullptr)
            ped_geometry_destroy(old);
        ped_device_close(device);
    }
    if (device != nullptr)
        ped_device_destroy(device);
    // Drops this handler while the lock is still held, so no later call writes into message_.
    ped_exception_set_handler(nullptr);
    g_brasketMessage = nullptr;
    return outcome;
}
