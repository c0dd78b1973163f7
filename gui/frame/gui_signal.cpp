// SIGINT and SIGTERM wait for a thread of their own (sigwait): nothing runs
// in a signal context but the fatal-signal handler, which does only
// async-signal-safe work (write(2), the stack, one msgsnd, exit_group). Tearing
// the GUI down from a handler could deadlock on a lock the interrupted code
// held (malloc's among them) and would make the IPC thread join itself.
#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "gui_context.h"
#include "gui_msg_ids.h"
#include "gui_process.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "process.h"
#include "signal_write.h"
#include "system_msg.h"

namespace {

#define GUI_DASHES "----------------------------------------"

constexpr int kWakeId = 0;  // posted to the main loop, which drops it and sees the stop

std::atomic<int> g_stopSignal{0};
bool g_installed = false;

// The handled set: SIGKILL cannot be caught and is left out.
const int kHandled[] = {SIGINT, SIGTERM, SIGABRT, SIGSEGV};

void IgnoreHandled()
{
    for (int sig : kHandled) signal(sig, SIG_IGN);
}

void OnStopSignal(int sig)
{
    // After the stop request the handled signals count for nothing.
    if (g_stopSignal.load()) return;
    GuiPrint("Velmo Aborted by signal %s (%d)..\n", BBSignalDescription(sig), sig);
    if (sig == SIGINT) {
        GuiPrint("Velmo SIGINT..\n");
        return;
    }
    GuiPrint("Velmo SIGTERM..\n");
    signal(SIGABRT, SIG_IGN);
    signal(SIGSEGV, SIG_IGN);
    g_stopSignal = sig;
    SystemMessagePost(GUI_MSG_TYPE_SYSTEM, kWakeId, 0, 0, nullptr);
}

}  // namespace

void GuiSignalInstall(void)
{
    if (g_installed) return;
    g_installed = true;
    const int rc = BBSignalStartStopThread(OnStopSignal);
    if (rc != 0) GuiLog(-1, "signal thread - create error:%d(%s)\n", rc, std::strerror(rc));
    // On an alternate stack of this thread: it may have overflowed its own.
    const int fatal[] = {SIGABRT, SIGSEGV};
    BBSignalInstallFatal(GuiSignalHandler, fatal, 2);
}

int GuiStopRequested(void)
{
    return g_stopSignal.load();
}

void GuiSignalHandler(int sig)
{
    BBSignalWrite("Velmo Aborted by signal ");
    BBSignalWrite(BBSignalDescription(sig));
    BBSignalWrite(" (");
    BBSignalWriteInt(sig);
    BBSignalWrite(")..\n");
    if (sig == SIGABRT) {
        BBSignalWrite("Velmo SIGABRT..\n");
    } else if (sig == SIGSEGV) {
        BBSignalWrite("Velmo SIGSEGV..\n");
    } else {
        BBSignalWrite("Velmo unknown signal(");
        BBSignalWriteInt(sig);
        BBSignalWrite(")..\n");
    }
    IgnoreHandled();
    API_PrintCallStack();
    BBSignalWrite("gui process send IPC_MSG_ID_TARSK_GUI_SIG_ERROR msg in handler\n");
    IPC_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.type = IPC_MSG_TYPE_TARSK;
    msg.id = IPC_MSG_ID_TARSK_GUI_SIG_ERROR;
    msg.length = int32_t(sizeof(int32_t));
    const int32_t value = sig;
    std::memcpy(msg.payload, &value, sizeof value);
    IPCMessageSendFromSignal(&msg);
    BBSignalWrite(GUI_DASHES "\n");
    BBSignalWrite("         gui stoppped in handler        \n");
    BBSignalWrite(GUI_DASHES "\n");
    BBSignalExit(1);
}
