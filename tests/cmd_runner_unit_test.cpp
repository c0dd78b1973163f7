// The unit's command runner, built into this test from its own sources (the
// host build's libraries carry the host's): a line goes to /bin/sh and an
// argument vector is executed from PATH. Only harmless commands here.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
