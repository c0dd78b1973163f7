// Record-mode control and the record part of the state machine: what follows
// each stop-request type, the one pending stop, the start and stop commands
// the recorder gets, the recorder's reports and errors; then the real
// supervisor with a stand-in recorder that the test plays through the real
// IPC service (card ready, start, heartbeat, stop and their time-outs), and
// with the real recorder.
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
#include "app_drivers.h"
#include "app_ids.h"
#include "app_process.h"
#include "app_quonta_info.h"
#include "app_record.h"
#include "app_ui.h"
#include "ipc_ids.h"
#include "ipc_peer.h"
#include "process.h"
#include "settings_access.h"
#include "system_msg.h"
#include "tarsk_fixture.h"
#include "tarsk_harness.h"
#include "temp.h"

namespace {

using tarsktest::LogCapture;
using tarsktest::Posted;

// Marks "nothing expected" in the follow-up table below. With it as command the power command is
// not compared at all, and with it as posted the own queue must be empty, so the 0 beside it in
// subtype or param is mere filler.
constexpr int kNone = -1;

SYSTEM_MSG Event(int id, int param1 = 0, int param2 = 0)
{
    return SystemMessageMake(APP_MSG_TYPE_UI, id, param1, param2);
}

// Drives the state machine one event at a time within the test process. No loop runs here: events
// the code posts to itself stay put until a test takes them and, where it needs to, dispatches
// them by hand, and commands for the recorder are read back from its IPC queue.
class RecordControl : public tarsktest::SupervisorCore {
protected:
    RecordControl() : SupervisorCore(false) {}

    // Dispatches one event; the cycle's answer.
    int Dispatch(int id, int param1 = 0)
    {
        SYSTEM_MSG m = Event(id, param1);
        // Filled with -2 before each cycle, so a power command left over from an earlier dispatch
        // can't satisfy a check that follows this one.
        out_ = {-2, -2};
        return AppUiDispatch(&m, &out_);
    }
    AppPowerCommand out_{0, 0};
};

// ------------------------------------------------------------ what follows a stop

struct FollowUp {
    // One row: the state before the recorder's stopped report and what the report must lead to.
    // For example, {7, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_PARK_START, 1} says that a stop of type 7
    // in DRIVE lets the cycle go on and posts a PARK start with param1 = 1.
    int type;
    int mode;      // 0 DRIVE, 1 PARK
    int autoPark;  // setting 3
    int parkMode;  // setting 212
    int command;   // power command the cycle ends with, kNone: it goes on
    int subtype;
    int posted;  // event posted to the own queue, kNone: none
    int param;
};

// Each row goes through a single dispatch of the stopped report. That report must read the pending
// type, choose the follow-up, and also clean up: pending type, record status and the three
// supervision timers all have to be cleared whatever the type was.
TEST_F(RecordControl, EachStopTypeLeadsToItsFollowUp)
{
    // Type 19 is the one type with several rows, because its follow-up depends on the settings:
    // autoPark 1 with parkMode 0 or 1 gives a reset of subtype 1, while autoPark 0, or autoPark 2
    // with parkMode 2, gives the ACC power-off.
    const FollowUp table[] = {
        {-1, 0, 1, 0, kNone, 0, kNone, 0},
        {0, 0, 1, 0, kNone, 0, kNone, 0},
        {1, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_DRIVE_START_AUTO, 1},
        {2, 0, 1, 0, kNone, 0, kNone, 0},
        {3, 1, 1, 0, kNone, 0, APP_MSG_ID_UI_DRIVE_START, 1},
        {4, 1, 1, 0, kNone, 0, kNone, 0},
        {5, 1, 1, 0, kNone, 0, kNone, 0},
        {6, 1, 1, 0, kNone, 0, APP_MSG_ID_UI_DRIVE_START, 1},
        {7, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_PARK_START, 1},
        {8, 0, 1, 0, MICOM_CMD_KEY_POWER_OFF, 0, kNone, 0},
        {9, 0, 1, 0, MICOM_CMD_RESET, 0, kNone, 0},
        {10, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_SETTING_FACTORY_RESET, 0},
        {11, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0},
        {12, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2},
        {13, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 2},
        {14, 0, 1, 0, MICOM_CMD_HITH_TEMP_OFF, 0, kNone, 0},
        {15, 0, 1, 0, MICOM_CMD_VOLTAGE_CUT_OFF, 0, kNone, 0},
        {16, 1, 1, 0, MICOM_CMD_PARK_TIME_OUT, 0, kNone, 0},
        {17, 0, 1, 0, kNone, 0, kNone, 0},
        {18, 0, 1, 0, MICOM_CMD_RESET, 2, kNone, 0},
        {19, 0, 1, 0, MICOM_CMD_RESET, 1, kNone, 0},
        {19, 0, 1, 1, MICOM_CMD_RESET, 1, kNone, 0},
        {19, 0, 0, 0, MICOM_CMD_ACC_POWER_OFF, 0, kNone, 0},
        {19, 0, 2, 2, MICOM_CMD_ACC_POWER_OFF, 0, kNone, 0},
        {20, 0, 1, 0, MICOM_CMD_DCOUT_POWER_OFF, 0, kNone, 0},
        {21, 0, 1, 0, MICOM_CMD_RESET, 3, kNone, 0},
        {22, 0, 1, 0, MICOM_CMD_RESET, 4, kNone, 0},
        {23, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_DRIVE_START_AUTO, 1},
        {24, 1, 1, 0, kNone, 0, APP_MSG_ID_UI_PARK_START_AUTO, 1},
        {25, 0, 1, 0, kNone, 0, APP_MSG_ID_SYSTEM_SD_INSERT, 0},
        {26, 0, 1, 0, MICOM_CMD_RESET, 5, kNone, 0},
        {27, 0, 1, 0, MICOM_CMD_RESET, 6, kNone, 0},
        {28, 0, 1, 0, MICOM_CMD_RESET, 7, kNone, 0},
        {29, 0, 1, 0, MICOM_CMD_RESET, 8, kNone, 0},
        {30, 0, 1, 0, MICOM_CMD_RESET, 9, kNone, 0},
        {31, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_RECORD_ERROR_RESTART, 0},
        {32, 0, 1, 0, MICOM_CMD_RESET, 10, kNone, 0},
        {33, 0, 1, 0, kNone, 0, kNone, 0},
        {34, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_SD_WRITE_PROTECT_ERROR, 0},
        {35, 0, 1, 0, kNone, 0, kNone, 0},
        {37, 0, 1, 0, kNone, 0, kNone, 0},
        {38, 0, 1, 0, kNone, 0, APP_MSG_ID_UI_DRIVE_START, 1},
        {39, 1, 1, 0, kNone, 0, APP_MSG_ID_UI_PARK_START, 1},
        {40, 1, 1, 0, kNone, 0, APP_MSG_ID_UI_PARK_START, 1},
        {41, 0, 1, 0, kNone, 0, kNone, 0},
    };
    for (const FollowUp& f : table) {
        SCOPED_TRACE("stop type " + std::to_string(f.type) + " mode " + std::to_string(f.mode) + " autoPark " +
                     std::to_string(f.autoPark) + " parkMode " + std::to_string(f.parkMode));
        // Both settings are written for every row, since the store keeps what the row before
        // saved; the type 19 rows change them and the rows after those expect autoPark 1 and
        // parkMode 0 again.
        ASSERT_EQ(SaveSettingValue(SETTING_ID_AUTO_PARK, f.autoPark), 1);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_MODE, f.parkMode), 1);
        g_tarskInfo.recordMode = f.mode;
        // Set to recording so that the check for 0 after the dispatch proves that the report
        // cleared it.
        g_tarskInfo.recordStatus = 1;
        g_app.stopRequestType = f.type;
        // Ten minutes is far longer than the test, so a timer found stopped afterwards was killed
        // by the report and did not simply run out.
        for (int t : {APP_TIMER_ID_STOP_TIMEOUT, APP_TIMER_ID_START_TIMEOUT, APP_TIMER_ID_HEARTBEAT})
            StartTimer(t, 600000);

