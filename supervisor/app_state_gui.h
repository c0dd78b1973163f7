// The CO2 announcements' timers, run by the timer expiry handler: the first
// announcement of the level once driving has begun (timer 38) and its
// repeats (timer 39).
#pragma once

void AppCo2StartTimeout(void);
void AppCo2CycleTimeout(void);
