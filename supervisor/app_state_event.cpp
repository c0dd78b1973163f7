// State machine: event recordings (G-sensor, motion, manual), snapshots, the
// park-event notice and the recorder's event reports. Whether an event may
// start is decided here; the recorder makes the file and reports back, and
// its stopped report ends the event here. The driving-assistance warnings
// are in app_state_event_adas.cpp.
//
// Every field written here (the record state of TARSK_INFO, the park counts)
// is written and read on the state machine's thread only; the enables come
// from QUONTA_INFO, which the IPC thread also writes, so they are read under
// its lock.
#include "app_state_event.h"

#include <cstring>
#include <mutex>

#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_send.h"
#include "app_sleep.h"
#include "app_state.h"
#include "app_transfer_queue.h"
#include "app_ui.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {


constexpr int kEventNone = 0;
constexpr int kEventGsensor = 1;
constexpr int kEventMotion = 2;
constexpr int kEventManual = 3;
constexpr int kSnapshotRunning = 4;

// Event request kinds of AppEventRequest.
constexpr int kRequestGsensor = 1;
constexpr int kRequestMotion = 2;
constexpr int kRequestManual = 3;
constexpr int kRequestGsensorOverMotion = 5;
constexpr int kRequestManualOverEvent = 6;

// Event-sound kinds.
constexpr int kSoundKindGsensor = 1;
constexpr int kSoundKindMotion = 2;
constexpr int kSoundKindManual = 3;
constexpr int kSoundKindSnapshot = 4;

constexpr int kMotionWaitMs = 2000;
constexpr int kTransferFileManual = 8;
// A file name from the recorder is kept in a buffer of the IPC payload's size.
constexpr size_t kNameBufferSize = 800;

int SoundDrive()
{
    return AppIsDriveMode() ? 1 : 0;
}

// The first card's enables and the park time-lapse, in one look.
struct Enables {
    int gsensor;
    int motion;
    int manual;
    int snapshot;
    int timelapsePark;
};

Enables ReadEnables()
{
    std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
    const QUONTA_SD_RATIO& r = g_quontaInfo.sdRatio[0];
    return {r.evtEnable, r.parkEnable, r.userEnable, r.ujpegEnable, g_quontaInfo.timelapse.timelapsePark};
}

// The file name of a recorder report: the data block (param2 bytes of text)
// copied into a zeroed buffer; the dispatcher frees the block. No block, or
// an empty one, gives an empty name.
struct FileName {
    char text[kNameBufferSize];
};

FileName NameOf(const SYSTEM_MSG* msg)
{
    FileName name;
    std::memset(name.text, 0, sizeof name.text);
    if (msg->data && msg->param2 > 0) {
        size_t n = size_t(msg->param2);
        if (n > sizeof name.text - 1) n = sizeof name.text - 1;
        std::memcpy(name.text, msg->data, n);
    }
    return name;
}

// Both motion paths (the request and the start after the wait) refuse in the
// same cases; `pass` is 1 for the request and 2 for the start.
bool MotionRefused(int pass, const Enables& e)
{
    if (!AppIsRecording()) {
        AppLog(-1, "[ERROR] Already record is stopped. motion event record reqeust is cancel.(%d)\n", pass);
        return true;
    }
    const int status = g_tarskInfo.eventStatus;
    if (status == kEventGsensor || status == kEventMotion || status == kEventManual) {
        AppLog(-1, "[ERROR] Already event(%d) record is started. motion event record reqeust is cancel.(%d)\n", status,
               pass);
        return true;
    }
    if (AppIsDriveMode()) {
        AppLog(-1, "[ERROR] Record mode is Drive. drive record did not support motion event.(%d)\n", pass);
        return true;
    }
    if (e.timelapsePark != 0) {
        AppLog(0, "[ERROR] Motion event start error. Timelapse don't support motion(%d).\n", e.timelapsePark);
        return true;
    }
    if (pass == 1 && g_app.eventDisable > 0) {
        AppLog(-1, "[ERROR] Gsensor & Motion event is protected. motion event record reqeust is cancel.\n");
        return true;
    }
    if (e.motion == 0) {
        AppLog(-1, "[ERROR] Park is disable. motion event is cancel.\n");
        return true;
    }
    return false;
}

}  // namespace

// ------------------------------------------------------------ requests

int AppUiManual(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_MANUAL\n");
    if (!AppIsRecording()) {
        AppPlayPrompt(kSoundError, 0);
        AppLog(-1, "[ERROR] Already record is stopped. manual event record reqeust is cancel.\n");
        return APP_UI_CONTINUE;
    }
    const int status = g_tarskInfo.eventStatus;
    if (status == kEventManual) {
        AppLog(-1, "[ERROR] Already manual event(%d) record is started. manual event record reqeust is cancel.\n",
               status);
        return APP_UI_CONTINUE;
    }
    if (ReadEnables().manual == 0) {
        AppLog(-1, "[ERROR] Manual is disable. manual event is cancel.\n");
        return APP_UI_CONTINUE;
    }
    if (GetEventSoundValue(SoundDrive(), kSoundKindManual) > 0) AppPlayPrompt(kSoundStartManual, 0);
    // A manual event takes over a running G-sensor or motion event.
    g_tarskInfo.eventStatus = kEventManual;
    AppEventRequest(status == kEventGsensor || status == kEventMotion ? kRequestManualOverEvent : kRequestManual);
    return APP_UI_CONTINUE;
}

