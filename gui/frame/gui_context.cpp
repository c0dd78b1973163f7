/*
 * Holds the process's one GuiContext together with the log and the recursive lock that the GUI's
 * threads share. Callers reach the record through Gui(); GuiSetBinPath fills its path from
 * argument 0, and the parking-event functions store and read the popup figures under the lock.
 * GuiContextInit comes before the other calls, because GuiLog writes through the log it sets up.
 */
#include "gui_context.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "module_log.h"
#include "trace.h"

namespace {

GuiContext g_gui;  // zero at load, like every object of static storage
ModuleLog g_log("[GUI] ", "BB_DEBUG_GUI");
std::recursive_mutex g_guiLock;

void CopyCut(char* out, size_t size, const std::string& text)
{
    // One byte is kept for the terminator, so `size` must be at least 1; with 0 the subtraction
    // would wrap round. A 128-byte path holds 127 characters.
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

GuiContext& Gui()
{
    return g_gui;
}

void GuiContextInit(void)
{
    g_log.Init();
}

void GuiContextDeinit(void)
{
    g_log.Deinit();
}

void GuiLog(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    g_log.Write(level, fmt, ap);
    va_end(ap);
}

int GuiLogLevel(void)
{
    return g_log.Level();
}

void GuiPrint(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    BBLogV(0, 0, nullptr, fmt, ap);
    va_end(ap);
}

void GuiBinPathOf(const char* argv0, const char* cwd, char out[GUI_BIN_PATH_SIZE])
{
    const std::string arg = argv0 ? argv0 : "";
    const size_t slash = arg.rfind('/');
    if (slash == std::string::npos) {
        CopyCut(out, GUI_BIN_PATH_SIZE, GUI_DEFAULT_BIN_PATH);
        return;
    }
    std::string dir = arg.substr(0, slash);
    // For "/velmo" the substring before the slash is empty, so the root is put back by hand;
    // "/opt/gui/velmo" skips both branches and gives "/opt/gui".
    if (slash == 0) {
        dir = "/";
    } else if (dir[0] != '/') {
        // "./velmo", "../bin/velmo", "bin/velmo": relative to where we run.
        if (!cwd || cwd[0] != '/') {
            CopyCut(out, GUI_BIN_PATH_SIZE, GUI_DEFAULT_BIN_PATH);
            return;
        }
        dir = BBNormalUnitPath(std::string(cwd) + "/" + dir);
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    CopyCut(out, GUI_BIN_PATH_SIZE, dir);
}

void GuiSetBinPath(const char* argv0)
{
    char cwd[GUI_BIN_PATH_SIZE];
    const bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    // A failed getcwd is passed on as null, which makes a relative argument fall back to the
    // default path.
    GuiBinPathOf(argv0, haveCwd ? cwd : nullptr, g_gui.binPath);
    std::string dir = argv0 ? argv0 : "";
    const size_t slash = dir.rfind('/');
    if (slash != std::string::npos) dir.resize(slash);
    GuiLog(-1, "Gui Curr Path:%s(%s, %s)\n", g_gui.binPath, haveCwd ? cwd : "", dir.c_str());
}

const char* GuiGetBinPath(void)
{
    return g_gui.binPath;
}

void GuiSetExitSleep(int value)
{
    g_gui.exitSleep = value;
}

int GuiGetExitSleep(void)
{
    return g_gui.exitSleep;
}

void SetParkEventInfo(int gsensorCount, int motionCount, ParkEventDate first, ParkEventDate second)
{
    GuiLockGuard lock;
    ParkEventInfo& p = g_gui.parkEventInfo;
    p.gsensorCount = gsensorCount;
    p.motionCount = motionCount;
    p.first = first;
    p.second = second;
    p.valid = 1;
}

int IsParkEventInfoValid(void)
{
    GuiLockGuard lock;
    return g_gui.parkEventInfo.valid > 0 ? 1 : 0;
}

void GetParkEventInfo(int* gsensorCount, int* motionCount, ParkEventDate* first, ParkEventDate* second)
{
    GuiLockGuard lock;
    const ParkEventInfo& p = g_gui.parkEventInfo;
    if (gsensorCount) *gsensorCount = p.gsensorCount;
    if (motionCount) *motionCount = p.motionCount;
    if (first) *first = p.first;
    if (second) *second = p.second;
}

void GuiLock(void)
{
    g_guiLock.lock();
}

bool GuiTryLock(void)
{
    // Being recursive, the lock is also granted to a thread that already holds it; each success
    // needs its own GuiUnlock.
    return g_guiLock.try_lock();
}

void GuiUnlock(void)
{
    g_guiLock.unlock();
}
