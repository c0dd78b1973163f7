// Fatal-signal handlers: installing them, and their output: write(2) only, no allocation, no lock,
// no stdio, so that a handler may print whatever state the process is in.
#pragma once

// Writes the text to standard output.
void BBSignalWrite(const char* text);
// Writes the number in decimal to standard output.
void BBSignalWriteInt(int value);
// "Interrupt", "Terminated", "Segmentation fault", ... ("Unknown signal").
const char* BBSignalDescription(int sig);

// Installs handler for the fatal signals sigs[0..count-1], run on an
// alternate stack of the calling thread (it may be called for an overflowed
// stack) and reset to the default once taken.
void BBSignalInstallFatal(void (*handler)(int), const int* sigs, int count);
