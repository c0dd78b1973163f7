// The recorder's files on the card, with the test acting as the supervisor:
// continuous recording leaves one ".avi" after another with no gap in time,
// each reported by name; a small card keeps the continuous folder within its
// share by removing its oldest files (never an event file); a recorder killed
// in the middle of a file leaves nothing that passes for a finished
// recording, and the files finished before are untouched. The record state
// machine answers each command with the report the supervisor waits for.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

#include "bb_time.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "quonta_info.h"
#include "quonta_peer.h"
#include "record_file_name.h"
#include "recordings.h"
#include "sandbox.h"
#include "storage_quota.h"

namespace {

using bbtest::Base;
using bbtest::LogHas;
using bbtest::MediaDuration;
using bbtest::Names;
using bbtest::Sandbox;
using bbtest::Seconds;
using bbtest::SendToQuonta;
using bbtest::StartRecorder;
using bbtest::WaitFor;

// What the recorder told the supervisor.
struct Supervisor {
    std::vector<IPC_MSG> seen;
    std::vector<std::string> infDone;  // names of 1128, in order

    // Receives until `id` arrives (true) or the time runs out.
    bool Await(int id, int timeoutMs = 20000)
    {
        return bbtest::ReceiveUntil(
            IPC_MSG_TYPE_TARSK,
            [&](const IPC_MSG& msg) {
                Take(msg);
                return msg.id == id;
            },
            std::chrono::milliseconds(timeoutMs), 100);
    }
    // Receives until `n` file-closed reports have arrived in all.
    bool AwaitInfDone(size_t n, int timeoutMs = 60000)
    {
        if (infDone.size() >= n) return true;
        return bbtest::ReceiveUntil(
            IPC_MSG_TYPE_TARSK,
            [&](const IPC_MSG& msg) {
                Take(msg);
                return infDone.size() >= n;
            },
            std::chrono::milliseconds(timeoutMs), 100);
    }
    // Asks the recorder to stop recording and receives until it says it stopped.
    bool StopRecording(int timeoutMs = 20000)
    {
        SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_STOP);
        return Await(IPC_MSG_ID_TARSK_ENCODING_STOPPED, timeoutMs);
    }
    void Drain()
    {
        IPC_MSG msg;
        while (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, 50) > 0) Take(msg);
    }
    void Take(const IPC_MSG& msg)
    {
        seen.push_back(msg);
        if (msg.id == IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE)
            infDone.emplace_back(reinterpret_cast<const char*>(msg.payload), msg.length);
    }
    int32_t LastInt(int id) const
    {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->id == id) {
                int32_t v;
                memcpy(&v, it->payload, 4);
                return v;
            }
        return -1;
    }
};

QUONTA_INFO Echo(const Supervisor& sup, int id)
{
    QUONTA_INFO q{};
    for (auto it = sup.seen.rbegin(); it != sup.seen.rend(); ++it)
        if (it->id == id) {
            memcpy(&q, it->payload, sizeof(q));
            break;
        }
    return q;
}

bool Saw(const Supervisor& sup, int id)
{
    for (const IPC_MSG& m : sup.seen)
        if (m.id == id) return true;
    return false;
}

// Drive recording on the first card, the user folder off: continuous files
// of fileMs, sizes as given, events of 10 s before and 30 s after.
QUONTA_INFO DriveInfo(int fileMs, int32_t drvBytes = 103219200, int32_t evtBytes = 51609600)
{
    QUONTA_INFO q = bbtest::DriveInfo(fileMs);
    q.fixedSize.fixedDrv[0] = drvBytes;
    q.fixedSize.fixedEvt[0] = q.fixedSize.fixedPark[0] = evtBytes;
    q.fixedDuration[2] = 10000;
    q.fixedDuration[3] = 30000;
    q.sdRatio[0].userEnable = 0;
    return q;
}

class QuontaFiles : public bbtest::AsSupervisor {};

