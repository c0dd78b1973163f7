/*
 * Holds the process-wide state blocks and gives them their start values. AppStateInit runs once
 * and sets what outlives a cycle, including the network blocks, while AppStateCycleReset clears
 * the status and recorder blocks and the per-cycle fields each time AppRun begins. Status figures
 * travel through a separate locked copy: AppPublishStatus fills it from the status block and
 * AppStatusFiguresCopy hands it out.
 */
#include "app_state.h"

#include <cstdio>
#include <cstring>

#include "app_device.h"
#include "app_question.h"

AppState g_app;
QUONTA_INFO g_quontaInfo;
NETWORK_INFO g_networkInfo;
NET_CONFIG g_netConfig;

namespace {
std::mutex g_quontaInfoLock;
std::mutex g_networkInfoLock;
std::mutex g_statusLock;
AppStatusFigures g_status{};
}  // namespace

// The caller does the locking. The mutex is not recursive, so AppStateCycleReset must not be
// called while holding it.
std::mutex& AppQuontaInfoLock(void)
{
    return g_quontaInfoLock;
}

std::mutex& AppNetworkInfoLock(void)
{
    return g_networkInfoLock;
}

void AppPublishStatus(void)
{
    const TARSK_INFO& t = g_tarskInfo;
    // Filled by position, so the order must follow the members of AppStatusFigures. It is built
    // before locking, which keeps the lock down to one struct copy.
    const AppStatusFigures f{t.bootCount[0], t.recordStatus, t.gpsStatus, t.recordMode, t.temperature,
                             t.voltageLevel, t.gsensorX,     t.gsensorY,  t.gsensorZ};
    std::lock_guard<std::mutex> lock(g_statusLock);
    g_status = f;
}

AppStatusFigures AppStatusFiguresCopy(void)
{
    std::lock_guard<std::mutex> lock(g_statusLock);
    // Returned by value; before the first publish every figure is 0.
    return g_status;
}

// Writes g_app without a lock, so it has to run before AppStartThreads, as AppMain does.
void AppStateInit(void)
{
    g_app.rearChanged = 0;
    g_app.volumePreview = 0;
    g_app.backupLoadResult = 0;
    g_app.parkTimeoutValue = 0;
    g_app.parkTimeoutRunning = 0;
    for (int& p : g_app.autoTestPeriod) p = 0;
    g_app.autoParkType = 0;
    g_app.radarDebug = 0;
    std::memset(g_app.logOption, 0, sizeof g_app.logOption);
    g_app.logOptionRead = 0;
    g_app.autoLcdPeriod = -1;
    g_app.sleepReason = 0;
    g_app.sleepCount = 0;
    g_app.autoWakeupCheck = 0;
    g_app.autoWakeupDuration = 30;
    g_app.cpuVoltageLevel = 92;
    g_app.sleepInterruptCount[0] = 0;
    g_app.sleepInterruptCount[1] = 0;
    g_app.sleepEntryTime = 0;
    std::lock_guard<std::mutex> lock(g_networkInfoLock);
    std::memset(&g_networkInfo, 0, sizeof g_networkInfo);
    std::memset(&g_netConfig, 0, sizeof g_netConfig);
}

void AppStateCycleReset(void)
{
    std::memset(&g_tarskInfo, 0, sizeof g_tarskInfo);
    {
        std::lock_guard<std::mutex> lock(g_quontaInfoLock);
        std::memset(&g_quontaInfo, 0, sizeof g_quontaInfo);
        // Set under the same lock as the clearing, so a reader that takes the lock cannot see a
        // status of 0 in between.
        g_quontaInfo.recordStatus = -1;
    }
    std::snprintf(g_tarskInfo.version, sizeof g_tarskInfo.version, "%d.%d%d", 0, 2, 0);
    // Must not be 0: AppUiSdInsert reads 0 as a card that was removed and would reset the unit on
    // the first insertion.
    g_tarskInfo.sdStatus = -1;
    std::snprintf(g_tarskInfo.modelName, sizeof g_tarskInfo.modelName, "%s", AppGetModelName());

    g_app.stopRequestType = -1;
    g_app.encoderErrorCode = -1;
    g_app.encoderStartTimeoutCode = -1;
    g_app.parkGsensorCount = 0;
    g_app.parkMotionCount = 0;
    g_app.writeProtectCount = 0;
    g_app.upgradeCode = 0;
    AppQuestionsClear();
    g_app.pendingBootLogType = -1;
    g_app.gpsAnnounced = 0;
    g_app.co2Announced = 0;
    g_app.gpsTimeSynced = 0;
    g_app.co2Sensor_time_out = 0;
    g_app.networkSession = 0;
    g_app.frontSensorError = 0;
    g_app.rearSensorError = 0;
    g_app.ldwsSide = 0;
    g_app.pendingStartReport = 0;
    g_app.pendingStartParam = 0;

    g_app.speakerVolumeOverride = -1;
    g_app.brightnessOverride = -1;
    g_app.quickPowerOff = 0;

    g_app.eventDisable = 0;
    g_app.lowVoltageProtect = 0;
    g_app.highTempProtect = 0;
    g_app.encoderTestMode = 0;
    g_app.factoryMode = 0;
    g_app.forcedPark = 0;
    g_app.forcedNightVision = 0;
    g_app.parkTimeoutOverride = 0;
    g_app.lcdAlwaysOn = 0;
    g_app.wifiTimeoutDisable = 0;
    g_app.wifiPowerOn = 0;
    g_app.sysInfo = 0;
    g_app.autoEventDuration = 0;
    g_app.autoEventType = 0;
    g_app.randomEventMin = 0;
    g_app.randomEventMax = 0;
    g_app.autoTouchDuration = 0;
    g_app.autoTouchX = 0;
    g_app.autoTouchY = 0;
    g_app.autoParkDuration = 0;
    g_app.autoStartDuration = 0;
    g_app.autoStopDuration = 0;
    g_app.autoLdwsPeriod = 0;
    g_app.autoStopGoPeriod = 0;
    std::memset(&g_app.powerOnTime, 0, sizeof g_app.powerOnTime);
    // Comes last so that the published copy shows the cleared block and not the figures of the
    // previous cycle.
    AppPublishStatus();
}

QUONTA_INFO* AppGetQuontaInfo(void)
{
    return &g_quontaInfo;
}
