// State machine: timer expiries. Every expiry of the supervisor's timers
// arrives as APP_MSG_ID_UI_TIMER with the timer id.
#include "app_log.h"
#include "app_threads.h"
#include "app_ui.h"

namespace {
constexpr int kTimerMemoryLog = 42;
}

int AppUiTimer(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const long id = msg->param1;
    AppLog(4, "app Ui msg : APP_MSG_ID_UI_TIMER - %ld\n", id);
    switch (id) {
    case kTimerMemoryLog:
        AppLogMemInfo();
        break;
    case 3:
    case 11:
    case 27:
        AppLog(-1, "app TIMER event : Not used TIMER event - %ld\n", id);
        break;
    default:
        if (id < 2 || id > 43) AppLog(-1, "app TIMER event : Not used TIMER event - %ld\n", id);
        break;
    }
    return APP_UI_CONTINUE;
}