int AppUiGsensor(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_GSENSOR\n");
    if (!AppIsRecording()) {
        AppLog(-1, "[ERROR] Already record is stopped. gsensor event record reqeust is cancel.\n");
        return APP_UI_CONTINUE;
    }
    const int status = g_tarskInfo.eventStatus;
    if (status == kEventGsensor || status == kEventManual) {
        AppLog(-1, "[ERROR] Already event(%d) record is started. gsensor event record reqeust is cancel.\n", status);
        return APP_UI_CONTINUE;
    }
    if (g_app.eventDisable > 0) {
        AppLog(-1, "[ERROR] Gsensor & Motion event is protected. gsensor event record reqeust is cancel.\n");
        return APP_UI_CONTINUE;
    }
    if (ReadEnables().gsensor == 0) {
        AppLog(-1, "[ERROR] Event is disable. gsensor event is cancel.\n");
        return APP_UI_CONTINUE;
    }
    if (!AppIsDriveMode()) {
        g_app.parkGsensorCount += 1;
        AppLog(0, "[Park Event] GSENSOR:%d, motion:%d\n", g_app.parkGsensorCount, g_app.parkMotionCount);
    }
    if (GetEventSoundValue(SoundDrive(), kSoundKindGsensor) > 0) AppPlayPrompt(kSoundRing, 0);
    if (status == kEventMotion) {
        // The shock matters more than the motion: the motion event gives way.
        AppLog(-1, "[WARNING] Gsensor event is occurred During Motion event. Motion event will be stop.\n");
        g_tarskInfo.eventStatus = kEventGsensor;
        AppEventRequest(kRequestGsensorOverMotion);
    } else {
        g_tarskInfo.eventStatus = kEventGsensor;
        AppEventRequest(kRequestGsensor);
    }
    return APP_UI_CONTINUE;
}

