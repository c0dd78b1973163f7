/*
 * Gives a test a root directory of its own under /tmp and runs programs against it, passing the
 * directory on as BB_ROOT. Programs started with start() share one process group held by a
 * sleeping leader, while those from startOutside() and run() lead their own groups. Started
 * programs append to files in log/, and run() collects output through a pipe; both kinds of output
 * are scanned for sanitizer reports. The destructor stops the programs, scans the logs, removes
 * the queues and then the directory, in that order. The free functions at the end poll conditions
 * and look through folders and /proc.
 */
#include "sandbox.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bbroot.h"
#include "ipc_service.h"
#include "launch.h"
#include "power_model.h"
#include "sanitizer_scan.h"

extern char** environ;

namespace bbtest {

std::string BinDir()
{
    return BB_BIN_DIR;
}
std::string SourceDir()
{
    return BB_SOURCE_DIR;
}

namespace {

// The inherited BB_ROOT is dropped first, so the program does not find two entries of that name.
// Entries in `extra` are appended without such a check.
std::vector<std::string> BuildEnv(const std::string& root, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "BB_ROOT=", 8) == 0) continue;
        env.emplace_back(*e);
    }
    env.push_back("BB_ROOT=" + root);
    for (const auto& x : extra) env.push_back(x);
    return env;
}

std::string ProgramPath(const std::string& program)
{
    if (!program.empty() && program[0] == '/') return program;
    return BinDir() + "/" + program;
}

}  // namespace

// The argument and environment arrays are filled before the fork, because a child forked from a
// process with several threads may not safely allocate memory. They only point into the strings,
// which must stay unchanged until execve.
pid_t Launch(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env,
             int outFd, pid_t group)
{
    std::vector<char*> argv;
    std::string argv0 = path;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, group);
        if (outFd >= 0) {
            // The copies made by dup2 do not carry close-on-exec, so output still works after
            // execve although callers open outFd with O_CLOEXEC.
            dup2(outFd, 1);
            dup2(outFd, 2);
        }
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        execve(path.c_str(), argv.data(), envp.data());
        // _exit leaves out the test's exit handlers and buffered output, which the child
        // inherited. 127 is also what a shell reports for a command it cannot find.
        _exit(127);
    }
    if (pid > 0) setpgid(pid, group ? group : pid);  // either side may come first
    return pid;
}

Sandbox::Sandbox(bool mkroot)
{
    LayOut(mkroot, {});
}

Sandbox::Sandbox(const std::vector<std::string>& mkrootOptions)
{
    LayOut(true, mkrootOptions);
}

// Sets the root for the test process itself as well, so its own calls work on the same directory
// as the programs. The log folder is made even without mkroot, since Start() opens its files there
// and does not create the folder.
void Sandbox::LayOut(bool mkroot, const std::vector<std::string>& mkrootOptions)
{
    char tmpl[] = "/tmp/bbunit.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    root_ = tmpl;
    BBSetRoot(root_);
    mkdir((root_ + "/log").c_str(), 0755);
    if (!mkroot) return;
    std::vector<std::string> args = mkrootOptions;
    args.push_back(root_);
    std::string out;
    // mkroot links the programs of this build, not of build/bin.
    int rc = run(SourceDir() + "/scripts/mkroot", args, &out, {"BB_BIN_DIR=" + BinDir()});
    if (rc != 0) throw std::runtime_error("mkroot failed: " + out);
}

Sandbox::~Sandbox()
{
    for (pid_t pid : pids_) {
        // running() reaps a program that has already ended, so stop() only gets those still alive.
        if (running(pid)) stop(pid, SIGTERM, std::chrono::seconds(5));
    }
    // Anything the programs started themselves lives in the unit's process
    // group or in the groups of the programs started outside it.
    if (leader_ > 0 && running(leader_)) {
        kill(-leader_, SIGKILL);
        waitpid(leader_, nullptr, 0);
    }
    for (pid_t pid : outside_) kill(-pid, SIGKILL);
    // Only after the kills, so that the logs are no longer growing, and before the directory is
    // deleted.
    ScanLogs();
    // Another sandbox may have set BB_ROOT since: remove our own queues.
    BBSetRoot(root_);
    IPCMessageRemove();
    if (!std::getenv("BB_KEEP_SANDBOX")) {
        std::string cmd = "rm -rf '" + root_ + "'";
        if (system(cmd.c_str()) != 0) {}
    }
    BBSetRoot("");
}

// The programs started here, and those they started in turn, wrote to log/.
void Sandbox::ScanLogs() const
{
    DIR* d = opendir((root_ + "/log").c_str());
    if (!d) return;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        FailOnSanitizerReport(std::string("log/") + e->d_name, read(std::string("/log/") + e->d_name));
    }
    closedir(d);
}

std::string Sandbox::path(const std::string& unitPath) const
{
    return root_ + unitPath;
}

// Returns the group that programs of the unit join, making it when there is none or its leader has
// ended. The result 0 means the leader could not be forked; Launch then gives the program a group
// of its own.
pid_t Sandbox::UnitGroup()
{
    if (leader_ > 0 && running(leader_)) return leader_;
    // The group's leader only holds the group: a process that waits, without
    // BB_ROOT, so that nothing takes it for a program of the unit. A reboot
    // ends it with the rest; the next start makes a new group.
    leader_ = Launch("/bin/sleep", {"infinity"}, {}, -1);
    if (leader_ <= 0) return 0;
    const std::string current = BBRoot();
    // PowerModelSetUnitGroup is given no root, so ours is set around the call and the other
    // sandbox's put back afterwards.
    if (current != root_) BBSetRoot(root_);
    PowerModelSetUnitGroup(leader_);
    if (current != root_) BBSetRoot(current);
    return leader_;
}

