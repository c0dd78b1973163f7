// The supervisor's working state: the status block TARSK_INFO (read by the
// drivers through AppGetInfo), the recorder information block QUONTA_INFO,
// the network information, and the private state of the state machine and
// the modules around it. One instance for the whole process.
//
// Threads: the state machine's thread writes nearly everything. The IPC
// receive thread writes QUONTA_INFO (under AppQuontaInfoLock), NETWORK_INFO
// and NET_CONFIG (under AppNetworkInfoLock), TARSK_INFO.backDoor (atomic
// store: read it with __atomic_load_n) and gpsTimeSynced; it reads the status
// figures the state machine publishes, never TARSK_INFO itself. The drivers
// read TARSK_INFO by address. The fields are single aligned words or bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>

#include "app_device.h"
#include "network_info.h"
#include "quonta_info.h"
#include "tarsk_info.h"

#define APP_LOG_OPTION_COUNT 10
#define APP_AUTO_TEST_PERIODS 3

typedef struct AppState {
    // State machine: set at every cycle start (AppStateCycleReset).
    int32_t stopRequestType;          // pending stop request, -1 none
    int32_t encoderErrorCode;         // last recorder error code, -1 none
    int32_t encoderStartTimeoutCode;  // -1 none
    int32_t parkGsensorCount;
    int32_t parkMotionCount;
    int32_t writeProtectCount;
    int32_t upgradeCode;
    int32_t pendingBootLogType;  // Wi-Fi boot-log type waiting for the log, -1 none
    int32_t gpsAnnounced;
    int32_t co2Announced;
    std::atomic<int32_t> gpsTimeSynced;  // also cleared by the IPC thread
    int32_t co2Sensor_time_out;
    int32_t networkSession;
    int32_t frontSensorError;
    int32_t rearSensorError;
    int32_t ldwsSide;
    // A recorder start report that came before the record mode was set up:
    // kept (id, param) and posted again once the set-up has run; 0 none.
    int32_t pendingStartReport;
    int32_t pendingStartParam;
    // State machine: kept from cycle to cycle.
    int32_t rearChanged;
    int32_t volumePreview;

    // Record control.
    int32_t speakerVolumeOverride;  // -1 at every cycle
    int32_t brightnessOverride;     // -1 at every cycle
    int32_t backupLoadResult;       // kept
    int32_t parkTimeoutValue;       // ms; cleared when the threads start
    int32_t parkTimeoutRunning;     // cleared when the threads start
    int32_t quickPowerOff;          // 0 at every cycle

    // Trigger and debug files: 0 at every cycle, then set by the card scan.
    int32_t eventDisable;
    int32_t lowVoltageProtect;
    int32_t highTempProtect;
    int32_t encoderTestMode;
    int32_t factoryMode;
    int32_t forcedPark;
    int32_t forcedNightVision;
    int32_t parkTimeoutOverride;
    int32_t lcdAlwaysOn;
    int32_t wifiTimeoutDisable;
    int32_t wifiPowerOn;
    int32_t sysInfo;
    int32_t autoEventDuration;
    int32_t autoEventType;
    int32_t randomEventMin;
    int32_t randomEventMax;
    int32_t autoTouchDuration;
    int32_t autoTouchX;
    int32_t autoTouchY;
    int32_t autoParkDuration;
    int32_t autoStartDuration;
    int32_t autoStopDuration;
    int32_t autoLdwsPeriod;
    int32_t autoStopGoPeriod;
    int32_t autoTestPeriod[APP_AUTO_TEST_PERIODS];  // cleared by the card scan only
    int32_t autoParkType;                           // kept
    uint8_t logOption[APP_LOG_OPTION_COUNT];        // kept: the logs opened this power-on
    int32_t logOptionRead;                          // kept: 1 once the switch files were read
    int32_t radarDebug;                             // kept
    struct tm powerOnTime;                          // zeroed at every cycle
    int32_t autoLcdPeriod;                          // -1 at start-up, kept

    // Power, sleep and processes: kept.
    int32_t sleepReason;  // 1 low voltage, 2 park time-out, 3 high temperature
    int32_t sleepCount;
    int32_t autoWakeupCheck;
    int32_t autoWakeupDuration;  // 30 at start-up
    int32_t cpuVoltageLevel;     // 92 at start-up
    int32_t sleepInterruptCount[2];
    time_t sleepEntryTime;
} AppState;

extern AppState g_app;
extern QUONTA_INFO g_quontaInfo;
extern NETWORK_INFO g_networkInfo;
extern NET_CONFIG g_netConfig;

// Guards every whole-block read or write of g_quontaInfo between threads.
std::mutex& AppQuontaInfoLock(void);
// Guards g_networkInfo and g_netConfig: the IPC thread writes them, the
// state machine and the answers to the phone read them.
std::mutex& AppNetworkInfoLock(void);

// The figures of TARSK_INFO that the IPC thread answers the phone's status
// request with. The state machine's thread publishes them after every event
// it handled, so the IPC thread never reads the status block itself.
struct AppStatusFigures {
    int32_t bootCount0;
    int32_t recordStatus;
    int32_t gpsStatus;
    int32_t recordMode;
    int32_t temperature;
    float voltageLevel;
    float gsensorX;
    float gsensorY;
    float gsensorZ;
};
void AppPublishStatus(void);
AppStatusFigures AppStatusFiguresCopy(void);

// Start-up values of the kept fields (once, before the first cycle).
void AppStateInit(void);
// Start of a supervisor cycle: TARSK_INFO and QUONTA_INFO cleared (the
// recorder status -1), version "0.20", card status -1 and the model string
// in the status block, every per-cycle field at its start value.
void AppStateCycleReset(void);

// Addresses of the status and recorder blocks.
QUONTA_INFO* AppGetQuontaInfo(void);
