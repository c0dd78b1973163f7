// Events and snapshots of the recorder, with the test acting as the
// supervisor: a G-sensor command during drive recording gives one event file
// in EVENT that begins the pre-event seconds before the command, reported
// started and then stopped with its name, while continuous recording goes on
// without a gap; a second event while one runs is refused; a snapshot leaves
// a JPEG file; commands that cannot start an event are refused and send
// nothing; a region command does not overwrite the recorder's own status;
// in-process, the file-close, motion and stop reports follow the status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "quonta_info.h"
#include "quonta_peer.h"
#include "record.h"
#include "record_event.h"
#include "record_file_name.h"
#include "record_pzr.h"
#include "record_report.h"
#include "recorder_in_process.h"
#include "recordings.h"
#include "sandbox.h"
#include "system_msg.h"
#include "trace.h"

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

struct Report {
    int id;
    std::string text;  // the payload as a name
    QUONTA_INFO info;  // the payload as the information block (zero when shorter)
};

// What the recorder told the supervisor, in order.
struct Supervisor {
    std::vector<Report> seen;

    void Take(const IPC_MSG& msg)
    {
        Report r{static_cast<int>(msg.id),
                 std::string(reinterpret_cast<const char*>(msg.payload),
                             strnlen(reinterpret_cast<const char*>(msg.payload), msg.length > 0 ? msg.length : 0)),
                 QUONTA_INFO{}};
        if (msg.length >= static_cast<int>(sizeof(QUONTA_INFO))) memcpy(&r.info, msg.payload, sizeof(QUONTA_INFO));
        seen.push_back(r);
    }
    // Receives until a report `id` for which `accept` holds arrives (true) or the time runs out.
    bool Await(int id, int timeoutMs = 20000, const std::function<bool(const Report&)>& accept = nullptr)
    {
        for (const Report& r : seen)
            if (r.id == id && (!accept || accept(r)) && Unclaimed(&r)) return Claim(&r);
        return bbtest::ReceiveUntil(
            IPC_MSG_TYPE_TARSK,
            [&](const IPC_MSG& msg) {
                Take(msg);
                const Report& r = seen.back();
                return r.id == id && (!accept || accept(r)) && Claim(&r);
            },
            std::chrono::milliseconds(timeoutMs), 100);
    }
    // Asks the recorder to stop recording and receives until it says it stopped.
    bool StopRecording()
    {
        SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_STOP);
        return Await(IPC_MSG_ID_TARSK_ENCODING_STOPPED);
    }
    void Drain(int ms = 300)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            IPC_MSG msg;
            if (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, 50) > 0) Take(msg);
        }
    }
    int Count(int id) const
    {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [id](const Report& r) { return r.id == id; }));
    }
    std::vector<std::string> Names(int id) const
    {
        std::vector<std::string> out;
        for (const Report& r : seen)
            if (r.id == id && !r.text.empty()) out.push_back(r.text);
        return out;
    }

private:
    std::vector<size_t> claimed_;  // places in `seen`, which moves as it grows
    size_t Place(const Report* r) const { return size_t(r - seen.data()); }
    bool Unclaimed(const Report* r) const
    {
        return std::find(claimed_.begin(), claimed_.end(), Place(r)) == claimed_.end();
    }
    bool Claim(const Report* r)
    {
        claimed_.push_back(Place(r));
        return true;
    }
};

// Drive recording on the first card: continuous files of fileMs; events with
// preMs before the trigger and durMs after it.
QUONTA_INFO DriveInfo(int fileMs, int preMs, int durMs)
{
    QUONTA_INFO q = bbtest::DriveInfo(fileMs);
    q.fixedSize.fixedEvt[0] = 51609600;
    q.fixedSize.fixedPark[0] = 51609600;
    q.fixedDuration[2] = preMs;
    q.fixedDuration[3] = durMs;
    q.fixedDuration[7] = preMs;
    q.fixedDuration[8] = durMs;
    QUONTA_SD_RATIO& r = q.sdRatio[0];
    r.ratioManual = 10;
    r.numManual = 10;
    r.numEventJpeg = r.numUserJpeg = 50;
    r.ejpegEnable = r.ujpegEnable = 1;
    q.fixedSize.fixedJpeg[0] = 512 * 1024;
    return q;
}

