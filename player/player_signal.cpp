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

void OnStopSignal(int sig)
{
    if (g_stopSignal.exchange(sig) != 0) return;  // a stop is under way
    std::printf("Fenwik Aborted by signal %s (%d)..\n", BBSignalDescription(sig), sig);
    std::printf("%s\n", Line(sig));
    std::fflush(stdout);
    PlayerMainRunClear();
    SendPlayerSystemMessageParam(PLAYER_MSG_ID_SYSTEM_EXIT, 0);
}

}  // namespace

void PlayerSignalInstall()
{
    if (g_installed) return;
    g_installed = true;
    const int rc = BBSignalStartStopThread(OnStopSignal);
    if (rc != 0) PlayerLog(-1, "signal thread - create error:%d(%s)\n", rc, std::strerror(rc));

    const int fatal[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
    BBSignalInstallFatal(PlayerSignalHandler, fatal, int(sizeof fatal / sizeof fatal[0]));
    PlayerLog(1, "SIGKILL cannot be caught: a killed player prints nothing\n");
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
    BBSignalExit(1);
}
