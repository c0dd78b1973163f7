// The player's signals. SIGINT and SIGTERM are taken by a thread of their own
// (sigwait), which prints the lines and posts the exit message, so the main
// thread shuts down in order. The fatal ones (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL) print with write(2) only, with the call stack, and end the process
// at once: returning from them would run the faulting code again. SIGKILL
// cannot be caught.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "player_control.h"
#include "process.h"
#include "signal_write.h"

namespace {

std::atomic<int> g_stopSignal{0};
bool g_installed = false;

const char* Line(int sig)
{
    switch (sig) {
        case SIGINT:
            return "Fenwik SIGINT..";
        case SIGKILL:
            return "Fenwik SIGKILL..";
        case SIGTERM:
            return "Fenwik SIGTERM..";
        case SIGILL:
            return "Fenwik SIGILL..";
        case SIGABRT:
            return "Fenwik SIGABRT..";
        case SIGBUS:
            return "Fenwik SIGBUS..";
        case SIGFPE:
            return "Fenwik SIGFPE..";
        case SIGSEGV:
            return "Fenwik SIGSEGV..";
        default:
            return nullptr;
    }
}

void* SignalThread(void*)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (g_stopSignal.exchange(sig) != 0) continue;  // a stop is under way
        std::printf("Fenwik Aborted by signal %s (%d)..\n", BBSignalDescription(sig), sig);
        std::printf("%s\n", Line(sig));
        std::fflush(stdout);
        PlayerMainRunClear();
        SendPlayerSystemMessageParam(PLAYER_MSG_ID_SYSTEM_EXIT, 0);
    }
    return nullptr;
}

}  // namespace

void PlayerSignalInstall()
{
    if (g_installed) return;
    g_installed = true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    BBSignalInstallFatal(PlayerSignalHandler, fatal, int(sizeof fatal / sizeof fatal[0]));
    PlayerLog(1, "SIGKILL cannot be caught: a killed player prints nothing\n");

    pthread_t thread;
    const int rc = pthread_create(&thread, nullptr, SignalThread, nullptr);
    if (rc != 0)
        PlayerLog(-1, "signal thread - create error:%d(%s)\n", rc, std::strerror(rc));
    else
        pthread_detach(thread);
}

int PlayerStopRequested()
{
    return g_stopSignal.load();
}

void PlayerSignalHandler(int sig)
{
    BBSignalWrite("Fenwik Aborted by signal ");
    BBSignalWrite(BBSignalDescription(sig));
    BBSignalWrite(" (");
    BBSignalWriteInt(sig);
    BBSignalWrite(")..\n");
    if (const char* line = Line(sig)) {
        BBSignalWrite(line);
        BBSignalWrite("\n");
    } else {
        BBSignalWrite("Fenwik unknown signal(");
        BBSignalWriteInt(sig);
        BBSignalWrite(")..\n");
    }
    API_PrintCallStack();
    _exit(1);
}
