/*
 * Logs commands, refuses empty ones and starts child processes in two ways. Spawn opens the output
 * targets in the parent, forks, lets the child move them onto 1 and 2 and exec, then collects
 * captured output and waits for the status. SpawnRunning uses posix_spawn and returns the pid at
 * once, leaving the wait to the caller. The public functions below log the command, with hidden
 * arguments masked, before handing it on.
 */
#include "cmd_runner.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "cmd_runner_spawn.h"

extern char** environ;

namespace cmdrunner {

namespace {

// An unset or empty variable means level 0, so refusals at -1 are printed and the "run:" lines at
// 1 are not.
int CmdLevel()
{
    const char* v = std::getenv("BB_DEBUG_CMD");
    return v && *v ? std::atoi(v) : 0;
}

}  // namespace

void Log(int level, const char* fmt, ...)
{
    if (level > CmdLevel()) return;
    // A longer message is cut to 2047 characters, which vsnprintf does not treat as an error.
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return;
    // One write per line so lines of several threads do not interleave.
    std::fprintf(stdout, "[CMD] %s\n", buf);
    std::fflush(stdout);
}

// Joined for reading, without quoting: {"tool", "-p", "key"} with hidden {2} gives "tool -p ***".
// A position beyond the end matches nothing.
std::string JoinForLog(const std::vector<std::string>& argv, const std::vector<size_t>& hidden)
{
    std::string s;
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i) s += ' ';
        bool secret = false;
        for (size_t h : hidden) secret = secret || h == i;
        s += secret ? std::string("***") : argv[i];
    }
    return s;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Moves a descriptor above 2 so that setting up 1 and 2 in the child can
// never clobber a source.
int AboveStdio(int fd)
{
    if (fd < 0 || fd > 2) return fd;
    int hi = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return hi;
}

// Holds the parent's side of one spawn; the destructor closes what is left on an early return. The
// descriptors in src and fileFds are borrowed, and closing goes through `owned`. pipeRead is kept
// apart because it is still needed after `owned` has been closed.
struct Prepared {
    std::vector<int> fileFds;
    int pipeRead = -1;
    int pipeWrite = -1;
    int src[3] = {-1, -1, -1};
    std::vector<int> owned;  // closed by the parent afterwards

    ~Prepared()
    {
        for (int fd : owned) close(fd);
        if (pipeRead >= 0) close(pipeRead);
    }
};

