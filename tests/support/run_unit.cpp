#include "run_unit.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "power_model.h"

extern char** environ;

namespace bbtest {

RunUnit::RunUnit(const Sandbox& sb, const std::vector<std::string>& options, const std::vector<std::string>& extraEnv)
    : root_(sb.root()), logPath_(sb.root() + "/log/run-unit.log")
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "BB_ROOT=", 8) != 0 && std::strncmp(*e, "BB_BUILD_DIR=", 13) != 0 &&
            std::strncmp(*e, "BB_BIN_DIR=", 11) != 0)
            env.emplace_back(*e);
    env.push_back("BB_BIN_DIR=" + BinDir());
    for (const auto& x : extraEnv) env.push_back(x);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);

    const std::string script = SourceDir() + "/scripts/run-unit";
    std::vector<std::string> all = {script};
    all.insert(all.end(), options.begin(), options.end());
    all.push_back(root_);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        int fd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) dup2(in, 0);
        execve(script.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pid_ > 0) setpgid(pid_, pid_);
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
        if (BBRoot() == root_) PowerModelKillUnit();
        waitpid(pid_, &st, 0);
    }
    if (status) *status = st;
    pid_ = -1;
    return ended;
}

}  // namespace bbtest
