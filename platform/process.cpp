#include "process.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "bbroot.h"
#include "cmd_runner_spawn.h"
#include "trace.h"


namespace {

// A program asked to stop may still be finishing its files (the recorder
// closes the recording it was writing and its index on a slow card): it gets
// this long before it is killed.
constexpr auto kTermGrace = std::chrono::seconds(10);
constexpr auto kKillGrace = std::chrono::seconds(1);
constexpr auto kPoll = std::chrono::milliseconds(20);

int LogLevel()
{
    static const int level = BBDebugLevel("PROC");
    return level;
}

#define PROC_LOG(level, ...) BBLog(LogLevel(), (level), "[PROC] ", __VA_ARGS__)

bool ReadProc(pid_t pid, const char* what, std::string* out)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/" + what;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out->clear();
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buf, size_t(n));
    }
    close(fd);
    return true;
}

std::string Basename(const std::string& p)
{
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Zombies and dying processes no longer run: a child killed but not yet
// reaped by its parent must not be reported.
bool IsLive(pid_t pid)
{
    std::string stat;
    if (!ReadProc(pid, "stat", &stat)) return false;
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
    const char state = stat[paren + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

// The program's name three ways: the executable (links resolved), argv[0]
// (the name it was started by, e.g. a link in mnt/blackbox/bin), and comm
// (a script's name under its interpreter).
bool NameMatches(pid_t pid, const std::string& name)
{
    char buf[PATH_MAX];
    const std::string exeLink = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = readlink(exeLink.c_str(), buf, sizeof buf - 1);
    if (n > 0) {
        std::string exe(buf, size_t(n));
        static const char deleted[] = " (deleted)";
        if (exe.size() > sizeof deleted - 1 &&
            exe.compare(exe.size() - (sizeof deleted - 1), std::string::npos, deleted) == 0)
            exe.resize(exe.size() - (sizeof deleted - 1));
        if (Basename(exe) == name) return true;
    }
    std::string text;
    if (ReadProc(pid, "cmdline", &text) && !text.empty()) {
        const std::string argv0 = text.substr(0, text.find('\0'));
        if (Basename(argv0) == name) return true;
    }
    if (ReadProc(pid, "comm", &text)) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        if (text == name) return true;
    }
    return false;
}

std::string Normalise(std::string root)
{
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

std::string RealOr(const std::string& p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// In host mode only processes of our sandbox count; on the unit only those
// of no sandbox (a test unit running on the same host is not ours).
bool SameRoot(pid_t pid, const std::string& ours)
{
    std::string env;
    if (!ReadProc(pid, "environ", &env)) return ours.empty();
    std::string theirs;
    size_t pos = 0;
    while (pos < env.size()) {
        size_t end = env.find('\0', pos);
        if (end == std::string::npos) end = env.size();
        if (env.compare(pos, 8, "BB_ROOT=") == 0) theirs = env.substr(pos + 8, end - pos - 8);
        pos = end + 1;
    }
    theirs = Normalise(theirs);
    if (ours.empty() || theirs.empty()) return ours.empty() && theirs.empty();
    return theirs == ours || RealOr(theirs) == RealOr(ours);
}

bool Matches(pid_t pid, const char* name, const std::string& root)
{
    if (pid <= 0 || pid == getpid() || !IsLive(pid)) return false;
    if (name && *name && !NameMatches(pid, name)) return false;
    return SameRoot(pid, root);
}

std::vector<pid_t> FindAll(const char* name)
{
    std::vector<pid_t> found;
    if (!name || !*name) return found;
    const std::string root = BBRoot();
    DIR* d = opendir("/proc");
    if (!d) return found;
    while (struct dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0) continue;
        if (Matches(pid_t(pid), name, root)) found.push_back(pid_t(pid));
    }
    closedir(d);
    return found;
}

// Waits until none of `pids` runs; returns those still running.
std::vector<pid_t> WaitGone(std::vector<pid_t> pids, std::chrono::milliseconds grace)
{
    const auto end = std::chrono::steady_clock::now() + grace;
    for (;;) {
        std::vector<pid_t> left;
        for (pid_t p : pids)
            if (IsLive(p)) left.push_back(p);
        pids.swap(left);
        if (pids.empty() || std::chrono::steady_clock::now() >= end) return pids;
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace

bool BBIsSandboxProcess(pid_t pid)
{
    if (pid <= 0 || !IsLive(pid)) return false;
    return pid == getpid() || SameRoot(pid, BBRoot());
}

int AppIsRunning(const char* name)
{
    std::vector<pid_t> pids = FindAll(name);
    if (pids.empty()) return -1;
    pid_t best = pids.front();
    for (pid_t p : pids)
        if (p < best) best = p;
    return int(best);
}

int KillApp(const char* name, int pid)
{
    std::vector<pid_t> targets;
    if (pid > 0) {
        if (!Matches(pid_t(pid), name, BBRoot())) {
            PROC_LOG(1, "pid %d is not %s of this unit, left alone\n", pid, name ? name : "a program");
            return -1;
        }
        targets.push_back(pid_t(pid));
    } else {
        targets = FindAll(name);
    }
    if (targets.empty()) return -1;
    for (pid_t p : targets) kill(p, SIGTERM);
    std::vector<pid_t> left = WaitGone(targets, kTermGrace);
    if (left.empty()) return 0;
    for (pid_t p : left) {
        PROC_LOG(-1, "%s (pid %d) ignored SIGTERM, killing it\n", name ? name : "program", int(p));
        kill(p, SIGKILL);
    }
    left = WaitGone(left, kKillGrace);
    return left.empty() ? 0 : -1;
}

pid_t BBSpawn(const std::string& path, const std::vector<std::string>& argv)
{
    int err = 0;
    const pid_t pid = cmdrunner::SpawnRunning(path, argv, nullptr, &err);
    if (pid < 0) PROC_LOG(-1, "cannot start %s: %s\n", path.c_str(), std::strerror(err));
    return pid;
}

namespace {

// backtrace(3) loads its unwinder on the first call, and loading allocates:
// that first call is made here at start-up, so that the one in a
// fatal-signal handler only walks the stack.
const bool g_backtraceLoaded = [] {
    void* frame[1];
    return backtrace(frame, 1) >= 0;
}();

}  // namespace

void API_PrintCallStack(void)
{
    void* frames[64];
    const int n = backtrace(frames, 64);
    static const char head[] = "Call stack:\n";
    if (write(STDERR_FILENO, head, sizeof head - 1) < 0) return;
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}
