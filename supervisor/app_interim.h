// Operations of supervisor modules that are not in the tree yet, in the
// reduced form this frame needs to run: power-off sequencing, sleep and wake,
// record control, voice prompts, the transfer queue, and the few driver calls
// of drivers not built yet. Each goes from app_interim.cpp when its module
// defines it; the declarations keep their final names and signatures.
#pragma once

#include "app_core.h"

// Power-off sequencing: the power mode for a command (reset reboots, every
// other command powers off; sleep is never chosen here).
int AppSystemPowerOff(int command, int subtype);
// Sleep/wake wait: fills *out; command > 0 powers off.
AppPowerCommand* AppPowerOnWait(AppPowerCommand* out);
// Leaves GUI play or setting state (one second each).
void AppExitGuiState(int delay);

// Record control.
int AppSettingBackupLoad(void);
void AppSettingApply(void);
int AppQuontaRunCheck(void);

// Voice prompts.
int AppPlayPrompt(int id, int priority);
int AppPlayStopWait(int mute);

// Wi-Fi transfer queue.
void TransferQueueInit(void);
void TransferQueueDeInit(void);

// Drivers not built yet: the first card's readiness, the log driver's
// switches and boot log, the Wi-Fi power line and the LED's Wi-Fi status,
// and closing the settings store on the card.
int AppSdCardReady(void);
int AppLogDriverBootEnabled(void);
int AppLogDriverTemperatureEnabled(void);
int AppLogDriverVoltageEnabled(void);
int AppLogDriverGpsEnabled(void);
void AppLogDriverBootPush(int onOff, int code, int value);
void AppWifiDriverPowerOff(void);
void AppLedSetWifiStatus(int status);
void AppCloseSetting(void);
