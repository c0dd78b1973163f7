// The recorder process on its own, driven by the test as the supervisor:
// usage, wait mode with its heartbeat, the idle state after an exit report
// (from which the supervisor's kill still ends it in order), and the live
// start from the command line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "quonta_peer.h"
#include "sandbox.h"

namespace {

using bbtest::AwaitTarsk;
using bbtest::Sandbox;

// Each test plays the supervisor itself: it starts the real recorder process from the sandbox,
// sends it commands and reads the reports that come back. GoogleTest builds a new fixture, and so
// a new sandbox, for each test.
class QuontaFrame : public bbtest::AsSupervisor {
protected:
    Sandbox box_;
};

TEST_F(QuontaFrame, HelpPrintsTheUsage)
{
    std::string out;
    EXPECT_EQ(box_.run("quonta", {"-h"}, &out), 0);
    for (const char* line : {"Usage: ./quonta [OPTION]", "-h       : help", "-r [0~2] : 0-drive,1-park,2-live",
                             "-c [0,1] : 0-front,1-front+rear,2-front+rear+rear", "-t [0,1] : 0-motion,1-timelapse",
                             "-f [0,1] : 0-factory off,1-factory on"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    EXPECT_EQ(out.find("record wait mode."), std::string::npos);
}

TEST_F(QuontaFrame, WaitModeSendsTheHeartbeatAndStartsNothing)
{
    const pid_t pid = box_.start("quonta");
    ASSERT_GT(pid, 0);
    // Three rounds show that the heartbeat repeats instead of being sent once at start-up. Each
    // round has its own empty list, so the inner loop sees whatever arrived along with that beat,
    // and a report of another kind fails the test.
    for (int beat = 0; beat < 3; ++beat) {
        std::vector<IPC_MSG> seen;
        ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_ALIVE, &seen, 5000)) << "heartbeat " << beat;
        const IPC_MSG& alive = seen.back();
        EXPECT_EQ(alive.length, 16);  // the four capture-error words
        for (const IPC_MSG& m : seen) EXPECT_EQ(m.id, IPC_MSG_ID_TARSK_ENCODING_ALIVE) << "unexpected report " << m.id;
    }
    const std::string log = box_.log("quonta");
    EXPECT_NE(log.find("record wait mode."), std::string::npos);
    EXPECT_NE(log.find("run IPC Record Thread"), std::string::npos);
    EXPECT_NE(log.find("run Record Ui Thread"), std::string::npos);
    EXPECT_FALSE(box_.exists("/mnt/mmc/INF"));  // no pipeline, no storage set-up
    // The result is a wait status, not an exit code. A process ended by the default action of
    // SIGTERM would fail WIFEXITED, so this passes only if the recorder catches the signal and
    // returns 0.
    const int status = box_.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The log is read again because the copy above was taken before the stop. The odd spelling is
    // the text searched for, so it has to change together with the recorder's message.
    EXPECT_NE(box_.log("quonta").find("record stoppped"), std::string::npos);
}

TEST_F(QuontaFrame, ExitReportLeavesItIdleAndTheKillStillEndsItInOrder)
{
    const pid_t pid = box_.start("quonta");
    ASSERT_GT(pid, 0);
    std::vector<IPC_MSG> seen;
    // The first heartbeat has to be seen before a command is sent, or the stop could go out before
    // the recorder is ready for it.
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_ALIVE, &seen));  // up and listening

    bbtest::SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP);
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen));
    const IPC_MSG& stopped = seen.back();
    EXPECT_EQ(stopped.length, 4);
    // Starting from -1 makes sure that the 0 expected below came out of the payload.
    int32_t value = -1;
    memcpy(&value, stopped.payload, 4);
    EXPECT_EQ(value, 0);

    // Idle but alive: the heartbeat goes on until the supervisor ends it.
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_ALIVE, &seen));
    EXPECT_TRUE(box_.running(pid));
    const int status = box_.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const std::string log = box_.log("quonta");
    EXPECT_NE(log.find("record control msg : RECORD_MSG_ID_SYSTEM_EXIT(1098)"), std::string::npos);
    EXPECT_NE(log.find("record stoppped"), std::string::npos);
}

TEST_F(QuontaFrame, LiveStartFromTheCommandLine)
{
    const pid_t pid = box_.start("quonta", {"-r2", "-c2", "-f1"});
    ASSERT_GT(pid, 0);
    std::vector<IPC_MSG> seen;
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED, &seen));
    QUONTA_INFO q;
    // An assertion, not an expectation: the copy below takes sizeof(q) bytes, so a report of
    // another length has to end the test first.
    ASSERT_EQ(seen.back().length, static_cast<int>(sizeof(q)));
    memcpy(&q, seen.back().payload, sizeof(q));
    EXPECT_EQ(q.recordStatus, 2);
    // By the usage text -c2 means front plus two rear cameras, hence two of the three rear slots
    // are connected and the total is 2.
    EXPECT_EQ(q.rearConnect[0], 1);
    EXPECT_EQ(q.rearConnect[1], 1);
    EXPECT_EQ(q.rearConnect[2], 0);
    EXPECT_EQ(q.rearTotal, 2);
    EXPECT_STREQ(q.version, "0.20");
    // Factory picture-in-picture windows.
    EXPECT_EQ(q.pip.rear[0].width, 160);
    EXPECT_EQ(q.pip.rear[0].height, 100);
    // The windows lie side by side: the first starts at 160 and is 160 wide, so the second starts
    // at 320.
    EXPECT_EQ(q.pip.rear[0].startx, 160);
    EXPECT_EQ(q.pip.rear[1].startx, 320);
    EXPECT_EQ(q.resolution.captureWidth[0], 1920);
    EXPECT_EQ(q.resolution.captureHeight[0], 1080);
    const int status = box_.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
