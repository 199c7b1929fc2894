// Holds back a run's writes into one disk image, so that a walk can act while the run
// is in the middle of a partition: this program's pwrite() stands in front of the C
// library's (exported, so the modules loaded by name call it too). Armed, each write
// into the image from a thread other than the one that armed it (the main loop's, where
// the wizard writes the partition table) is counted and held for a while.
#pragma once

#include <cstdint>
#include <string>

namespace slowed_writes {

// Holds every later write into path from another thread for holdMs, and counts those
// that touch bytes [first, end).
void Arm(const std::string& path, uint64_t first, uint64_t end, int holdMs);
// Writes go through at once again.
void Disarm();
// The held writes that touched [first, end) since Arm.
int WritesInside();

} // namespace slowed_writes