bool OpenTargets(const Command& cmd, Prepared* p)
{
    for (const auto& f : cmd.files) {
        // Files are opened in the order given and truncated unless appending, even if no target
        // ends up using them, as a shell does.
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (f.append ? O_APPEND : O_TRUNC);
        int fd = AboveStdio(open(f.path.c_str(), flags, 0644));
        if (fd < 0) {
            Log(-1, "cannot open %s: %s", BBUnitPath(f.path).c_str(), std::strerror(errno));
            return false;
        }
        p->fileFds.push_back(fd);
        p->owned.push_back(fd);
    }
    for (int n = 1; n <= 2; ++n) {
        const Target& t = cmd.target[n];
        // One pipe serves both outputs: when 1 and 2 are both captured, they arrive mixed in a
        // single stream.
        if (t.kind == Target::Capture && p->pipeWrite < 0) {
            int fds[2];
            if (pipe2(fds, O_CLOEXEC) != 0) return false;
            p->pipeRead = AboveStdio(fds[0]);
            p->pipeWrite = AboveStdio(fds[1]);
            p->owned.push_back(p->pipeWrite);
        }
        switch (t.kind) {
            case Target::Capture:
                p->src[n] = p->pipeWrite;
                break;
            case Target::File:
                p->src[n] = p->fileFds[size_t(t.index)];
                break;
            case Target::Inherit:
                if (t.index == n) {
                    p->src[n] = n;
                } else {
                    // For "2>&1" with output 1 inherited, the parent's 1 is duplicated now, before
                    // the child moves its own descriptors, so the order of the dup2 calls does not
                    // matter.
                    int fd = fcntl(t.index, F_DUPFD_CLOEXEC, 3);
                    if (fd < 0) return false;
                    p->src[n] = fd;
                    p->owned.push_back(fd);
                }
                break;
        }
    }
    return true;
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void ExecChild(const Prepared& p, const char* file, char* const* argv, char* const* envp, bool searchPath)
{
    // A signal mask and ignored signals survive exec, so they are reset for the tool here.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigaction(SIGCHLD, &dfl, nullptr);
    for (int n = 1; n <= 2; ++n) {
        // The copy made by dup2 has no close-on-exec flag and stays open in the tool, while its
        // source closes at exec.
        if (p.src[n] != n && dup2(p.src[n], n) < 0) _exit(127);
    }
    if (searchPath) {
        execvp(file, argv);
    } else {
        execve(file, argv, envp);
    }
    // Reached only when exec failed; 127 is also the shell's status for a command not found. _exit
    // leaves the parent's copied stdio buffers unflushed, so nothing is printed twice.
    _exit(127);
}

int WaitStatus(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A tool killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

int Spawn(const Command& cmd, const std::string& file, bool searchPath, const std::vector<std::string>* env,
          std::string* out)
{
    Prepared p;
    if (!OpenTargets(cmd, &p)) return -1;

    // The pointer arrays are built before fork because allocating memory in the child of a
    // threaded process can deadlock. They point into the caller's strings, which must stay
    // unchanged until exec.
    std::vector<char*> argv;
    for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = fork();
    if (pid < 0) {
        Log(-1, "fork failed: %s", std::strerror(errno));
        return -1;
    }
    if (pid == 0) {
        if (cmd.background) {
            // Detach: the middle process exits at once, the tool is
            // re-parented and never left as our zombie.
            pid_t g = fork();
            // A failed second fork ends as 127, which the parent turns into -1.
            if (g != 0) _exit(g < 0 ? 127 : 0);
        }
        ExecChild(p, file.c_str(), argv.data(), env ? envp.data() : environ, searchPath);
    }
    // The parent's write end must be closed before reading, or the read loop would never see the
    // end of the output. Clearing the list keeps the destructor from closing the same numbers
    // again.
    for (int fd : p.owned) close(fd);
    p.owned.clear();
    if (p.pipeRead >= 0 && out) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(p.pipeRead, buf, sizeof buf);
            if (n > 0) {
                out->append(buf, size_t(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    // Waiting comes after reading: a tool that fills the pipe would block while the parent waited
    // for it to exit.
    int rc = WaitStatus(pid);
    // This is the middle process's status, so 0 means the tool was detached, not that it succeeded
    // or even started.
    if (cmd.background) return rc == 0 ? 0 : -1;
    return rc;
}

pid_t SpawnRunning(const std::string& file, const std::vector<std::string>& argv, const std::vector<std::string>* env,
                   int* error)
{
    std::vector<char*> args;
    // An empty argv still gives the tool a name: the file path becomes argv[0].
    if (argv.empty()) args.push_back(const_cast<char*>(file.c_str()));
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    if (env) {
        for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    // The child starts clean: no blocked signals (the supervisor's threads
    // block SIGTERM and SIGCHLD), default dispositions (the recorder ignores
    // SIGPIPE, which exec would otherwise pass on).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The dispositions of SIGKILL and SIGSTOP cannot be changed, so they are left out of the set.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, and it does not search
    // PATH for the file.
    const int rc = posix_spawn(&pid, file.c_str(), nullptr, &attr, args.data(), env ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    if (error) *error = rc;
    return rc == 0 ? pid : -1;
}

}  // namespace cmdrunner

using namespace cmdrunner;

int BBSystem(const std::string& commandLine)
{
    return BBSystemOutput(commandLine, nullptr);
}

int BBSystemOutput(const std::string& commandLine, std::string* out)
{
    if (out) out->clear();
    Log(1, "run: %s", commandLine.c_str());
    return RunLine(commandLine, out);
}

int BBRunArgv(const std::vector<std::string>& argv, std::string* out)
{
    return BBRunArgv(argv, out, {});
}

int BBRunArgv(const std::vector<std::string>& argv, std::string* out, const std::vector<size_t>& hidden)
{
    if (out) out->clear();
    // Checked before argv[0] is used further; an empty tool name is refused like an empty vector.
    if (argv.empty() || argv[0].empty()) {
        Log(-1, "refused: empty command");
        return -1;
    }
    Log(1, "run: %s", JoinForLog(argv, hidden).c_str());
    // The hidden positions go along so that later log lines can mask the same arguments.
    return RunArgv(argv, hidden, out);
}

pid_t BBStartTool(const std::string& program, const std::vector<std::string>& argv, int* error)
{
    int err = 0;
    pid_t pid = -1;
    if (program.empty() || argv.empty()) {
        Log(-1, "refused: empty command");
        err = EINVAL;
    } else {
        Log(1, "start: %s", JoinForLog(argv, {}).c_str());
        pid = StartTool(program, argv, &err);
        if (pid < 0) Log(-1, "cannot start %s: %s", program.c_str(), std::strerror(err));
    }
    // On success *error is set to 0, so the caller need not clear it beforehand.
    if (error) *error = pid < 0 ? err : 0;
    return pid;
}