        const int result = Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED);

        if (f.command == kNone) {
            EXPECT_EQ(result, APP_UI_CONTINUE);
        } else {
            EXPECT_EQ(result, APP_UI_RETURN);
            EXPECT_EQ(out_.command, f.command);
            EXPECT_EQ(out_.subtype, f.subtype);
        }
        // Taken in every round, also when nothing is expected; an event left in the queue would be
        // counted against the next row.
        const std::vector<Posted> posted = TakePosted();
        if (f.posted == kNone) {
            // The streamed part of a gtest check is evaluated only when the check fails, so
            // front() is not called on an empty vector here.
            EXPECT_TRUE(posted.empty()) << posted.front().id;
        } else {
            // Fatal, because the next lines index the first element.
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].id, f.posted);
            EXPECT_EQ(posted[0].param1, f.param);
        }
        // The type is used up by the report. Were it left pending, the next stop request would be
        // refused and a later report would repeat this follow-up.
        EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
        EXPECT_EQ(g_tarskInfo.recordStatus, 0);
        for (int t : {APP_TIMER_ID_STOP_TIMEOUT, APP_TIMER_ID_START_TIMEOUT, APP_TIMER_ID_HEARTBEAT})
            EXPECT_EQ(IsTimerStart(t), 0) << "timer " << t;
    }
}

// The live variant of the stopped report must take the same path: a pending reset ends the cycle
// with the power command, and a pending live-off lets it go on but is still cleared.
TEST_F(RecordControl, LiveStoppedRunsTheSameFollowUp)
{
    g_app.stopRequestType = APP_STOP_RESET;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_LIVE_STOPPED), APP_UI_RETURN);
    EXPECT_EQ(out_.command, MICOM_CMD_RESET);
    g_app.stopRequestType = APP_STOP_LIVE_OFF;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_LIVE_STOPPED), APP_UI_CONTINUE);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_NONE);
}

// ------------------------------------------------------------ the one pending stop

