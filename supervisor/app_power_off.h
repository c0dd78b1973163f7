// Power-off sequencing: the three operations that end a supervisor cycle.
//
// AppSystemPowerOff turns the power command a cycle ended with into a power
// mode (off, reboot, sleep), with its boot-log record and prompt, and leaves
// the supervisor powered off (TARSK_INFO.powerStatus 2). AppQuickPowerOff is
// the state machine's fast path for an immediate shutdown: it silences the
// unit, switches the peripherals off, and either cuts the power at once or
// asks the recorder to stop first. AppExitGuiState takes the GUI out of play
// or setting state.
//
// All three run on the supervisor's main thread (the entry point or the state
// machine inside it).
#pragma once

#include "app_core.h"

// The power mode for `command` (MICOM_CMD_DCOUT_POWER_OFF 4 to
// MICOM_CMD_HITH_TEMP_OFF 10; `subtype` the reset reason of 7):
// APP_POWER_MODE_OFF, _REBOOT or _SLEEP. Writes the command's boot-log record,
// plays its prompt, closes the sensor logs and saves the parking period when
// the first card is ready. A second call in the same cycle, or a command
// outside the table, answers APP_POWER_MODE_OFF and does nothing more.
int AppSystemPowerOff(int command, int subtype);

// The immediate shutdown. `notify` > 0 announces it (ring, screen off, every
// later prompt skipped); `recording` is the current record status; `stopType`
// the stop-request type (20 DC out, 19 ignition off or parking disabled, 8
// power key, or the pending type once the recorder stopped). 1: the caller's
// cycle ends now with *out (filled with {4, 0} when the power was cut here and
// `out` is given); 0: the recorder was asked to stop with `stopType` and the
// cycle ends at its stopped report.
int AppQuickPowerOff(int notify, int recording, int stopType, AppPowerCommand* out);

// Leaves GUI play, then setting state, a second's pause each; `delay` is
// only logged.
void AppExitGuiState(int delay);