TEST_F(QuontaFiles, ContinuousFilesFollowEachOtherWithoutGapAndAreReportedByName)
{
    Sandbox box;
    // A minute of media in two seconds; the files are named by the media clock.
    box.write("/sim/media/config", "fps=10\nspeed=30\n");
    const pid_t pid = StartRecorder(box, DriveInfo(60000));
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    // The file being written carries the final name's stamp with ".tmp".
    const std::string inf = box.path("/mnt/mmc/INF");
    std::string writing;
    ASSERT_TRUE(WaitFor([&] {
        auto t = Names(inf, ".tmp");
        if (t.empty()) return false;
        writing = t[0];
        return true;
    }));
    RecordFileName f;
    ASSERT_TRUE(RecordFileNameParse(writing.c_str(), &f)) << writing;
    EXPECT_EQ(writing.substr(15), "_INF_1.tmp");

    ASSERT_TRUE(sup.AwaitInfDone(3)) << box.log("quonta");
    ASSERT_TRUE(sup.StopRecording()) << box.log("quonta");

    // Every report names a complete file in the INF folder, the first being
    // the one seen while it was written; the folder holds exactly the
    // reported files and nothing unfinished.
    ASSERT_GE(sup.infDone.size(), 4u);
    EXPECT_EQ(Base(sup.infDone[0]), writing.substr(0, 21) + ".avi");
    std::vector<std::string> reported;
    for (const std::string& n : sup.infDone) {
        EXPECT_EQ(n.compare(0, 13, "/mnt/mmc/INF/"), 0) << n;
        EXPECT_TRUE(RecordFileNameIsFinal(Base(n).c_str())) << n;
        reported.push_back(Base(n));
    }
    EXPECT_EQ(reported, Names(inf, ".avi"));
    EXPECT_TRUE(Names(inf, ".tmp").empty());

    // Each whole file is a minute long and the next starts where it ended.
    for (size_t i = 0; i + 1 < reported.size(); ++i) {
        EXPECT_EQ(Seconds(reported[i + 1]) - Seconds(reported[i]), 60) << reported[i] << " " << reported[i + 1];
        const double d = MediaDuration(box, inf + "/" + reported[i]);
        EXPECT_NEAR(d, 60.0, 0.6) << reported[i];
    }
    box.stop(pid, SIGTERM);
}

