// Fatal-signal handlers: installing them, and their output: write(2) only, no allocation, no lock,
// no stdio, so that a handler may print whatever state the process is in.
#pragma once

// Writes the text to standard output.
void BBSignalWrite(const char* text);
// Writes the number in decimal to standard output.
void BBSignalWriteInt(int value);
// "Interrupt", "Terminated", "Segmentation fault", ... ("Unknown signal").
const char* BBSignalDescription(int sig);

// Ends the process at once with `status` (exit_group: no atexit, no flush),
// for the end of a fatal-signal handler. Deliberately not declared noreturn:
// before a call to a noreturn function AddressSanitizer looks up the
// thread's stack, which on the alternate stack allocates, and a handler that
// interrupted malloc would then wait for its own lock for ever.
void BBSignalExit(int status);

// Installs handler for the fatal signals sigs[0..count-1], run on an
// alternate stack of the calling thread (it may be called for an overflowed
// stack) and reset to the default once taken.
void BBSignalInstallFatal(void (*handler)(int), const int* sigs, int count);

// SIGINT and SIGTERM for a thread of their own: blocks both in the calling
// thread, so that every thread made later leaves them to it (call it before
// any other thread exists), and starts a detached thread that calls
// onSignal(sig) for each one taken. Returns 0, or the error of the thread's
// creation.
int BBSignalStartStopThread(void (*onSignal)(int));
