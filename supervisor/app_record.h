// Record-mode control: the set-up of DRIVE or PARK from the settings, the
// recorder process, the record start and stop protocol with its supervision
// timers, the one pending stop request and what follows it, the recorder's
// small commands, the record-off reason, the park time-out, the sleep-or-off
// decision and the periodic copy of driver readings into TARSK_INFO. Every
// function runs on the state machine's thread.
#pragma once

#include <cstdint>

#include "app_core.h"

// Stop-request types: the value of AppState.stopRequestType. The type a stop
// was requested with decides what follows when the recorder reports that it
// has stopped (AppStopDispatch).
enum AppStopType : int32_t {
    APP_STOP_NONE = -1,               // none pending
    APP_STOP_CARD = 0,                // card errors, format cancel: nothing follows
    APP_STOP_REMOTE_START_DRIVE = 1,  // drive start (auto)
    APP_STOP_DRIVE = 2,               // drive stop by request: nothing follows
    APP_STOP_ACC_ON = 3,              // park events summed up, drive start
    APP_STOP_REMOTE_START_PARK = 4,
    APP_STOP_PARK = 5,            // park stop by request: nothing follows
    APP_STOP_TO_DRIVE = 6,        // park-event counts loaded, drive start
    APP_STOP_ACC_OFF = 7,         // park-event counts loaded, park start
    APP_STOP_POWER_KEY = 8,       // command 5
    APP_STOP_RESET = 9,           // command 7, subtype 0
    APP_STOP_FACTORY_RESET = 10,  // factory reset
    APP_STOP_FORMAT = 11,         // format card 0
    APP_STOP_FORMAT_ALL = 12,     // format (2)
    APP_STOP_FORMAT_OTHER = 13,   // format (2)
    APP_STOP_HIGH_TEMP = 14,      // command 10
    APP_STOP_LOW_VOLTAGE = 15,    // command 8
    APP_STOP_PARK_TIMEOUT = 16,   // command 9
    APP_STOP_NOTHING_17 = 17,
    APP_STOP_RESET_2 = 18,            // command 7, subtype 2
    APP_STOP_ACC_POWER_OFF = 19,      // command 7/1 or 6 by the park settings
    APP_STOP_DC_OUT = 20,             // command 4
    APP_STOP_REAR_RESOLUTION = 21,    // command 7, subtype 3
    APP_STOP_RESET_4 = 22,            // command 7, subtype 4
    APP_STOP_REAR_CHANGE_DRIVE = 23,  // drive start (auto)
    APP_STOP_REAR_CHANGE_PARK = 24,   // park start (auto)
    APP_STOP_SD_INSERT = 25,          // card ready again
    APP_STOP_RESET_5 = 26,            // command 7, subtype 5
    APP_STOP_RESET_6 = 27,            // command 7, subtype 6
    APP_STOP_RESET_7 = 28,            // command 7, subtype 7
    APP_STOP_CALLBACK_ERROR = 29,     // command 7, subtype 8
    APP_STOP_RESET_9 = 30,            // command 7, subtype 9
    APP_STOP_ERROR_RESTART = 31,      // record error restart
    APP_STOP_RESET_10 = 32,           // command 7, subtype 10
    APP_STOP_LIVE_OFF = 33,           // nothing follows
    APP_STOP_WRITE_PROTECT = 34,      // write-protect error
    APP_STOP_REMOTE_STOP_1 = 35,      // LED status mode 21 (35 to 37)
    APP_STOP_REMOTE_STOP_2 = 36,
    APP_STOP_REMOTE_STOP_3 = 37,
    APP_STOP_RESTART_1 = 38,  // start again in the current mode (38 to 40)
    APP_STOP_RESTART_2 = 39,
    APP_STOP_RESTART_3 = 40,
};

// Start-up (before the first cycle).
int AppSettingBackupLoad(void);
int AppSettingApply(void);

// The wait from a DRIVE record start to the CO2 sensor's first reading.
constexpr int kAppCo2StartMs = 1000;

// Record mode and recorder process.
int AppRecordModeSetup(int reload);
int AppQuontaRunCheck(void);
int AppRecordStart(int startType, int mute);
int AppRecordStop(int lcd, int audio, int notification, int type);
// Not recording: record, event, snapshot and warning states cleared.
void AppClearRecordState(void);
// Stops the recorder's supervision: timers 14, 15 and 13.
void AppKillRecordSupervision(void);
void AppInfoUpdate(void);

// The one pending stop.
int AppStopDuplicateCheck(int command);
int AppIsStopNone(void);
void AppStopRequestTypeChange(int type);
// What follows a stop once the recorder reported it (recorder stopped or
// live view stopped): kills timers 14, 15 and 13, writes {0, 0} into *out,
// acts on the pending type and clears it. Returns 1 when *out holds a power
// command for the cycle to end with.
int AppStopDispatch(AppPowerCommand* out);
void SetRecordOffReason(int reason);

// Recorder commands and small record operations (each returns 1).
int AppEventRequest(int kind);
int AppEventStop(void);
int AppLedRecordMode(void);
int AppSnapshotEnd(void);
int AppLiveStart(void);
int AppLiveStop(void);
int AppRecordLiveChange(int channel);
int AppPipTest(int key);
int AppLiveDisplay(int on);

// Park time-out (timer 17) and the sleep-or-off decision for a power command.
void AppParkTimeOutSet(int arm);
void AppParkTimeOutUpdate(int arm, int previousSetting);
void AppParkTimeOutStop(void);
int AppSleepOffCheck(int command);

// State queries (no effect).
int AppIsRecording(void);
int AppIsEventRunning(void);
int AppIsManualEvent(void);
int AppIsMotionEvent(void);
int AppIsGsensorEvent(void);
int AppIsDriveMode(void);
int AppIsSnapshotRunning(void);
int AppIsParkTypeSet(void);
int AppIsDriveTypeSet(void);
int AppIsAutoParkSet(void);
int AppIsMotionEventEnable(void);
int AppIsManualEventEnable(void);
int AppIsSnapshotEnable(void);
int AppGetQuickPowerOff(void);
void AppSetQuickPowerOff(int value);

// The recorder's supervision periods: start answer (timer 14), heartbeat
// (timer 15) and stop answer (timer 13); 60, 70 and 60 s.
struct AppRecordTimeouts {
    int32_t startMs;
    int32_t heartbeatMs;
    int32_t stopMs;
};
AppRecordTimeouts AppGetRecordTimeouts(void);
// Tests shorten them. In a host build the environment may do the same for a
// whole program: BB_TEST_RECORD_TIMEOUTS="start,heartbeat,stop" (ms), read by
// AppRecordTimeoutsFromEnvironment at start-up. Values below 1 keep the default.
void AppSetRecordTimeouts(int startMs, int heartbeatMs, int stopMs);
void AppRecordTimeoutsFromEnvironment(void);