TEST_F(RecordControl, StopCommandByTypeAndOnlyOnePending)
{
    // The type decides which of the two stop commands the recorder gets: 8, 19, 20, 28, 29 and 30
    // send the power-off stop, while 0, 2, 9 and 21 send the plain one.
    struct Case {
        int type;
        int command;
    } cases[] = {{8, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP},  {19, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP},
                 {20, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP}, {28, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP},
                 {29, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP}, {30, IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP},
                 {2, IPC_MSG_ID_QUONTA_ENCODING_STOP},           {9, IPC_MSG_ID_QUONTA_ENCODING_STOP},
                 {21, IPC_MSG_ID_QUONTA_ENCODING_STOP},          {0, IPC_MSG_ID_QUONTA_ENCODING_STOP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The round before leaves its type pending, and a pending type makes AppRecordStop refuse,
        // so it has to be cleared first.
        g_app.stopRequestType = APP_STOP_NONE;
        g_tarskInfo.recordStatus = 1;
        // A non-zero value, so that the check below can see the stop reset it.
        g_tarskInfo.snapshotStatus = 4;
        StartTimer(APP_TIMER_ID_HEARTBEAT, 600000);
        ASSERT_EQ(AppRecordStop(0, 0, 0, c.type), 1);
        std::vector<IPC_MSG> sent = TakeIpc(IPC_MSG_TYPE_QUONTA);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, c.command);
        EXPECT_EQ(sent[0].length, QUONTA_INFO_SIZE);
        EXPECT_EQ(g_app.stopRequestType, c.type);
        EXPECT_EQ(g_tarskInfo.recordStatus, 0);
        EXPECT_EQ(g_tarskInfo.snapshotStatus, 0);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_STOP_TIMEOUT), 1);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HEARTBEAT), 0);

        // A second stop before the recorder answered: refused, nothing sent.
        KillTimer(APP_TIMER_ID_STOP_TIMEOUT);
        // The stop timer was killed just before this call, so if the refused request armed it
        // again the last check of the round would notice. The returned 0, the empty queue and the
        // unchanged type show that the first request stays in force.
        EXPECT_EQ(AppRecordStop(1, 1, 1, APP_STOP_POWER_KEY), 0);
        EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_QUONTA).empty());
        EXPECT_EQ(g_app.stopRequestType, c.type);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_STOP_TIMEOUT), 0) << "the timers are left as they were";
    }
}

// In these rows a result of 0 leaves the pending type as it was, while a result of 1 turns a
// pending type above 0 into 0, which has no follow-up in the table above. With type 14 pending,
// BATTERY_DC_OUT gives 1 and leaves 0, but TEMP_POWER_OFF gives 0 and leaves 14. Pending -1 and 0
// give 1 and stay unchanged.
TEST_F(RecordControl, StopDuplicateCheckTable)
{
    struct Case {
        int pending, command, result, after;
    } cases[] = {
        {-1, APP_MSG_ID_SYSTEM_SD_INSERT, 1, -1},
        {0, APP_MSG_ID_UI_KEY_UP, 1, 0},
        {8, APP_MSG_ID_UI_BATTERY_DC_OUT, 0, 8},
        {15, APP_MSG_ID_SYSTEM_SD_INSERT, 0, 15},
        {16, APP_MSG_ID_UI_KEY_UP, 0, 16},
        {14, APP_MSG_ID_UI_BATTERY_DC_OUT, 1, 0},
        {14, APP_MSG_ID_UI_TEMP_POWER_OFF, 0, 14},
        {14, APP_MSG_ID_SYSTEM_SD_INSERT, 0, 14},
        {9, APP_MSG_ID_UI_BATTERY_DC_OUT, 1, 0},
        {9, APP_MSG_ID_UI_TEMP_POWER_OFF, 1, 0},
        {9, APP_MSG_ID_SYSTEM_SD_INSERT, 0, 9},
        {29, APP_MSG_ID_UI_KEY_UP, 1, 0},
        {11, APP_MSG_ID_SYSTEM_SD_REMOVE, 1, 0},
        {17, APP_MSG_ID_UI_BATTERY_ACC_IN, 1, 0},
        {23, APP_MSG_ID_UI_BATTERY_LOW_VOLTAGE, 1, 0},
        {31, APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, 1, 0},
        {13, APP_MSG_ID_UI_RECORD_START_BY_GUI, 0, 13},
        {40, APP_MSG_ID_UI_DRIVE_START, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pending) + "/" + std::to_string(c.command));
        g_app.stopRequestType = c.pending;
        EXPECT_EQ(AppStopDuplicateCheck(c.command), c.result);
        EXPECT_EQ(g_app.stopRequestType, c.after);
    }
}

// Changing the type of a pending stop works for some types and is ignored for others. Asking for 3
// while 7 is pending gives 3, but asking for 3 while 8 is pending leaves 8, so the power-off that
// was already requested isn't lost.
TEST_F(RecordControl, StopTypeChangeKeepsPendingPowerAndResetStops)
{
    struct Case {
        int pending, type, after;
    } cases[] = {{-1, 9, 9}, {0, 9, 9},  {7, 3, 3}, {17, 9, 9},  {23, 9, 9},  {24, 9, 9},  {25, 9, 9},
                 {31, 9, 9}, {33, 9, 9}, {8, 3, 8}, {16, 9, 16}, {20, 7, 20}, {32, 1, 32}, {29, 3, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pending) + " -> " + std::to_string(c.type));
        g_app.stopRequestType = c.pending;
        AppStopRequestTypeChange(c.type);
        EXPECT_EQ(g_app.stopRequestType, c.after);
    }
}

