// Signals of the supervisor. SIGINT and SIGTERM are taken by a thread of
// their own (sigwait), which asks the main thread for the orderly stop; the
// state machine, the sleep wait and the tail poll AppStopRequested. Fatal
// signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) get a handler that only
// does async-signal-safe work: it prints with write(2), prints the call
// stack, stops the programs this supervisor started, removes the message
// queues and ends the process.
// The same thread reaps the supervisor's children on SIGCHLD.
#pragma once

// Blocks SIGINT, SIGTERM and SIGCHLD in the calling thread, so that every
// thread created later leaves them to the signal thread. Call first in main.
void AppSignalBlock(void);
// Installs the fatal-signal handler and starts the signal thread.
void AppSignalInstall(void);
// Notes the message queues once they exist, so that the fatal-signal handler
// can remove them (a crash must not leave them behind either).
void AppSignalNoteQueues(void);
// Sets the eight signals of the supervisor to be ignored (SIGKILL is refused
// by the system; the request is made all the same).
void AppSignalIgnore(void);
// The fatal-signal handler.
void AppSignalHandler(int sig);
// The signal number of a requested stop, 0 while none is.
int AppStopRequested(void);
// The orderly stop on the main thread: teardown, release of the services and
// programs, exit status 1. Does not return.
[[noreturn]] void AppSignalStop(int sig);
// Writes the boot-log record of a signal when the log driver exists.
void AppBootLogSignal(int sig);
// Marks the services as released (the tail did it): a stop requested after
// that only ends the process.
void AppSignalServicesReleased(void);
