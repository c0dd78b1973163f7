// Driver manager: creates the drivers in their fixed order, pushes the record
// mode to them, prepares them after a wake-up, stops or deletes them, and wraps
// the power-hold, reboot and PMIC-watchdog steps. Free functions run on the
// supervisor's main thread unless noted.
#pragma once

#include "driver_table.h"  // DriverId, DriverTable, DriverRefs, CDriverBase

int DeviceDrvInit(void);
// The firmware-upgrade log (the supervisor's FWUpgradeLog prints through
// it): FWUpgradeLogInit reads its level from BB_DEBUG_FWUP and sets up its
// zeroed 1024-byte line buffer (null before).
void FWUpgradeLogInit(void);
constexpr int kFWUpgradeLogSize = 1024;
int FWUpgradeLogLevel(void);
char* FWUpgradeLogBuffer(void);
void DeviceDrvSetRecordMode(int recordMode, int parkMode);
void DeviceDrvSensorDisable(void);
void DeviceDrvWakeup(void);
int DeviceDrvIsRearCamConnected(int channel);
int DeviceDrvGetRearCamCount(void);
int DeviceDrvGetAccRaw(void);
void DeviceDrvStop(void);
void DeviceDrvDestroy(void);
int DeviceDrvAbort(int value);
int DeviceDrvPowerOffPrepare(void);
void DeviceDrvPowerHoldOn(void);
void DeviceDrvPowerHoldOff(void);
void DeviceDrvPowerCtrlPrepare(void);
int DeviceDrvReboot(int unused);
int DeviceDrvWatchdogOff(void);
int DeviceDrvWatchdogPowerOffSet(void);
int DeviceDrvWatchdogPowerOffSetTime(int timeout);
int DeviceDrvWatchdogSleep(int keep);
int DeviceDrvWatchdogRunExt(void);
CDriverBase* GetDriver(int id);
const char* GetSoundPath(int soundId);
