// Clocks. The wall clock is virtual in host mode: the board's physical time
// (the host's clock plus BB_ROOT/sim/timebase, sim_clock.h) plus an offset
// kept in BB_ROOT/sim/clock that every program reads; setting the system time
// moves that offset, the host clock never changes. Each file holds one decimal
// number of seconds (may be negative or fractional, "0" by default); it is
// replaced in one step when set, read again whenever it changes, and taken as
// 0 when missing or garbled. While BB_ROOT/sim/clock.fail exists a set
// changes nothing and fails with EPERM.
#pragma once
#include <cstdint>
#include <ctime>
#include <sys/time.h>

uint64_t Clock_GetSystemElapseMSEC(void);  // monotonic ms since boot
uint32_t Clock_GetSystemElapseSEC(void);   // monotonic s since boot
time_t Clock_GetSystemTime(void);          // wall clock, seconds (virtual in host mode)
// The same wall clock to the microsecond (gettimeofday on the unit); 0 or -1.
int Clock_GetSystemTimeVal(struct timeval* tv);
int Clock_GetSystemTimeTM(struct tm* tm);  // local broken-down wall time
// Sets the wall clock (host mode: writes the offset; unit: settimeofday).
int Clock_SetSystemTime(time_t t);
int Clock_SetSystemTimeTM(const struct tm* tm);
void Sleep(int ms);
