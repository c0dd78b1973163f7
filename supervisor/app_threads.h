// The supervisor's auxiliary threads (IPC receive thread, CPU monitor), the
// periodic memory log, the debug-mode summary and the teardown.
#pragma once

#include <string>

#include "debug_mode.h"

// Clears the status block and the park time-out state, starts the IPC
// receive thread and the CPU monitor. A failed creation is logged only.
void AppStartThreads(void);
// full <= 0: leaves GUI play or setting state and closes the settings store
// when the card is ready. full > 0: first stops the voice prompts and the IPC
// thread, and afterwards the CPU monitor and the recorder.
void AppDestroy(int full);

// Temperature, voltage and memory use, every five seconds from the state
// machine. Reads "/proc/meminfo" (the host's own in host mode).
void AppLogMemInfo(void);
// The same from another file (tests).
void AppLogMemInfoFrom(const char* path);
// Figures of the last memory log: used MB, total MB, CPU user and system %.
void AppGetMemInfo(int out[4]);

// Refreshes the status block's DEBUG_MODE_PARAM from the log driver and the
// state, and logs it.
void AppDebugModeUpdate(void);
// The line of every debug option, after `caller`.
void AppDebugModeLog(const char* caller, const DEBUG_MODE_PARAM& d);

// The CPU meter of the monitor thread: a sample of the load since the last
// sample, from a /proc/stat-style file.
struct AppCpuSample {
    char name[8];
    int user;    // %
    int system;  // %
    int total;   // % busy
};
class AppCpuMeter {
public:
    explicit AppCpuMeter(std::string statPath = "/proc/stat");
    // false when the file cannot be read or no time passed.
    bool Sample(AppCpuSample* out);

private:
    bool Read(unsigned long long* user, unsigned long long* system, unsigned long long* busy, unsigned long long* all);
    std::string path_;
    unsigned long long user_ = 0, system_ = 0, busy_ = 0, all_ = 0;
    bool primed_ = false;
};
