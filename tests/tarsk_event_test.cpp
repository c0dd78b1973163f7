// Events, snapshots and driving-assistance warnings in the supervisor's state
// machine. The requests go through the real queue (posted events, or IPC
// messages through the IPC thread's translation) and the test reads what the
// supervisor sends to the recorder on type 4000, answering as the recorder
// does. Last, the real supervisor with the simulated G-sensor: a shock from
// `bbsim shock` becomes one event command, and a shock during it is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app_core.h"
#include "app_device.h"
#include "app_ids.h"
#include "app_ipc.h"
#include "app_record.h"
#include "app_state_event.h"
#include "app_ui.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "settings_access.h"
#include "tarsk_fixture.h"
#include "tarsk_harness.h"

namespace {

using tarsktest::LogCapture;

// Stands for "no command" in the Acceptance table and as OneSent()'s result for an empty queue. It
// works as a marker only as long as no recorder command has the id 0.
constexpr int kNothing = 0;

// Drives the handlers inside the test process. Post() and FromIpc() bring a request in, nothing
// happens to it until Run() dispatches it, and Sent() or OneSent() then drains what went out to
// the recorder. The state under test sits in the globals g_tarskInfo, g_app and g_quontaInfo, so a
// test that loops over cases has to put them back itself between cases.
class EventStateMachine : public tarsktest::SupervisorCore {
protected:
    EventStateMachine() : SupervisorCore(false) {}

    void TearDown() override
    {
        // The wake-up test sets a sleep mode. It is cleared here so that a later test in the same
        // process does not see an event end as one that follows a wake-up.
        AppSetSleepMode(0, 0);
        SupervisorCore::TearDown();
    }

    // Recording in a mode with every kind of event enabled.
    void Recording(int mode)
    {
        // Writes the status and mode directly, without a start command or a recorder's answer, so
        // nothing lands in the recorder's queue. A running event is left as it is; a loop that
        // needs a clean start calls AppStateCycleReset() first and this method after it.
        g_tarskInfo.recordStatus = 1;
        g_tarskInfo.recordMode = mode;
        // Guards g_quontaInfo until the end of the method. The mutex is a plain std::mutex, so
        // neither this method nor SetEnables() may be called by a thread that already holds it.
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        QUONTA_SD_RATIO& r = g_quontaInfo.sdRatio[0];
        r.evtEnable = r.parkEnable = r.userEnable = r.ujpegEnable = 1;
        // Park time-lapse has to be off here, because a motion request is refused while it is on.
        g_quontaInfo.timelapse.timelapsePark = 0;
    }
    // An IPC message as the IPC thread hands it on.
    void FromIpc(int id, const void* payload = nullptr, int length = 0)
    {
        // Calls the translation directly instead of going through the IPC thread. What it produces
        // waits in the UI queue for the next Run(), so several messages can be lined up before the
        // first one is handled.
        IPC_MSG m = Message(id, payload, length);
        AppIpcDispatch(&m);
    }
    // A file name as the recorder sends it: the text and its terminating byte.
    void FromIpcText(int id, const std::string& text) { FromIpc(id, text.c_str(), int(text.size() + 1)); }
    // Handles everything queued, the events the handlers post included.
    void Run()
    {
        SYSTEM_MSG m;
        // A handler may post a further event, which this same loop picks up; a snapshot's end is
        // handled this way. The limit of 100 messages keeps two handlers that post to each other
        // from hanging the test. The ASSERT inside leaves only Run(), not the test that called it.
        for (int n = 0; n < 100 && SystemMessageReceive(&m, APP_MSG_TYPE_UI, 1) > 0; ++n) {
            AppPowerCommand out{0, 0};
            ASSERT_EQ(AppUiDispatch(&m, &out), APP_UI_CONTINUE);
        }
    }
    void Post(int id) { AppSendUiMsg(id); }
    // The recorder commands sent since the last look.
    std::vector<int> Sent() { return Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)); }
    // The single recorder command sent, or kNothing; a second one fails.
    int OneSent()
    {
        // Reading empties the queue, so a second call in the same step gives kNothing. The size
        // check is an EXPECT because ASSERT cannot be used in a function that returns a value;
        // with two commands the test fails but still gets the first one.
        const std::vector<int> ids = Sent();
        EXPECT_LE(ids.size(), 1u);
        return ids.empty() ? kNothing : ids.front();
    }
    // Takes the switches in the order of Acceptance::enables. The fields are named differently
    // from what they switch: parkEnable belongs to motion and ujpegEnable to snapshots. For
    // example {1, 0, 1, 1, 0} turns off motion alone.
    void SetEnables(int gsensor, int motion, int manual, int snapshot, int timelapsePark)
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        QUONTA_SD_RATIO& r = g_quontaInfo.sdRatio[0];
        r.evtEnable = uint8_t(gsensor);
        r.parkEnable = uint8_t(motion);
        r.userEnable = uint8_t(manual);
        r.ujpegEnable = uint8_t(snapshot);
        g_quontaInfo.timelapse.timelapsePark = uint8_t(timelapsePark);
    }
};

// ------------------------------------------------------------ acceptance

enum Via { kPost, kIpc };

// One request with the state before it and the state expected after it. The rows are filled by
// position, so a field added or moved here shifts the meaning of the values in every row.
struct Acceptance {
    const char* what;
    // Decides which set of ids the next field belongs to. kPost places the UI event straight in
    // the queue, while kIpc also covers the translation from the IPC id to that event.
    Via via;
    int id;  // the event posted, or the IPC id
    int recording;
    int mode;         // 0 DRIVE, 1 PARK
    // The kind of the running event: 0 none, 1 shock, 2 motion, 3 manual. The kind decides whether
    // a new request may take over.
    int eventStatus;  // before
    // When set, shocks and new motion requests are refused. Manual requests pass, and so does a
    // motion start, since its request was already checked before the wait.
    int eventDisable;
    int enables[5];  // G-sensor, motion, manual, snapshot, park time-lapse
    int command;     // what the recorder gets, kNothing none
    // An accepted event changes the status at the request itself, before the recorder has
    // answered, so this value already holds right after Run().
    int eventAfter;
    int gsensorCount;  // park counts after (both start at 0)
    int motionCount;
    bool motionWait;   // timer 2 running after
    const char* line;  // a line the log must hold ("" none)
};

