// The machine's disks as the image rows' headers compare them with an image's disks:
// each disk's size and used partitions, read through the command object.
#pragma once

#include <vector>

#include "ImageRowPlan.h"

class ITasque;

// Every disk the command object enumerates, in its numbering; none without a command
// object. A disk whose record cannot be read has size 0 and no partitions.
std::vector<LiveDiskShape> ReadLiveDiskShapes(ITasque* command);