// Media seconds of continuous recording written out in `dir` so far: its
// finished files and the pictures of the one being written (behind the
// writer's buffer, so never more than the pipeline has made).
double RecordedSeconds(Sandbox& box, const std::string& dir, int fps)
{
    double seconds = 0;
    for (const std::string& n : Names(dir, ".avi")) seconds += std::max(0.0, MediaDuration(box, dir + "/" + n));
    for (const std::string& n : Names(dir, ".tmp")) {
        std::string out;
        if (box.run("/usr/bin/ffprobe",
                    {"-v", "quiet", "-select_streams", "v:0", "-count_packets", "-show_entries",
                     "stream=nb_read_packets", "-of", "csv=p=0", dir + "/" + n},
                    &out) == 0)
            seconds += atof(out.c_str()) / fps;
    }
    return seconds;
}

class QuontaEvent : public bbtest::AsSupervisor {};

// Media runs five times the wall clock, so a 20 s event lasts 4 s here.
constexpr int kSpeed = 5;
constexpr int kFileMs = 20000, kPreMs = 5000, kDurMs = 20000;
const std::vector<std::string> kRecordLog = {"BB_DEBUG_RECORD=1"};

void FastMedia(Sandbox& box)
{
    box.write("/sim/media/config", "fps=10\nspeed=" + std::to_string(kSpeed) + "\n");
}

TEST_F(QuontaEvent, GsensorEventFileCoversItsPreEventSecondsAndContinuousRecordingGoesOn)
{
    Sandbox box;
    FastMedia(box);
    const pid_t pid = StartRecorder(box, DriveInfo(kFileMs, kPreMs, kDurMs), kRecordLog);
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    // Enough history for the pre-event seconds: the first continuous file is
    // done (20 s of media).
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE)) << box.log("quonta");
    const std::string evt = box.path("/mnt/mmc/EVENT");

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.eventStatus, 1);
    EXPECT_EQ(sup.seen.back().info.recordStatus, 1);

    // While it runs a second G-sensor or manual event is refused and nothing is sent.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR);
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_MANUAL);
    ASSERT_TRUE(box.waitLog("quonta", "Event Manual Start Error.(status:1)")) << box.log("quonta");
    EXPECT_TRUE(LogHas(box, "Event Gsensor Start Error.(status:1)"));

    // The event ends by itself and is reported with its finished file's name.
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, 30000)) << box.log("quonta");
    const std::string name = sup.seen.back().text;
    EXPECT_EQ(name.compare(0, 15, "/mnt/mmc/EVENT/"), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 10), "_EVT_1.avi") << name;
    EXPECT_TRUE(RecordFileNameIsFinal(Base(name).c_str())) << name;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_UPDATE)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.eventStatus, 0);
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED), 1);
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED), 0);
    EXPECT_EQ(Names(evt, ".avi"), std::vector<std::string>{Base(name)});
    EXPECT_TRUE(Names(evt, ".tmp").empty());

    // It holds the pre-event seconds and the event's own duration.
    const double d = MediaDuration(box, box.path(name));
    EXPECT_GE(d, (kPreMs + kDurMs) / 1000.0 - 0.2) << name;
    EXPECT_LE(d, (kPreMs + kDurMs) / 1000.0 + 1.5) << name;

    // Continuous recording went on: two more continuous files, each starting
    // where the one before ended, the event's time among them.
    ASSERT_TRUE(WaitFor(
        [&] {
            sup.Drain(100);
            return sup.Names(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE).size() >= 3;
        },
        std::chrono::seconds(30)))
        << box.log("quonta");
    ASSERT_TRUE(sup.StopRecording()) << box.log("quonta");
    const std::vector<std::string> inf = sup.Names(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE);
    for (size_t i = 0; i + 1 < inf.size(); ++i)
        EXPECT_EQ(Seconds(inf[i + 1]) - Seconds(inf[i]), kFileMs / 1000) << inf[i] << " " << inf[i + 1];
    const long long eventStart = Seconds(name);
    EXPECT_GE(eventStart, Seconds(inf.front()));
    EXPECT_LT(eventStart, Seconds(inf.back()) + kFileMs / 1000);
    box.stop(pid, SIGTERM);
}

