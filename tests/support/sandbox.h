// Test sandbox: a fresh unit root in a temporary directory, laid out by
// scripts/mkroot, with BB_ROOT set for this test process. Programs started
// through it are stopped, and the root's message queues removed, when it ends.
// A sanitizer report in the output of any program it ran or started (and
// those started by them) fails the test: run() looks at once, the end of the
// sandbox looks through every log.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bbtest {

std::string BinDir();     // build/bin
std::string SourceDir();  // repository root

class Sandbox {
public:
    // mkroot: lay out the default unit (install tree, card, board).
    explicit Sandbox(bool mkroot = true);
    // The default unit laid out with mkroot's options, e.g. {"--lcd"}.
    explicit Sandbox(const std::vector<std::string>& mkrootOptions);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& root() const { return root_; }
    std::string path(const std::string& unitPath) const;  // root + unitPath

    // Starts a program of the unit from build/bin (or an absolute path) with
    // BB_ROOT set, stdout+stderr appended to root/log/<name>.log. Returns the
    // pid. The programs started here are one process group, the unit's
    // (sim/unit.pgid), which a simulated reboot or power cut ends.
    pid_t start(const std::string& program, const std::vector<std::string>& args = {},
                const std::vector<std::string>& extraEnv = {});
    // The same for a program that runs the unit from outside (as
    // scripts/run-unit does): in a process group of its own, which a reboot
    // leaves alone.
    pid_t startOutside(const std::string& program, const std::vector<std::string>& args = {},
                       const std::vector<std::string>& extraEnv = {});
    // Runs a program to completion, returns its exit status; output captured.
    int run(const std::string& program, const std::vector<std::string>& args, std::string* output = nullptr,
            const std::vector<std::string>& extraEnv = {});
    // Sends a signal and waits for the process to end; returns its wait status.
    int stop(pid_t pid, int sig = 15, std::chrono::milliseconds grace = std::chrono::seconds(10));
    bool running(pid_t pid);

    std::string log(const std::string& program) const;    // contents of its log so far
    std::string read(const std::string& unitPath) const;  // file contents, "" when missing
    void write(const std::string& unitPath, const std::string& data) const;
    bool exists(const std::string& unitPath) const;
    // Until the log of `program` holds `text` (true) or the time runs out.
    bool waitLog(const std::string& program, const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void LayOut(bool mkroot, const std::vector<std::string>& mkrootOptions);
    void ScanLogs() const;
    pid_t Start(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& extraEnv, bool inUnit);
    pid_t UnitGroup();  // the unit's group, made when there is none

    std::string root_;
    std::vector<pid_t> pids_;
    std::vector<pid_t> outside_;  // started outside the unit's group
    pid_t leader_ = -1;           // the unit group's leader
};

// A /proc file; one of a process that ends while it is read reads as what
// came before the end (a stream would throw on the ESRCH).
std::string ReadProcFile(const std::string& path);

// Live (not zombie) processes other than this one whose environment holds
// BB_ROOT=root: the unit's programs, or a simulated reboot taking them down.
std::vector<pid_t> UnitProcesses(const std::string& root);

// Whether `text` (a program's log, a tool's output) holds `what`.
inline bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// mkdir -p of a host path: true when it is a folder at the end.
bool MakeDirs(const std::string& hostPath);

// The names in the host folder `hostDir`, sorted; none when it is not there.
// "." and ".." are left out, and with hidden == false every name that begins
// with a dot.
std::vector<std::string> FolderNames(const std::string& hostDir, bool hidden = true);

// Polls `cond` every 20 ms until true or the timeout; returns the last result.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace bbtest