// ------------------------------------------------------------ start

TEST_F(RecordControl, StartCommandByTypeAndMode)
{
    // Start type 0 sends the same command in both modes and leaves the mode to the record that
    // travels with it; type 1 picks the DRIVE or PARK command by recordMode. The CO2 timer depends
    // on the mode alone and is armed in DRIVE.
    struct Case {
        int mode, startType, command;
        bool co2Timer;
    } cases[] = {{0, 0, IPC_MSG_ID_QUONTA_ENCODING_START, true},
                 {1, 0, IPC_MSG_ID_QUONTA_ENCODING_START, false},
                 {0, 1, IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START, true},
                 {1, 1, IPC_MSG_ID_QUONTA_ENCODING_PARK_START, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.startType));
        // The DRIVE case before has armed the CO2 timer; without this the PARK case would find it
        // still running and fail.
        KillAllTimer();
        g_tarskInfo.recordMode = c.mode;
        ASSERT_EQ(AppRecordStart(c.startType, 1), 1);
        QUONTA_INFO q;
        // TakeRecord makes fatal checks of its own, and those end just the helper. The wrapper
        // ends this test as well, so q is not read when no matching record came.
        ASSERT_NO_FATAL_FAILURE(TakeRecord(IPC_MSG_TYPE_QUONTA, c.command, QUONTA_INFO_SIZE, &q));
        EXPECT_EQ(q.recordMode, c.mode);
        EXPECT_EQ(q.returnMute, 1) << "the mute travels with the start";
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_START_TIMEOUT), 1);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HEARTBEAT), 1);
        EXPECT_EQ(IsTimerStart(APP_TIMER_ID_CO2_START_TIMEOUT), c.co2Timer ? 1 : 0);
    }
}

TEST_F(RecordControl, StartRequestsSetTheModeAndRefuseARunningOne)
{
    // Starts from PARK so that the switch to DRIVE made by the request can be seen.
    g_tarskInfo.recordMode = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_DRIVE_START_AUTO, 1), APP_UI_CONTINUE);
    EXPECT_EQ(g_tarskInfo.recordMode, 0);
    EXPECT_EQ(g_tarskInfo.recordStatus, 1) << "marked at once, before the recorder answers";
    std::vector<IPC_MSG> sent = TakeIpc(IPC_MSG_TYPE_QUONTA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START);
    // Read from the raw payload by byte offset, so this line depends on the record's layout and
    // has to follow it if fields before that offset change.
    EXPECT_EQ(sent[0].payload[720], 1) << "the automatic start is silent";

    // No recorder has answered yet. The request is refused on the strength of the status that the
    // first start set by itself, which keeps two quick requests from sending two start commands.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_DRIVE_START), APP_UI_CONTINUE);
    EXPECT_TRUE(TakeIpc(IPC_MSG_TYPE_QUONTA).empty()) << "already recording in DRIVE";

    // The GUI request sends no stop itself; it posts the DRIVE stop to the own queue. The test
    // then dispatches that event by hand, and only this second step sends the command and sets the
    // pending type.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_RECORD_STOP_BY_GUI), APP_UI_CONTINUE);
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_DRIVE_STOP);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_DRIVE_STOP), APP_UI_CONTINUE);
    sent = TakeIpc(IPC_MSG_TYPE_QUONTA);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, IPC_MSG_ID_QUONTA_ENCODING_STOP);
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_DRIVE);
}

// A start report that arrives while modeReady is 0 is held back, parameter included, and
// AppRecordModeSetup posts it again. The 7 is there to show that the parameter survives the
// detour.
TEST_F(RecordControl, EarlyStartReportWaitsForTheModeSetUp)
{
    LogCapture log;
    g_tarskInfo.modeReady = 0;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_PARK_STARTED, 7), APP_UI_CONTINUE);
    EXPECT_NE(log.Text().find("[Wake-up Error] Encoder inited too fast. resend it."), std::string::npos);
    EXPECT_TRUE(TakePosted().empty()) << "not posted back at once: that would spin";

    AppRecordModeSetup(0);
    std::vector<Posted> posted = TakePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, APP_MSG_ID_UI_ENCODING_PARK_STARTED);
    EXPECT_EQ(posted[0].param1, 7);

    // Armed here so that the second delivery can prove it was really handled: a start report
    // accepted after the set-up kills the start time-out, whereas a held one gets no further than
    // its log line.
    StartTimer(APP_TIMER_ID_START_TIMEOUT, 600000);
    EXPECT_EQ(Dispatch(posted[0].id, posted[0].param1), APP_UI_CONTINUE);
    EXPECT_NE(log.Text().find("app Ui msg : APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)"), std::string::npos);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_START_TIMEOUT), 0);
    // A second set-up must find nothing held; otherwise every mode change would replay the old
    // start report.
    AppRecordModeSetup(0);
    EXPECT_TRUE(TakePosted().empty()) << "posted once";
}

