/*
 * Ends the supervisor and clears up behind it by two separate paths. For a requested stop, a
 * thread waiting on the blocked signals records the number in g_stopSignal and wakes the state
 * machine, so that the main thread can go on to AppSignalStop; if the process is still there at
 * the deadline, the signal thread kills the children and ends it. A fatal signal runs
 * AppSignalHandler on the spot instead. AppSignalBlock has to come before other threads are
 * created, then AppSignalInstall, and AppSignalNoteQueues once the queues exist.
 */
#include "app_signal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sys/msg.h>
#include <unistd.h>

#include "app_drivers.h"
#include "app_ids.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_process.h"
#include "app_send.h"
#include "app_threads.h"
#include "driver_manager.h"
#include "ipc_service.h"
#include "log_driver.h"
#include "process.h"
#include "signal_write.h"
#include "suspend.h"

namespace {

// How long the main thread may take for the orderly stop before the signal
// thread ends the process itself (a wait that never ends must not keep the
// unit's programs alive).
constexpr int kStopDeadlineSeconds = 60;

// Both flag and number: 0 means no stop, and once set it is not cleared.
std::atomic<int> g_stopSignal{0};
std::atomic<bool> g_servicesReleased{false};
bool g_installed = false;
pthread_t g_signalThread;
constexpr int kQueueTypes[] = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000};
constexpr int kQueueCount = int(sizeof kQueueTypes / sizeof kQueueTypes[0]);
std::atomic<int> g_queueKeys[kQueueCount];
std::atomic<bool> g_queuesNoted{false};

// Removes the queues by key. The IPC thread is told to end first: it reopens
// (and so recreates) its queue when the queue is removed under it.
void RemoveQueues()
{
    AppIpcThreadSetRun(0);
    // Until the keys are noted they are all 0, which is IPC_PRIVATE on Linux: msgget would create
    // a new queue for it instead of finding one.
    if (!g_queuesNoted.load()) return;
    for (int round = 0; round < 3; ++round) {
        for (auto& k : g_queueKeys) {
            // Without IPC_CREAT msgget only looks a queue up, so one already gone is passed over;
            // the later rounds catch a queue recreated after an earlier one.
            int id = msgget(key_t(k.load()), 0600);
            if (id >= 0) msgctl(id, IPC_RMID, nullptr);
        }
    }
}

const int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const int kAllSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void SignalSet(sigset_t* set)
{
    sigemptyset(set);
    sigaddset(set, SIGINT);
    sigaddset(set, SIGTERM);
    sigaddset(set, SIGCHLD);
}

const char* Name(int sig)
{
    switch (sig) {
        case SIGINT:
            return "Tarsk SIGINT..";
        case SIGTERM:
            return "Tarsk SIGTERM..";
        case SIGKILL:
            return "Tarsk SIGKILL..";
        case SIGILL:
            return "Tarsk SIGILL..";
        case SIGABRT:
            return "Tarsk SIGABRT..";
        case SIGBUS:
            return "Tarsk SIGBUS..";
        case SIGFPE:
            return "Tarsk SIGFPE..";
        case SIGSEGV:
            return "Tarsk SIGSEGV..";
        default:
            return nullptr;
    }
}

void PrintEndBanner()
{
    std::puts("----------------------------------------");
    std::puts("          app stoppped in handler       ");
    std::puts("----------------------------------------");
    // _exit does not flush stdio, so the banner could be lost in the buffer without this.
    std::fflush(stdout);
}

// Last resort when the main thread does not finish the stop: the programs
// started from here and the message queues must not outlive the supervisor.
[[noreturn]] void ForceEnd(int sig)
{
    std::printf("Tarsk stop(%d) did not finish in %d s, ending now\n", sig, kStopDeadlineSeconds);
    pid_t pids[kAppMaxChildren];
    int n = AppChildPids(pids, kAppMaxChildren);
    for (int i = 0; i < n; ++i) kill(pids[i], SIGKILL);
    RemoveQueues();
    PrintEndBanner();
    _exit(1);
}

