// State machine: the first card. The card-ready sequence here runs what
// takes the unit from a ready card to recording: the record-mode set-up, the
// link manager, the status, the park checks and the record start. The card
// status report, the format requests, the configuration checks of the card
// and the firmware upgrade are not part of it yet.
#include "app_ids.h"
#include "app_interim.h"
#include "app_log.h"
#include "app_process.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_device.h"
#include "app_ui.h"
#include "bbclock.h"
#include "driver_manager.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

constexpr int kSoundStartSystem = 0;
constexpr int kSleepTypeAcc = 2;

void LogElapse(const char* what)
{
    uint64_t ms = Clock_GetSystemElapseMSEC();
    AppLog(0, "[Elapse %s] time: %d.%03dsec\n", what, int(ms / 1000), int(ms % 1000));
}

}  // namespace

int AppUiSdInsert(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_SYSTEM_SD%d_INSERT\n", msg->param1);
    LogElapse("Insert");
    KillTimer(APP_TIMER_ID_ERROR_ANNOUNCE);
    KillTimer(APP_TIMER_ID_FORMAT_ANNOUNCE);
    if (g_tarskInfo.recordStatus == 1) {
        // A card while recording: the stopped report resets the unit.
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        return APP_UI_CONTINUE;
    }
    if (g_tarskInfo.sdStatus == 0) {
        // The card came back after a removal.
        g_tarskInfo.parkChangeRequest = 0;
        g_tarskInfo.adasWarning = 0;
        g_tarskInfo.recordStatus = 0;
        g_tarskInfo.eventStatus = 0;
        out->command = MICOM_CMD_RESET;
        out->subtype = 0;
        return APP_UI_RETURN;
    }
    g_app.upgradeCode = 0;

    LogElapse("Start");
    g_tarskInfo.ispFirstSet = 1;
    AppRecordModeSetup(1);
    AppRunZorail();
    LogElapse("1");
    LogElapse("2");
    if (AppGetSleepMode() == 0 && AppGetSleepType() != kSleepTypeAcc) AppPlayPrompt(kSoundStartSystem, 0);
    LogElapse("3");
    LogElapse("4");
    LogElapse("5");
    AppInfoUpdate();
    LogElapse("6");
    LogElapse("7");
    LogElapse("8");
    LogElapse("Middle");

    g_tarskInfo.sdStatus = 1;
    if (AppGetSleepMode() > 0 && g_tarskInfo.recordMode == 0) AppSetSleepMode(0, 0);
    if (g_tarskInfo.recordMode == 1 && (GetAutoParkValue() == 0 || GetParkModeValue() > 1)) {
        // Parking does not record: the unit goes off.
        g_tarskInfo.recordStatus = 0;
        return AppQuickPowerOff(1, 0, APP_STOP_ACC_POWER_OFF, out) ? APP_UI_RETURN : APP_UI_CONTINUE;
    }
    g_tarskInfo.recordStatus = 1;
    AppParkEventLoad(g_tarskInfo.recordMode);
    AppParkTimeOutSet(g_tarskInfo.recordMode);
    switch (AppGetStartType()) {
    case 0:
        AppRecordStart(0, 0);
        break;
    case 1:
        AppFenwikCommand(IPC_MSG_ID_FENWIK_DECODER_START);
        DeviceDrvPowerHoldOn();
        break;
    default:
        DeviceDrvPowerHoldOn();
        break;
    }
    return APP_UI_CONTINUE;
}
