// The hold of a set's file where the file system keeps no byte-range locks (a
// network share without a lock service, where every lock call fails): a lock file
// beside it, "<file>.lock", made only when none is there (create new: one maker
// wins), naming its writer: the machine, the process and when that process started.
//
// Its writer holds the file while the lock file is there and the writer lives. One
// left by a writer of this machine that has ended (crashed or killed) is stale: the
// next writer replaces it. One from another machine cannot be judged from here and
// holds the file until that machine's writer removes it (or the user does, as the
// refusal names it).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if !defined(_WIN32)
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#endif

inline std::wstring KSSetHoldFileOf(const wchar_t* path) { return std::wstring(path) + L".lock"; }

struct KSSetHoldWriter {
    std::string machine;
    unsigned long process = 0;
    unsigned long long started = 0; // 0: not known
};

inline std::string KSThisMachine()
{
#if defined(_WIN32)
    const char* name = std::getenv("COMPUTERNAME");
    return name != nullptr ? std::string(name) : std::string();
#else
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::string();
    return name;
#endif
}

// When the process started, in the system's own count (0: not known): a process
// number the system gave again to a later process is not the writer's.
inline unsigned long long KSProcessStarted(unsigned long process)
{
#if defined(_WIN32)
    (void)process;
    return 0;
#else
    std::ifstream in("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The 22nd field; the second (the name in parentheses) may hold blanks.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    const char* at = line.c_str() + close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (*at == ' ')
            ++at;
        if (field == 22)
            return std::strtoull(at, nullptr, 10);
        while (*at != ' ' && *at != 0)
            ++at;
    }
    return 0;
#endif
}

inline KSSetHoldWriter KSThisWriter()
{
    KSSetHoldWriter self;
    self.machine = KSThisMachine();
#if defined(_WIN32)
    self.process = GetCurrentProcessId();
#else
    self.process = static_cast<unsigned long>(getpid());
#endif
    self.started = KSProcessStarted(self.process);
    return self;
}

inline std::string KSSetHoldText(const KSSetHoldWriter& writer)
{
    return "image set writer\nmachine=" + writer.machine + "\nprocess=" + std::to_string(writer.process) +
           "\nstarted=" + std::to_string(writer.started) + "\n";
}

// False when the text is not a writer's record (cut short, or not yet written).
inline bool KSParseSetHoldText(const std::string& text, KSSetHoldWriter& writer)
{
    auto value = [&text](const char* key, std::string& out) {
        const std::string mark = std::string("\n") + key + "=";
        const size_t at = text.find(mark);
        if (at == std::string::npos)
            return false;
        const size_t from = at + mark.size();
        const size_t end = text.find('\n', from);
        if (end == std::string::npos)
            return false;
        out = text.substr(from, end - from);
        return true;
    };
    std::string process, started;
    if (!value("machine", writer.machine) || !value("process", process) || !value("started", started))
        return false;
    writer.process = std::strtoul(process.c_str(), nullptr, 10);
    writer.started = std::strtoull(started.c_str(), nullptr, 10);
    return writer.process != 0;
}

// False only for a writer of this machine known to have ended.
inline bool KSSetHoldWriterMayLive(const KSSetHoldWriter& writer)
{
    if (writer.machine.empty() || writer.machine != KSThisMachine())
        return true;
#if defined(_WIN32)
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, writer.process);
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
#else
    if (kill(static_cast<pid_t>(writer.process), 0) != 0 && errno != EPERM)
        return false;
    const unsigned long long started = KSProcessStarted(writer.process);
    return writer.started == 0 || started == 0 || started == writer.started;
#endif
}

enum class KSSetHoldFileState {
    kNone,  // no lock file
    kStale, // left by a writer of this machine that has ended
    kHeld,  // a writer that may live holds the file (or a lock file that does not read)
};

// What the lock file beside path says; its text goes to text when asked.
inline KSSetHoldFileState KSReadSetHoldFile(const wchar_t* path, std::string* text = nullptr)
{
    const std::wstring lock = KSSetHoldFileOf(path);
    HANDLE handle = CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? KSSetHoldFileState::kNone
                                                                             : KSSetHoldFileState::kHeld;
    }
    char bytes[512];
    DWORD read = 0;
    const BOOL ok = ReadFile(handle, bytes, sizeof bytes - 1, &read, nullptr);
    CloseHandle(handle);
    const std::string content(bytes, ok ? read : 0);
    if (text != nullptr)
        *text = content;
    KSSetHoldWriter writer;
    // A lock file being made has no text yet; one cut short cannot be judged.
    if (!KSParseSetHoldText(content, writer))
        return KSSetHoldFileState::kHeld;
    return KSSetHoldWriterMayLive(writer) ? KSSetHoldFileState::kHeld : KSSetHoldFileState::kStale;
}