// The rows spell out a ranking. A manual event takes over from a shock or a motion event, a shock
// takes over from a motion event only, and motion takes over from nothing. Taking over uses the
// high-priority command: with status 2 running, a parked shock sends
// IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR and the status goes from 2 to 1. A snapshot
// stands outside the ranking and is accepted while an event runs.
TEST_F(EventStateMachine, AcceptanceRules)
{
    // The park counts rise only for accepted events in park mode: the same shock gives a count of
    // 0 in DRIVE and 1 in PARK, and a refused one leaves the count at 0. A waiting motion is not
    // counted either; its count goes up at the motion start.
    const Acceptance table[] = {
        // Shocks.
        {"shock while driving",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_GSENSOR,
         1,
         0,
         0,
         false,
         ""},
        {"shock from the GUI",
         kIpc,
         IPC_MSG_ID_TARSK_GSENSOR,
         1,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_GSENSOR,
         1,
         0,
         0,
         false,
         "app Ui msg : APP_MSG_ID_UI_GSENSOR\n"},
        {"shock while parked counts",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         1,
         0,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_GSENSOR,
         1,
         1,
         0,
         false,
         "[Park Event] GSENSOR:1, motion:0\n"},
        {"shock during a motion event",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         1,
         2,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_GSENSOR,
         1,
         1,
         0,
         false,
         "[WARNING] Gsensor event is occurred During Motion event. Motion event will be stop.\n"},
        {"shock while stopped",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         0,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Already record is stopped. gsensor event record reqeust is cancel.\n"},
        {"shock during a shock event",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         1,
         1,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         1,
         0,
         0,
         false,
         "[ERROR] Already event(1) record is started. gsensor event record reqeust is cancel.\n"},
        {"shock during a manual event",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         0,
         3,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         3,
         0,
         0,
         false,
         "[ERROR] Already event(3) record is started. gsensor event record reqeust is cancel.\n"},
        {"shock with events protected",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         1,
         0,
         1,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Gsensor & Motion event is protected. gsensor event record reqeust is cancel.\n"},
        {"shock with events disabled",
         kPost,
         APP_MSG_ID_UI_GSENSOR,
         1,
         0,
         0,
         0,
         {0, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Event is disable. gsensor event is cancel.\n"},
        // Manual events.
        {"manual while driving",
         kIpc,
         IPC_MSG_ID_TARSK_MANUAL,
         1,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_MANUAL,
         3,
         0,
         0,
         false,
         "app Ui msg : APP_MSG_ID_UI_MANUAL\n"},
        {"manual during a shock event",
         kIpc,
         IPC_MSG_ID_TARSK_MANUAL,
         1,
         0,
         1,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL,
         3,
         0,
         0,
         false,
         ""},
        {"manual during a motion event",
         kPost,
         APP_MSG_ID_UI_MANUAL,
         1,
         1,
         2,
         1,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_HIGH_PRIORITY_MANUAL,
         3,
         0,
         0,
         false,
         ""},
        {"manual during a manual event",
         kIpc,
         IPC_MSG_ID_TARSK_MANUAL,
         1,
         0,
         3,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         3,
         0,
         0,
         false,
         "[ERROR] Already manual event(3) record is started. manual event record reqeust is cancel.\n"},
        {"manual while stopped",
         kIpc,
         IPC_MSG_ID_TARSK_MANUAL,
         0,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Already record is stopped. manual event record reqeust is cancel.\n"},
        {"manual disabled",
         kIpc,
         IPC_MSG_ID_TARSK_MANUAL,
         1,
         0,
         0,
         0,
         {1, 1, 0, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Manual is disable. manual event is cancel.\n"},
        // Motion requests wait; nothing goes to the recorder yet.
        {"motion while parked",
         kIpc,
         IPC_MSG_ID_TARSK_MOTION,
         1,
         1,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         true,
         ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT start <<<<<\n"},
        {"motion while driving",
         kPost,
         APP_MSG_ID_UI_MOTION,
         1,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Record mode is Drive. drive record did not support motion event.(1)\n"},
        {"motion in park time-lapse",
         kPost,
         APP_MSG_ID_UI_MOTION,
         1,
         1,
         0,
         0,
         {1, 1, 1, 1, 1},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Motion event start error. Timelapse don't support motion(1).\n"},
        {"motion protected",
         kPost,
         APP_MSG_ID_UI_MOTION,
         1,
         1,
         0,
         1,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Gsensor & Motion event is protected. motion event record reqeust is cancel.\n"},
        {"motion disabled",
         kPost,
         APP_MSG_ID_UI_MOTION,
         1,
         1,
         0,
         0,
         {1, 0, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Park is disable. motion event is cancel.\n"},
        {"motion during an event",
         kPost,
         APP_MSG_ID_UI_MOTION,
         1,
         1,
         1,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         1,
         0,
         0,
         false,
         "[ERROR] Already event(1) record is started. motion event record reqeust is cancel.(1)\n"},
        {"motion while stopped",
         kPost,
         APP_MSG_ID_UI_MOTION,
         0,
         1,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Already record is stopped. motion event record reqeust is cancel.(1)\n"},
        // The motion start after the wait.
        {"motion start",
         kPost,
         APP_MSG_ID_UI_MOTION_START,
         1,
         1,
         0,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_MOTION,
         2,
         0,
         1,
         false,
         "[Park Event] gsensor:0, MOTION:1\n"},
        {"motion start ignores the protection",
         kPost,
         APP_MSG_ID_UI_MOTION_START,
         1,
         1,
         0,
         1,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_MOTION,
         2,
         0,
         1,
         false,
         ""},
        {"motion start while driving",
         kPost,
         APP_MSG_ID_UI_MOTION_START,
         1,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Record mode is Drive. drive record did not support motion event.(2)\n"},
        {"motion start during an event",
         kPost,
         APP_MSG_ID_UI_MOTION_START,
         1,
         1,
         3,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         3,
         0,
         0,
         false,
         "[ERROR] Already event(3) record is started. motion event record reqeust is cancel.(2)\n"},
        {"motion start disabled",
         kPost,
         APP_MSG_ID_UI_MOTION_START,
         1,
         1,
         0,
         0,
         {1, 0, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Park is disable. motion event is cancel.\n"},
        // Snapshots: the recorder takes the picture; the request ends at once.
        {"snapshot",
         kIpc,
         IPC_MSG_ID_TARSK_SNAPSHOT,
         1,
         0,
         1,
         0,
         {1, 1, 1, 1, 0},
         IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT,
         1,
         0,
         0,
         false,
         "app Ui msg : APP_MSG_ID_UI_SNAPSHOT_END\n"},
        {"snapshot while stopped",
         kIpc,
         IPC_MSG_ID_TARSK_SNAPSHOT,
         0,
         0,
         0,
         0,
         {1, 1, 1, 1, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Already record is stopped. snapshot event record reqeust is cancel.\n"},
        {"snapshot disabled",
         kPost,
         APP_MSG_ID_UI_SNAPSHOT,
         1,
         1,
         0,
         0,
         {1, 1, 1, 0, 0},
         kNothing,
         0,
         0,
         0,
         false,
         "[ERROR] Snapshot is disable. snapshot is cancel.\n"},
    };
    for (const Acceptance& c : table) {
        SCOPED_TRACE(c.what);
        // The reset comes before the row's own values are written, otherwise it could wipe them
        // again. The rows share the globals, and an accepted event leaves its status set for
        // whatever runs next.
        AppStateCycleReset();
        // The row "motion while parked" leaves this timer running, and the row after it expects
        // the timer to be stopped.
        KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
        // The expected counts are absolute, not differences. Two parked shock rows follow each
        // other and both expect 1, so each has to begin at 0.
        g_app.parkGsensorCount = 0;
        g_app.parkMotionCount = 0;
        g_tarskInfo.recordStatus = c.recording;
        g_tarskInfo.recordMode = c.mode;
        // A running event is simulated by setting its status, not by requesting it. That way no
        // earlier command sits in the queue when OneSent() looks for this row's command.
        g_tarskInfo.eventStatus = c.eventStatus;
        g_app.eventDisable = c.eventDisable;
        SetEnables(c.enables[0], c.enables[1], c.enables[2], c.enables[3], c.enables[4]);
        // Each row gets its own capture, so that a line logged for an earlier row cannot satisfy
        // this row's check.
        LogCapture log;

        if (c.via == kIpc)
            FromIpc(c.id);
        else
            Post(c.id);
        Run();

        EXPECT_EQ(OneSent(), c.command);
        EXPECT_EQ(g_tarskInfo.eventStatus, c.eventAfter);
        // Holds for the accepted snapshot as well: its handler posts the end event, and the same
        // Run() handles that before returning.
        EXPECT_EQ(g_tarskInfo.snapshotStatus, 0);
        EXPECT_EQ(g_app.parkGsensorCount, c.gsensorCount);
        EXPECT_EQ(g_app.parkMotionCount, c.motionCount);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT), c.motionWait ? 1 : 0);
        EXPECT_EQ(g_tarskInfo.recordStatus, c.recording) << "an event never changes the record status";
        // The line is searched for as a substring, so its spelling has to match the log exactly. A
        // trailing newline in the table also pins the end of the line.
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        // Without this check a row that expects kNothing would also pass if the id were simply not
        // known to the translation or the dispatcher.
        EXPECT_EQ(log.Text().find("Unknown msg"), std::string::npos) << log.Text();
    }
}

// ------------------------------------------------------------ the recorder's reports

struct Round {
    const char* what;
    int mode;
    int request;  // the event posted
    int command;  // what the recorder gets
    int started;  // the recorder's IPC reports
    int stopped;
    // The UI event names as the log prints them. The started line ends right after the name, while
    // the stopped line carries the file in parentheses.
    const char* startedName;
    const char* stoppedName;
    const char* file;
};

// Each event kind: requested, started, and the stopped report with the file
// clears the state, so that the next request of the kind is accepted again;
// until then a second request is refused and nothing goes to the recorder.
TEST_F(EventStateMachine, StoppedReportEndsTheEventAndTheNextOneIsAccepted)
{
    // The motion round runs in mode 1, as motion is refused while driving. It posts the motion
    // start rather than the motion request, which skips the wait timer and brings the command at
    // once.
    const Round rounds[] = {
        {"shock", 0, APP_MSG_ID_UI_GSENSOR, IPC_MSG_ID_QUONTA_ENCODING_GSENSOR,
         IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED, IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED,
         "APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED", "APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED",
         "/mnt/mmc/EVENT/20250301_101500_EVT_1.avi"},
        {"manual", 0, APP_MSG_ID_UI_MANUAL, IPC_MSG_ID_QUONTA_ENCODING_MANUAL, IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED,
         IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, "APP_MSG_ID_UI_ENCODING_MANUAL_STARTED",
         "APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED", "/mnt/mmc/USER/20250301_101500_USR_1.avi"},
        {"motion", 1, APP_MSG_ID_UI_MOTION_START, IPC_MSG_ID_QUONTA_ENCODING_MOTION,
         IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED, IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED,
         "APP_MSG_ID_UI_ENCODING_MOTION_STARTED", "APP_MSG_ID_UI_ENCODING_MOTION_STOPPED",
         "/mnt/mmc/PARK/20250301_101500_PRK_1.avi"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        // Every round finishes with an event still running. If it were kept, the manual round
        // after the shock round would get the high-priority command instead of the plain one it
        // expects.
        AppStateCycleReset();
        Recording(r.mode);
        LogCapture log;

        Post(r.request);
        Run();
        std::vector<IPC_MSG> cmds = TakeIpc(IPC_MSG_TYPE_QUONTA);
        // Fatal, because cmds[0] is read from here on. The length check below matters for the
        // echo: the whole block is sent back as the started report.
        ASSERT_EQ(cmds.size(), 1u);
        ASSERT_EQ(cmds[0].id, r.command);
        ASSERT_EQ(cmds[0].length, QUONTA_INFO_SIZE);
        // The status differs by kind (1, 3 and 2 in the order of the rounds), so it is remembered
        // here and compared later instead of being listed in the table.
        const int running = g_tarskInfo.eventStatus;
        EXPECT_NE(running, 0);

        // The recorder echoes its block with the started report.
        FromIpc(r.started, cmds[0].payload, cmds[0].length);
        Run();
        EXPECT_NE(log.Text().find(std::string("app Ui msg : ") + r.startedName + "\n"), std::string::npos)
            << log.Text();
        // The started report only confirms. The status was already set when the request was
        // accepted and must not change now.
        EXPECT_EQ(g_tarskInfo.eventStatus, running);
        Post(r.request);
        Run();
        EXPECT_EQ(Sent(), std::vector<int>{}) << "a second request of the kind is refused";

        // The handler of the stopped report leads to the kind's end event, which clears the
        // status. Both are handled within the one Run() that follows.
        FromIpcText(r.stopped, r.file);
        Run();
        EXPECT_NE(log.Text().find(std::string("app Ui msg : ") + r.stoppedName + "(" + r.file + ")\n"),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(g_tarskInfo.eventStatus, 0);
        EXPECT_EQ(g_tarskInfo.recordStatus, 1);
        EXPECT_EQ(Sent(), std::vector<int>{}) << "an event ending without a wake-up stops nothing";

        Post(r.request);
        Run();
        // Getting the plain command again, not the high-priority one, shows that no trace of the
        // first event is left in the state.
        EXPECT_EQ(OneSent(), r.command);
    }
}

// A start that failed in the recorder comes back as a stopped report without
// a file name; it ends the event all the same.
TEST_F(EventStateMachine, StoppedReportWithoutFileNameEndsTheEvent)
{
    // The status is set to 2, a motion event, for all three reports. A shock's or a manual event's
    // stopped report therefore clears it too: the end does not compare its own kind with the
    // running one.
    for (int stopped : {IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED,
                        IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED}) {
        SCOPED_TRACE(stopped);
        Recording(1);
        g_tarskInfo.eventStatus = 2;
        LogCapture log;
        FromIpc(stopped);
        Run();
        EXPECT_EQ(g_tarskInfo.eventStatus, 0);
        // The empty parentheses show that a report without a payload is read as an empty name. The
        // searched text is the common tail of the three event names.
        EXPECT_NE(log.Text().find("_STOPPED()\n"), std::string::npos) << log.Text();
    }
}

// No event or snapshot is started in this test, so the cases need no reset between them. An end
// that arrives twice or too late takes this same path: one log line, no command and no change of
// state.
TEST_F(EventStateMachine, EndWithoutARunningEventIsRefused)
{
    const struct {
        int id;
        const char* line;
    } ends[] = {
        {APP_MSG_ID_UI_MANUAL_END, "[ERROR] Already event record is stopped. manual event record stop is cancel.\n"},
        {APP_MSG_ID_UI_GSENSOR_END, "[ERROR] Already event record is stopped. gsensor event record stop is cancel.\n"},
        {APP_MSG_ID_UI_MOTION_END, "[ERROR] Already event record is stopped. motion event record stop is cancel.\n"},
        {APP_MSG_ID_UI_SNAPSHOT_END,
         "[ERROR] Already snapshot event record is stopped. snapshot event record stop is cancel.\n"},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.id);
        Recording(0);
        LogCapture log;
        Post(e.id);
        Run();
        EXPECT_NE(log.Text().find(e.line), std::string::npos) << log.Text();
        EXPECT_EQ(Sent(), std::vector<int>{});
    }
}

// A second snapshot before the first one's end is handled is refused; the
// recorder's reports of the picture leave the state alone.
TEST_F(EventStateMachine, SnapshotRunsOneAtATime)
{
    Recording(0);
    LogCapture log;
    // Both requests are queued before Run(). The first one's handler posts its end behind the
    // second request, so the order is request, request, end, and the second still finds the
    // snapshot running. With a Run() in between both would be accepted.
    FromIpc(IPC_MSG_ID_TARSK_SNAPSHOT);
    FromIpc(IPC_MSG_ID_TARSK_SNAPSHOT);
    Run();
    IPC_MSG cmd;
    // The wrapper ends the test if the command is missing, because cmd is echoed to the supervisor
    // further down.
    ASSERT_NO_FATAL_FAILURE(TakeOne(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT, QUONTA_INFO_SIZE, &cmd));
    EXPECT_NE(log.Text().find("[ERROR] Already snapshot event record is started."), std::string::npos) << log.Text();
    EXPECT_EQ(g_tarskInfo.snapshotStatus, 0);

    // The recorder echoes its block, reports the picture, and reports it again
    // with the file when the JPEG is written.
    FromIpc(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED, cmd.payload, cmd.length);
    // The first of two stopped reports for one picture, sent without a name. Both must leave the
    // snapshot status alone, since the request's own end has already cleared it.
    FromIpc(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED);
    FromIpcText(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED, "/mnt/mmc/JPEG/20250301_101500_USR_F.jpg");
    Run();
    EXPECT_NE(log.Text().find("APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED(/mnt/mmc/JPEG/20250301_101500_USR_F.jpg)"),
              std::string::npos);
    // If a stopped report posted another snapshot end, that end would find nothing running and log
    // this refusal. Its absence shows that these reports end nothing.
    EXPECT_EQ(log.Text().find("snapshot event record stop is cancel"), std::string::npos) << log.Text();
    FromIpc(IPC_MSG_ID_TARSK_SNAPSHOT);
    Run();
    EXPECT_EQ(OneSent(), IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT);
}

// ------------------------------------------------------------ motion wait

TEST_F(EventStateMachine, MotionWaitsTwoSecondsOnceAndAnyEventCancelsIt)
{
    Recording(1);
    LogCapture log;
    // The recorder's motion detection asks; a second ask finds the wait running.
    FromIpc(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST);
    // A different IPC id from the one before, but it leads to the same wait. The second request
    // neither restarts the timer nor queues another motion event.
    FromIpc(IPC_MSG_ID_TARSK_MOTION);
    Run();
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT), 1);
    EXPECT_NE(log.Text().find("APP_TIMER_ID_MOTION_WAIT_TIMEOUT timer is running. wait for timer is stopped."),
              std::string::npos)
        << log.Text();
    // While the wait runs the motion is not yet an event: the recorder hears nothing and the event
    // status stays 0.
    EXPECT_EQ(Sent(), std::vector<int>{});

    // A shock within the wait: its event goes, the motion never follows.
    Post(APP_MSG_ID_UI_GSENSOR);
    Run();
    // The plain shock command, not the high-priority one, because a waiting motion does not count
    // as a running event.
    EXPECT_EQ(OneSent(), IPC_MSG_ID_QUONTA_ENCODING_GSENSOR);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT), 0);
    EXPECT_NE(log.Text().find(">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT cancel(1) <<<<<\n"), std::string::npos);

    // Without another event the wait's end starts the motion event.
    g_tarskInfo.eventStatus = 0;
    // The status was cleared by hand just before, in place of the shock's stopped report; with the
    // shock still running this request would be refused. Run() has to start the wait before the
    // time-out function below is called.
    Post(APP_MSG_ID_UI_MOTION);
    Run();
    // Called directly in place of the real expiry, so the test does not have to sit through the
    // wait. It posts the motion start, which the next Run() turns into the command.
    AppEventMotionWaitTimeout();
    Run();
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT), 0);
    EXPECT_EQ(OneSent(), IPC_MSG_ID_QUONTA_ENCODING_MOTION);
    EXPECT_EQ(g_tarskInfo.eventStatus, 2);
    EXPECT_EQ(g_app.parkMotionCount, 1);
    // Still the shock from the first half of the test. The two park counts are kept apart, and an
    // event of one kind leaves the other's count as it was.
    EXPECT_EQ(g_app.parkGsensorCount, 1);
}

// ------------------------------------------------------------ woken from sleep

TEST_F(EventStateMachine, EventEndAfterAWakeUpInParkStopsForSleep)
{
    // The recording is stopped only if three things hold together: park mode, a sleep mode that is
    // set, and no park time-out pending. The first case meets all three, and each of the others
    // breaks exactly one of them.
    struct Case {
        const char* what;
        int mode;
        int sleepMode;
        bool parkTimeout;
        bool stops;
    };
    const Case cases[] = {
        {"woken in park", 1, 1, false, true},
        {"woken, park time-out pending", 1, 1, true, false},
        {"not woken", 1, 0, false, false},
        {"woken in drive", 0, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppStateCycleReset();
        Recording(c.mode);
        // Stands for the shock event that the stopped report below will end. It is written after
        // the reset, which would clear it.
        g_tarskInfo.eventStatus = 1;
        AppSetSleepMode(c.sleepMode, c.sleepMode ? 3 : 0);
        // The time-out only has to be pending when the event ends, so it is set long enough not to
        // expire during the case.
        if (c.parkTimeout)
            StartTimer(APP_TIMER_ID_PARK_TIMEOUT, 600000);
        else
            KillTimer(APP_TIMER_ID_PARK_TIMEOUT);

        FromIpcText(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, "/mnt/mmc/EVENT/20250301_020000_EVT_1.avi");
        Run();

        EXPECT_EQ(g_tarskInfo.eventStatus, 0);
        if (c.stops) {
            EXPECT_EQ(OneSent(), IPC_MSG_ID_QUONTA_ENCODING_STOP);
            // Keeps the reason for the stop next to the command itself. The record status drops to
            // 0 with the request, without waiting for the recorder to confirm.
            EXPECT_EQ(g_app.stopRequestType, APP_STOP_PARK_TIMEOUT);
            EXPECT_EQ(g_tarskInfo.recordStatus, 0);
        } else {
            EXPECT_EQ(OneSent(), kNothing);
            EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
        }
        // Timers live on past the end of a case. A park time-out left here would turn the next
        // case into a pending one, and a stop time-out could go off during a later case or test.
        KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
        KillTimer(APP_TIMER_ID_STOP_TIMEOUT);
    }
}

// ------------------------------------------------------------ other reports

TEST_F(EventStateMachine, FileReportsAndParkEventNoticeAreLogged)
{
    Recording(1);
    LogCapture log;
    FromIpcText(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, "/mnt/mmc/INF/20250301_101500_INF_1.avi");
    FromIpcText(IPC_MSG_ID_TARSK_ENCODING_PARK_TIMELAPSE_STOPPED, "/mnt/mmc/PARK/20250301_101500_PRK_1.avi");
    // The first number counts shocks and the second motions, so {2, 5} must be logged as "g:2,
    // m:5". Two different values reveal a swapped pair.
    const int32_t counts[2] = {2, 5};
    FromIpc(IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION, counts, int(sizeof counts));
    // A name that fills the whole payload, without a terminating byte.
    std::string longName(IPC_MSG_PAYLOAD_SIZE, 'n');
    // The length is the full payload, so the reader has to limit the copy itself instead of
    // relying on a terminating byte.
    FromIpc(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, longName.data(), int(longName.size()));
    Run();
    const std::string text = log.Text();
    EXPECT_NE(text.find("app Ui msg : APP_MSG_ID_UI_ENCODING_INF_REC_DONE(/mnt/mmc/INF/20250301_101500_INF_1.avi)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED(/mnt/mmc/PARK/20250301_101500_PRK_1.avi)\n"),
              std::string::npos);
    EXPECT_NE(text.find("app Ui msg : APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION. g:2, m:5\n"), std::string::npos);
    // An 800-byte buffer holds 799 characters and the terminator. The closing parenthesis straight
    // after them pins the length exactly: one character more or less and the text is not found.
    // This needs a payload of at least 799 bytes.
    EXPECT_NE(text.find("INF_REC_DONE(" + std::string(799, 'n') + ")"), std::string::npos)
        << "the name is kept in an 800-byte buffer";
    EXPECT_EQ(Sent(), std::vector<int>{});
    // None of these reports belongs to an event's life cycle. The time-lapse's stopped report in
    // particular is not treated as the end of an event.
    EXPECT_EQ(g_tarskInfo.eventStatus, 0);
}

// ------------------------------------------------------------ driving-assistance warnings

const char* const kWarningNames[] = {"", "LDWS", "FCWS", "STOP&GO", "SIGNAL", "RCWS", "PCWS", "PCWS Rear"};
// Shares its index with the name, timer and end tables around it: the warning's number from 1 to
// 7, as g_tarskInfo.adasWarning holds it. Index 0 means no warning and is a filler, so a new
// warning needs an entry at the same place in each table. The lane warning has a left and a right
// start event but a single number; the left one is used here.
const int kStartIds[] = {0,
                         APP_MSG_ID_UI_LDWS_LEFT,
                         APP_MSG_ID_UI_FCWS,
                         APP_MSG_ID_UI_STOP_GO,
                         APP_MSG_ID_UI_ADAS_ALARM4,
                         APP_MSG_ID_UI_RCWS,
                         APP_MSG_ID_UI_PCWS,
                         APP_MSG_ID_UI_PCWS_REAR};
// Each warning has an end timer of its own, which is why replacing a warning also has to stop the
// old one's timer. If that kept running, its expiry would post an end for a warning that is
// already gone.
const int kEndTimers[] = {0,
                          APP_TIMER_ID_LDWS_END,
                          APP_TIMER_ID_FCWS_END,
                          APP_TIMER_ID_STOP_GO_END,
                          APP_TIMER_ID_SIGNAL_END,
                          APP_TIMER_ID_RCWS_END,
                          APP_TIMER_ID_PCWS_END,
                          APP_TIMER_ID_PCWS_REAR_END};
// The events that the end timers post on expiry. The table test posts them directly to finish a
// pair without waiting.
const int kEndIds[] = {0,
                       APP_MSG_ID_UI_LDWS_END,
                       APP_MSG_ID_UI_FCWS_END,
                       APP_MSG_ID_UI_STOP_GO_END,
                       APP_MSG_ID_UI_ADAS_ALARM4_END,
                       APP_MSG_ID_UI_RCWS_END,
                       APP_MSG_ID_UI_PCWS_END,
                       APP_MSG_ID_UI_PCWS_REAR_END};

// Adds the clean-up of the end timers. A test may finish with a warning still running, as the
// alarm-settings test does with the rear pedestrian warning's number 7, and its timer would
// otherwise reach into the next test.
class AdasWarnings : public EventStateMachine {
protected:
    void TearDown() override
    {
        for (int k = 1; k <= 7; ++k) KillTimer(kEndTimers[k]);
        EventStateMachine::TearDown();
    }
};

// The new warning (row) against the running one (column): S skipped, R
// restarted, L replaced with a line, N replaced silently.
TEST_F(AdasWarnings, ANewWarningReplacesTheRunningOneAsTheTableSays)
{
    // Read as rules[new][running - 1]. For instance rules[2][0] is 'L': FCWS replaces LDWS and
    // logs it. The table is not symmetric: STOP&GO replaces LDWS silently (rules[3][0] is 'N'),
    // but LDWS replaces STOP&GO with a line (rules[1][2] is 'L'). RCWS is the one warning that
    // restarts itself instead of being skipped.
    const char* const rules[8] = {
        nullptr, "SLLLLLL", "LSLNNNN", "NLSNNNN", "LLLSLLL", "LLLLRLL", "LNLLLSN", "LNLLLNS",
    };
    // The second half of the replacement line shortens "PCWS Rear" to "PCWS". With 7 running and 1
    // new the full line reads "Already PCWS Rear is started. stop PCWS and start LDWS."
    const char* const shortNames[] = {"", "LDWS", "FCWS", "STOP&GO", "SIGNAL", "RCWS", "PCWS", "PCWS"};
    for (int w = 1; w <= 7; ++w) {
        for (int k = 1; k <= 7; ++k) {
            const char rule = rules[k][w - 1];
            SCOPED_TRACE(std::string(kWarningNames[k]) + " while " + kWarningNames[w] + " runs: " + rule);
            Recording(0);
            Post(kStartIds[w]);
            Run();
            // Fatal, because the pair tests nothing unless the first warning is really running
            // with its timer.
            ASSERT_EQ(g_tarskInfo.adasWarning, w);
            ASSERT_EQ(IsTimerStart(kEndTimers[w]), 1);
            // Begins after the first warning has started, so the checks below look at the lines of
            // the second one.
            LogCapture log;

            Post(kStartIds[k]);
            Run();

            const std::string text = log.Text();
            const std::string skip =
                std::string("[ERROR] Already ") + kWarningNames[k] + " is started. repeat warning skip.\n";
            const std::string line = std::string("[ERROR] Already ") + kWarningNames[w] + " is started. stop " +
                                     shortNames[w] + " and start " + shortNames[k] + ".\n";
            // Holds for all four rules. A skipped warning is the one already running, so there too
            // the new number and the current number are the same.
            EXPECT_EQ(g_tarskInfo.adasWarning, k);
            EXPECT_EQ(IsTimerStart(kEndTimers[k]), 1);
            if (w != k) {
                EXPECT_EQ(IsTimerStart(kEndTimers[w]), 0) << "the replaced warning's end timer is killed";
            }
            // Compares presence with the rule in both directions: the skip line must appear for
            // 'S' and must be missing for the other three.
            EXPECT_EQ(text.find(skip) != std::string::npos, rule == 'S') << text;
            EXPECT_EQ(text.find(line) != std::string::npos, rule == 'L') << text;
            // Catches an error line with any other wording. 'R' and 'N' must log no error at all;
            // the checks here do not tell those two apart.
            EXPECT_EQ(text.find("[ERROR]") != std::string::npos, rule == 'S' || rule == 'L') << text;
            EXPECT_EQ(Sent(), std::vector<int>{});

            Post(kEndIds[k]);
            Run();
            EXPECT_EQ(g_tarskInfo.adasWarning, 0);
            // The end was posted by hand and not by its timer, so all seven timers are stopped
            // before the next pair asks which of them run.
            for (int t = 1; t <= 7; ++t) KillTimer(kEndTimers[t]);
        }
    }
}

TEST_F(AdasWarnings, RefusedWhileStoppedOrParkedWithTheirLines)
{
    // A null entry means that the warning is refused without an error line while the recording is
    // stopped; this applies to the numbers 4 to 7.
    const char* const stoppedLines[] = {nullptr,
                                        "[ERROR] Already record is stopped. LDWS warning is cancel.\n",
                                        "[ERROR] Already record is stopped. FCWS warning is cancel.\n",
                                        "[ERROR] Already record is stopped. STOP&GO warning is cancel.\n",
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    for (int k = 1; k <= 7; ++k) {
        for (int parked = 0; parked <= 1; ++parked) {
            SCOPED_TRACE(std::string(kWarningNames[k]) + (parked ? " parked" : " stopped"));
            Recording(parked);
            // The loop variable serves as both mode and status. With 0 the supervisor is in DRIVE
            // but not recording, with 1 it is recording but in PARK, so each pass has exactly one
            // reason to refuse the warning.
            g_tarskInfo.recordStatus = parked;  // parked: recording; stopped: in DRIVE
            LogCapture log;
            Post(kStartIds[k]);
            Run();
            EXPECT_EQ(g_tarskInfo.adasWarning, 0);
            EXPECT_EQ(IsTimerStart(kEndTimers[k]), 0);
            const std::string text = log.Text();
            if (parked) {
                const std::string line =
                    std::string("[ERROR] Record mode is Park. park record did not support ") + kWarningNames[k] + ".\n";
                // Numbers 1 to 5 name themselves in the park refusal. The two pedestrian warnings,
                // 6 and 7, are refused as well but must not log this line.
                EXPECT_EQ(text.find(line) != std::string::npos, k <= 5) << text;
            } else if (stoppedLines[k]) {
                EXPECT_NE(text.find(stoppedLines[k]), std::string::npos) << text;
            } else {
                EXPECT_EQ(text.find("[ERROR]"), std::string::npos) << text;
            }
        }
    }
}

TEST_F(AdasWarnings, StartLinesCarryTheAlarmSettingsAndTheEndTimerEndsTheWarning)
{
    Recording(0);
    // The three settings get different values, 3, 0 and 1, so the log line would show if two of
    // them were mixed up.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_ADAS_AUDIO_LDWS, 3), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_ADAS_DISPLAY_LDWS, 0), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_ADAS_LED_LDWS, 1), 1);
    LogCapture log;
    Post(APP_MSG_ID_UI_LDWS_RIGHT);
    Run();
    EXPECT_NE(log.Text().find("app Ui msg : APP_MSG_ID_UI_LDWS_RIGHT audio:3, display:0, led:1\n"), std::string::npos)
        << log.Text();
    EXPECT_EQ(g_tarskInfo.adasWarning, APP_ADAS_LDWS);

    // The expiry of its end timer posts the end.
    EXPECT_EQ(AppAdasEndTimeout(APP_TIMER_ID_LDWS_END), 1);
    // Checked before Run(): the timer is already stopped by the expiry handler, not by the end
    // event, which is still in the queue.
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_LDWS_END), 0);
    Run();
    EXPECT_NE(log.Text().find("app Ui msg : APP_MSG_ID_UI_LDWS_END, display:0, led:1\n"), std::string::npos);
    // The warning counts as running until its end event has been handled, so the number drops to 0
    // only after Run().
    EXPECT_EQ(g_tarskInfo.adasWarning, 0);
    EXPECT_EQ(AppAdasEndTimeout(APP_TIMER_ID_STOP_TIMEOUT), 0) << "not a warning timer";

    Post(APP_MSG_ID_UI_PCWS_REAR);
    Run();
    // Audio, display and LED are all 1 here, so the values stored above for LDWS do not leak into
    // another warning's line.
    EXPECT_NE(log.Text().find("app Ui msg : APP_MSG_ID_UI_PCWS_REAR. audio:1, display:1, led:1\n"), std::string::npos);
}

TEST_F(EventStateMachine, AdasRegionsGoToTheRecorderInItsBlock)
{
    // The vertical and the horizontal request of a camera share one recorder command. The two
    // values travel in the same fields either way, so the command alone does not tell which of the
    // two was asked for.
    const struct {
        int ipc;
        int command;
    } cases[] = {
        {IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_VERTICAL, IPC_MSG_ID_QUONTA_ADAS_FRONT_REGION},
        {IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_HORIZON, IPC_MSG_ID_QUONTA_ADAS_FRONT_REGION},
        {IPC_MSG_ID_TARSK_ADAS_REAR_REGION_VERTICAL, IPC_MSG_ID_QUONTA_ADAS_REAR_REGION},
        {IPC_MSG_ID_TARSK_ADAS_REAR_REGION_HORIZON, IPC_MSG_ID_QUONTA_ADAS_REAR_REGION},
    };
    // Goes up by 10 per case, giving the pairs 10/11, 20/21, 30/31 and 40/41. A block that still
    // held the previous case's values would fail, as would one with left and right swapped.
    int32_t value = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ipc);
        const int32_t values[2] = {value, value + 1};
        FromIpc(c.ipc, values, int(sizeof values));
        Run();
        QUONTA_INFO q;
        // The wrapper ends the test if no matching record arrives; q has no initial value and must
        // not be read then.
        ASSERT_NO_FATAL_FAILURE(TakeRecord(IPC_MSG_TYPE_QUONTA, c.command, QUONTA_INFO_SIZE, &q));
        EXPECT_EQ(q.adasParam.ldwsLeftAngle, value);
        EXPECT_EQ(q.adasParam.ldwsRightAngle, value + 1);
        value += 10;
    }
    LogCapture log;
    const int32_t values[2] = {1, 2};
    FromIpc(IPC_MSG_ID_TARSK_ADAS_REGION_SAVE, values, int(sizeof values));
    Run();
    EXPECT_EQ(Sent(), std::vector<int>{}) << "saving sends nothing";
    // Sending nothing has to be the work of a handler that knows the id, not the result of an id
    // that nobody handles.
    EXPECT_EQ(log.Text().find("Unknown msg"), std::string::npos);
}

// ------------------------------------------------------------ the real supervisor

class TarskShock : public bbtest::TarskWithStandIns {
protected:
    void SetUp() override
    {
        TarskWithStandIns::SetUp();
        IPCMessageInit(0, "tarsk-event-test");
    }
    void Send(int id, const void* data, int length) { bbtest::SendToTarsk(id, data, length); }
    // The next recorder command with this id; the others are skipped.
    bool Expect(int id, IPC_MSG* out, std::chrono::milliseconds wait = std::chrono::seconds(15))
    {
        // Commands that are skipped are gone from the queue, so waits have to follow the order in
        // which the supervisor sends. False means that the time ran out, which the test also uses
        // to show that a command did not come.
        return bbtest::AwaitIpc(IPC_MSG_TYPE_QUONTA, id, out, wait);
    }
};

// A shock held for 4 s: the G-sensor posts at once and again after 3 s;
// the first becomes the event command, the second finds the event running.
TEST_F(TarskShock, ShockBecomesOneEventAndTheReportsEndIt)
{
    StartTarsk({}, {"BB_DEBUG_APP=2", "BB_TEST_RECORD_TIMEOUTS=60000,60000,60000"});
    // The card-ready path, or the tester's stand-in for it.
    if (!bbtest::WaitFor([&] { return Logged("APP_MSG_ID_SYSTEM_SD0_INSERT"); }, std::chrono::seconds(5))) {
        // Sent only if the insert was not logged within 5 seconds, so that the supervisor does not
        // see the card inserted twice. The message carries the event id and a zero.
        const int32_t insert[2] = {APP_MSG_ID_SYSTEM_SD_INSERT, 0};
        Send(IPC_MSG_ID_TARSK_IPC_TESTER, insert, int(sizeof insert));
    }
    IPC_MSG cmd;
    ASSERT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_START, &cmd)) << Log();
    QUONTA_INFO q;
    // The block is copied out of the message's raw bytes, marked as recording and returned as the
    // started report, the way the recorder echoes it. The same block is used again for the event's
    // started report.
    std::memcpy(&q, cmd.payload, sizeof q);
    q.recordStatus = 1;
    Send(IPC_MSG_ID_TARSK_ENCODING_STARTED, &q, int(sizeof q));
    // The shock must not come before this line is logged: until the supervisor has handled the
    // started report it may still refuse an event as coming while the recording is stopped.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Logged("APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)"); })) << Log();
    // The recording enables the G-sensor again. A shake from then on is
    // seen, also while its first window of samples fills: at once or
    // within a second, and still held three seconds after.
    ASSERT_TRUE(bbtest::WaitFor([&] {
        // The sensor may be switched on and off several times during the start, so the last enable
        // is compared with the last disable. After enable, disable, enable the last enable lies
        // further on and the wait ends; after enable, disable it goes on.
        const std::string log = Log();
        const size_t enabled = log.rfind("[Gsensor Driver] thread enable");
        const size_t disabled = log.rfind("[Gsensor Driver] thread disable");
        return enabled != std::string::npos && (disabled == std::string::npos || enabled > disabled);
    })) << Log();

    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"shock", "2.5", "--hold", "4"}, &out), 0) << out;
    ASSERT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR, &cmd, std::chrono::seconds(5))) << Log();
    // Proves that the second post really came and was refused. Without it, the missing second
    // command could simply mean that the shock was posted once.
    ASSERT_TRUE(bbtest::WaitFor(
        [&] { return Logged("[ERROR] Already event(1) record is started. gsensor event record reqeust is cancel."); },
        std::chrono::seconds(5)))
        << Log();
    EXPECT_FALSE(Expect(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR, &cmd, std::chrono::milliseconds(1500)))
        << "one event for one shock";

    // The reports are held back until the refusal has been seen. A stopped report sent earlier
    // would clear the event, and the second post of the same shock would then be accepted as a new
    // one.
    Send(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED, &q, int(sizeof q));
    const std::string file = "/mnt/mmc/EVENT/20250301_101500_EVT_1.avi";
    Send(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, file.c_str(), int(file.size() + 1));
    ASSERT_TRUE(bbtest::WaitFor([&] { return Logged("app Ui msg : APP_MSG_ID_UI_GSENSOR_END"); })) << Log();
    EXPECT_TRUE(Logged("app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED\n")) << Log();
    EXPECT_TRUE(Logged("APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(" + file + ")")) << Log();
    // Two posts for one shock, the accepted one and the refused one. The newline in the searched
    // text keeps longer names such as APP_MSG_ID_UI_GSENSOR_END out of the count.
    EXPECT_EQ(LogCount("app Ui msg : APP_MSG_ID_UI_GSENSOR\n"), 2u) << Log();

    // The next shock makes the next event.
    ASSERT_EQ(sb_.run("bbsim", {"shock", "2.5", "--hold", "0.3"}, &out), 0) << out;
    // Held for 0.3 s, this shock is over long before the 3 s after which the sensor would post
    // again. The command shows that the stopped report really cleared the first event.
    EXPECT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_GSENSOR, &cmd, std::chrono::seconds(5))) << Log();
}

}  // namespace
