// One run of an outside resize tool as a child process: its output is read for the
// percent it prints, the caller's cancel poll is asked between reads, and a cancel
// (or the end of a time limit) kills the child and waits for it.
#pragma once

#include <string>
#include <vector>

#include "CCallBackOperate.h"

class CResizeTool {
public:
    enum Outcome { kSucceeded, kFailed, kMissing, kCancelled, kTimedOut };
    // How long a tool may take to say its version: the question is asked from the
    // queueing call, which a user interface makes from its window's thread.
    static constexpr int kAnswerLimitMs = 3000;

    // The tool's file: the first of PATH's folders, /usr/sbin and /sbin that holds it;
    // where the variable below is set, the first of its folders alone.
    static constexpr const char* kToolFoldersVariable = "RVD_NTFS_TOOL_FOLDERS";
    static std::string Find(const std::string& name);
    // Whether the tool is there and answers ("--version" ends with 0 within
    // kAnswerLimitMs); a tool that does not answer in time counts as missing.
    static bool Answers(const std::string& name);
    // limitMs 0: no time limit (a resize takes as long as the volume needs).
    Outcome Run(const std::vector<std::string>& arguments, CCallBackOperate& progress, int limitMs = 0);
    // What the tool printed (its last 4 KiB), for the log.
    const std::string& Output() const { return output_; }

private:
    void Take(const char* data, size_t bytes, CCallBackOperate& progress);
    std::string output_;
    std::string line_;
    // The tool's pass now running: where it starts in the run's percent, the share
    // it fills, and the percent it printed last.
    double passBase_ = 0;
    double passSpan_ = 50;
    double passPercent_ = 0;
};
