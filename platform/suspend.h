// The SoC's suspend as a stopping program sees it. A suspend itself is
// entered by writing "mem" to /sys/power/state through the command runner;
// on the unit the kernel then suspends the whole system, in host mode the
// simulated board blocks the writer until a wake source (power_model.h).
#pragma once

// Ends a pending suspend of this process, and makes every later one return
// at once: the program is stopping. On the unit nothing can be ended from
// here (the kernel is not running while suspended): it does nothing.
// Async-signal-safe; callable from any thread.
void BBSuspendAbort(void);
