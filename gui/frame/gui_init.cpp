// Bringing the GUI up and down: display, file list, screens and the two
// message threads.
#include <cerrno>
#include <cstring>
#include <pthread.h>

#include "bbclock.h"
#include "file_list.h"
#include "gui_api.h"
#include "gui_context.h"
#include "gui_process.h"
#include "gui_registry.h"
#include "play_list.h"
#include "settings.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

// Starts a message thread; `what` names it in the log lines.
bool StartThread(pthread_t* thread, void* (*body)(void*), void* arg, int startMode, const char* what)
{
    const int rc = pthread_create(thread, nullptr, body, arg);
    if (rc != 0) {
        GuiLog(-1, "%s - create error:%d(%s)\n", what, rc, std::strerror(rc));
        return false;
    }
    GuiLog(0, "%s - create ok : pid - %d, tid - %ld, param:%d\n", what, 0, long(*thread), startMode);
    return true;
}

void StopThread(pthread_t thread, bool* started, std::atomic<int32_t>* run, const char* line)
{
    if (!*started) return;
    *run = 0;
    Sleep(1);
    pthread_join(thread, nullptr);
    *started = false;
    GuiLog(0, "%s", line);
}

}  // namespace

void GuiInit(int startMode)
{
    GuiContext& g = Gui();
    GuiDispOpen();
    KillAllTimer();
    if (SettingBackupLoad() > 0)
        GuiLog(0, "GUI backup config load Success.\n");
    else
        GuiLog(0, "GUI backup config load Fail.\n");
    if (!SDLInit()) {
        // No display: no screens and no threads; the main loop still runs.
        GuiLog(-1, "SDLInit fail\n");
        return;
    }
    {
        GuiLockGuard lock;
        std::memset(&g.tarskInfo, 0, sizeof g.tarskInfo);
        std::memset(&g.playerInfo, 0, sizeof g.playerInfo);
    }
    FileListInit();
    CreateApps();
    // Cleared before either thread runs: the IPC thread's start mode may
    // open the file list at once, and its page must not be cleared under it.
    PlayListInfoInit();
    g.uiRun = 1;
    g.uiStarted = StartThread(&g.uiThread, GuiUiThread, nullptr, startMode, "GuiInit");
    g.ipcRun = 1;
    g.ipcStarted = StartThread(&g.ipcThread, GuiIpcThread, reinterpret_cast<void*>(intptr_t(startMode)), startMode,
                               "IPC Gui Interface");
}

void GuiDestroy(void)
{
    GuiContext& g = Gui();
    StopThread(g.uiThread, &g.uiStarted, &g.uiRun, "GuiDestroy\n");
    StopThread(g.ipcThread, &g.ipcStarted, &g.ipcRun, "IPC Gui Destroy\n");
    DeleteAllApps();
    FileListDeinit();
    GuiDispClose();
    SDLDestroy();
}

void GuiCleanup(void)
{
    GuiDestroy();
    TimerDestroy();
    SystemMessageRemove();
}
