// The state machine's handlers. Each event id of app_ids.h that the state
// machine acts on has one row in app_ui_handlers.h naming its handler; the
// handlers live in the app_state_*.cpp file of their group. A handler gets
// the message and the cycle's out-parameter and answers:
//   APP_UI_CONTINUE  back to the queue for the next message;
//   APP_UI_RETURN    the cycle ends; *out holds the power command.
// The dispatcher frees msg->data after the handler returns; a handler that
// keeps the block sets msg->data to null (and frees it itself later).
#pragma once

#include "app_core.h"
#include "ipc_msg.h"
#include "micom_cmd.h"

enum AppUiResult { APP_UI_CONTINUE = 0, APP_UI_RETURN = 1 };

typedef int (*AppUiHandler)(SYSTEM_MSG* msg, AppPowerCommand* out);

// A handler's end of the cycle with this power command.
inline int AppUiReturnCommand(AppPowerCommand* out, int command, int subtype)
{
    out->command = command;
    out->subtype = subtype;
    return APP_UI_RETURN;
}
// The same with a reset for this reason.
inline int AppUiReset(AppPowerCommand* out, int subtype)
{
    return AppUiReturnCommand(out, MICOM_CMD_RESET, subtype);
}

#define APP_UI_HANDLER(ID, FUNCTION) int FUNCTION(SYSTEM_MSG* msg, AppPowerCommand* out);
#include "app_ui_handlers.h"
#undef APP_UI_HANDLER

// The handler of an id, null when the state machine has none.
AppUiHandler AppUiHandlerFor(int id);
// Runs one message through the state machine's dispatch: the handler, the
// silent drop or the "Unknown msg" line. Frees the message's data block.
int AppUiDispatch(SYSTEM_MSG* msg, AppPowerCommand* out);