pid_t Sandbox::Start(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv, bool inUnit)
{
    // "/mnt/blackbox/bin/tarsk" gives "tarsk". Without a slash find_last_of returns npos, and npos
    // + 1 wraps to 0, which keeps the whole name. Programs with the same last part share one log.
    std::string name = program.substr(program.find_last_of('/') + 1);
    std::string logPath = root_ + "/log/" + name + ".log";
    int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const pid_t group = inUnit ? UnitGroup() : 0;
    pid_t pid = Launch(ProgramPath(program), args, BuildEnv(root_, extraEnv), fd, group);
    if (fd >= 0) close(fd);
    if (pid > 0) pids_.push_back(pid);
    if (pid > 0 && !inUnit) outside_.push_back(pid);
    return pid;
}

pid_t Sandbox::start(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnv)
{
    return Start(program, args, extraEnv, true);
}

pid_t Sandbox::startOutside(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& extraEnv)
{
    return Start(program, args, extraEnv, false);
}

// Blocks until the program ends and returns its exit code, or 128 plus the signal that killed it:
// SIGKILL (9) gives 137. Reading stops when the last holder of the pipe's write end closes it, so
// a background process that keeps the output open holds up the call.
int Sandbox::run(const std::string& program, const std::vector<std::string>& args, std::string* output,
                 const std::vector<std::string>& extraEnv)
{
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return -1;
    pid_t pid = Launch(ProgramPath(program), args, BuildEnv(root_, extraEnv), pipefd[1]);
    // The parent's copy must go before the loop, or read() would never see the end of the output.
    close(pipefd[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    FailOnSanitizerReport(program, out);
    if (output) *output = out;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Reaps the process when it has ended and drops its status, so a later stop() on the same pid
// returns -1.
bool Sandbox::running(pid_t pid)
{
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    return false;
}

// Returns the raw wait status, to be read with WIFEXITED and the like, not an exit code. After
// `grace` the program is killed with SIGKILL and the status shows that signal.
int Sandbox::stop(pid_t pid, int sig, std::chrono::milliseconds grace)
{
    kill(pid, sig);
    auto end = std::chrono::steady_clock::now() + grace;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

std::string Sandbox::log(const std::string& program) const
{
    return read("/log/" + program + ".log");
}

// A missing file and an empty one both give an empty string; exists() tells them apart.
std::string Sandbox::read(const std::string& unitPath) const
{
    std::ifstream f(root_ + unitPath, std::ios::binary);
    if (!f) return std::string();
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool MakeDirs(const std::string& hostPath)
{
    // Starting at 1 passes over the leading slash: "/a/b" makes "/a", then "/a/b".
    for (size_t pos = 1; pos <= hostPath.size(); ++pos) {
        if (pos == hostPath.size() || hostPath[pos] == '/') {
            const std::string part = hostPath.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    // EEXIST is accepted above even for a plain file, so this last check decides whether the path
    // really is a directory.
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder that cannot be opened gives an empty list. Sorting is needed because readdir promises
// no order.
std::vector<std::string> FolderNames(const std::string& hostDir, bool hidden)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(hostDir.c_str())) {
        while (struct dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "." || n == ".." || (!hidden && n[0] == '.')) continue;
            out.push_back(n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void Sandbox::write(const std::string& unitPath, const std::string& data) const
{
    std::string full = root_ + unitPath;
    MakeDirs(full.substr(0, full.find_last_of('/')));
    std::ofstream f(full, std::ios::binary | std::ios::trunc);
    f << data;
}

bool Sandbox::exists(const std::string& unitPath) const
{
    struct stat st;
    return ::stat((root_ + unitPath).c_str(), &st) == 0;
}

std::string ReadProcFile(const std::string& path)
{
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fd);
    return out;
}

// Finds processes by the BB_ROOT entry in their environment, whoever started them. /proc shows the
// environment given at exec, so a later BBSetRoot in a process does not count. The calling process
// and zombies are left out.
std::vector<pid_t> UnitProcesses(const std::string& root)
{
    std::vector<pid_t> found;
    DIR* d = opendir("/proc");
    if (!d) return found;
    const std::string mark = "BB_ROOT=" + root;
    while (struct dirent* e = readdir(d)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0 || pid == getpid()) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        const std::string stat = ReadProcFile(dir + "/stat");
        // The command name stands in parentheses and may hold some itself, as in "12 (a) b) S 1",
        // so the last one is taken; the state letter follows two places on.
        const size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') continue;
        const std::string env = ReadProcFile(dir + "/environ");
        for (size_t pos = 0; pos < env.size();) {
            size_t stop = env.find('\0', pos);
            if (stop == std::string::npos) stop = env.size();
            // Compares the whole entry, so the root /tmp/a does not match a process of /tmp/ab.
            if (env.compare(pos, stop - pos, mark) == 0) {
                found.push_back(pid_t(pid));
                break;
            }
            pos = stop + 1;
        }
    }
    closedir(d);
    return found;
}

// Checks once more after the deadline, so `cond` runs at least once even with a zero timeout. It
// is not called again after returning true, which conditions that reap a child rely on.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return cond();
}

// Reads the whole log at each try. As logs are appended to, text left by an earlier run of the
// program matches at once.
bool Sandbox::waitLog(const std::string& program, const std::string& text, std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Contains(log(program), text); }, timeout);
}

}  // namespace bbtest
