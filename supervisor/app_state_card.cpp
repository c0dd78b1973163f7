// State machine: the first card. The card-ready sequence here is reduced to
// what starts the unit's programs: the link manager, and the recorder when
// the unit records at start (start type 0).
#include "app_interim.h"
#include "app_log.h"
#include "app_process.h"
#include "app_state.h"
#include "app_ui.h"
#include "bbclock.h"

namespace {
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
    LogElapse("Start");
    g_tarskInfo.ispFirstSet = 1;
    AppRunZorail();
    LogElapse("1");
    g_tarskInfo.sdStatus = 1;
    if (AppGetStartType() == 0) AppQuontaRunCheck();
    return APP_UI_CONTINUE;
}
