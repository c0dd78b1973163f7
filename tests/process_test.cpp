// Process look-up and control stay inside the sandbox: a program of the same
// name in another sandbox, or on the host, is never seen or killed.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bbroot.h"
#include "process.h"
#include "sandbox.h"

namespace {

using bbtest::Sandbox;
using namespace std::chrono_literals;

// A stand-in program: a copy of sleep under the given name in the sandbox.
std::string Install(const Sandbox& sb, const std::string& name, const std::string& from = "/bin/sleep")
{
    const std::string path = sb.path("/mnt/blackbox/bin/" + name);
    std::string cmd = "mkdir -p '" + sb.path("/mnt/blackbox/bin") + "' && cp " + from + " '" + path + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    return path;
}

void Use(const Sandbox& sb)
{
    BBSetRoot(sb.root());
}

TEST(Process, LookUpAndKillAreScopedToTheSandbox)
{
    Sandbox a(false), b(false);
    const pid_t pa = a.start(Install(a, "quontafake"), {"30"});
    const pid_t pb = b.start(Install(b, "quontafake"), {"30"});
    ASSERT_GT(pa, 0);
    ASSERT_GT(pb, 0);

    Use(a);
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("quontafake") == pa; }, 5s));
    Use(b);
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("quontafake") == pb; }, 5s));
    // On the unit neither counts: both carry a sandbox root.
    BBSetRoot("");
    EXPECT_LT(AppIsRunning("quontafake"), 0);
    EXPECT_LT(KillApp("quontafake", 0), 0);
    EXPECT_LT(KillApp("quontafake", pa), 0);

    Use(b);
    EXPECT_LT(KillApp("quontafake", pa), 0) << "pid of another sandbox";
    EXPECT_LT(KillApp("otherprog", pb), 0) << "pid of another program";
    ASSERT_EQ(KillApp("quontafake", -1), 0);
    EXPECT_FALSE(b.running(pb));
    EXPECT_LT(AppIsRunning("quontafake"), 0);
    EXPECT_TRUE(a.running(pa)) << "the other sandbox's program was killed";

    Use(a);
    EXPECT_EQ(AppIsRunning("quontafake"), pa);
    ASSERT_EQ(KillApp("quontafake", pa), 0);
    EXPECT_FALSE(a.running(pa));
}

TEST(Process, NamesComeFromTheExecutableArgv0OrComm)
{
    Sandbox sb(false);
    const std::string real = Install(sb, "recfake");
    const std::string link = sb.path("/mnt/blackbox/bin/reclink");
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    // Started through the link, as mkroot's program links are.
    const pid_t pid = sb.start(link, {"30"});
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("reclink") == pid; }, 5s));
    EXPECT_EQ(AppIsRunning("recfake"), pid);
    EXPECT_LT(AppIsRunning("recfak"), 0);
    EXPECT_LT(AppIsRunning("sleep"), 0);
    EXPECT_LT(AppIsRunning(""), 0);
    EXPECT_LT(AppIsRunning(nullptr), 0);
    sb.stop(pid);
}

TEST(Process, NeverReportsItselfOrAZombie)
{
    Sandbox sb(false);
    BBSetRoot("");
    EXPECT_NE(AppIsRunning("process_test"), getpid());
    Use(sb);

    const pid_t pid = sb.start(Install(sb, "zombiefake"), {"30"});
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("zombiefake") == pid; }, 5s));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    // Not reaped yet: a zombie, which no longer runs.
    EXPECT_TRUE(bbtest::WaitFor([] { return AppIsRunning("zombiefake") < 0; }, 5s));
    EXPECT_FALSE(sb.running(pid));
}

TEST(Process, StubbornProgramIsKilledAfterTheGracePeriod)
{
    Sandbox sb(false);
    const std::string sh = Install(sb, "stubbornfake", "/bin/sh");
    const pid_t pid = sb.start(sh, {"-c", "trap '' TERM; while :; do sleep 1; done"});
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("stubbornfake") == pid; }, 5s));
    EXPECT_EQ(KillApp("stubbornfake", 0), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(Process, SpawnStartsWithoutAShell)
{
    Sandbox sb(false);
    const std::string path = Install(sb, "spawnfake");
    const pid_t pid = BBSpawn(path, {"spawnfake", "30"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("spawnfake") == pid; }, 5s));
    EXPECT_EQ(KillApp("spawnfake", pid), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    EXPECT_LT(BBSpawn(sb.path("/nothing/here"), {"here"}), 0);

    // Arguments reach the program whole, never through a shell: sleep
    // rejects "1; echo hi" as one bad interval.
    const pid_t bad = BBSpawn(path, {"spawnfake", "1; echo hi"});
    ASSERT_GT(bad, 0);
    ASSERT_EQ(waitpid(bad, &status, 0), bad);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

}  // namespace
