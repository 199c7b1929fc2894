// What the box after a stopped restore or clone says of each partition of the target
// disk, read back from its words, so that walks can hold every word against the disk.
#pragma once

#include <string>
#include <vector>

enum PartitionClaim {
    kClaimUnsaid = -2,   // the box names the partition nowhere
    kClaimEmpty = -1,    // "partition N is empty"
    kClaimNoVolume = 0,  // "partition N holds no usable volume"
    kClaimItsVolume = 1, // "partition N holds its restored (cloned) volume"
};

// One claim per partition of the disk, counted from partition 1.
std::vector<int> ClaimsOf(const std::string& text, size_t partitions);
