/*
 * Gives fatal-signal handlers output and exit paths that rest on direct system calls, and gives
 * interrupt and terminate requests a different route: a thread that collects them with sigwait. A
 * fatal handler therefore runs inside the interrupted code and must keep to the write and exit
 * functions here, while the stop callback runs as ordinary thread code.
 */
#include "signal_write.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "file_write.h"

void BBSignalWrite(const char* text)
{
    // BBWriteAll calls write(2) only: safe in a signal handler.
    BBWriteAll(STDOUT_FILENO, text, std::strlen(text));
}

void BBSignalWriteInt(int value)
{
    char buf[16];
    int i = sizeof buf;
    buf[--i] = '\0';
    // Negating in unsigned arithmetic keeps INT_MIN defined: it becomes 2147483648, whose ten
    // digits, sign and terminator fit the 16 bytes.
    unsigned u = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        buf[--i] = char('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (value < 0) buf[--i] = '-';
    BBSignalWrite(buf + i);
}

const char* BBSignalDescription(int sig)
{
    switch (sig) {
        case SIGINT:
            return "Interrupt";
        case SIGTERM:
            return "Terminated";
        case SIGKILL:
            return "Killed";
        case SIGABRT:
            return "Aborted";
        case SIGSEGV:
            return "Segmentation fault";
        case SIGBUS:
            return "Bus error";
        case SIGFPE:
            return "Floating point exception";
        case SIGILL:
            return "Illegal instruction";
        default:
            return "Unknown signal";
    }
}

void BBSignalExit(int status)
{
    syscall(SYS_exit_group, status);
}

void BBSignalInstallFatal(void (*handler)(int), const int* sigs, int count)
{
    // Static because the kernel keeps using this memory after the function returns.
    static char altStack[64 * 1024];
    stack_t ss;
    std::memset(&ss, 0, sizeof ss);
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // With SA_RESETHAND, a second fault of the same signal inside the handler takes the default
    // action instead of re-entering it.
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int i = 0; i < count; ++i) sigaction(sigs[i], &sa, nullptr);
}

namespace {

void* StopThread(void* arg)
{
    auto onSignal = reinterpret_cast<void (*)(int)>(arg);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0) onSignal(sig);
    }
    return nullptr;
}

}  // namespace

int BBSignalStartStopThread(void (*onSignal)(int))
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Must precede pthread_create: the new thread inherits this mask, and sigwait needs its
    // signals blocked.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    const int rc = pthread_create(&thread, nullptr, StopThread, reinterpret_cast<void*>(onSignal));
    if (rc == 0) pthread_detach(thread);
    return rc;
}
