// bbsim unit run: the unit's processes as one process group. scripts/run-unit
// starts every boot of the unit through it.
//
//   bbsim unit run -- PROGRAM [ARGS...]
//
// PROGRAM (the unit's start-up) leads a new process group, recorded in
// sim/unit.pgid before it runs; everything it starts belongs to the group,
// which a reboot or a power cut ends as a whole (power_model.h). This
// process stays outside the group and adopts whatever the group leaves behind
// (a child subreaper), so it knows exactly when the last of them has ended:
// it returns only then, never on a time-out, with PROGRAM's exit status (128
// plus the signal when it was killed). When PROGRAM ends, whatever is left of
// the group is killed. SIGTERM, SIGINT or SIGHUP: the first is passed on to
// PROGRAM as SIGTERM, the next kills the group.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bbsim.h"
#include "power_model.h"

namespace {

int ExitCode(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int Run(const bbsim::Args& command)
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "bbsim unit: cannot adopt the unit's processes: %s\n", std::strerror(errno));
        return 1;
    }
    sigset_t watched, old;
    sigemptyset(&watched);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, sig);
    sigprocmask(SIG_BLOCK, &watched, &old);

    // The leader waits until its group is on record, so that nothing it
    // starts can reboot the unit before a reboot can find the group.
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "bbsim unit: pipe: %s\n", std::strerror(errno));
        return 1;
    }
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t leader = fork();
    if (leader < 0) {
        std::fprintf(stderr, "bbsim unit: fork: %s\n", std::strerror(errno));
        return 1;
    }
    if (leader == 0) {
        setpgid(0, 0);
        close(go[1]);
        char c;
        while (read(go[0], &c, 1) < 0 && errno == EINTR) {}
        for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "bbsim unit: cannot start %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(leader, leader);  // either side may come first
    close(go[0]);
    const bool recorded = PowerModelSetUnitGroup(leader);
    if (!recorded) std::fprintf(stderr, "bbsim unit: cannot record the unit's process group\n");
    if (write(go[1], "g", 1) != 1) {}
    close(go[1]);
    if (!recorded) kill(-leader, SIGKILL);

    int status = 0;
    bool leaderDone = false;
    int stops = 0;
    for (;;) {
        siginfo_t info;
        const int sig = sigwaitinfo(&watched, &info);
        if (sig < 0) continue;
        if (sig != SIGCHLD) {
            if (leaderDone) continue;
            if (++stops == 1)
                kill(leader, SIGTERM);
            else
                kill(-leader, SIGKILL);
            continue;
        }
        // Whatever ended: the leader's end stops the rest of the group while
        // the leader, not yet reaped, still holds the group's number.
        bool gone = false;
        for (;;) {
            siginfo_t who;
            who.si_pid = 0;
            if (waitid(P_ALL, 0, &who, WEXITED | WNOHANG | WNOWAIT) != 0) {
                gone = errno == ECHILD;
                break;
            }
            if (who.si_pid == 0) break;
            if (who.si_pid == leader) {
                kill(-leader, SIGKILL);
                PowerModelClearUnitGroup(leader);
                waitpid(leader, &status, 0);
                leaderDone = true;
            } else {
                waitpid(who.si_pid, nullptr, 0);
            }
        }
        // Done once the leader is reaped and nothing is left of its group;
        // whatever left the group (a peer of the board that made itself a
        // session) outlives the unit as on the board.
        if (leaderDone && (gone || (kill(-leader, 0) != 0 && errno == ESRCH))) break;
    }
    return ExitCode(status);
}

}  // namespace

BBSIM_COMMAND(unit, "run -- PROGRAM [ARGS...]", "run the unit's processes as one group until all have ended")
{
    if (args.size() < 3 || args[0] != "run" || args[1] != "--") return bbsim::Usage("unit");
    return Run(bbsim::Args(args.begin() + 2, args.end()));
}

BBSIM_STATE(unit)
{
    const pid_t group = PowerModelUnitGroup();
    if (group > 0)
        out << "unit: process group " << group << "\n";
    else
        out << "unit: not running as a process group\n";
}
