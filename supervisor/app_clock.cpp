/*
 * Takes a time as text or as a broken-down structure, refuses text whose year is outside the
 * accepted range, and sets the chip and system clocks together. AppClockSet itself checks nothing,
 * so a caller that skips AppClockSetFromText must test the year first.
 */
#include "app_clock.h"

#include <string>

#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "timer_service.h"

bool AppClockYearAccepted(int year)
{
    return year >= kAppClockYearMin && year <= kAppClockYearMax;
}

void AppClockSet(const struct tm* tm)
{
    AppRtcSetSystemTime(tm);
    AppRtcClearReset();
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kAppClockAdjustMs);
}

bool AppClockSetFromText(const char* text)
{
    AppLog(0, "Timeset found. time:%s\n", text);
    struct tm tm {};
    if (!strptime(text, "%Y-%m-%d %H:%M:%S", &tm)) {
        AppLog(-1, "Timeset parsing error. time:%s\n", text);
        return false;
    }
    // tm_year counts from 1900, so 2024 is parsed as 124.
    const int year = tm.tm_year + 1900;
    if (!AppClockYearAccepted(year)) {
        AppLog(-1, "Timeset invalid time. %04d/%02d/%02d-%02d:%02d:%02d\n", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
               tm.tm_min, tm.tm_sec);
        return false;
    }
    AppLog(0, "Timeset Update. %04d/%02d/%02d-%02d:%02d:%02d\n", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
           tm.tm_sec);
    // -1 leaves the daylight-saving decision to the C library; the initialiser's 0 would assert
    // that none applies.
    tm.tm_isdst = -1;
    AppClockSet(&tm);
    return true;
}

void AppClockYearRefused(const char* reason, int year)
{
    const std::string rule(76, '@');
    AppLog(0, "%s\n", rule.c_str());
    AppLog(0, "%s\n", reason);
    AppLog(0, "Year(%d) is out of range(%d~%d)\n", year, kAppClockYearMin, kAppClockYearMax);
    AppLog(0, "%s\n", rule.c_str());
}
