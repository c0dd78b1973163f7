// Broken-down local times for tests.
#pragma once
#include <ctime>

namespace bbtest {

// y-mo-d h:mi:s as a local time, daylight saving left to the zone.
inline struct tm LocalTm(int y, int mo, int d, int h, int mi, int s)
{
    struct tm t = {};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return t;
}

}  // namespace bbtest
