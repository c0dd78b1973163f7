// The unit's command runner, built into this test from its own sources (the
// host build's libraries carry the host's): a line goes to /bin/sh and an
// argument vector is executed from PATH. Only harmless commands here.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/wait.h>

#include "cmd_runner.h"

namespace {

TEST(CmdRunnerUnit, ShellLinesAndArgumentVectors)
{
    std::string out;
    EXPECT_EQ(BBSystemOutput("echo a; echo b | tr b c", &out), 0);
    EXPECT_EQ(out, "a\nc\n");
    EXPECT_EQ(BBSystem("exit 3"), 3);
    EXPECT_EQ(BBRunArgv({"printf", "%s|", "a b", "$(x)"}, &out), 0);
    EXPECT_EQ(out, "a b|$(x)|");
    EXPECT_EQ(BBRunArgv({"sh", "-c", "kill -TERM $$"}), 128 + 15);
    EXPECT_EQ(BBRunArgv({"/nonexistent/tool"}), 127);
}

TEST(CmdRunnerUnit, ToolLeftRunningIsThatProgramAndStartsWithSignalsUnblocked)
{
    // The supervisor's threads block SIGTERM; the tool must not inherit that.
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &old), 0);
    int err = -1;
    const pid_t pid = BBStartTool("/bin/sh", {"sh", "-c", "kill -TERM $$; exit 3"}, &err);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(err, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;

    EXPECT_EQ(BBStartTool("/nonexistent/aplay", {"aplay"}, &err), -1);
    EXPECT_EQ(err, ENOENT);
}

}  // namespace