TEST_F(RecordControl, TemperatureLevelsAtModeSetUpAndItsEventOnWhenParked)
{
    CTemp temp(DRIVER_ID_TEMP, "Temp Driver", nullptr, false);
    // Nine values far below the expected 95, so that the power-off level read after the set-up
    // can't be one that was already in the driver.
    temp.SetTempThreshold(1, 2, 3, 4, 5, 6, 7, 8, 9);
    g_driverRefs.temp = &temp;
    AppRecordModeSetup(0);
    EXPECT_EQ(temp.GetPowerOffTemp(), 95) << "the levels of the settings store";
    struct Case {
        // The event is switched on just for a PARK start without protection, {1, 0, 1}. A DRIVE
        // start leaves it off, and so does a PARK start with highTempProtect set.
        int recordMode, protect, event;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const Case& c : cases) {
        temp.SetHighTempEvent(0);
        g_tarskInfo.recordMode = c.recordMode;
        g_app.highTempProtect = c.protect;
        Dispatch(c.recordMode ? APP_MSG_ID_UI_ENCODING_PARK_STARTED : APP_MSG_ID_UI_ENCODING_DRIVE_STARTED);
        EXPECT_EQ(temp.GetHighTempEvent(), c.event) << c.recordMode << " " << c.protect;
    }
    g_app.highTempProtect = 0;
    // The driver is a local object, so the global reference has to be dropped before it goes out
    // of scope. The checks above are all non-fatal ones, so a failure there doesn't skip this
    // line.
    g_driverRefs.temp = nullptr;
    int celsius = -1;
    EXPECT_EQ(AppTempRead(&celsius), 0);
    EXPECT_EQ(celsius, -1) << "no driver, no reading";
}

// A late alive report after a stop must not arm the heartbeat again. With no recording to feed it,
// the timer would run out and end the cycle with a reset of subtype 9.
TEST_F(RecordControl, AliveRearmsTheHeartbeatOnlyWhileRecording)
{
    g_tarskInfo.recordStatus = 0;
    Dispatch(APP_MSG_ID_UI_ENCODING_ALIVE);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HEARTBEAT), 0);
    g_tarskInfo.recordStatus = 1;
    Dispatch(APP_MSG_ID_UI_ENCODING_ALIVE);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_HEARTBEAT), 1);
}

TEST_F(RecordControl, RecorderErrors)
{
    // Callback error while stopped: the cycle ends at once.
    g_tarskInfo.recordStatus = 0;
    // With nothing being recorded there is no stopped report to wait for, so the reset is returned
    // from this very cycle.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, 0x31), APP_UI_RETURN);
    EXPECT_EQ(out_.command, MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 8);
    EXPECT_EQ(g_app.encoderErrorCode, 0x31);

    // While recording: stopped with type 29, and the stopped report resets.
    g_tarskInfo.recordStatus = 1;
    // Cleared so that the stop made by the error is accepted; a type still pending would refuse
    // it.
    g_app.stopRequestType = APP_STOP_NONE;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, 2), APP_UI_CONTINUE);
    // The order matters here: the recorder gets the reason for going off before the command that
    // stops it.
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)), (std::vector<int>{IPC_MSG_ID_QUONTA_ENCODING_OFFREASON_UPDATE,
                                                                   IPC_MSG_ID_QUONTA_ENCODING_POWEROFF_STOP}));
    EXPECT_EQ(g_app.stopRequestType, APP_STOP_CALLBACK_ERROR);
    EXPECT_EQ(AppQuontaInfoCopy().offReason, 11);
    // The reset that the error put off is carried out now, through type 29 of the follow-up table,
    // with the same subtype 8 as in the stopped case.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_STOPPED), APP_UI_RETURN);
    EXPECT_EQ(out_.command, MICOM_CMD_RESET);
    EXPECT_EQ(out_.subtype, 8);

    // A signal error never waits for the recorder.
    g_tarskInfo.recordStatus = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_SIGNAL_ERROR, 5), APP_UI_RETURN);
    EXPECT_EQ(out_.subtype, 7);
    EXPECT_EQ(g_tarskInfo.recordStatus, 0);

    // The error report.
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_ERROR_REPORT, 3), APP_UI_RETURN);
    EXPECT_EQ(out_.subtype, 8);
    // An error report is stored with 8192 added, so 3 becomes 8195, while the callback error above
    // kept its 0x31 unchanged. The stored code therefore tells the two sources apart.
    EXPECT_EQ(g_app.encoderErrorCode, 3 + 8192);

    // Encoder test mode: logged, recording goes on.
    g_app.encoderTestMode = 1;
    g_tarskInfo.recordStatus = 1;
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, 2), APP_UI_CONTINUE);
    EXPECT_EQ(Dispatch(APP_MSG_ID_UI_ENCODING_ERROR_REPORT, 2), APP_UI_CONTINUE);
}

