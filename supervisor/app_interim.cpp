/*
 * Chooses the power mode, takes the GUI out of play or settings and starts the quonta process when
 * it is not running; the remaining functions do nothing or return a fixed result. State is passed
 * on through g_tarskInfo and g_app, which are written here without a lock.
 */
#include "app_interim.h"

#include <unistd.h>

#include "app_log.h"
#include "app_process.h"
#include "app_send.h"
#include "app_state.h"
#include "ipc_ids.h"
#include "process.h"
#include "settings.h"

int AppSystemPowerOff(int command, int subtype)
{
    g_tarskInfo.powerStatus = 1;
    AppLog(0, "AppSystemPowerOff(%d, %d)\n", command, subtype);
    g_tarskInfo.powerStatus = 2;
    // Reset gives a reboot. The command that AppPowerOnWait fills in takes the other branch and
    // gives power off.
    return command == MICOM_CMD_RESET ? APP_POWER_MODE_REBOOT : APP_POWER_MODE_OFF;
}

AppPowerCommand* AppPowerOnWait(AppPowerCommand* out)
{
    out->command = MICOM_CMD_ACC_POWER_OFF;
    out->subtype = 0;
    return out;
}

void AppExitGuiState(int delay)
{
    // Play is left before settings. With both active the call blocks for about two seconds, with
    // neither it returns at once.
    if (g_tarskInfo.playEnter > 0) {
        AppLog(0, "Gui status is play(delay:%d). Exit play.\n", delay);
        g_tarskInfo.playEnter = 0;
        sleep(1);
    }
    if (g_tarskInfo.settingEnter > 0) {
        AppLog(0, "Gui status is setting(delay:%d). Exit setting.\n", delay);
        g_tarskInfo.settingEnter = 0;
        sleep(1);
    }
}

int AppSettingBackupLoad(void)
{
    g_app.backupLoadResult = SettingBackupLoad();
    return g_app.backupLoadResult;
}

void AppSettingApply(void) {}

int AppQuontaRunCheck(void)
{
    // The reset to fenwik goes out first, whether or not quonta then has to be started.
    if (AppIsRunning("fenwik") > 0) AppFenwikCommand(IPC_MSG_ID_FENWIK_RESET);
    if (AppIsRunning("quonta") >= 0) return 1;
    AppLog(0, "TARSK run QUONTA.\n");
    AppRunQuonta();
    return 1;
}

int AppPlayPrompt(int id, int priority) { return 0; }

int AppPlayStopWait(int mute)
{
    AppLog(0, "AppPlayStopWait - Mute:%d\n", mute);
    return 1;
}

void TransferQueueInit(void) {}

void TransferQueueDeInit(void) {}

int AppSdCardReady(void) { return 0; }

int AppLogDriverBootEnabled(void) { return 0; }

int AppLogDriverTemperatureEnabled(void) { return 0; }

int AppLogDriverVoltageEnabled(void) { return 0; }

int AppLogDriverGpsEnabled(void) { return 0; }

void AppLogDriverBootPush(int onOff, int code, int value) {}

void AppWifiDriverPowerOff(void) {}

void AppLedSetWifiStatus(int status) {}

void AppCloseSetting(void) {}