TEST_F(QuontaEvent, SnapshotLeavesAJpegFileAndManualEventIsReported)
{
    Sandbox box;
    FastMedia(box);
    const pid_t pid = StartRecorder(box, DriveInfo(60000, 2000, 5000), kRecordLog);
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.snapshotStatus, 4);
    // The JPEG's close reports it by name.
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED, 20000, [](const Report& r) {
        return r.text.compare(0, 14, "/mnt/mmc/JPEG/") == 0;
    })) << box.log("quonta");
    const std::string jpeg = sup.seen.back().text;
    EXPECT_EQ(jpeg.substr(jpeg.size() - 4), ".jpg") << jpeg;
    const std::string data = box.read(jpeg);
    ASSERT_GT(data.size(), 4u) << jpeg;
    EXPECT_EQ(static_cast<unsigned char>(data[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(data[1]), 0xD8);

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_MANUAL);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.eventStatus, 3);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, 20000, [](const Report& r) {
        return !r.text.empty();
    })) << box.log("quonta");
    const std::string user = sup.seen.back().text;
    EXPECT_NE(user.find("_USR_1.avi"), std::string::npos) << user;
    EXPECT_TRUE(box.exists(user)) << user;
    ASSERT_TRUE(sup.StopRecording()) << box.log("quonta");
    box.stop(pid, SIGTERM);
}

TEST_F(QuontaEvent, CommandsThatCannotStartAnEventAreRefusedAndRegionCommandsKeepTheRecorderStatus)
{
    Sandbox box;
    FastMedia(box);
    const pid_t pid = box.start("quonta", {}, kRecordLog);
    ASSERT_GT(pid, 0);
    Supervisor sup;

    // Not recording: no event, no snapshot.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR);
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT);
    ASSERT_TRUE(box.waitLog("quonta", "Snapshot Start Error. Recording status is not record.")) << box.log("quonta");
    EXPECT_TRUE(LogHas(box, "Event 1 Start Error. Recording status is not record."));

    QUONTA_INFO info = DriveInfo(60000, 2000, 5000);
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_START, &info, sizeof(info));
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    // A motion event needs park recording.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_MOTION);
    ASSERT_TRUE(box.waitLog("quonta", "Event Motion Start Error. Recording status is not park. (mode:0)"))
        << box.log("quonta");

    // A region command carries a whole block whose status words are the
    // supervisor's stale copy (here all zero): it changes the ADAS part only,
    // so recording is still known to run and the next event starts.
    QUONTA_INFO region{};
    region.adas = 1;
    region.adasParam.ldwsLeftAngle = 12;
    SendToQuonta(IPC_MSG_ID_QUONTA_ADAS_FRONT_REGION, &region, sizeof(region));
    // A short one is refused whole.
    SendToQuonta(IPC_MSG_ID_QUONTA_ADAS_REAR_REGION, &region, 100);
    ASSERT_TRUE(box.waitLog("quonta", "record msg : RECORD_MSG_ID_QUONTA_ADAS_FRONT_REGION")) << box.log("quonta");
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.recordStatus, 1);
    EXPECT_EQ(sup.seen.back().info.adas, 1);
    EXPECT_EQ(sup.seen.back().info.adasParam.ldwsLeftAngle, 12);
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED), 0);
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED), 0);

    // The high-priority manual form takes the G-sensor event's place.
    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.eventStatus, 3);
    EXPECT_TRUE(LogHas(box, "Stop - Gsensor Event is not finished. Gsensor Event is Stopped."));

    ASSERT_TRUE(sup.StopRecording()) << box.log("quonta");
    box.stop(pid, SIGTERM);
}

