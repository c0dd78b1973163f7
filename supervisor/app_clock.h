// Setting the unit's clock from a time it is given: the card's trigger file,
// the phone, the recorder's newest file. A time is taken only within the
// years the unit accepts.
#pragma once

#include <ctime>

// The period of the clock's adjustment from its chip.
constexpr int kAppClockAdjustMs = 14400000;  // 4 h

// The years a given time may fall in.
constexpr int kAppClockYearMin = 2020;
constexpr int kAppClockYearMax = 2030;
bool AppClockYearAccepted(int year);

// The chip's and the system's time set to `tm`, the chip's reset flag
// cleared and the next adjustment timed from now.
void AppClockSet(const struct tm* tm);

// A time written "YYYY-MM-DD hh:mm:ss" set as the clock's, with the
// "Timeset" lines: false, with nothing set, when it does not read or falls
// outside the accepted years.
bool AppClockSetFromText(const char* text);

// The banner of a time refused for its year, `reason` its second line.
void AppClockYearRefused(const char* reason, int year);
