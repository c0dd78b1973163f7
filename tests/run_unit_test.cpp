// scripts/run-unit with the real programs. The unit goes down by each kind of
// reboot in a row (the card pulled while it records, a folder emptied, the
// reset command) and records again each time under the same run-unit, whose
// output holds nothing of its own process bookkeeping; a power-off ends the
// run; a card put in while the supervisor is down is found by its next start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc_ids.h"
#include "run_unit.h"
#include "sandbox.h"
#include "text_order.h"

namespace {

const char kRecording[] = "APP_MSG_ID_UI_ENCODING_STARTED(";
const char kRestart[] = "run-unit: simulated reboot, starting tarsk again";

using bbtest::Count;

class RunUnitTest : public ::testing::Test {
protected:
    void Tool(const std::string& tool, const std::vector<std::string>& args)
    {
        std::string out;
        EXPECT_EQ(sb_.run(tool, args, &out), 0) << tool << ": " << out;
    }
    // Waits for the n-th line holding `what` in the run's output.
    void AwaitCount(bbtest::RunUnit& unit, const std::string& what, size_t n, int seconds = 120)
    {
        ASSERT_TRUE(bbtest::WaitFor([&] { return Count(unit.log(), what) >= n; }, std::chrono::seconds(seconds)))
            << "waiting for " << what << " #" << n << "\n"
            << unit.log();
    }

    bbtest::Sandbox sb_;
};

TEST_F(RunUnitTest, EveryKindOfRebootStartsTheUnitAgainAndItRecords)
{
    bbtest::RunUnit unit(sb_, {}, {"BB_HTTP_PORT=0"});
    AwaitCount(unit, kRecording, 1);
    struct Reboot {
        const char* what;
        std::vector<std::string> tool;
    };
    const std::vector<Reboot> reboots = {
        {"the card pulled while recording", {"bbsim", "card", "remove"}},
        {"a recording folder emptied", {"bbipc", "send", "1000", "1008", "--int", "0:1"}},
        {"the reset command", {"bbipc", "send", "1000", std::to_string(IPC_MSG_ID_TARSK_RESET)}},
    };
    size_t n = 1;
    for (const Reboot& r : reboots) {
        SCOPED_TRACE(r.what);
        Tool(r.tool[0], std::vector<std::string>(r.tool.begin() + 1, r.tool.end()));
        AwaitCount(unit, kRestart, n);
        if (r.tool[1] == "card") Tool("bbsim", {"card", "insert"});
        AwaitCount(unit, kRecording, ++n);
        ASSERT_TRUE(unit.running()) << unit.log();
    }
    EXPECT_EQ(Count(sb_.read("/sim/power.log"), "reboot -nf"), reboots.size()) << sb_.read("/sim/power.log");

    // Nothing of the runner's own process bookkeeping reaches the output.
    const std::string log = unit.log();
    // (bash names its own notes "SCRIPT: line N: ...", a killed job among them)
    for (const char* noise :
         {"Permission denied", "No such process", "/proc/", "run-unit: line", "start-up: line", "tarsk ended"})
        EXPECT_EQ(log.find(noise), std::string::npos) << noise << "\n" << log;

    EXPECT_TRUE(unit.stop(30)) << unit.log();
    EXPECT_TRUE(bbtest::WaitFor([&] { return bbtest::UnitProcesses(sb_.root()).empty(); }));
    EXPECT_FALSE(sb_.exists("/sim/unit.pgid")) << "the record goes with the group";
}

TEST_F(RunUnitTest, APowerOffEndsTheRun)
{
    bbtest::RunUnit unit(sb_, {}, {"BB_HTTP_PORT=0"});
    AwaitCount(unit, kRecording, 1);
    // The reset command with the supply gone: the unit powers itself off.
    Tool("bbsim", {"volt", "0"});
    Tool("bbipc", {"send", "1000", std::to_string(IPC_MSG_ID_TARSK_RESET)});
    ASSERT_TRUE(bbtest::WaitFor([&] { return !unit.running(); }, std::chrono::seconds(120))) << unit.log();
    EXPECT_NE(unit.log().find("run-unit: the unit switched off (power off)"), std::string::npos) << unit.log();
    EXPECT_TRUE(bbtest::UnitProcesses(sb_.root()).empty());
}

TEST_F(RunUnitTest, ACardPutInWhileTheSupervisorIsDownIsFoundAtItsStart)
{
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"card", "remove"}, &out), 0) << out;
    ASSERT_EQ(sb_.run("bbsim", {"card", "insert"}, &out), 0) << out;
    EXPECT_NE(out.find("nobody heard"), std::string::npos) << out;
    EXPECT_NE(sb_.read("/sim/sd0").find("inserted=1"), std::string::npos) << sb_.read("/sim/sd0");

    bbtest::RunUnit unit(sb_, {}, {"BB_HTTP_PORT=0"});
    AwaitCount(unit, kRecording, 1);
}

}  // namespace