int AppUiMotion(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_MOTION\n");
    if (MotionRefused(1, ReadEnables())) return APP_UI_CONTINUE;
    // The motion event starts only when two seconds pass without another event.
    if (IsTimerStart(APP_TIMER_ID_MOTION_WAIT_TIMEOUT)) {
        AppLog(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT timer is running. wait for timer is stopped. <<<<<\n");
    } else {
        AppLog(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT start <<<<<\n");
        StartTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT, kMotionWaitMs);
    }
    return APP_UI_CONTINUE;
}

int AppUiMotionStart(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_MOTION_START\n");
    if (MotionRefused(2, ReadEnables())) return APP_UI_CONTINUE;
    g_app.parkMotionCount += 1;
    AppLog(0, "[Park Event] gsensor:%d, MOTION:%d\n", g_app.parkGsensorCount, g_app.parkMotionCount);
    g_tarskInfo.eventStatus = kEventMotion;
    if (GetEventSoundValue(SoundDrive(), kSoundKindMotion) > 0) AppPlayPrompt(kSoundRing, 0);
    AppEventRequest(kRequestMotion);
    return APP_UI_CONTINUE;
}

void AppEventMotionWaitTimeout(void)
{
    KillTimer(APP_TIMER_ID_MOTION_WAIT_TIMEOUT);
    AppLog(0, ">>>>> APP_TIMER_ID_MOTION_WAIT_TIMEOUT end <<<<<\n");
    AppSendUiMsg(APP_MSG_ID_UI_MOTION_START);
}

// ------------------------------------------------------------ end of an event

int AppUiEventEnd(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const char* name = "APP_MSG_ID_UI_GSENSOR_END";
    const char* kind = "gsensor";
    if (msg->id == APP_MSG_ID_UI_MANUAL_END) {
        name = "APP_MSG_ID_UI_MANUAL_END";
        kind = "manual";
    } else if (msg->id == APP_MSG_ID_UI_MOTION_END) {
        name = "APP_MSG_ID_UI_MOTION_END";
        kind = "motion";
    }
    AppLog(1, "app Ui msg : %s\n", name);
    if (g_tarskInfo.eventStatus == kEventNone) {
        AppLog(-1, "[ERROR] Already event record is stopped. %s event record stop is cancel.\n", kind);
        return APP_UI_CONTINUE;
    }
    g_tarskInfo.eventStatus = kEventNone;
    AppLedRecordMode();
    // A shock or a motion woke the unit in PARK: once its event is kept, the
    // cycle ends so that the unit sleeps again (the stopped report returns
    // the park time-out command).
    if (AppGetSleepMode() >= 1 && !AppIsDriveMode() && !IsTimerStart(APP_TIMER_ID_PARK_TIMEOUT))
        AppRecordStop(0, 0, 0, APP_STOP_PARK_TIMEOUT);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ snapshots

int AppUiSnapshot(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SNAPSHOT\n");
    if (!AppIsRecording()) {
        AppLog(-1, "[ERROR] Already record is stopped. snapshot event record reqeust is cancel.\n");
        return APP_UI_CONTINUE;
    }
    if (g_tarskInfo.snapshotStatus == kSnapshotRunning) {
        AppLog(-1, "[ERROR] Already snapshot event record is started. snapshot event record reqeust is cancel.\n");
        return APP_UI_CONTINUE;
    }
    if (ReadEnables().snapshot == 0) {
        AppLog(-1, "[ERROR] Snapshot is disable. snapshot is cancel.\n");
        return APP_UI_CONTINUE;
    }
    g_tarskInfo.snapshotStatus = kSnapshotRunning;
    if (GetEventSoundValue(SoundDrive(), kSoundKindSnapshot) > 0) AppPlayPrompt(kSoundShutter, 0);
    // The recorder takes the picture; the request itself ends here, so that
    // a recorder that refuses never leaves the snapshot state behind.
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_SNAPSHOT);
    AppSendUiMsg(APP_MSG_ID_UI_SNAPSHOT_END);
    return APP_UI_CONTINUE;
}

int AppUiSnapshotEnd(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SNAPSHOT_END\n");
    if (g_tarskInfo.snapshotStatus == kEventNone)
        AppLog(-1, "[ERROR] Already snapshot event record is stopped. snapshot event record stop is cancel.\n");
    g_tarskInfo.snapshotStatus = kEventNone;
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ park events

int AppUiParkEventNotification(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION. g:%d, m:%d\n", msg->param1, msg->param2);
    AppPlayPrompt(kSoundParkEvent, 0);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ recorder reports

int AppUiEncodingEventStarted(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const char* name = "APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED";
    switch (msg->id) {
        case APP_MSG_ID_UI_ENCODING_MANUAL_STARTED:
            name = "APP_MSG_ID_UI_ENCODING_MANUAL_STARTED";
            break;
        case APP_MSG_ID_UI_ENCODING_MOTION_STARTED:
            name = "APP_MSG_ID_UI_ENCODING_MOTION_STARTED";
            break;
        case APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED:
            name = "APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED";
            break;
        default:
            break;
    }
    AppLog(0, "app Ui msg : %s\n", name);
    return APP_UI_CONTINUE;
}

int AppUiEncodingGsensorStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED(%s)\n", name.text);
    AppSendUiMsg(APP_MSG_ID_UI_GSENSOR_END);
    return APP_UI_CONTINUE;
}

int AppUiEncodingManualStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    // The manual-event file goes off the unit over Wi-Fi when it can.
    if (name.text[0] != '\0') {
        TransferEntry entry;
        std::memset(&entry, 0, sizeof entry);
        const size_t n = strnlen(name.text, sizeof entry.path - 1);  // cut to the field
        std::memcpy(entry.path, name.text, n);
        entry.status = 0;
        entry.fileType = kTransferFileManual;
        TransferQueuePush(&entry);
    }
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED(%s)\n", name.text);
    AppSendUiMsg(APP_MSG_ID_UI_MANUAL_END);
    if (AppIsRecording() && g_tarskInfo.network == 1 && g_tarskInfo.server == 1) TransferQueueSendNext();
    return APP_UI_CONTINUE;
}

int AppUiEncodingMotionRequest(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(4, "app Ui msg : APP_MSG_ID_UI_ENCODING_MOTION_REQUEST\n");
    AppSendUiMsg(APP_MSG_ID_UI_MOTION);
    return APP_UI_CONTINUE;
}

int AppUiEncodingMotionStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_MOTION_STOPPED(%s)\n", name.text);
    AppSendUiMsg(APP_MSG_ID_UI_MOTION_END);
    AppAdjustCpuVoltage();
    return APP_UI_CONTINUE;
}

int AppUiEncodingSnapshotStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED(%s)\n", name.text);
    // Nothing to end: the request ended its snapshot state when it was sent,
    // and the recorder reports each picture up to twice.
    return APP_UI_CONTINUE;
}

int AppUiEncodingParkTimelapseStopped(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED(%s)\n", name.text);
    AppAdjustCpuVoltage();
    return APP_UI_CONTINUE;
}

int AppUiEncodingInfRecDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const FileName name = NameOf(msg);
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENCODING_INF_REC_DONE(%s)\n", name.text);
    AppAdjustCpuVoltage();
    return APP_UI_CONTINUE;
}
