// Output for fatal-signal handlers: write(2) only, no allocation, no lock,
// no stdio, so that a handler may print whatever state the process is in.
#pragma once

// Writes the text to standard output.
void BBSignalWrite(const char* text);
// Writes the number in decimal to standard output.
void BBSignalWriteInt(int value);
// "Interrupt", "Terminated", "Segmentation fault", ... ("Unknown signal").
const char* BBSignalDescription(int sig);
