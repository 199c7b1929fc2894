// The image checker as the benchmarks run it: with its blocks checked one after the
// other, at one worker, or by its block workers.
#pragma once

#include <string>

class CImageCheck;

// How the checker's blocks are checked.
enum class CheckBlocks {
    Walk,      // one after the other on the run's own thread: the checker as it was
               // before its block workers
    OneWorker, // the checker at one worker (RVD_CHECK_WORKERS=1, as on a machine of
               // one processor)
    Workers,   // the workers RVD_CHECK_WORKERS asks for (one per processor when unset)
};

// Sets RVD_CHECK_WORKERS for what blocks asks while it lives, and puts back what it was.
class CheckWorkersAsked {
public:
    explicit CheckWorkersAsked(CheckBlocks blocks);
    ~CheckWorkersAsked();
    CheckWorkersAsked(const CheckWorkersAsked&) = delete;
    CheckWorkersAsked& operator=(const CheckWorkersAsked&) = delete;

private:
    bool had_ = false;
    std::string before_;
};

// A checker with its own container that checks its blocks as blocks says (with a
// CheckWorkersAsked living while it runs).
CImageCheck* NewChecker(CheckBlocks blocks);

// One check of every volume of a set's only version, as the command executor
// drives the checker: listed, added, Execute, joined. The run's result code.
unsigned long RunCheck(const std::string& set, CheckBlocks blocks);
