// State machine: timer expiries. Every expiry of the supervisor's timers
// arrives as APP_MSG_ID_UI_TIMER with the timer id.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app_card_files.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_state_event.h"
#include "app_state_gui.h"
#include "app_threads.h"
#include "app_transfer_queue.h"
#include "app_ui.h"
#include "cmd_runner.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "micom_cmd.h"
#include "timer_service.h"

namespace {

// Turns each timer expiry into its action: a recorder that missed its time leads to a reset, card
// errors are announced again, and automatic tests post the messages a user or sensor would cause.
// AppUiTimer picks the handler by timer id, and the handlers for the recorder and the card return
// the result that may end the message loop. The test timers keep their periods and turn in g_app
// and re-arm themselves, so a test goes on until its timer is killed.
constexpr int kStartTimeoutCode = 61440;       // 0xF000
// Added to the start code: 61440 + 3840 = 65280, or 0xFF00, with a rear camera, against 0xF000
// without one.
constexpr int kStartTimeoutRearCode = 3840;    // 0xF00, a rear camera is connected
constexpr int kStopRestartFailedCode = 48113;  // 0xBBF1
constexpr int kKernelLogLines = 10;
// Kept outside the turn values 1 to 3 of autoEventType, so the cycle never reaches it by itself.
constexpr int kAutoEventGsensorOnly = 0x1000;

// A write-protected card in PARK is announced this often before the unit
// goes off (the error's own announcement counts as the first).
constexpr int kWriteProtectAnnouncements = 3;

// A line between two lines of `width` times `c`.
void Banner(int width, const std::string& text, char c = '*')
{
    // Adds the line end itself, so the text comes without one.
    AppLogRuled(-1, c, width, "%s\n", text.c_str());
}

// The banner of a recorder that did not answer. In encoder test mode that
// only stops the automatic tests (true), told in a second line.
bool NoAnswer(int width, const std::string& text)
{
    const bool testMode = g_app.encoderTestMode > 0;
    // Stops the tests before anything is logged; the caller then returns without a reset when this
    // function gives true.
    if (testMode) AppKillAutoTestTimers();
    const std::string rule(size_t(width), '*');
    AppLog(-1, "%s\n", rule.c_str());
    AppLog(-1, "%s\n", text.c_str());
    if (testMode) {
        std::string line = " Encoder Test Mode(" + std::to_string(g_app.encoderTestMode) + "). Ignore encoder error. ";
        // Pads the second line to the width of the first: the 45 characters for mode 1 get 19
        // spaces under the 64 of the heartbeat text. The size test matters because the unsigned
        // difference would wrap to a huge count.
        if (line.size() < text.size()) line.append(text.size() - line.size(), ' ');
        AppLog(-1, "%s\n", line.c_str());
    }
    AppLog(-1, "%s\n", rule.c_str());
    return testMode;
}

// The kernel's last lines, for the log of a recorder that died.
void KernelTail()
{
    std::string out;
    // The tail is only an aid for the log, so a failed command is passed over and the reset goes
    // on.
    if (BBSystemOutput("dmesg", &out) != 0) return;
    size_t pos = out.size();
    for (int n = 0; n <= kKernelLogLines && pos > 0; ++n) pos = out.rfind('\n', pos - 1);
    AppLog(-1, "%s\n", out.substr(pos == std::string::npos ? 0 : pos + 1).c_str());
}

// The recorder never confirmed a stop, so AppUiEncodingStopped won't run for it; user data is
// switched off here and the unit is reset.
int StopTimeout(AppPowerCommand* out)
{
    KillTimer(APP_TIMER_ID_STOP_TIMEOUT);
    char text[128];
    std::snprintf(text, sizeof text, " Encoder stop is requested. but encoder didn't response(%d). ",
                  g_app.stopRequestType);
    if (NoAnswer(61, text)) return APP_UI_CONTINUE;
    AppUserDataDisable();
    // A stop meant to restart recording can't lead to that any more. The type is changed to an
    // error stop before the reset, and a code of its own records the reason.
    if (g_app.stopRequestType == APP_STOP_ERROR_RESTART) {
        g_app.stopRequestType = APP_STOP_CALLBACK_ERROR;
        g_app.encoderErrorCode = kStopRestartFailedCode;
        Banner(68, " Stop is requested for re-start. but stop is failed. System reboot. ");
    }
    return AppUiReset(out, 6);
}

// The recorder gave no start report in time. AppUiEncodingRunning extends this time while the
// recorder is still at work on its start.
int StartTimeout(AppPowerCommand* out)
{
    KillTimer(APP_TIMER_ID_START_TIMEOUT);
    // Stored before the test mode check, so the code is kept even when no reset follows.
    g_app.encoderStartTimeoutCode =
        kStartTimeoutCode + (DeviceDrvIsRearCamConnected(0) > 0 ? kStartTimeoutRearCode : 0);
    AppLog(0, "CH0 HCOUNT/VCOUNT:%d, CH1 HCOUNT/VCOUNT:%d\n", 0, 0);
    char text[128];
    std::snprintf(text, sizeof text, " Encoder start is requested. but encoder didn't response(%d). ",
                  g_app.encoderStartTimeoutCode);
    if (NoAnswer(62, text)) return APP_UI_CONTINUE;
    return AppUiReset(out, 5);
}

// Expires when AppUiEncodingAlive has not restarted the timer within its period.
int HeartbeatLost(AppPowerCommand* out)
{
    KillTimer(APP_TIMER_ID_HEARTBEAT);
    const char* text = " Encoder heart beat is stopped. What?. Encoder process is dead. ";
    if (NoAnswer(64, text)) return APP_UI_CONTINUE;
    // Fetched only for a real reset; in test mode the handler has already returned.
    KernelTail();
    return AppUiReset(out, 9);
}

void ParkTimeout()
{
    // One expiry is enough: the timer ends here and the posted message carries the timeout on.
    KillTimer(APP_TIMER_ID_PARK_TIMEOUT);
    Banner(14, " Park Timeout ");
    AppSendUiMsg(APP_MSG_ID_UI_BATTERY_PARK_TIMEOUT);
}

// The card's error told again while it lasts. A write-protected card in
// PARK switches the unit off at the third repetition; in DRIVE (count 0) it
// is announced for ever.
int ErrorAnnounce(AppPowerCommand* out)
{
    // The status is read anew at each expiry, so the prompt follows a card whose error has
    // changed; a status without a case stays silent.
    AppLog(0, ">>>>> APP_TIMER_ID_ERROR_ANNOUNCE %d <<<<<\n", g_tarskInfo.sdStatus);
    switch (g_tarskInfo.sdStatus) {
        case 0:
            AppPlayPrompt(kSoundNoSd, 0);
            break;
        case 2:
        case 3:
            AppPlayPrompt(kSoundSdError, 0);
            break;
        case 4:
            AppPlayPrompt(kSoundNotSupport, 0);
            break;
        case 6:
            AppPlayPrompt(kSoundSdReverse, 0);
            break;
        case 8:
            // A count of 1 goes to 2 and 3 with a prompt each time, and at 4 the power-off command
            // is returned instead. A count of 0 fails the first test, so it is never raised.
            if (g_app.writeProtectCount > 0 && ++g_app.writeProtectCount > kWriteProtectAnnouncements)
                return AppUiReturnCommand(out, MICOM_CMD_ACC_POWER_OFF, 0);
            AppPlayPrompt(kSoundSdError, 0);
            break;
        default:
            break;
    }
    return APP_UI_CONTINUE;
}

void TimeAdjust()
{
    const std::string rule(63, '*');
    std::string line = "* System Time Adjust";
    // Fills the line up to the rule's width: 20 characters, 42 spaces and the closing star make
    // 63.
    line.append(rule.size() - 1 - line.size(), ' ');
    line += '*';
    AppLog(0, "%s\n", rule.c_str());
    AppLog(0, "%s\n", line.c_str());
    AppLog(0, "%s\n", rule.c_str());
    // Called between the rules, so whatever it logs stands inside the banner.
    AppRtcTimeAdjust();
    AppLog(0, "%s\n", rule.c_str());
}

// ---- Automatic tests: the timers the card's trigger files start ----

bool Parked()
{
    return g_tarskInfo.recordMode == 1;
}

// Looks at the requested state, which is 1 from the start request on and not just from the
// recorder's report.
bool Recording()
{
    return g_tarskInfo.recordStatus == 1;
}

// Ends the old run before the new time is set, which lets the interval differ from one expiry to
// the next.
void Rearm(int id, int64_t seconds)
{
    KillTimer(id);
    AppStartTimerSeconds(id, seconds);
}

// The next automatic event, in turn: in DRIVE G-sensor and manual, in PARK
// G-sensor, manual and motion. The G-sensor-only type of timer 22 stays.
void AutoEventCycle(bool gsensorOnlyAllowed)
{
    // A reference, so the turn is stored in g_app and also carries over between the fixed and the
    // random event test.
    int& type = g_app.autoEventType;
    if (gsensorOnlyAllowed && type == kAutoEventGsensorOnly) {
        AppSendUiMsg(APP_MSG_ID_UI_GSENSOR);
    } else if (type == 1) {
        AppSendUiMsg(APP_MSG_ID_UI_MANUAL);
        // The stored type is the event just sent. In PARK it runs 1, 2, 3, 1; in DRIVE type 2
        // falls through to the last branch and gives 1, 2, 1. A first value of 0 starts with the
        // G-sensor.
        type = 2;
    } else if (type == 2 && Parked()) {
        AppSendUiMsg(APP_MSG_ID_UI_MOTION);
        type = 3;
    } else {
        AppSendUiMsg(APP_MSG_ID_UI_GSENSOR);
        type = 1;
    }
}

void AutoStartStop()
{
    KillTimer(APP_TIMER_ID_AUTO_START_STOP);
    if (Recording()) {
        // The time set is that of the phase about to begin: autoStartDuration is the wait until
        // the next start, autoStopDuration below the wait until the next stop.
        AppStartTimerSeconds(APP_TIMER_ID_AUTO_START_STOP, g_app.autoStartDuration);
        Banner(29, " Auto StartStop:Start -> Stop ", '-');
        // Goes through the ordinary request messages, so the test runs the same checks and
        // refusals as a user's request.
        AppSendUiMsg(Parked() ? APP_MSG_ID_UI_PARK_STOP : APP_MSG_ID_UI_DRIVE_STOP);
    } else {
        AppStartTimerSeconds(APP_TIMER_ID_AUTO_START_STOP, g_app.autoStopDuration);
        Banner(29, " Auto StartStop:Stop -> Start ", '-');
        AppSendUiMsg(Parked() ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START);
    }
}

void AutoRestart()
{
    Banner(15, " Auto Re-start ", '-');
    // Asks the recorder directly, without a stop. In PARK this happens only when autoParkDuration
    // is 0, so that it doesn't mix with the park change test.
    if (!Parked())
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART);
    else if (g_app.autoParkDuration == 0)
        AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_PARK_RESTART);
}