// The time-outs are delivered as timer events by hand; the timers themselves are started with ten
// minutes so that the handler can be seen to kill them. Start, heartbeat and stop give the reset
// subtypes 5, 9 and 6. A stop pending for a re-start (31) keeps subtype 6 but has its own banner
// and error code.
TEST_F(RecordControl, SupervisionTimersEndTheCycle)
{
    struct Case {
        int timer, pending, subtype;
        const char* banner;
    } cases[] = {
        {APP_TIMER_ID_START_TIMEOUT, -1, 5, " Encoder start is requested. but encoder didn't response(61440). "},
        {APP_TIMER_ID_HEARTBEAT, -1, 9, " Encoder heart beat is stopped. What?. Encoder process is dead. "},
        {APP_TIMER_ID_STOP_TIMEOUT, 2, 6, " Encoder stop is requested. but encoder didn't response(2). "},
        {APP_TIMER_ID_STOP_TIMEOUT, 31, 6, " Stop is requested for re-start. but stop is failed. System reboot. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        // Lives for one round, so a banner logged by an earlier case can't satisfy the search.
        LogCapture log;
        // Each round ends with test mode on, which would keep the next case from ending the cycle.
        g_app.encoderTestMode = 0;
        g_app.stopRequestType = c.pending;
        StartTimer(c.timer, 600000);
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, c.timer), APP_UI_RETURN);
        EXPECT_EQ(out_.command, MICOM_CMD_RESET);
        EXPECT_EQ(out_.subtype, c.subtype);
        EXPECT_EQ(IsTimerStart(c.timer), 0);
        EXPECT_NE(log.Text().find(c.banner), std::string::npos) << log.Text();
        if (c.pending == 31) {
            EXPECT_EQ(g_app.encoderErrorCode, 48113);
        }

        g_app.encoderTestMode = 1;
        EXPECT_EQ(Dispatch(APP_MSG_ID_UI_TIMER, c.timer), APP_UI_CONTINUE) << "test mode only logs";
    }
}

TEST_F(RecordControl, ParkTimeOutAndSleepDecision)
{
    LogCapture log;
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, 0), 1);  // 6 hours
    AppParkTimeOutSet(1);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT), 1);
    // Milliseconds: 6 hours x 3600 x 1000 = 21600000.
    EXPECT_EQ(g_app.parkTimeoutValue, 21600000);
    AppParkTimeOutSet(1);
    EXPECT_NE(log.Text().find("[Park Record] - Continue Park Time Out. Value - 21600000"), std::string::npos);
    AppParkTimeOutSet(0);
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT), 0);
    EXPECT_EQ(g_app.parkTimeoutRunning, 0);

    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF_TIME, 4), 1);  // always on
    AppParkTimeOutSet(1);
    // With the "always on" setting no timer is armed, yet the running flag is 1. The flag says
    // that the park time-out has been dealt with, so it can't be used to tell whether a timer is
    // pending.
    EXPECT_EQ(IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT), 0);
    EXPECT_EQ(g_app.parkTimeoutRunning, 1);
    EXPECT_NE(log.Text().find("[Park Record] - Park Time Out Disable. Setting value is disble."), std::string::npos);
    AppParkTimeOutStop();

    ASSERT_EQ(SaveSettingValue(SETTING_ID_SLEEP_MODE, 0), 1);
    EXPECT_EQ(AppSleepOffCheck(MICOM_CMD_PARK_TIME_OUT), 0);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_SLEEP_MODE, 1), 1);
    AppSetSleepMode(1, 3);
    // Two conditions are needed for sleep: the setting must be on and the command must be the park
    // time-out. The voltage cut-off fails the second, and it also takes back the sleep mode set on
    // the line before.
    EXPECT_EQ(AppSleepOffCheck(MICOM_CMD_VOLTAGE_CUT_OFF), 0);
    EXPECT_EQ(AppGetSleepMode(), 0);
    EXPECT_EQ(AppSleepOffCheck(MICOM_CMD_PARK_TIME_OUT), 1);
    // Nothing was taken from this queue earlier in the test, so a single message also proves that
    // the two refused checks sent none.
    EXPECT_EQ(Ids(TakeIpc(IPC_MSG_TYPE_QUONTA)), std::vector<int>{IPC_MSG_ID_QUONTA_ENTER_SLEEP});
    ASSERT_EQ(SaveSettingValue(SETTING_ID_SLEEP_MODE, 0), 1);
}

// A recorder that, once started, no longer shows under its name (as one that
// is still being exec'd): the supervisor must not start a second one.
TEST_F(RecordControl, OnlyOneRecorderIsEverStarted)
{
    const std::string bin = sandbox_.root() + "/bin";
    mkdir(bin.c_str(), 0755);
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable and run.
        std::ofstream f(bin + "/quonta");
        // exec replaces the shell without changing the pid, and -a gives the sleep another name.
        // The process thus remains the supervisor's child but can't be found as "quonta". The
        // option belongs to bash, hence the interpreter line.
        f << "#!/bin/bash\necho started >> \"$BB_ROOT/quonta.log\"\nexec -a hidden sleep 30\n";
    }
    chmod((bin + "/quonta").c_str(), 0755);
    AppSetBinPath((bin + "/tarsk").c_str());
    LogCapture log;
    AppQuontaRunCheck();
    ASSERT_TRUE(bbtest::WaitFor([&] { return sandbox_.read("/quonta.log") == "started\n"; }));
    // The further run checks make sense only once the name is gone. Before that the search by name
    // would find the recorder and the test would pass for the wrong reason.
    ASSERT_TRUE(bbtest::WaitFor([&] { return AppIsRunning("quonta") < 0; })) << "hidden under another name";
    AppQuontaRunCheck();
    AppQuontaRunCheck();
    // Gives a second recorder, had one been started, time to write its line to the log file.
    usleep(200000);
    EXPECT_EQ(sandbox_.read("/quonta.log"), "started\n");
    const std::string text = log.Text();
    // First and last occurrence at the same place means that the line was not logged twice.
    EXPECT_EQ(text.find("TARSK run QUONTA."), text.rfind("TARSK run QUONTA.")) << text;
    // The child is still known by the pid kept at its start, which is what lets the run check hold
    // back while the name is missing.
    const pid_t pid = AppChildPid("quonta");
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    ASSERT_TRUE(bbtest::WaitFor([] {
        AppReapChildren();
        return AppChildPid("quonta") < 0;
    }));
    AppSetBinPath(("/" + std::string(200, 'x') + "/tarsk").c_str());  // too long: no program directory again
}

