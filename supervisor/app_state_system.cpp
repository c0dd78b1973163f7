// State machine: the system requests that end a cycle without a power
// command, and the stop requested by a signal.
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_prompt.h"
#include "app_signal.h"
#include "app_ui.h"

namespace {

int EndCycle(AppPowerCommand* out)
{
    AppLog(0, "stop App Ui Thread\n");
    out->command = 0;
    out->subtype = 0;
    return APP_UI_RETURN;
}
}  // namespace

int AppUiSystemReset(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_SYSTEM_RESET\n");
    AppPlayPrompt(kSoundSystemReset, 0);
    return EndCycle(out);
}

int AppUiSystemPowerOff(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_SYSTEM_POWER_OFF\n");
    return EndCycle(out);
}

int AppUiSignalStop(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // Only the signal thread's wake-up counts; posted otherwise it is unknown.
    if (!AppStopRequested()) {
        AppLog(-1, "app Ui msg : Unknown msg - %ld\n", long(msg->id));
        return APP_UI_CONTINUE;
    }
    out->command = 0;
    out->subtype = 0;
    return APP_UI_RETURN;
}