void AutoChannelChange()
{
    const bool rear = DeviceDrvIsRearCamConnected(0) > 0;
    int first, second;
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        // Flips the rear channel at each expiry, but only with a camera there; without one it is
        // forced to 0, and the second entry is 0 either way.
        g_quontaInfo.rearConnect[0] = rear ? uint8_t(!g_quontaInfo.rearConnect[0]) : 0;
        g_quontaInfo.rearConnect[1] = 0;
        // Copied under the lock so that the banner shows the values just set, without holding the
        // lock while logging.
        first = g_quontaInfo.rearConnect[0];
        second = g_quontaInfo.rearConnect[1];
    }
    char text[64];
    std::snprintf(text, sizeof text, " Auto Channel Change: 1:%d, 2:%d ", first, second);
    Banner(33, text, '-');
    // The channels change over a stop; its type carries the mode, so that what follows knows
    // whether DRIVE or PARK was left.
    AppRecordStop(0, 0, 0, Parked() ? APP_STOP_REAR_CHANGE_PARK : APP_STOP_REAR_CHANGE_DRIVE);
}

void AutoEvent()
{
    char text[96];
    std::snprintf(text, sizeof text, " Auto Event(recordStatus:%d, type:%x)", g_tarskInfo.recordMode,
                  g_app.autoEventType);
    Banner(37, text, '+');
    // Re-armed before the recording check, so an expiry while nothing records is skipped without
    // ending the test.
    Rearm(APP_TIMER_ID_AUTO_EVENT, g_app.autoEventDuration);
    if (Recording()) AutoEventCycle(true);
}