// ------------------------------------------------------------ the real supervisor

class TarskWithStandInRecorder : public bbtest::TarskWithStandIns {
protected:
    TarskWithStandInRecorder() : TarskWithStandIns({"zorail", "fenwik"}) {}
    void SetUp() override
    {
        TarskWithStandIns::SetUp();
        IPCMessageInit(0, "tarsk-record-test");
    }
    // The card-ready path: the card driver reports the card; until its status
    // report is handled, the event it leads to comes from the tester.
    void CardReady()
    {
        // Either log line ends the wait: the card event itself, or the notice that message 205
        // isn't known. Only the first one means that the supervisor has got the card event, so in
        // the other case, and when five seconds pass without either, the tester message is sent
        // instead.
        bool handled =
            bbtest::WaitFor([&] { return Logged("APP_MSG_ID_SYSTEM_SD0_INSERT") || Logged("Unknown msg - 205"); },
                            std::chrono::seconds(5));
        if (!handled || !Logged("APP_MSG_ID_SYSTEM_SD0_INSERT")) Send(IPC_MSG_ID_TARSK_IPC_TESTER, {200, 0});
    }
    // Each value goes out as four bytes; an empty list makes a message without payload, as the
    // alive report uses.
    void Send(int id, const std::vector<int32_t>& ints) { bbtest::SendToTarsk(id, ints.data(), int(ints.size() * 4)); }
    void SendEcho(int id, QUONTA_INFO q) { bbtest::SendToTarsk(id, &q, int(sizeof q)); }
    // The next recorder command with this id (others are skipped).
    bool Expect(int id, IPC_MSG* out, int seconds = 15)
    {
        return bbtest::AwaitIpc(IPC_MSG_TYPE_QUONTA, id, out, std::chrono::seconds(seconds));
    }
    // Plays the recorder: the start command answered with "started".
    QUONTA_INFO StartRecording()
    {
        IPC_MSG cmd;
        EXPECT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_START, &cmd)) << Log();
        EXPECT_EQ(cmd.length, QUONTA_INFO_SIZE);
        QUONTA_INFO q;
        std::memcpy(&q, cmd.payload, sizeof q);
        q.recordStatus = 1;
        SendEcho(IPC_MSG_ID_TARSK_ENCODING_STARTED, q);
        EXPECT_TRUE(bbtest::WaitFor([&] { return Logged("APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)"); })) << Log();
        return q;
    }
    // One report every 200 ms stays well below the 1500 ms heartbeat limit used with it. The
    // steady clock keeps the span right even if the system time is changed meanwhile.
    void AliveFor(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            Send(IPC_MSG_ID_TARSK_ENCODING_ALIVE, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // Waits for the power command first, since the banner has to be in the log by then, and
    // compares their positions to prove that the time-out led to the command.
    void ExpectCycleEnd(const std::string& banner, const std::string& command)
    {
        EXPECT_TRUE(bbtest::WaitFor([&] { return Logged(command); }, std::chrono::seconds(15))) << Log();
        const std::string log = Log();
        const size_t at = log.find(banner);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_LT(at, log.find(command));
        int status = 0;
        // With WNOHANG waitpid returns 0 while the program still runs, so the wait goes on polling
        // and can give up after 20 seconds instead of blocking.
        EXPECT_TRUE(bbtest::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(20)))
            << "the reset ends the program";
        // The process has been reaped here; its number must not be signalled or waited for again,
        // as the system may give it to another process.
        pid_ = -1;
    }
};

TEST_F(TarskWithStandInRecorder, CardReadyStartsRecordingAndLostHeartbeatResets)
{
    StandIn("quonta");
    // The three time-outs are start, heartbeat and stop, in milliseconds. The tests below shorten
    // the one they are about and leave the others at a minute.
    StartTarsk({}, {"BB_DEBUG_APP=2", "BB_TEST_RECORD_TIMEOUTS=4000,1500,1500"});
    CardReady();
    const QUONTA_INFO q = StartRecording();
    EXPECT_EQ(q.recordMode, 0);
    EXPECT_EQ(q.fixedDuration[0], 60000);
    EXPECT_EQ(q.sdRatio[0].infEnable, 1);

    // Alive reports keep it going past the heartbeat and the start time-out.
    AliveFor(std::chrono::milliseconds(4500));
    // The reports ran for 4500 ms, which is three heartbeat periods and more than the 4000 ms
    // allowed for the start, so a supervision that wasn't fed or wasn't stopped would have shown
    // by now.
    EXPECT_FALSE(Logged("Encoder heart beat is stopped")) << Log();
    EXPECT_FALSE(Logged("Encoder start is requested"));

    // A stop the recorder answers, then a new start.
    Send(IPC_MSG_ID_TARSK_DRIVE_STOP, {});
    IPC_MSG cmd;
    ASSERT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_STOP, &cmd)) << Log();
    SendEcho(IPC_MSG_ID_TARSK_ENCODING_STOPPED, q);
    // The number in the log is the pending type, 2 for the DRIVE stop. The new start is sent only
    // after this line, when that stop is finished.
    ASSERT_TRUE(bbtest::WaitFor([&] { return Logged("APP_MSG_ID_UI_ENCODING_STOPPED(2)"); })) << Log();
    Send(IPC_MSG_ID_TARSK_RECORD_START, {});
    // From here on no alive report is sent, so the heartbeat armed with this start runs out.
    StartRecording();

    // Silence: the heartbeat supervision ends the cycle with a reset.
    ExpectCycleEnd(" Encoder heart beat is stopped. What?. Encoder process is dead. ",
                   "AppSystemPowerOff - command:7, subtype:9");
    EXPECT_FALSE(Logged("Encoder stop is requested")) << "the answered stop left no time-out behind";
}

