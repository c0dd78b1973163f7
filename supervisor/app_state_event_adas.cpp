// State machine: driving-assistance warnings (lane departure, forward
// collision, stop-and-go, traffic signal, rear collision, pedestrian front and
// rear) with their prompts, LED modes and end timers, and the GUI's region
// commands for the recorder. One warning runs at a time: a new kind replaces
// the running one, the same kind again is skipped (the rear-collision warning
// restarts), and its end timer ends it after 3 s.
#include "app_prompt.h"
#include "app_state_event.h"

#include <mutex>

#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_ui.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

constexpr int kAdasEndMs = 3000;
constexpr int kNoLine = -2;  // a start or end without a log line
constexpr int kPromptPriority = 1;

// Sound settings of a warning.
constexpr int kAudioOwn = 1;
constexpr int kAudioRing = 2;
constexpr int kAudioRingThenOwn = 3;

// The LED status modes of a running event, restored when a warning ends.
constexpr int kLedGsensor = 8;
constexpr int kLedMotion = 12;
constexpr int kLedManual = 10;

struct Warning {
    int kind;
    const char* logName;    // in the refusal and replacement lines
    const char* shortName;  // "stop %s and start %s"
    const char* idName;     // the id's name after "APP_MSG_ID_UI_"
    int endTimer;
    int endId;
    int led;
    int sound;         // the warning's own prompt, kNoSound none
    bool stoppedLine;  // a line when refused while not recording
    bool parkLine;     // a line when refused in PARK
    int startLevel;    // level of the start line, kNoLine none
    bool endLine;
};

const Warning kWarnings[] = {
    {APP_ADAS_LDWS, "LDWS", "LDWS", "LDWS", APP_TIMER_ID_LDWS_END, APP_MSG_ID_UI_LDWS_END, 16, 19, true, true, 1, true},
    {APP_ADAS_FCWS, "FCWS", "FCWS", "FCWS", APP_TIMER_ID_FCWS_END, APP_MSG_ID_UI_FCWS_END, 15, 18, true, true, 1, true},
    {APP_ADAS_STOP_GO, "STOP&GO", "STOP&GO", "STOP_GO", APP_TIMER_ID_STOP_GO_END, APP_MSG_ID_UI_STOP_GO_END, 17, 20,
     true, true, 1, true},
    {APP_ADAS_SIGNAL, "SIGNAL", "SIGNAL", "ADAS_ALARM4", APP_TIMER_ID_SIGNAL_END, APP_MSG_ID_UI_ADAS_ALARM4_END, 15,
     119, false, true, kNoLine, false},
    {APP_ADAS_RCWS, "RCWS", "RCWS", "RCWS", APP_TIMER_ID_RCWS_END, APP_MSG_ID_UI_RCWS_END, 15, 120, false, true, 0,
     false},
    {APP_ADAS_PCWS, "PCWS", "PCWS", "PCWS", APP_TIMER_ID_PCWS_END, APP_MSG_ID_UI_PCWS_END, 18, kNoSound, false, false,
     0, true},
    {APP_ADAS_PCWS_REAR, "PCWS Rear", "PCWS", "PCWS_REAR", APP_TIMER_ID_PCWS_REAR_END, APP_MSG_ID_UI_PCWS_REAR_END, 18,
     kNoSound, false, false, 0, true},
};
constexpr int kWarningCount = int(sizeof kWarnings / sizeof kWarnings[0]);

// What a new warning (row) does to the running one (column), both in kind
// order: S the same kind again is skipped, R it restarts, L the running one
// is replaced with a line, N it is replaced without a line.
const char kReplace[kWarningCount][kWarningCount + 1] = {
    "SLLLLLL",  // LDWS
    "LSLNNNN",  // FCWS
    "NLSNNNN",  // STOP&GO
    "LLLSLLL",  // SIGNAL
    "LLLLRLL",  // RCWS
    "LNLLLSN",  // PCWS
    "LNLLLNS",  // PCWS Rear
};

const Warning* ByKind(int kind)
{
    return kind >= 1 && kind <= kWarningCount ? &kWarnings[kind - 1] : nullptr;
}

// The warning each start id begins; the lane warning has one for each side.
const struct {
    int id;
    int kind;
} kStartIds[] = {
    {APP_MSG_ID_UI_LDWS_LEFT, APP_ADAS_LDWS},     {APP_MSG_ID_UI_LDWS_RIGHT, APP_ADAS_LDWS},
    {APP_MSG_ID_UI_FCWS, APP_ADAS_FCWS},          {APP_MSG_ID_UI_STOP_GO, APP_ADAS_STOP_GO},
    {APP_MSG_ID_UI_ADAS_ALARM4, APP_ADAS_SIGNAL}, {APP_MSG_ID_UI_RCWS, APP_ADAS_RCWS},
    {APP_MSG_ID_UI_PCWS, APP_ADAS_PCWS},          {APP_MSG_ID_UI_PCWS_REAR, APP_ADAS_PCWS_REAR},
};

const Warning* ByStartId(int id)
{
    for (const auto& s : kStartIds)
        if (s.id == id) return ByKind(s.kind);
    return nullptr;
}