void AutoParkChange()
{
    // Runs on while nothing records; autoParkType changes only together with a message, so a
    // skipped expiry doesn't lose the turn.
    Rearm(APP_TIMER_ID_AUTO_PARK_CHANGE, g_app.autoParkDuration);
    if (!Recording()) return;
    // autoParkType is the test's own idea of the mode, not recordMode: 0 posts ACC out and becomes
    // 1, the next turn posts ACC in and goes back to 0.
    if (g_app.autoParkType != 0) {
        Banner(27, " Auto Change:Park -> Drive ", '-');
        g_app.autoParkType = 0;
        AppSendUiMsg(APP_MSG_ID_UI_BATTERY_ACC_IN);
    } else {
        Banner(27, " Auto Change:Drive -> Park ", '-');
        g_app.autoParkType = 1;
        AppSendUiMsg(APP_MSG_ID_UI_BATTERY_ACC_OUT);
    }
}

void RandomEvent()
{
    // Drawn once per expiry, so the banner shows the very interval the timer is then given.
    const int d = AppRandomEventSeconds();
    char text[96];
    std::snprintf(text, sizeof text, " Random Auto Event(recordStatus:%d, type:%d duration:%d)", g_tarskInfo.recordMode,
                  g_app.autoEventType, d);
    Banner(56, text, '+');
    Rearm(APP_TIMER_ID_AUTO_RANDOM_EVENT, d);
    // False here lets the G-sensor-only type fall into the normal turn: it sends a G-sensor event
    // and becomes 1.
    if (Recording()) AutoEventCycle(false);
}

