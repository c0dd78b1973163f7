// The recorder records: driven by the test as the supervisor, a drive start
// with its recorder information block starts the pipeline, files appear on
// the sandbox's card as ".tmp" and are completed as ".avi"; the stop is
// answered only after the last file is complete, and ffprobe reads the files
// as AVI with one H.264 stream of the configured size. Pipeline faults reach
// the supervisor; a start that cannot record is reported as a failure.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "quonta_peer.h"
#include "recordings.h"
#include "sandbox.h"

namespace {

using bbtest::AwaitTarsk;
using bbtest::DriveInfo;
using bbtest::Names;
using bbtest::Sandbox;
using bbtest::SendToQuonta;
using bbtest::StartRecorder;

bool Has(const std::vector<IPC_MSG>& seen, int id)
{
    for (const IPC_MSG& m : seen)
        if (m.id == id) return true;
    return false;
}

int32_t Int(const IPC_MSG& m)
{
    int32_t v = 0;
    memcpy(&v, m.payload, 4);
    return v;
}

class QuontaRecord : public bbtest::AsSupervisor {};

TEST_F(QuontaRecord, DriveRecordingLeavesCompletePlayableFiles)
{
    Sandbox box;
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\n");
    const pid_t pid = StartRecorder(box, DriveInfo(2000));
    ASSERT_GT(pid, 0);

    std::vector<IPC_MSG> seen;
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STARTED, &seen)) << box.log("quonta");
    EXPECT_TRUE(Has(seen, IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE));
    EXPECT_TRUE(Has(seen, IPC_MSG_ID_TARSK_ENCODING_FILECOUNT));
    QUONTA_INFO echoed;
    memcpy(&echoed, seen.back().payload, sizeof(echoed));
    EXPECT_EQ(echoed.recordStatus, 1);

    const std::string inf = box.path("/mnt/mmc/INF");
    ASSERT_TRUE(bbtest::WaitFor([&] { return !Names(inf, ".tmp").empty(); })) << box.log("quonta");

    // A file finished while recording goes on is reported with its final name.
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, &seen));
    std::string first(reinterpret_cast<const char*>(seen.back().payload), seen.back().length);
    EXPECT_EQ(first.substr(0, 13), "/mnt/mmc/INF/");
    EXPECT_EQ(first.substr(first.size() - 10), "_INF_1.avi");
    EXPECT_TRUE(box.exists(first));

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_STOP);
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen));
    // The reply comes after the last file is complete and reported.
    EXPECT_TRUE(Names(inf, ".tmp").empty());
    EXPECT_TRUE(Has(seen, IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE));
    const std::vector<std::string> avis = Names(inf, ".avi");
    ASSERT_GE(avis.size(), 2u);
    memcpy(&echoed, seen.back().payload, sizeof(echoed));
    EXPECT_EQ(echoed.recordStatus, 0);

    for (const std::string& name : avis) {
        std::string out;
        ASSERT_EQ(
            box.run("/usr/bin/ffprobe",
                    {"-v", "error", "-show_entries", "format=format_name:stream=codec_type,codec_name,width,height",
                     "-of", "default=noprint_wrappers=1", inf + "/" + name},
                    &out),
            0)
            << name;
        EXPECT_NE(out.find("format_name=avi"), std::string::npos) << out;
        EXPECT_NE(out.find("codec_name=h264"), std::string::npos) << out;
        EXPECT_NE(out.find("width=256"), std::string::npos) << out;
        EXPECT_NE(out.find("height=144"), std::string::npos) << out;
        size_t streams = 0;
        for (size_t p = out.find("codec_type="); p != std::string::npos; p = out.find("codec_type=", p + 1)) streams++;
        EXPECT_EQ(streams, 1u) << out;
        EXPECT_NE(out.find("codec_type=video"), std::string::npos) << out;
    }
    const int status = box.stop(pid, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(QuontaRecord, PipelineFaultsReachTheSupervisor)
{
    Sandbox box;
    const pid_t pid = StartRecorder(box, DriveInfo(60000), {}, IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START);
    ASSERT_GT(pid, 0);
    std::vector<IPC_MSG> seen;
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED, &seen)) << box.log("quonta");

    // A capture error is counted in the channel's heartbeat word.
    box.write("/sim/media/cap_error", "0 5\n");
    ASSERT_TRUE(bbtest::WaitFor([&] {
        IPC_MSG m;
        while (IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 200) > 0)
            if (m.id == IPC_MSG_ID_TARSK_ENCODING_ALIVE && Int(m) == 1) return true;
        return false;
    }));
    // The word is counted before the recorder's callback logs the error.
    EXPECT_TRUE(box.waitLog("quonta", "RECORD_PZR_CapErrCallback(ch:0, err:5)")) << box.log("quonta");

    // A stop notice reaches the supervisor as a callback error with its code.
    box.write("/sim/media/stop_notice", "7 CAM-ERR\n");
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR, &seen));
    EXPECT_EQ(Int(seen.back()), 7);
    EXPECT_NE(box.log("quonta").find("StopCallBack errno(7) str(CAM-ERR)"), std::string::npos);

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_STOP);
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen));
    EXPECT_EQ(Names(box.path("/mnt/mmc/INF"), ".avi").size(), 1u);
    box.stop(pid, SIGTERM);
}

