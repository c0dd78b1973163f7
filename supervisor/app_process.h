// Process-level services of the supervisor: its own directory and model,
// the start type and mode flags of the command line, the launchers of the
// other programs and the kills that stop them.
#pragma once

#include <sys/types.h>

#define APP_BIN_PATH_SIZE 128

// Program directory from argument 0: the directory part of argv0 made
// absolute against the working directory, or "/mnt/blackbox/bin/" when
// argv0 has none. AppGetBinPath gives it as the unit names it (inside the
// sandbox: without the sandbox's place on the host), and so it is logged and
// measured: a directory of APP_BIN_PATH_SIZE characters or more is refused,
// the directory stays empty and the launchers start nothing.
void AppSetBinPath(const char* argv0);
const char* AppGetBinPath(void);

void AppSetModelName(void);
void AppSetChipID(void);
int AppGetChipID(void);

// Launchers: each starts its program from the program directory with an
// argument vector (no shell), in the background, and remembers the child.
// A program that this supervisor started and that still runs is not started
// again. They return 1 when a program was started, 0 otherwise.
int AppRunQuonta(void);
int AppRunQuontaFactory(void);
int AppRunZorail(void);
int AppRunFenwik(void);
int AppRunVelmo(void);

// Start type: 0 normal, 1 player ("PLAY"), 2 image viewer ("IMAGE"). A
// positive type also starts the recorder when it does not run.
void AppSetStartType(int type);
int AppGetStartType(void);
void AppSetUpgradeMode(void);
int AppIsUpgradeMode(void);
void AppSetInitMode(int mode);
int AppGetInitMode(void);

void AppDisableGpsEcho(void);

// Kills by name.
int AppKillQuonta(void);
// Stops the player and the link manager, the drivers, the timers and both
// message queues. Also stops any other program this supervisor started that
// still runs, so that nothing of the unit outlives it.
void AppReleaseServices(void);

// Children started by the launchers: reaps those that ended (called on
// SIGCHLD; never waits). Returns how many were reaped.
int AppReapChildren(void);
// The most children the launchers remember at once.
constexpr int kAppMaxChildren = 8;
// The remembered children that may still run, for the fatal-signal handler:
// fills up to `max` pids, async-signal-safe.
int AppChildPids(pid_t* pids, int max);
// pid of the running child `name` started by this supervisor, else -1.
pid_t AppChildPid(const char* name);