// Logs the touch position and re-arms; no message is posted from here.
void AutoTouch()
{
    char text[96];
    std::snprintf(text, sizeof text, " Auto Touch(recordStatus:%d, %d X %d)", g_tarskInfo.recordMode, g_app.autoTouchX,
                  g_app.autoTouchY);
    Banner(37, text, '+');
    Rearm(APP_TIMER_ID_AUTO_TOUCH, g_app.autoTouchDuration);
}

// The driving-assistance warnings on a period: each re-armed by its expiry
// (a period of null re-arms with 0, which the timer refuses), with its
// banner (null: none) and the warning it posts. The lane warning alternates
// between its two sides.
struct AutoWarningTest {
    int timer;
    const char* banner;
    // Points into g_app rather than holding a number, so a period changed during the test counts
    // from the next expiry.
    const int32_t* period;
    int id;
    int otherSide;  // 0: none
};

// A new warning test needs a row here and a timer id without a case of its own in AppUiTimer,
// since the table is searched only in the default branch.
const AutoWarningTest kAutoWarnings[] = {
    {APP_TIMER_ID_AUTO_LDWS, " Auto LDWS ", &g_app.autoLdwsPeriod, APP_MSG_ID_UI_LDWS_LEFT, APP_MSG_ID_UI_LDWS_RIGHT},
    {APP_TIMER_ID_AUTO_STOP_GO, " Auto Stop&Go ", &g_app.autoStopGoPeriod, APP_MSG_ID_UI_STOP_GO, 0},
    {APP_TIMER_ID_AUTO_RCWS, " Auto RCWS ", &g_app.autoTestPeriod[0], APP_MSG_ID_UI_RCWS, 0},
    {APP_TIMER_ID_AUTO_FCWS, " Auto FCWS ", &g_app.autoTestPeriod[1], APP_MSG_ID_UI_FCWS, 0},
    {APP_TIMER_ID_AUTO_SIGNAL, nullptr, &g_app.autoTestPeriod[2], APP_MSG_ID_UI_ADAS_ALARM4, 0},
    {APP_TIMER_ID_AUTO_PCWS, " Auto PCWS ", nullptr, APP_MSG_ID_UI_PCWS, 0},
    {APP_TIMER_ID_AUTO_PCWS_REAR, " Auto PCWS REAR", nullptr, APP_MSG_ID_UI_PCWS_REAR, 0},
};

void AutoWarning(const AutoWarningTest& w)
{
    // The rules are as long as the text, 11 characters for " Auto LDWS ".
    if (w.banner) Banner(int(std::strlen(w.banner)), w.banner, '+');
    StartTimer(w.timer, w.period ? *w.period : 0);
    if (w.otherSide) {
        // Flipped before it is used: from 0 it becomes 1 and the left warning is sent, the next
        // expiry sends the right one. The side is shared state, so a second row with two sides
        // would disturb the turn.
        g_app.ldwsSide = !g_app.ldwsSide;
        AppSendUiMsg(g_app.ldwsSide ? w.id : w.otherSide);
        return;
    }
    AppSendUiMsg(w.id);
}

