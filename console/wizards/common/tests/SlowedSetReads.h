// Holds back every read the image container makes of a file, as a slow machine (or
// one under valgrind) does, through the platform layer's own seam for its POSIX
// calls: the walks show that what an image page shows of a set does not depend on
// how fast its files are read.
#pragma once

#include "KSWin32PosixCalls.h"

class SlowedSetReads {
public:
    // Each read waits delayUs microseconds before it is made.
    explicit SlowedSetReads(unsigned delayUs);
    ~SlowedSetReads();
    SlowedSetReads(const SlowedSetReads&) = delete;
    SlowedSetReads& operator=(const SlowedSetReads&) = delete;
    // The reads held back so far.
    static unsigned long Held();

private:
    KSWin32PosixCalls previous_;
};
