// Process look-up and control, scoped to the sandbox: in host mode only
// processes whose BB_ROOT equals ours are seen or killed; on the unit only
// processes started without BB_ROOT.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// pid of the running program `name` (executable file name), negative when none.
// A process matches when the base name of its executable, of its argv[0] (a
// link such as mnt/blackbox/bin/quonta) or its comm equals `name`. The caller's
// own pid and zombies are never returned; with several matches, the lowest pid.
int AppIsRunning(const char* name);
// Stops the program (SIGTERM, then SIGKILL after about 3 s). pid <= 0: every
// matching process by name; pid > 0: that process, only when it matches
// `name` (any name when null or empty) and the sandbox. Returns 0 when they
// ended, -1 when none matched or one survived. A killed child of the caller
// stays a zombie until the caller reaps it (waitpid); it counts as ended.
int KillApp(const char* name, int pid);
// True when `pid` is a live process of this sandbox: this process itself, or
// one whose BB_ROOT is ours (on the unit: one without BB_ROOT).
bool BBIsSandboxProcess(pid_t pid);
// Starts `path` with argv (argv[0] included; empty: path) in the background,
// environment inherited, signals unblocked and at their defaults. Returns the
// pid or -1. No shell is involved. The caller reaps the child (waitpid).
pid_t BBSpawn(const std::string& path, const std::vector<std::string>& argv);
// Prints the calling thread's call stack to stderr (async-signal-safe enough
// for fatal-signal handlers: backtrace_symbols_fd).
void API_PrintCallStack(void);