// Park recording with motion detection: a measurement at the threshold asks
// the supervisor for a motion event (at most once a second), one below it
// does not; the motion event command then records a park file reported by
// name; motion while parked in time-lapse or during an event is not asked for.
TEST_F(QuontaEvent, MotionAtTheThresholdAsksForAnEventAndTheMotionEventIsReported)
{
    Sandbox box;
    FastMedia(box);
    QUONTA_INFO info = DriveInfo(60000, 2000, 5000);
    info.recordMode = 1;
    info.fixedDuration[5] = 2000;
    info.fixedDuration[6] = 5000;
    info.motion.frontMotionSense = 1;
    info.motion.frontMotionParam[0] = 50;
    info.motion.frontMotionParam[1] = 10;
    const pid_t pid = StartRecorder(box, info, kRecordLog);
    ASSERT_GT(pid, 0);
    Supervisor sup;
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_STARTED)) << box.log("quonta");

    box.write("/sim/media/motion", "0 49\n");
    ASSERT_TRUE(WaitFor([&] { return !box.exists("/sim/media/motion"); })) << box.log("quonta");
    sup.Drain(500);
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST), 0);
    box.write("/sim/media/motion", "0 50\n");
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST)) << box.log("quonta");

    SendToQuonta(IPC_MSG_ID_QUONTA_ENCODING_MOTION);
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED)) << box.log("quonta");
    EXPECT_EQ(sup.seen.back().info.eventStatus, 2);
    // During the event motion is not asked for again.
    const int requests = sup.Count(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST);
    box.write("/sim/media/motion", "0 90\n");
    ASSERT_TRUE(sup.Await(IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED, 20000, [](const Report& r) {
        return !r.text.empty();
    })) << box.log("quonta");
    const std::string name = sup.seen.back().text;
    EXPECT_EQ(name.compare(0, 14, "/mnt/mmc/PARK/"), 0) << name;
    EXPECT_TRUE(box.exists(name)) << name;
    EXPECT_EQ(sup.Count(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST), requests);
    ASSERT_TRUE(sup.StopRecording()) << box.log("quonta");
    box.stop(pid, SIGTERM);
}

// ------------------------------------------------------------ the reports in-process

using bbtest::LogCapture;

class RecordReports : public bbtest::RecorderInProcess {
protected:
    void SetUp() override
    {
        RecorderInProcess::SetUp();
        Sent();
    }
    // What went to the supervisor since the last call: id and payload as a name.
    std::vector<std::pair<int, std::string>> Sent()
    {
        std::vector<std::pair<int, std::string>> out;
        IPC_MSG msg;
        while (IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, 20) > 0)
            out.emplace_back(msg.id, std::string(reinterpret_cast<const char*>(msg.payload),
                                                 strnlen(reinterpret_cast<const char*>(msg.payload),
                                                         msg.length > 0 ? msg.length : 0)));
        return out;
    }
};

TEST_F(RecordReports, FileClosesReportOnlyWhatMatchesTheStatus)
{
    using Sends = std::vector<std::pair<int, std::string>>;
    struct Case {
        int fileType, channel, eventStatus, snapshotStatus, timelapsePark;
        Sends sends;
        int eventAfter, snapshotAfter;
    };
    const std::string n = "/mnt/mmc/X/f";
    const int upd = IPC_MSG_ID_TARSK_ENCODING_UPDATE;
    const Case cases[] = {
        {2, 1, 1, 0, 0, {{IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, n}, {upd, ""}}, 0, 0},
        {2, 1, 0, 0, 0, {}, 0, 0},  // no event: logged, nothing sent
        {2, 1, 3, 0, 0, {}, 3, 0},  // a manual event runs: it is not ended
        {32, 1, 1, 0, 0, {{IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, n}, {upd, ""}}, 0, 0},
        {8, 1, 3, 0, 0, {{IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, n}, {upd, ""}}, 0, 0},
        {4, 1, 2, 0, 0, {{IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED, n}, {upd, ""}}, 0, 0},
        {4, 1, 0, 0, 1, {{IPC_MSG_ID_TARSK_ENCODING_PARK_TIMELAPSE_STOPPED, n}, {upd, ""}}, 0, 0},
        {16, 1, 0, 4, 0, {{IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED, n}, {upd, ""}}, 0, 0},
        {16, 2, 0, 4, 0, {}, 0, 4},  // the rear camera's picture: no report
        {16, 1, 0, 0, 0, {}, 0, 0},
        {1, 1, 0, 0, 0, {{IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, n}, {upd, ""}}, 0, 0},
        {0, 1, 1, 0, 0, {}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.fileType << " channel " << c.channel << " event "
                                        << c.eventStatus);
        QUONTA_INFO* q = RecordGetInfo();
        q->eventStatus = c.eventStatus;
        q->snapshotStatus = c.snapshotStatus;
        q->timelapse.timelapsePark = static_cast<uint8_t>(c.timelapsePark);
        EXPECT_EQ(RecordFileClose(c.fileType, c.channel, n.c_str()), 1);
        Sends got = Sent();
        for (auto& g : got)
            if (g.first == upd) g.second.clear();  // the block, not a name
        EXPECT_EQ(got, c.sends);
        EXPECT_EQ(q->eventStatus, c.eventAfter);
        EXPECT_EQ(q->snapshotStatus, c.snapshotAfter);
    }
}

