// The translation of the supervisor's IPC messages. This holds the system
// requests and the tester; the other ids follow with their modules.
#include <cstdint>
#include <cstring>

#include "app_ids.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_send.h"
#include "ipc_ids.h"

void AppIpcDispatch(const IPC_MSG* msg)
{
    switch (msg->id) {
    case IPC_MSG_ID_TARSK_END:
        AppLog(2, "app ipc msg : IPC_MSG_ID_TARSK_END\n");
        break;
    case IPC_MSG_ID_TARSK_POWER_OFF:
        AppLog(2, "app ipc msg : IPC_MSG_ID_TARSK_POWER_OFF\n");
        break;
    case IPC_MSG_ID_TARSK_RESET:
        AppLog(2, "app ipc msg : IPC_MSG_ID_TARSK_RESET\n");
        AppSendUiMsgParam(APP_MSG_ID_SYSTEM_RESET, 0);
        break;
    case IPC_MSG_ID_TARSK_IPC_TESTER: {
        AppLog(-1, "app ipc msg : IPC_MSG_ID_TARSK_IPC_TESTER\n");
        int32_t block[3] = {0, 0, 0};
        int length = msg->length;
        int n = length < 0 ? 0 : (length > int(sizeof block) ? int(sizeof block) : length);
        std::memcpy(block, msg->payload, size_t(n));
        AppLog(-1, "size : %d\n", length);
        if (length == 12) {
            AppLog(-1, "command(%d), param1(%d), param2(%d)\n", block[0], block[1], block[2]);
            AppSendUiMsgParam2(block[0], block[1], block[2]);
        } else if (length == 8) {
            AppLog(-1, "command(%d), param(%d)\n", block[0], block[1]);
            AppSendUiMsgParam(block[0], block[1]);
        } else if (length == 4) {
            AppLog(-1, "command(%d)\n", block[0]);
            AppSendUiMsg(block[0]);
        }
        break;
    }
    default:
        AppLog(-1, "app ipc msg : Unknown msg - %ld\n", long(msg->id));
        break;
    }
}
