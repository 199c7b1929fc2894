#include "CResizeTool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char** environ;

namespace {
constexpr size_t kKeptOutput = 4096;
constexpr int kPollMs = 100;
// How often the end of a tool that has closed its output is looked for.
constexpr int kEndPollMs = 10;
}

std::string CResizeTool::Find(const std::string& name)
{
    // The seam where a test (or a recovery system that keeps its tools elsewhere)
    // names the only folders to search.
    const char* only = std::getenv(kToolFoldersVariable);
    std::string folders;
    if (only != nullptr) {
        folders = only;
    } else {
        const char* path = std::getenv("PATH");
        folders = path != nullptr ? path : "";
        folders += ":/usr/sbin:/sbin";
    }
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(at, end - at);
        if (!folder.empty()) {
            const std::string file = folder + "/" + name;
            if (access(file.c_str(), X_OK) == 0)
                return file;
        }
        at = end + 1;
    }
    return std::string();
}

// ntfsresize prints "\r 42.17 percent completed"; each such piece moves the percent.
// It counts each of its passes (the check, the relocation) from 0 to 100 again, and
// how many passes come is not known beforehand: the first fills half of the run's
// percent, each later one half of what is left, so the percent only rises.
void CResizeTool::Take(const char* data, size_t bytes, CCallBackOperate& progress)
{
    for (size_t i = 0; i < bytes; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            const size_t mark = line_.find("percent completed");
            if (mark != std::string::npos) {
                const double percent = std::strtod(line_.c_str(), nullptr);
                if (percent < passPercent_) {
                    passBase_ += passSpan_;
                    passSpan_ /= 2;
                }
                passPercent_ = percent;
                progress.SetPercent(static_cast<unsigned long>(passBase_ + passSpan_ * percent / 100));
            }
            line_.clear();
        } else if (line_.size() < 256) {
            line_ += c;
        }
    }
    output_.append(data, bytes);
    if (output_.size() > kKeptOutput)
        output_.erase(0, output_.size() - kKeptOutput);
}

CResizeTool::Outcome CResizeTool::Run(const std::vector<std::string>& arguments, CCallBackOperate& progress,
                                      int limitMs)
{
    if (arguments.empty() || arguments[0].empty())
        return kMissing;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return kFailed;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // The child leads a process group of its own, so that a kill reaches what it
    // started too (a script's commands), which would otherwise keep running.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return kMissing;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool cancelled = false;
    bool timedOut = false;
    char buffer[512];
    for (;;) {
        if (progress.Cancelled()) {
            cancelled = true;
            kill(-child, SIGKILL);
            break;
        }
        if (limitMs > 0 && std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            kill(-child, SIGKILL);
            break;
        }
        pollfd fd{pipeFds[0], POLLIN, 0};
        if (poll(&fd, 1, kPollMs) <= 0)
            continue;
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break; // the child closed its output: it has ended or is ending
        Take(buffer, size_t(n), progress);
    }
    close(pipeFds[0]);
    // The end of the output is not the end of the tool: one may close its output and
    // go on, or hang. The bound and the cancel poll hold until it has ended.
    int status = 0;
    bool ended = false;
    while (!cancelled && !timedOut) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            return kFailed; // the child cannot be waited for: no exit status to trust
        if (progress.Cancelled()) {
            cancelled = true;
            kill(-child, SIGKILL);
        } else if (limitMs > 0 && std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            kill(-child, SIGKILL);
        } else {
            poll(nullptr, 0, kEndPollMs);
        }
    }
    while (!ended && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (cancelled)
        return kCancelled;
    if (timedOut)
        return kTimedOut;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? kSucceeded : kFailed;
}

bool CResizeTool::Answers(const std::string& name)
{
    const std::string file = Find(name);
    if (file.empty())
        return false;
    CCallBackOperate quiet(nullptr, nullptr);
    CResizeTool run;
    return run.Run({file, "--version"}, quiet, kAnswerLimitMs) == kSucceeded;
}