TEST_F(RecordReports, MotionIsAskedForOncePerSecondOnlyInParkWithoutEventAndOnConfiguredChannels)
{
    QUONTA_INFO* q = RecordGetInfo();
    q->recordStatus = 1;
    q->recordMode = 1;
    recordVRParam.totalvideo = 1;
    QUONTA_MOTION m{};
    m.frontMotionParam[0] = 40;
    m.rearMotionParam[0][0] = 40;
    Set_MD_Param(m);
    RecordSetMotionTime(0);
    auto requests = [&] {
        int k = 0;
        for (auto& s : Sent()) k += s.first == IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST;
        return k;
    };
    RECORD_PZR_MotionCallback(nullptr, 0, 39);
    EXPECT_EQ(requests(), 0);
    RECORD_PZR_MotionCallback(nullptr, 1, 90);  // a channel that is not configured
    RECORD_PZR_MotionCallback(nullptr, -1, 90);
    RECORD_PZR_MotionCallback(nullptr, 4, 90);
    EXPECT_EQ(requests(), 0);
    // At the threshold, then again in the same second of the wall clock: one
    // request. A pair that a busy host split over two seconds is tried again.
    int asked = 0;
    for (int tries = 0; tries < 10; ++tries) {
        RecordSetMotionTime(0);
        const time_t second = Clock_GetSystemTime();
        RECORD_PZR_MotionCallback(nullptr, 0, 40);
        RECORD_PZR_MotionCallback(nullptr, 0, 41);
        const bool oneSecond = Clock_GetSystemTime() == second;
        asked = requests();
        if (oneSecond) break;
    }
    EXPECT_EQ(asked, 1);
    RecordSetMotionTime(0);
    q->eventStatus = 2;
    RECORD_PZR_MotionCallback(nullptr, 0, 90);
    q->eventStatus = 0;
    q->recordMode = 0;
    RECORD_PZR_MotionCallback(nullptr, 0, 90);
    EXPECT_EQ(requests(), 0);
    m.frontMotionParam[0] = 0;  // threshold 0: motion detection is off
    Set_MD_Param(m);
    q->recordMode = 1;
    RECORD_PZR_MotionCallback(nullptr, 0, 90);
    EXPECT_EQ(requests(), 0);
}

TEST_F(RecordReports, StopNoticeAdasRulesAndRefusedEvents)
{
    QUONTA_INFO* q = RecordGetInfo();
    q->offReason = 3;
    EXPECT_EQ(RecordStopCallBack(0x169, "card"), 1);
    EXPECT_EQ(q->offReason, 0);
    auto s = Sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].first, IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR);
    EXPECT_EQ(static_cast<unsigned char>(s[0].second[0]), 105);
    EXPECT_EQ(RecordStopCallBack(0x22, "x"), 1);
    EXPECT_EQ(q->offReason, 11);
    Sent();

    LogCapture log;
    q->recordStatus = 1;
    q->recordMode = 1;
    EXPECT_EQ(RecordSetAdasStartStop(RECORD_MSG_ID_QUONTA_ENCODING_LDWS_START), 1);
    EXPECT_NE(log.Text().find("To change ADAS start/stop is possible in DRIVE mode. type:250"), std::string::npos);
    // Motion in park time-lapse, and every event while not recording, are refused and send nothing.
    q->timelapse.timelapsePark = 1;
    EXPECT_EQ(RecordEventStart(2, 0), 0);
    EXPECT_NE(log.Text().find("Event Motion Start Error. Timelapse don't support motion(1)."), std::string::npos);
    q->recordStatus = 0;
    for (int type = 1; type <= 3; ++type) EXPECT_EQ(RecordEventStart(type, 1), 0) << type;
    EXPECT_EQ(RecordSnapshot(), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(q->eventStatus, 0);
    EXPECT_EQ(q->snapshotStatus, 0);
    // Types the pipeline does not know.
    EXPECT_EQ(EventStart(4), 1);
    EXPECT_EQ(RECORD_PZR_Jpeg_Capture(5), -1);
    EXPECT_NE(log.Text().find("RECORD_PZR_Jpeg_Capture (type: 5) - type 5 is not supported!"), std::string::npos);
}

