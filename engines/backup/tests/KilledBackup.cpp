/*
 * Runs the backup tool as a child process and waits on it. The environment passed is this
 * process's own with chosen variables replaced, and the child's output goes to /dev/null. Stopping
 * runs add a preloaded library and its stop variables, then wait with WUNTRACED so a stopped child
 * is reported. The stopped child is then either continued by ContinueBackupTool or killed by
 * KillBackupToolAt.
 */
#include "KilledBackup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// This process's environment with the variables of changes set (name=value each).
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& change : changes)
            replaced = replaced || entry.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), changes.begin(), changes.end());
    return out;
}

// The pointers point into the strings' own buffers, so they stay valid only while texts is neither
// changed nor destroyed. The list ends with the null that execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(&t[0]);
    out.push_back(nullptr);
    return out;
}

// Starts the tool with its output thrown away; the child's id, or -1.
pid_t StartTool(const BackupToolRun& run, std::vector<std::string> environment)
{
    std::vector<std::string> argv = {run.tool};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(environment);
    // Everything the child needs is made before the fork: between fork and exec a
    // child of a threaded process may only make async-signal-safe calls.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        // execve takes args[0] as the path itself, with no PATH search.
        execve(args[0], args.data(), env.data());
        // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers
        // copied from the parent.
        _exit(127);
    }
    return pid;
}

} // namespace

int RunBackupToolToItsEnd(const BackupToolRun& run)
{
    const pid_t pid = StartTool(run, EnvironmentWith({"RVD_DISK_IMAGES=" + run.disks}));
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal all give -1.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int StopBackupToolAt(const BackupToolRun& run, const std::string& preload, const std::string& stopFile,
                     uint64_t stopAt)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Under AddressSanitizer the preloaded library comes before its run-time.
    const std::string asanOptions =
        std::string(asan != nullptr && asan[0] != 0 ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    const pid_t pid = StartTool(run, EnvironmentWith({"RVD_DISK_IMAGES=" + run.disks, "LD_PRELOAD=" + preload,
                                                      "RVD_STOP_FILE=" + stopFile,
                                                      "RVD_STOP_AT=" + std::to_string(stopAt),
                                                      "ASAN_OPTIONS=" + asanOptions}));
    if (pid < 0)
        return -1;
    int status = 0;
    // WUNTRACED makes the wait return when the child stops, not only when it ends.
    if (waitpid(pid, &status, WUNTRACED) != pid)
        return -1;
    if (!WIFSTOPPED(status))
        return -1; // it ended before the byte was reached
    return pid;
}

int ContinueBackupTool(int pid)
{
    int status = 0;
    if (pid <= 0 || kill(pid, SIGCONT) != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool KillBackupToolAt(const BackupToolRun& run, const std::string& preload, const std::string& stopFile,
                      uint64_t stopAt)
{
    const pid_t pid = StopBackupToolAt(run, preload, stopFile, stopAt);
    if (pid < 0)
        return false;
    int status = 0;
    kill(pid, SIGKILL);
    return waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
