// The physical time of the simulated board: the host's clock plus
// BB_ROOT/sim/timebase (seconds, may be negative or fractional, missing = 0),
// which only a simulated sleep advances. The board's models tick on it (the
// clock chip); the unit's wall clock is it plus sim/clock (bbclock.h). Host
// only: only *_host.cpp files and the host tools use it.
#pragma once
#include <ctime>

// Like clock_gettime: 0, or -1 without `ts`.
int Clock_GetPhysicalTime(struct timespec* ts);
// Moves the physical time on by `ns` (> 0): what a simulated sleep does to
// sim/timebase. 0, or -1 when the file cannot be replaced.
int Clock_AdvancePhysicalTime(long long ns);