void* SignalThread(void*)
{
    sigset_t set;
    SignalSet(&set);
    struct timespec deadline = {0, 0};
    for (;;) {
        int sig = 0;
        if (g_stopSignal.load()) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Only whole seconds are compared: a stop taken at 100.9 s has the deadline 160, so
            // the end comes after 59.1 s. The monotonic clock keeps a change of the system time
            // out of it.
            if (now.tv_sec >= deadline.tv_sec) ForceEnd(g_stopSignal.load());
            struct timespec step = {0, 100 * 1000 * 1000};
            // Waits in steps of 100 ms so that the deadline is looked at again even when no signal
            // comes; children are still reaped meanwhile.
            sig = sigtimedwait(&set, nullptr, &step);
            if (sig < 0) continue;
        } else if (sigwait(&set, &sig) != 0) {
            continue;
        }
        if (sig == SIGCHLD) {
            AppReapChildren();
            continue;
        }
        // A stop under way ignores further requests.
        if (g_stopSignal.load()) continue;
        std::printf("Tarsk Aborted by signal %s (%d)..\n", BBSignalDescription(sig), sig);
        std::puts(Name(sig) ? Name(sig) : "Tarsk unknown signal..");
        std::fflush(stdout);
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += kStopDeadlineSeconds;
        // Set before the message goes out, so that the state machine woken by it finds
        // AppStopRequested non-zero.
        g_stopSignal = sig;
        // Wakes the state machine; the tail and the other waits poll the
        // flag. A sleeping unit is woken to stop.
        AppSendUiMsg(APP_MSG_ID_SYSTEM_SIGNAL_STOP);
        BBSuspendAbort();
    }
    return nullptr;
}

}  // namespace

void AppSignalBlock(void)
{
    sigset_t set;
    SignalSet(&set);
    // sigwait needs its signals blocked, and a new thread inherits the mask of its creator; in a
    // thread left unblocked SIGTERM could take its default action and end the process at once.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void AppSignalInstall(void)
{
    if (g_installed) return;
    g_installed = true;
    BBSignalInstallFatal(AppSignalHandler, kFatalSignals, int(sizeof kFatalSignals / sizeof kFatalSignals[0]));

    int rc = pthread_create(&g_signalThread, nullptr, SignalThread, nullptr);
    if (rc != 0) AppLog(-1, "signal thread - create error:%d(%s)\n", rc, std::strerror(rc));
}

void AppSignalIgnore(void)
{
    for (int sig : kAllSignals) signal(sig, SIG_IGN);
}

void AppSignalHandler(int sig)
{
    BBSignalWrite("Tarsk Aborted by signal ");
    BBSignalWrite(BBSignalDescription(sig));
    BBSignalWrite(" (");
    BBSignalWriteInt(sig);
    BBSignalWrite(")..\n");
    const char* name = Name(sig);
    if (name) {
        BBSignalWrite(name);
        BBSignalWrite("\n");
    } else {
        BBSignalWrite("Tarsk unknown signal(");
        BBSignalWriteInt(sig);
        BBSignalWrite(")..\n");
    }
    API_PrintCallStack();
    pid_t pids[kAppMaxChildren];
    int n = AppChildPids(pids, kAppMaxChildren);
    for (int i = 0; i < n; ++i) kill(pids[i], SIGTERM);
    BBSignalWrite("----------------------------------------\n");
    BBSignalWrite("          app stoppped in handler       \n");
    BBSignalWrite("----------------------------------------\n");
    RemoveQueues();
    BBSignalExit(1);
}

void AppSignalNoteQueues(void)
{
    // The keys are worked out ahead, so that the handler has only atomics to read; the flag is set
    // last, so a reader that sees it sees every key.
    for (int i = 0; i < kQueueCount; ++i) g_queueKeys[i] = int(IPCMessageKey(kQueueTypes[i]));
    g_queuesNoted = true;
}

int AppStopRequested(void)
{
    return g_stopSignal.load();
}

void AppSignalStop(int sig)
{
    // The exchange lets the teardown run once: a call after AppSignalServicesReleased goes
    // straight to the abort and exit.
    if (!g_servicesReleased.exchange(true)) {
        AppDestroy(1);
        AppBootLogSignal(sig);
        AppReleaseServices();
    }
    DeviceDrvAbort(sig);
    PrintEndBanner();
    _exit(1);
}

void AppBootLogSignal(int sig)
{
    if (GetDriver(DRIVER_ID_LOG)) AppLogDriverBootPush(1, BOOT_LOG_BB_ERROR, sig);
}

void AppSignalServicesReleased(void)
{
    g_servicesReleased = true;
}
