/*
 * Hands received IPC messages to the dispatcher while a shared atomic run flag is nonzero; the
 * flag starts at 0, so set it before starting the thread, or the loop ends at once.
 */
#include "app_ipc.h"

#include <unistd.h>

#include "app_log.h"
#include "ipc_service.h"

namespace {
std::atomic<int> g_ipcRun{0};
}

void AppIpcThreadSetRun(int run)
{
    g_ipcRun = run;
}

int AppIpcThreadRunning(void)
{
    return g_ipcRun.load();
}

void* AppIpcInterfaceThread(void*)
{
    AppLog(0, "run IPC App Thread\n");
    IPC_MSG msg;
    while (g_ipcRun.load()) {
        int r = IPCMessageReceiveTimed(&msg, IPC_MSG_TYPE_TARSK, APP_IPC_RECEIVE_WAIT_MS);
        if (r < 1) {
            // Pause 10 ms after an error so that repeated failures cannot spin the loop.
            if (r < 0) usleep(10000);
            continue;
        }
        AppIpcDispatch(&msg);
    }
    AppLog(0, "stop IPC App Thread\n");
    return nullptr;
}
