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

namespace bb_time_detail {
// The nine fields BB_TM and `struct tm` both carry as int.
template <class To, class From>
inline void CopyCalendar(To& to, const From& from)
{
    to.tm_sec = from.tm_sec;
    to.tm_min = from.tm_min;
    to.tm_hour = from.tm_hour;
    to.tm_mday = from.tm_mday;
    to.tm_mon = from.tm_mon;
    to.tm_year = from.tm_year;
    to.tm_wday = from.tm_wday;
    to.tm_yday = from.tm_yday;
    to.tm_isdst = from.tm_isdst;
}
}  // namespace bb_time_detail

inline BB_TM BBTmFromTm(const struct tm& t)
{
    BB_TM w{};
    bb_time_detail::CopyCalendar(w, t);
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
    bb_time_detail::CopyCalendar(t, w);
#if defined(__linux__)
    t.tm_gmtoff = w.tm_gmtoff;
    t.tm_zone = nullptr;
#endif
    return t;
}

// The broken-down time of a date and time as written (year 2024, month 1 to
// 12), the other fields 0 and tm_isdst `isdst` (-1: mktime decides).
inline struct tm BBCalendarTime(int year, int month, int day, int hour, int minute, int second, int isdst = 0)
{
    const BB_TM w = {second, minute, hour, day, month - 1, year - 1900, 0, 0, isdst, 0, 0};
    return BBTmToTm(w);
}