// The warning whose `field` (its end id or end timer) is `value`.
const Warning* ByEnd(int Warning::*field, int value)
{
    for (const Warning& w : kWarnings)
        if (w.*field == value) return &w;
    return nullptr;
}

void LogStart(const Warning& k, int id, int audio, int display, int led)
{
    if (k.startLevel == kNoLine) return;
    if (k.kind == APP_ADAS_LDWS) {
        AppLog(k.startLevel, "app Ui msg : APP_MSG_ID_UI_LDWS_%s audio:%d, display:%d, led:%d\n",
               id == APP_MSG_ID_UI_LDWS_LEFT ? "LEFT" : "RIGHT", audio, display, led);
    } else {
        AppLog(k.startLevel, "app Ui msg : APP_MSG_ID_UI_%s. audio:%d, display:%d, led:%d\n", k.idName, audio, display,
               led);
    }
}

void PlayAlarm(const Warning& k, int audio)
{
    if (k.sound == kNoSound) return;
    switch (audio) {
        case kAudioOwn:
            AppPlayPrompt(k.sound, kPromptPriority);
            break;
        case kAudioRing:
            AppPlayPrompt(kSoundRing, kPromptPriority);
            break;
        case kAudioRingThenOwn:
            AppPlayPrompts(kSoundRing, k.sound, kNoSound, kPromptPriority);
            break;
        default:
            break;
    }
}

}  // namespace

int AppUiAdasWarning(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const Warning* k = ByStartId(msg->id);
    if (!k) return APP_UI_CONTINUE;
    if (g_tarskInfo.recordStatus != 1) {
        if (k->stoppedLine) AppLog(-1, "[ERROR] Already record is stopped. %s warning is cancel.\n", k->logName);
        return APP_UI_CONTINUE;
    }
    if (g_tarskInfo.recordMode != 0) {
        if (k->parkLine) AppLog(-1, "[ERROR] Record mode is Park. park record did not support %s.\n", k->logName);
        return APP_UI_CONTINUE;
    }
    if (const Warning* w = ByKind(g_tarskInfo.adasWarning)) {
        const char rule = kReplace[k->kind - 1][w->kind - 1];
        if (rule == 'S') {
            AppLog(-1, "[ERROR] Already %s is started. repeat warning skip.\n", k->logName);
            return APP_UI_CONTINUE;
        }
        if (rule == 'L')
            AppLog(-1, "[ERROR] Already %s is started. stop %s and start %s.\n", w->logName, w->shortName,
                   k->shortName);
        KillTimer(w->endTimer);
    }
    const int audio = GetAdasAudioAlarm(k->kind);
    const int display = GetAdasDisplayAlarm(k->kind);
    const int led = GetAdasLEDAlarm(k->kind);
    LogStart(*k, msg->id, audio, display, led);
    g_tarskInfo.adasWarning = k->kind;
    if (led > 0) AppLedSetStatusMode(k->led);
    PlayAlarm(*k, audio);
    StartTimer(k->endTimer, kAdasEndMs);
    return APP_UI_CONTINUE;
}

int AppUiAdasWarningEnd(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const Warning* k = ByEnd(&Warning::endId, msg->id);
    if (!k) return APP_UI_CONTINUE;
    const int display = GetAdasDisplayAlarm(k->kind);
    const int led = GetAdasLEDAlarm(k->kind);
    if (k->endLine) AppLog(1, "app Ui msg : APP_MSG_ID_UI_%s_END, display:%d, led:%d\n", k->idName, display, led);
    g_tarskInfo.adasWarning = APP_ADAS_NONE;
    if (led > 0) {
        // Back to the pattern of the event that runs, or of the record mode.
        switch (g_tarskInfo.eventStatus) {
            case 1:
                AppLedSetStatusMode(kLedGsensor);
                break;
            case 2:
                AppLedSetStatusMode(kLedMotion);
                break;
            case 3:
                AppLedSetStatusMode(kLedManual);
                break;
            default:
                AppLedRecordMode();
                break;
        }
    }
    return APP_UI_CONTINUE;
}

int AppAdasEndTimeout(int timerId)
{
    const Warning* k = ByEnd(&Warning::endTimer, timerId);
    if (!k) return 0;
    KillTimer(timerId);
    AppSendUiMsg(k->endId);
    return 1;
}

// ------------------------------------------------------------ regions

int AppUiAdasRegion(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const bool front =
        msg->id == APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL || msg->id == APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON;
    if (msg->id == APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL)
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL ver(%d), hori(%d)\n", msg->param1,
               msg->param2);
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        g_quontaInfo.adasParam.ldwsLeftAngle = msg->param1;
        g_quontaInfo.adasParam.ldwsRightAngle = msg->param2;
    }
    AppQuontaCommand(front ? IPC_MSG_ID_QUONTA_ADAS_FRONT_REGION : IPC_MSG_ID_QUONTA_ADAS_REAR_REGION);
    return APP_UI_CONTINUE;
}

int AppUiAdasRegionSave(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ADAS_REGION_SAVE\n");
    return APP_UI_CONTINUE;
}
