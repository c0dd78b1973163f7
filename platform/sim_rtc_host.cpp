// The simulated S35390A clock chip: its time file ticks on the physical time.
#include "sim_rtc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bcd.h"
#include "file_write.h"
#include "sim_clock.h"

namespace {

constexpr int kTimeBytes = 7;
constexpr int kStampAt = 8;
constexpr int kFileBytes = 16;

long long PhysicalSecond()
{
    struct timespec ts;
    Clock_GetPhysicalTime(&ts);
    return (long long)ts.tv_sec;
}

// The whole file, bytes it does not hold as 0.
void ReadFile(int fd, uint8_t file[kFileBytes])
{
    std::memset(file, 0, kFileBytes);
    for (int got = 0; got < kFileBytes;) {
        ssize_t n = pread(fd, file + got, size_t(kFileBytes - got), off_t(got));
        if (n <= 0) break;
        got += int(n);
    }
}

long long Stamp(const uint8_t file[kFileBytes])
{
    unsigned long long v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | file[kStampAt + i];
    return (long long)v;
}

void SetStamp(uint8_t file[kFileBytes], long long second)
{
    unsigned long long v = (unsigned long long)second;
    for (int i = 0; i < 8; ++i) file[kStampAt + i] = uint8_t(v >> (8 * i));
}

// The time bytes as they read now: advanced by the physical seconds since
// the stamp; as stored when the chip does not tick or holds no time.
void TimeNow(const uint8_t file[kFileBytes], uint8_t out[kTimeBytes])
{
    std::memcpy(out, file, kTimeBytes);
    const long long stamp = Stamp(file);
    struct tm tm;
    if (stamp == 0 || !SimRtcDecode(file, &tm)) return;
    const int wday = tm.tm_wday;
    tm.tm_wday = 0;
    const long long was = (long long)timegm(&tm);
    const long long now = was + (PhysicalSecond() - stamp);
    const time_t t = time_t(now);
    struct tm next;
    if (!gmtime_r(&t, &next)) return;
    // The day of week moves on with the days that passed, as the chip's own
    // counter does, whatever it was set to.
    auto day = [](long long s) { return s >= 0 ? s / 86400 : -((-s + 86399) / 86400); };
    long long w = (wday + (day(now) - day(was))) % 7;
    if (w < 0) w += 7;
    next.tm_wday = int(w);
    SimRtcEncode(next, out);
}

}  // namespace

void SimRtcEncode(const struct tm& tm, uint8_t bytes[7])
{
    const int v[kTimeBytes] = {tm.tm_year - 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday + 1,
                               tm.tm_hour,       tm.tm_min,     tm.tm_sec};
    for (int i = 0; i < kTimeBytes; ++i) bytes[i] = BitReverse(BcdFromInt(v[i]));
}

bool SimRtcDecode(const uint8_t bytes[7], struct tm* tm)
{
    static const uint8_t kMask[kTimeBytes] = {0xFF, 0x1F, 0x3F, 0x07, 0x3F, 0x7F, 0x7F};
    static const int kLow[kTimeBytes] = {0, 1, 1, 1, 0, 0, 0};
    static const int kHigh[kTimeBytes] = {99, 12, 31, 7, 23, 59, 59};
    int v[kTimeBytes];
    for (int i = 0; i < kTimeBytes; ++i) {
        const uint8_t b = uint8_t(BitReverse(bytes[i]) & kMask[i]);
        if (!BcdValid(b)) return false;
        v[i] = BcdToInt(b);
        if (v[i] < kLow[i] || v[i] > kHigh[i]) return false;
    }
    std::memset(tm, 0, sizeof *tm);
    tm->tm_year = v[0] + 100;
    tm->tm_mon = v[1] - 1;
    tm->tm_mday = v[2];
    tm->tm_wday = v[3] - 1;
    tm->tm_hour = v[4];
    tm->tm_min = v[5];
    tm->tm_sec = v[6];
    return true;
}

bool SimRtcReadTime(int fd, uint8_t* buf, int len)
{
    uint8_t file[kFileBytes];
    ReadFile(fd, file);
    uint8_t now[kTimeBytes];
    TimeNow(file, now);
    for (int i = 0; i < len; ++i) {
        if (i < kTimeBytes) {
            buf[i] = now[i];
        } else {
            ssize_t n = pread(fd, &buf[i], 1, off_t(i));
            if (n < 0) return false;
            if (n == 0) buf[i] = 0;
        }
    }
    return true;
}

bool SimRtcWriteTime(int busFd, int addr, int fd, const uint8_t* buf, int len)
{
    uint8_t file[kFileBytes];
    ReadFile(fd, file);
    // Bytes the write leaves keep counting from where they are now; the
    // register holds seven bytes, more are not stored.
    TimeNow(file, file);
    std::memcpy(file, buf, size_t(len < kTimeBytes ? len : kTimeBytes));
    SetStamp(file, PhysicalSecond());
    if (!BBWriteAllAt(fd, file, kFileBytes, 0)) return false;

    char name[8];
    std::snprintf(name, sizeof name, "0x%02x", unsigned(addr - 2));
    int status = openat(busFd, name, O_RDWR | O_CLOEXEC);
    if (status >= 0) {
        uint8_t s1 = 0;
        if (pread(status, &s1, 1, 0) == 1 && (s1 & kSimRtcPowerOn)) {
            s1 = uint8_t(s1 & ~kSimRtcPowerOn);
            BBWriteAllAt(status, &s1, 1, 0);
        }
        close(status);
    }
    return true;
}