TEST_F(QuontaFiles, SmallCardRemovesTheOldestContinuousFilesAndNeverEventFiles)
{
    Sandbox box;
    box.write("/sim/media/config", "fps=10\nspeed=30\n");
    // Continuous files of 1 MiB; a card whose share holds three of them
    // (the one being written included), by the storage arithmetic.
    const uint64_t fileBytes = 1 << 20;
    const uint64_t freeBytes = fileBytes * 15 / 2;  // 60 % of it: 4.5 files
    const uint64_t cardBytes = BB_QUOTA_RESERVE_BYTES + freeBytes;
    ASSERT_EQ(BBQuotaRatioCount(60, BBQuotaFreeBytes(cardBytes, BB_QUOTA_RESERVE_BYTES), fileBytes), 3);
    box.write("/sim/sd0", "inserted=1\nsize=" + std::to_string(cardBytes) + "\nfs=vfat\nwp=0\nro=0\n");

    // Earlier recordings: two continuous files and three event files, all older.
    const std::string inf = box.path("/mnt/mmc/INF"), evt = box.path("/mnt/mmc/EVENT");
    ASSERT_EQ(box.run("/bin/mkdir", {"-p", inf, evt}), 0);
    const std::vector<std::string> oldInf = {"20200101_000000_INF_1.avi", "20200101_000100_INF_1.avi"};
    const std::vector<std::string> events = {"20190101_000000_EVT_1.avi", "20190101_000200_EVT_1.avi",
                                             "20190101_000400_EVT_1.avi"};
    for (const std::string& n : oldInf) box.write("/mnt/mmc/INF/" + n, "old continuous");
    for (const std::string& n : events) box.write("/mnt/mmc/EVENT/" + n, "event " + n);

    const pid_t pid = StartRecorder(box, DriveInfo(60000, int32_t(fileBytes), 256 * 1024), {"BB_DEBUG_FILEMAN=1"});
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    // The folder never holds more than its three files while recording.
    size_t most = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            sup.Drain();
            most = std::max(most, Names(inf, ".avi").size() + Names(inf, ".tmp").size());
            return sup.infDone.size() >= 5;
        },
        std::chrono::seconds(60)))
        << box.log("quonta");
    // The file being written has its thumbnail (taken from a frame after it
    // opens) before the stop: a stop at its very start would leave it none.
    ASSERT_TRUE(WaitFor(
        [&] {
            sup.Drain();
            const std::vector<std::string> open = Names(inf, ".tmp");
            most = std::max(most, Names(inf, ".avi").size() + open.size());
            return !open.empty() && box.exists("/mnt/mmc/.thumb/" + open.back().substr(0, 21) + "_0.jpg");
        },
        std::chrono::seconds(60)))
        << box.log("quonta");
    ASSERT_TRUE(sup.StopRecording());
    EXPECT_LE(most, 3u);

    // What is left are the newest three, the earlier ones went oldest first.
    std::vector<std::string> all = oldInf;
    for (const std::string& n : sup.infDone) all.push_back(Base(n));
    std::sort(all.begin(), all.end());
    const std::vector<std::string> kept(all.end() - 3, all.end());
    EXPECT_EQ(Names(inf, ".avi"), kept);
    EXPECT_TRUE(Names(inf, ".tmp").empty());
    // The event files are all there, untouched.
    EXPECT_EQ(Names(evt, ".avi"), events);
    for (const std::string& n : events) EXPECT_EQ(box.read("/mnt/mmc/EVENT/" + n), "event " + n);
    // A removed recording's thumbnail goes with it; a kept one keeps its own.
    for (const std::string& n : all) {
        const bool isKept = std::find(kept.begin(), kept.end(), n) != kept.end();
        const std::string thumb = "/mnt/mmc/.thumb/" + n.substr(0, 21) + "_0.jpg";
        if (!isKept) {
            EXPECT_FALSE(box.exists(thumb)) << thumb;
        }
    }
    EXPECT_TRUE(box.exists("/mnt/mmc/.thumb/" + kept.back().substr(0, 21) + "_0.jpg"));
    box.stop(pid, SIGTERM);
}

