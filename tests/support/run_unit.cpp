/*
 * Launches the run-unit script on a sandbox's root as a child process and sees it to its end. The
 * constructor prepares the environment and starts it; stop() and wait() share one routine that
 * polls for the end, kills on timeout and hands out the wait status.
 */
#include "run_unit.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "launch.h"
#include "power_model.h"

extern char** environ;

namespace bbtest {

RunUnit::RunUnit(const Sandbox& sb, const std::vector<std::string>& options, const std::vector<std::string>& extraEnv)
    : root_(sb.root()), logPath_(sb.root() + "/log/run-unit.log")
{
    std::vector<std::string> env;
    // Each length counts the "=" too, so a name that merely begins alike, such as BB_ROOTS, is
    // kept.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "BB_ROOT=", 8) != 0 && std::strncmp(*e, "BB_BUILD_DIR=", 13) != 0 &&
            std::strncmp(*e, "BB_BIN_DIR=", 11) != 0)
            env.emplace_back(*e);
    env.push_back("BB_BIN_DIR=" + BinDir());
    for (const auto& x : extraEnv) env.push_back(x);
    std::vector<std::string> args = options;
    args.push_back(root_);
    const int fd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // With no group given the script leads its own, so pid_ is also the group id that End() kills.
    pid_ = Launch(SourceDir() + "/scripts/run-unit", args, env, fd);
    if (fd >= 0) close(fd);
}

RunUnit::~RunUnit()
{
    if (running()) stop();
}

std::string RunUnit::log() const
{
    std::ifstream f(logPath_, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool RunUnit::running()
{
    int status;
    return pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0;
}

bool RunUnit::stop(int seconds, int* status)
{
    return End(true, seconds, status);
}

bool RunUnit::wait(int seconds, int* status)
{
    return End(false, seconds, status);
}

bool RunUnit::End(bool signal, int seconds, int* status)
{
    int st = 0;
    if (signal) kill(pid_, SIGTERM);
    const bool ended = WaitFor([&] { return waitpid(pid_, &st, WNOHANG) == pid_; }, std::chrono::seconds(seconds));
    if (!ended) {
        // Its own group and the unit's.
        kill(-pid_, SIGKILL);
        // Skipped when the process's current root is another sandbox's, whose unit must not be
        // hit.
        if (BBRoot() == root_) PowerModelKillUnit();
        waitpid(pid_, &st, 0);
    }
    if (status) *status = st;
    // running() is false from here on, so the destructor does not stop it again.
    pid_ = -1;
    return ended;
}

}  // namespace bbtest