// The automatic warning test whose timer `id` is, null for none.
const AutoWarningTest* AutoWarningOf(long id)
{
    for (const AutoWarningTest& w : kAutoWarnings)
        if (w.timer == id) return &w;
    return nullptr;
}

}  // namespace

// Handlers that may end the message loop have their result returned directly; the other cases
// break and go on with APP_UI_CONTINUE.
int AppUiTimer(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const long id = msg->param1;
    AppLog(4, "app Ui msg : APP_MSG_ID_UI_TIMER - %ld\n", id);
    switch (id) {
        case APP_TIMER_ID_STOP_TIMEOUT:
            return StopTimeout(out);
        case APP_TIMER_ID_START_TIMEOUT:
            return StartTimeout(out);
        case APP_TIMER_ID_HEARTBEAT:
            return HeartbeatLost(out);
        case APP_TIMER_ID_ERROR_ANNOUNCE:
            return ErrorAnnounce(out);
        case APP_TIMER_ID_FORMAT_ANNOUNCE:
            AppPlayPrompt(kSoundNeedFormat, 0);
            break;
        case APP_TIMER_ID_PARK_TIMEOUT:
            ParkTimeout();
            break;
        case APP_TIMER_ID_TIME_ADJUST:
            TimeAdjust();
            break;
        case APP_TIMER_ID_INFO_UPDATE:
            AppInfoUpdate();
            break;
        case APP_TIMER_ID_MEMORY_LOG:
            AppLogMemInfo();
            break;
        case APP_TIMER_ID_MOTION_WAIT_TIMEOUT:
            AppEventMotionWaitTimeout();
            break;
        case APP_TIMER_ID_WIFI_TRANSFER_RETRY:
            AppLog(0, ">>>>> APP_TIMER_ID_WIFI_TRANSFER_RETRY <<<<<\n");
            // Tried once per arming: the timer is killed whether or not the queue is sent.
            KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
            // All three must hold, a record state other than 0, the network and the server;
            // otherwise this expiry passes without sending.
            if (g_tarskInfo.recordStatus != 0 && g_tarskInfo.network == 1 && g_tarskInfo.server == 1)
                TransferQueueSendNext();
            break;
        case APP_TIMER_ID_CO2_START_TIMEOUT:
            AppCo2StartTimeout();
            break;
        case APP_TIMER_ID_CO2_CYCLE_TIMEOUT:
            AppCo2CycleTimeout();
            break;
        case APP_TIMER_ID_HTTP_NOTIFY:
            // The phone is told again until its session starts.
            AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_KEEP_SESSION, 0, nullptr);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            // The end of a driving-assistance warning of each kind.
            AppAdasEndTimeout(int(id));
            break;
        case APP_TIMER_ID_AUTO_START_STOP:
            AutoStartStop();
            break;
        case APP_TIMER_ID_AUTO_RESTART:
            AutoRestart();
            break;
        case APP_TIMER_ID_AUTO_CHANNEL_CHANGE:
            AutoChannelChange();
            break;
        case APP_TIMER_ID_AUTO_RESET:
            // Killed first so that the DC-out message is posted once per arming.
            KillTimer(APP_TIMER_ID_AUTO_RESET);
            Banner(24, " Auto Reset:Send DC-OUT ", '+');
            AppSendUiMsg(APP_MSG_ID_UI_BATTERY_DC_OUT);
            break;
        case APP_TIMER_ID_AUTO_EVENT:
            AutoEvent();
            break;
        case APP_TIMER_ID_AUTO_PARK_CHANGE:
            AutoParkChange();
            break;
        case APP_TIMER_ID_AUTO_RANDOM_EVENT:
            RandomEvent();
            break;
        case APP_TIMER_ID_AUTO_TOUCH:
            AutoTouch();
            break;
        case 3:
        case 11:
        case 27:
            AppLog(-1, "app TIMER event : Not used TIMER event - %ld\n", id);
            break;
        default:
            // The table is asked before the range check. An id from 2 to 43 with neither a case
            // nor a row is ignored without a log line; one outside that range is logged as not
            // used.
            if (const AutoWarningTest* w = AutoWarningOf(id))
                AutoWarning(*w);
            else if (id < 2 || id > 43)
                AppLog(-1, "app TIMER event : Not used TIMER event - %ld\n", id);
            break;
    }
    return APP_UI_CONTINUE;
}
