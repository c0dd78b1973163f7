// Broken-down time as it travels between processes: eleven int32, the layout
// of the unit's 32-bit `struct tm`. The host's `struct tm` differs in size
// (64-bit tm_gmtoff, a tm_zone pointer), so it never goes on the wire itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

typedef struct BB_TM {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;
    int32_t tm_year;
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    int32_t tm_gmtoff;
    int32_t tm_zone;  // a pointer on the unit; meaningless in another process, always 0
} BB_TM;

static_assert(sizeof(BB_TM) == 44, "BB_TM is 44 bytes");
static_assert(offsetof(BB_TM, tm_sec) == 0, "BB_TM.tm_sec");
static_assert(offsetof(BB_TM, tm_min) == 4, "BB_TM.tm_min");
static_assert(offsetof(BB_TM, tm_hour) == 8, "BB_TM.tm_hour");
static_assert(offsetof(BB_TM, tm_mday) == 12, "BB_TM.tm_mday");
static_assert(offsetof(BB_TM, tm_mon) == 16, "BB_TM.tm_mon");
static_assert(offsetof(BB_TM, tm_year) == 20, "BB_TM.tm_year");
static_assert(offsetof(BB_TM, tm_wday) == 24, "BB_TM.tm_wday");
static_assert(offsetof(BB_TM, tm_yday) == 28, "BB_TM.tm_yday");
static_assert(offsetof(BB_TM, tm_isdst) == 32, "BB_TM.tm_isdst");
static_assert(offsetof(BB_TM, tm_gmtoff) == 36, "BB_TM.tm_gmtoff");
static_assert(offsetof(BB_TM, tm_zone) == 40, "BB_TM.tm_zone");

inline BB_TM BBTmFromTm(const struct tm& t)
{
    BB_TM w{};
    w.tm_sec = t.tm_sec;
    w.tm_min = t.tm_min;
    w.tm_hour = t.tm_hour;
    w.tm_mday = t.tm_mday;
    w.tm_mon = t.tm_mon;
    w.tm_year = t.tm_year;
    w.tm_wday = t.tm_wday;
    w.tm_yday = t.tm_yday;
    w.tm_isdst = t.tm_isdst;
#if defined(__linux__)
    // Offsets from UTC are below a day, so they always fit.
    w.tm_gmtoff = static_cast<int32_t>(t.tm_gmtoff);
#endif
    w.tm_zone = 0;
    return w;
}

inline struct tm BBTmToTm(const BB_TM& w)
{
    struct tm t {};
    t.tm_sec = w.tm_sec;
    t.tm_min = w.tm_min;
    t.tm_hour = w.tm_hour;
    t.tm_mday = w.tm_mday;
    t.tm_mon = w.tm_mon;
    t.tm_year = w.tm_year;
    t.tm_wday = w.tm_wday;
    t.tm_yday = w.tm_yday;
    t.tm_isdst = w.tm_isdst;
#if defined(__linux__)
    t.tm_gmtoff = w.tm_gmtoff;
    t.tm_zone = nullptr;
#endif
    return t;
}
