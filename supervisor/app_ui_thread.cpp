/*
 * Takes UI messages off the supervisor's queue one at a time and runs the handler found for the
 * id, until a stop is requested or a handler answers APP_UI_RETURN. Handlers come from the list in
 * app_ui_handlers.h; an id without one is logged unless SilentDrop names it. The same out record
 * is passed to the handlers and returned by the thread.
 */
#include <cstdint>
#include <unistd.h>

#include "app_clock.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_signal.h"
#include "app_state.h"
#include "app_ui.h"
#include "history_db.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

// Ids the state machine takes from its queue and drops without a line.
bool SilentDrop(int id)
{
    switch (id) {
        case 245:
        case 310:
        case 316:
        case 327:
        case 328:
        case 329:
        case 362:
        case 404:
        case 413:
        case 414:
        case 415:
        case 416:
        case 428:
            return true;
        default:
            return false;
    }
}

}  // namespace

AppUiHandler AppUiHandlerFor(int id)
{
    switch (id) {
// Each entry of the included list becomes one case, so an id listed twice does not compile.
#define APP_UI_HANDLER(ID, FUNCTION) \
    case ID:                         \
        return FUNCTION;
#include "app_ui_handlers.h"
#undef APP_UI_HANDLER
        default:
            return nullptr;
    }
}

int AppUiDispatch(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    int result = APP_UI_CONTINUE;
    if (AppUiHandler handler = AppUiHandlerFor(msg->id)) {
        result = handler(msg, out);
    } else if (!SilentDrop(msg->id)) {
        AppLog(-1, "app Ui msg : Unknown msg - %ld\n", long(msg->id));
    }
    // The data block ends here, handled or not, so a handler must not keep a pointer into it.
    bbMemFree(msg->data);
    msg->data = nullptr;
    AppPublishStatus();
    return result;
}

AppPowerCommand* AppUiThread(AppPowerCommand* out)
{
    AppLogElapse("AppThread");
    // The drive and GPS history: the two records are fixed.
    const int32_t historyConfig[5] = {1, 4, 180, 0, 0};
    const int32_t historyData[3] = {0, 14, 0};
    history_init(historyConfig);
    history_data_init(historyData);
    g_app.upgradeCode = 0;
    AppLog(0, "run App Ui Thread\n");
    StartTimer(APP_TIMER_ID_INFO_UPDATE, 1000);
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kAppClockAdjustMs);
    StartTimer(APP_TIMER_ID_MEMORY_LOG, 5000);
    for (;;) {
        if (AppStopRequested()) {
            // A stop overrides whatever a handler left in these two fields.
            out->command = 0;
            out->subtype = 0;
            return out;
        }
        SYSTEM_MSG msg;
        if (SystemMessageReceiveBlocked(&msg, APP_MSG_TYPE_UI) < 1) {
            // No message came; the pause keeps a failing receive from spinning.
            usleep(10000);
            continue;
        }
        if (AppUiDispatch(&msg, out) == APP_UI_RETURN) return out;
    }
}