TEST_F(QuontaFiles, KilledMidFileLeavesNoUnfinishedRecordingAndEarlierFilesIntact)
{
    Sandbox box;
    // Files of 30 s, three seconds each: long enough for a file to be
    // written out past its first buffer also when a busy host makes the
    // pipeline skip frames.
    box.write("/sim/media/config", "fps=10\nspeed=10\n");
    ASSERT_TRUE(box.exists("/mnt/blackbox/bin/avirepair"));  // the recovery tool is installed
    pid_t pid = StartRecorder(box, DriveInfo(30000));
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.AwaitInfDone(2)) << box.log("quonta");

    // Killed while a file is half written.
    const std::string inf = box.path("/mnt/mmc/INF");
    std::string cut;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const std::string& t : Names(inf, ".tmp")) {
                struct stat st;
                if (stat((inf + "/" + t).c_str(), &st) == 0 && st.st_size > 8192) {
                    cut = t;
                    return true;
                }
            }
            return false;
        },
        std::chrono::seconds(30)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(box.exists("/mnt/mmc/INF/" + cut));
    sup.Drain();
    std::map<std::string, std::string> before;
    for (const std::string& n : Names(inf, ".avi")) before[n] = box.read("/mnt/mmc/INF/" + n);
    ASSERT_GE(before.size(), 2u);

    // Started again: the cut file is either a playable recording under its
    // final name or gone; no ".tmp" of it is left for anyone to take for one.
    pid = StartRecorder(box, DriveInfo(60000));
    ASSERT_GT(pid, 0);
    Supervisor again;
    ASSERT_TRUE(again.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");
    EXPECT_FALSE(box.exists("/mnt/mmc/INF/" + cut));
    const std::string recovered = cut.substr(0, 21) + ".avi";
    size_t finished = before.size();
    if (box.exists("/mnt/mmc/INF/" + recovered)) {
        EXPECT_GT(MediaDuration(box, inf + "/" + recovered), 0.5) << recovered;
        ++finished;
    }
    for (const std::string& t : Names(inf, ".tmp")) EXPECT_NE(t.substr(0, 21), cut.substr(0, 21));
    // The supervisor gets the newest recording's time for its clock, as the
    // 44-byte time record.
    std::string newest = before.rbegin()->first;
    if (box.exists("/mnt/mmc/INF/" + recovered)) newest = std::max(newest, recovered);
    bool rtc = false;
    for (const IPC_MSG& m : again.seen) {
        if (m.id != IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE) continue;
        ASSERT_EQ(m.length, int(sizeof(BB_TM)));
        BB_TM t;
        memcpy(&t, m.payload, sizeof(t));
        char stamp[32];
        snprintf(stamp, sizeof(stamp), "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        EXPECT_EQ(std::string(stamp), newest.substr(0, 15));
        rtc = true;
    }
    EXPECT_TRUE(rtc);
    // The file count reported at the start counts finished recordings only.
    EXPECT_EQ(again.LastInt(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT), int32_t(finished));
    // Every earlier file is as it was.
    for (const auto& kv : before) EXPECT_EQ(box.read("/mnt/mmc/INF/" + kv.first), kv.second) << kv.first;

    ASSERT_TRUE(again.StopRecording());
    // Later reports never name an unfinished file.
    for (const std::string& n : sup.infDone) EXPECT_TRUE(RecordFileNameIsFinal(Base(n).c_str())) << n;
    for (const std::string& n : again.infDone) EXPECT_TRUE(RecordFileNameIsFinal(Base(n).c_str())) << n;
    EXPECT_TRUE(Names(inf, ".tmp").empty());
    box.stop(pid, SIGTERM);
}

// The record state machine answers each of the supervisor's commands with
// the report it waits for, and keeps its status block in step.
TEST_F(QuontaFiles, StateMachineAnswersEachCommandAndKeepsItsStatus)
{
    Sandbox box;
    QUONTA_INFO info = DriveInfo(60000);
    const pid_t pid = StartRecorder(box, info, {"BB_DEBUG_RECORD=1"});
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");
    EXPECT_TRUE(Saw(sup, IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE));
    EXPECT_TRUE(Saw(sup, IPC_MSG_ID_TARSK_ENCODING_FILECOUNT));
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_STARTED).recordStatus, 1);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO, 2000));

    // A restart right after the start waits until the recording is 5 s old.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_RESTART);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_RESTARTED, 15000)) << box.log("quonta");
    EXPECT_TRUE(LogHas(box, "Recording is not stable yet. Need more time. wait "));

    // Drive to park (motion) and back.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_DRIVE_TO_PARK_DONE));
    QUONTA_INFO q = Echo(sup, IPC_MSG_ID_TARSK_ENCODING_DRIVE_TO_PARK_DONE);
    EXPECT_EQ(q.recordMode, 1);
    EXPECT_EQ(q.recordStatus, 1);
    // Saving the park file in motion park does nothing and answers nothing.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_TO_PARK_SAVE_START);
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_PARK_TO_DRIVE);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_PARK_TO_DRIVE_DONE));
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_PARK_TO_DRIVE_DONE).recordMode, 0);

    // Commands this recorder has no row for are logged as unknown.
    SendToQuonta(IPC_MSG_ID_QUONTA_NO_ENCODING_LIVE_START, &info, sizeof(info));
    ASSERT_TRUE(box.waitLog("quonta", "Ui msg : Unknown msg : 224")) << box.log("quonta");

    ASSERT_TRUE(sup.StopRecording());
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_STOPPED).recordStatus, 0);
    // The GUI's file-remove request removes a finished recording of the
    // folder of its type, and nothing outside it.
    const std::vector<std::string> avis = Names(box.path("/mnt/mmc/INF"), ".avi");
    ASSERT_FALSE(avis.empty());
    box.write("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi", "event");
    auto remove = [&](int32_t type, const std::string& path) {
        uint8_t record[136] = {};
        const int32_t channel = 1;
        memcpy(record, &type, 4);
        memcpy(record + 4, &channel, 4);
        snprintf(reinterpret_cast<char*>(record) + 8, 128, "%s", path.c_str());
        SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE, record, sizeof(record));
    };
    remove(1, "/mnt/mmc/INF/../EVENT/20200101_000000_EVT_1.avi");
    remove(1, "/mnt/mmc/INF/" + avis[0]);
    ASSERT_TRUE(WaitFor([&] { return !box.exists("/mnt/mmc/INF/" + avis[0]); })) << box.log("quonta");
    EXPECT_TRUE(LogHas(box, "record msg : RECORD_MSG_ID_QUONTA_ENCODING_FILE_REMOVE:/mnt/mmc/INF/" + avis[0]));
    EXPECT_EQ(box.read("/mnt/mmc/EVENT/20200101_000000_EVT_1.avi"), "event");

    // The display commands need a running pipeline: refused, unanswered.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_LIVE_DISPLAY_STOP);
    ASSERT_TRUE(box.waitLog("quonta", "LiveDisplayStop Error. Recording status is not record.(status:0)"));

    // Live view: the pipeline runs without recording, then stops.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_LIVE_START, &info, sizeof(info));
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED));
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED).recordStatus, 2);
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_LIVE_STOP);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_LIVE_STOPPED));

    // A drive restart takes the new configuration.
    info.fixedDuration[0] = 30000;
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART, &info, sizeof(info));
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED, 20000)) << box.log("quonta");
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED).recordStatus, 1);
    EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED).fixedDuration[0], 30000);
    ASSERT_TRUE(sup.StopRecording(20000));
    box.stop(pid, SIGTERM);
}

