// The supervisor's own control of the unit's power states below the state
// machine: the CPU core voltage steps written to the PMIC and the system
// sleep of the parked car (suspend, wake-up decision, periodic voltage
// check). The sleep runs on the main thread between two cycles of the state
// machine; the voltage step on the state machine's thread.
//
// After a wake-up the pair set with AppSetSleepMode (app_device.h) tells the
// next cycle why the unit woke: type 2 the ignition (drive recording
// resumes), 3 an event (G-sensor, early wake, or an event during the voltage
// check), 4 an ACC interrupt without a G-sensor interrupt, 1 the periodic
// voltage check is running.
#pragma once

#include "app_core.h"

// Writes one core-voltage step (86, 88, 90 or 92: hundredths of a volt) to
// the PMIC; another level is logged as an error and nothing is written. 0.
int AppSetCpuVoltage(int level);
// One step by the SoC temperature while recording without an event file
// being written: down from 70 C, up below. 1 when it acted or found the end
// of the range, 0 when skipped or the level is off the steps.
int AppAdjustCpuVoltage(void);

// The count of the first CPU on the first line of /proc/interrupts that
// holds `name` and a ':'; 0 for a null name, a missing file or no line.
int AppGetInterruptCnt(const char* name);

// Power mode 3 (sleep): suspends, evaluates each wake-up and suspends again
// while nothing happened. Fills `out` with the command that follows: {8, 0}
// battery below the cut-off, {4, 0} supply lost, else {0, 0} (a new cycle,
// the reason in the sleep mode and type). An orderly stop of the supervisor
// ends the wait too. Returns `out`.
AppPowerCommand* AppPowerOnWait(AppPowerCommand* out);
// One sleep entry: 0 suspended and resumed, 1 refused (supply lost, or the
// ignition on).
int AppEnterSleep(void);
// The wake-up after an entry: 1 sleep again, 2 ignition on, 3 event,
// 4 ACC interrupt, 5 supply lost, 6 battery below the cut-off.
int AppExitSleep(void);
// The periodic check after a timer wake: about 5 s of samples at 100 ms.
// 1 stay asleep, 2 ignition on, 5 supply lost, 6 battery below the cut-off.
int AppSleepVoltageCheck(void);

// Why power-off sequencing chose sleep (1 low voltage, 2 park time-out,
// 3 high temperature).
int AppGetSleepReason(void);
void AppSetSleepReason(int reason);
