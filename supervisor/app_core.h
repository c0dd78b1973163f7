// The supervisor's entry point, its power-command loop and one cycle of the
// state machine.
#pragma once

#include <cstdint>

// Power commands a cycle can end with (command 0: no power request):
// MICOM_CMD_DCOUT_POWER_OFF 4 to MICOM_CMD_UPGRADE_RESET 11.
#include "micom_cmd.h"

// Power modes answered by power-off sequencing.
#define APP_POWER_MODE_OFF 1
#define APP_POWER_MODE_REBOOT 2
#define APP_POWER_MODE_SLEEP 3

// The result of one supervisor cycle: the power command and, for
// MICOM_CMD_RESET, the reset reason (0 to 12); 0 otherwise.
typedef struct AppPowerCommand {
    int32_t command;
    int32_t subtype;
} AppPowerCommand;

// The program: start-up, cycles, and the tail that ends the unit. Returns
// only for "-h" (0); every other way out ends the process.
int AppMain(int argc, char** argv);

// One supervisor cycle: resets the cycle state, runs the state machine until
// it returns a power command and hands that back in *out.
AppPowerCommand* AppRun(AppPowerCommand* out);

// The state machine. Runs on the main thread inside AppRun; returns with both
// words of *out written.
AppPowerCommand* AppUiThread(AppPowerCommand* out);