TEST_F(QuontaFiles, StartReportsTheCardThatNeedsFormattingOrTheErrorRestart)
{
    {
        SCOPED_TRACE("card needs formatting");
        Sandbox box;
        box.write("/mnt/mmc/INF", "a file where the folder belongs");
        const pid_t pid = StartRecorder(box, DriveInfo(60000));
        Supervisor sup;
        ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR + 1)) << box.log("quonta");
        sup.Await(-2, 500);  // whatever else comes soon after
        EXPECT_FALSE(Saw(sup, IPC_MSG_ID_TARSK_ENCODING_FILECOUNT));
        EXPECT_FALSE(Saw(sup, IPC_MSG_ID_TARSK_ENCODING_STARTED));
        EXPECT_TRUE(LogHas(box, "Record Start Encoder Error. SD1 need format."));
        EXPECT_TRUE(box.running(pid));
        box.stop(pid, SIGTERM);
    }
    {
        SCOPED_TRACE("restart after an error");
        Sandbox box;
        QUONTA_INFO info = DriveInfo(60000);
        info.returnMute = 16;
        const pid_t pid = StartRecorder(box, info);
        Supervisor sup;
        ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED)) << box.log("quonta");
        EXPECT_EQ(Echo(sup, IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED).returnMute, 0);
        sup.Await(-2, 1000);
        EXPECT_FALSE(Saw(sup, IPC_MSG_ID_TARSK_ENCODING_STARTED));
        EXPECT_FALSE(Saw(sup, IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO));
        ASSERT_TRUE(sup.StopRecording());
        box.stop(pid, SIGTERM);
    }
}

}  // namespace
