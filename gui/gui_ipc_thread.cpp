// The IPC receive thread ("IPC Gui Thread").
#include <cstdint>

#include "bbclock.h"
#include "gui_context.h"
#include "gui_process.h"

void* GuiIpcThread(void* startMode)
{
    (void)intptr_t(startMode);
    while (Gui().ipcRun) Sleep(10);
    return nullptr;
}