// A second start while recording (a sender whose view is behind, or a
// hostile one) leaves the recording running: no error, no restart, and its
// block cannot change the recorder's own status.
TEST_F(QuontaRecord, AStartWhileRecordingKeepsTheRecording)
{
    Sandbox box;
    box.write("/sim/media/config", "width=256\nheight=144\nfps=10\n");
    const pid_t pid = StartRecorder(box, DriveInfo(60000));
    ASSERT_GT(pid, 0);
    std::vector<IPC_MSG> seen;
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STARTED, &seen)) << box.log("quonta");
    // The first recording's file is open before the second start arrives.
    const std::string inf = box.path("/mnt/mmc/INF");
    ASSERT_TRUE(bbtest::WaitFor([&] { return !Names(inf, ".tmp").empty(); })) << box.log("quonta");

    QUONTA_INFO again = DriveInfo(60000);
    again.recordStatus = -7;
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_START, &again, sizeof(again));
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STARTED, &seen)) << box.log("quonta");
    EXPECT_FALSE(Has(seen, IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT)) << box.log("quonta");
    QUONTA_INFO echoed;
    memcpy(&echoed, seen.back().payload, sizeof(echoed));
    EXPECT_EQ(echoed.recordStatus, 1);
    EXPECT_NE(box.log("quonta").find("Record Start skip. already recording."), std::string::npos);

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_STOP);
    seen.clear();
    ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen)) << box.log("quonta");
    EXPECT_EQ(Names(inf, ".avi").size(), 1u) << "one recording, not two";
    box.stop(pid, SIGTERM);
}

// A start that cannot record reports the failure (and the recorder goes idle
// for the supervisor to restart it); it never reports "started".
TEST_F(QuontaRecord, StartThatCannotRecordIsReportedAsAFailure)
{
    const struct {
        const char* what;
        int errorType;
    } cases[] = {{"no card", -1},
                 {"no enabled storage", -1},
                 {"pipeline does not initialise", -2},
                 {"pipeline does not start", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        QUONTA_INFO info = DriveInfo(60000);
        const std::string what = c.what;
        if (what == "no card") {
            ASSERT_EQ(box.run("/bin/rm", {"-rf", box.path("/mnt/mmc")}), 0);
        }
        if (what == "no enabled storage") info.sdRatio[0].infEnable = 0;
        if (what == "pipeline does not initialise") box.write("/sim/media/init_fail", "");
        if (what == "pipeline does not start") box.write("/sim/media/start_fail", "-7\n");
        const pid_t pid = StartRecorder(box, info);
        ASSERT_GT(pid, 0);
        std::vector<IPC_MSG> seen;
        ASSERT_TRUE(AwaitTarsk(IPC_MSG_ID_TARSK_ENCODING_STOPPED, &seen)) << box.log("quonta");
        EXPECT_FALSE(Has(seen, IPC_MSG_ID_TARSK_ENCODING_STARTED));
        bool reported = false;
        for (const IPC_MSG& m : seen) {
            if (m.id == IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT) reported = Int(m) == c.errorType;
        }
        EXPECT_TRUE(reported);
        EXPECT_TRUE(box.running(pid));
        const int status = box.stop(pid, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