TEST_F(TarskWithStandInRecorder, UnansweredStopResets)
{
    StandIn("quonta");
    // Just the stop time-out is short, so the reset can't come from the start or the heartbeat
    // while the test leaves the stop unanswered.
    StartTarsk({}, {"BB_DEBUG_APP=2", "BB_TEST_RECORD_TIMEOUTS=60000,60000,1500"});
    CardReady();
    StartRecording();
    Send(IPC_MSG_ID_TARSK_RECORD_STOP, {});
    IPC_MSG cmd;
    ASSERT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_STOP, &cmd)) << Log();
    ExpectCycleEnd(" Encoder stop is requested. but encoder didn't response(2). ",
                   "AppSystemPowerOff - command:7, subtype:6");
}

TEST_F(TarskWithStandInRecorder, UnansweredStartResets)
{
    StandIn("quonta");
    StartTarsk({}, {"BB_DEBUG_APP=2", "BB_TEST_RECORD_TIMEOUTS=1500,60000,60000"});
    CardReady();
    IPC_MSG cmd;
    // The command is taken but left unanswered, which shows that the recorder was asked and that
    // the reset comes from the missing reply.
    ASSERT_TRUE(Expect(IPC_MSG_ID_QUONTA_ENCODING_START, &cmd)) << Log();
    ExpectCycleEnd(" Encoder start is requested. but encoder didn't response(61440). ",
                   "AppSystemPowerOff - command:7, subtype:5");
}

// The real recorder: the card-ready path starts it once and it records.
TEST_F(TarskWithStandInRecorder, WithTheRealRecorderRecordingStarts)
{
    const std::string recorder = bin_ + "/quonta";
    // The link can't be created while a file of that name exists, so whatever is there is removed;
    // the result doesn't matter, as there may be nothing.
    unlink(recorder.c_str());
    ASSERT_EQ(symlink((bbtest::BinDir() + "/quonta").c_str(), recorder.c_str()), 0);
    // The heartbeat is the short one, at 3 seconds, so the real recorder has to report more often
    // than that or the test ends in a reset.
    StartTarsk({}, {"BB_DEBUG_APP=4", "BB_TEST_RECORD_TIMEOUTS=60000,3000,60000"});
    CardReady();
    ASSERT_TRUE(bbtest::WaitFor([&] { return Logged("APP_MSG_ID_UI_ENCODING_STARTED(returnMute:0)"); },
                                std::chrono::seconds(30)))
        << Log();
    // Its heartbeat keeps the (shortened) supervision satisfied.
    auto alives = [&] {
        // The log is copied once per count, so all the matches come from the same state of a file
        // that is still growing.
        const std::string log = Log();
        size_t n = 0;
        for (size_t p = log.find("app Ui msg : APP_MSG_ID_UI_ENCODING_ALIVE\n"); p != std::string::npos;
             p = log.find("app Ui msg : APP_MSG_ID_UI_ENCODING_ALIVE\n", p + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(bbtest::WaitFor([&] { return alives() >= 5; }, std::chrono::seconds(20))) << Log();
    EXPECT_FALSE(Logged("Encoder heart beat is stopped")) << Log();
    auto infFiles = [&] {
        std::string out;
        sb_.run("/bin/ls", {sb_.path("/mnt/mmc/INF")}, &out);
        return out;
    };
    ASSERT_TRUE(
        bbtest::WaitFor([&] { return infFiles().find("_INF_") != std::string::npos; }, std::chrono::seconds(20)))
        << Log();
    // The supervisor is ended in an orderly way before the .avi check, because the recorder
    // completes its file when it is stopped.
    sb_.stop(pid_, SIGTERM);
    pid_ = -1;
    EXPECT_NE(infFiles().find(".avi"), std::string::npos) << "the recorder completed its file: " << infFiles();
    const std::string log = Log();
    // Counts every start line and expects exactly one, so a recorder that was never started fails
    // here just as a second one does.
    size_t runs = 0;
    for (size_t p = log.find("TARSK run QUONTA."); p != std::string::npos; p = log.find("TARSK run QUONTA.", p + 1))
        ++runs;
    EXPECT_EQ(runs, 1u);
}

}  // namespace