// The whole road in a sandbox: the supervisor starts the recorder on the
// card, a shock on the simulated G-sensor becomes one event file, and the
// supervisor hears of its start and of its end with the file's name.
int LoggedValue(const std::string& log, const std::string& key)
{
    const size_t p = log.find(key);
    if (p == std::string::npos) return -1;
    const size_t dash = log.find("- ", p + key.size());
    return dash == std::string::npos ? -1 : atoi(log.c_str() + dash + 2);
}

TEST(UnitEvent, ShockDuringDriveRecordingGivesOneEventFileReportedToTheSupervisor)
{
    Sandbox box;
    box.write("/sim/media/config", "fps=10\nspeed=" + std::to_string(kSpeed) + "\nring=40\n");
    const pid_t tarsk = box.start(box.path("/mnt/blackbox/bin/tarsk"), {},
                                  {"BB_DEBUG_APP=2", "BB_DEBUG_RECORD=1", "BB_DEBUG_RECORD_PZR=3"});
    ASSERT_GT(tarsk, 0);
    auto logged = [&](const std::string& what) { return box.log("tarsk").find(what) != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return logged("APP_MSG_ID_UI_ENCODING_STARTED"); }, std::chrono::seconds(40)))
        << box.log("tarsk");
    const int preMs = LoggedValue(box.log("tarsk"), "Recordparam.storage[0].prvevt");
    const int durMs = LoggedValue(box.log("tarsk"), "Recordparam.storage[0].evtdur");
    ASSERT_GT(preMs, 0) << box.log("tarsk");
    ASSERT_GT(durMs, 0) << box.log("tarsk");
    // History for the pre-event seconds, and the G-sensor enabled again for
    // the recording (a shake is seen from then on, also while its first
    // window of samples fills).
    const std::string inf = box.path("/mnt/mmc/INF");
    ASSERT_TRUE(WaitFor([&] { return RecordedSeconds(box, inf, 10) >= preMs / 1000.0 + 1; }, std::chrono::seconds(60)))
        << box.log("tarsk");
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = box.log("tarsk");
        const size_t enabled = log.rfind("[Gsensor Driver] thread enable");
        const size_t disabled = log.rfind("[Gsensor Driver] thread disable");
        return enabled != std::string::npos && (disabled == std::string::npos || enabled > disabled);
    })) << box.log("tarsk");

    std::string out;
    ASSERT_EQ(box.run("bbsim", {"shock", "2.5", "--hold", "0.3"}, &out), 0) << out;
    const std::string evt = box.path("/mnt/mmc/EVENT");
    ASSERT_TRUE(WaitFor([&] { return logged("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/"); },
                        std::chrono::milliseconds((preMs + durMs) / kSpeed + 20000)))
        << box.log("tarsk");
    EXPECT_TRUE(logged("app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED")) << box.log("tarsk");
    const std::vector<std::string> files = Names(evt, ".avi");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(15), "_EVT_1.avi");
    EXPECT_TRUE(logged("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(/mnt/mmc/EVENT/" + files[0] + ")")) << box.log("tarsk");
    const double d = MediaDuration(box, evt + "/" + files[0]);
    EXPECT_GE(d, (preMs + durMs) / 1000.0 - 0.2) << files[0];
    EXPECT_LE(d, (preMs + durMs) / 1000.0 + 1.5) << files[0];

    // Continuous recording went on around it without a gap.
    ASSERT_TRUE(WaitFor(
        [&] { return Names(inf, ".avi").size() >= 1 && Seconds(Names(inf, ".avi").back()) > Seconds(files[0]); },
        std::chrono::seconds(40)))
        << box.log("tarsk");
    box.stop(tarsk, SIGTERM, std::chrono::seconds(30));
    const std::vector<std::string> all = Names(inf, ".avi");
    const int infSeconds = LoggedValue(box.log("tarsk"), "Recordparam.storage[0].infdur") / 1000;
    for (size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(Seconds(all[i + 1]) - Seconds(all[i]), infSeconds) << all[i];
    EXPECT_LE(Seconds(all.front()), Seconds(files[0]));
    EXPECT_EQ(Names(evt, ".avi").size(), 1u);
    EXPECT_TRUE(Names(evt, ".tmp").empty());
}

}  // namespace
