// bbsim commands for the clock chip (the S35390A on bus 2): its time, a new
// time, a reset as after a lost backup battery, the chip taken out or put
// back; and its line in "bbsim state". Every change holds the bus lock, as a
// transfer of the clock driver does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "bbsim.h"
#include "file_write.h"
#include "sim_clock.h"
#include "sim_rtc.h"

namespace {

const char kBus[] = "/dev/i2c-2";
const char* const kChipFiles[] = {"0x30", "0x31", "0x32"};
constexpr int kStatus1 = 0;
constexpr int kTime = 2;
constexpr int kChipSize = 256;

// The bus directory, locked for the life of the object.
class Bus {
public:
    Bus() : fd_(open(bbsim::Path(kBus).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~Bus()
    {
        if (fd_ >= 0) close(fd_);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    int fd() const { return fd_; }

    bool Present() const
    {
        return fd_ >= 0 && faccessat(fd_, kChipFiles[kStatus1], F_OK, 0) == 0 &&
               faccessat(fd_, kChipFiles[kTime], F_OK, 0) == 0;
    }
    int Status1() const
    {
        uint8_t s = 0;
        int fd = openat(fd_, kChipFiles[kStatus1], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        ssize_t n = pread(fd, &s, 1, 0);
        close(fd);
        return n == 1 ? s : 0;
    }
    // The seven time bytes as a read of the chip returns them now.
    bool Time(uint8_t bytes[7]) const
    {
        int fd = openat(fd_, kChipFiles[kTime], O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = SimRtcReadTime(fd, bytes, 7);
        close(fd);
        return ok;
    }
    // A fresh 256-byte chip file, its first bytes given.
    bool Lay(int chip, const uint8_t* head, int length) const
    {
        uint8_t file[kChipSize] = {};
        std::memcpy(file, head, size_t(length));
        int fd = openat(fd_, kChipFiles[chip], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        bool ok = BBWriteAll(fd, file, sizeof file);
        close(fd);
        return ok;
    }

private:
    int fd_;
};

// The time bytes of `tm` with the physical second they are true from.
void TimeFile(const struct tm& tm, uint8_t file[16])
{
    std::memset(file, 0, 16);
    SimRtcEncode(tm, file);
    struct timespec now;
    Clock_GetPhysicalTime(&now);
    const unsigned long long stamp = (unsigned long long)now.tv_sec;
    for (int i = 0; i < 8; ++i) file[8 + i] = uint8_t(stamp >> (8 * i));
}

std::string Format(const struct tm& tm)
{
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// "YYYY-MM-DD hh:mm:ss" within the chip's years, day of week filled in.
bool ParseTime(const std::string& text, struct tm* tm)
{
    std::memset(tm, 0, sizeof *tm);
    const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", tm);
    if (!end || *end || tm->tm_year < 100 || tm->tm_year > 199) return false;
    struct tm check = *tm;
    const time_t t = timegm(&check);
    if (check.tm_mday != tm->tm_mday || check.tm_mon != tm->tm_mon) return false;  // 2023-02-30
    struct tm calendar;
    gmtime_r(&t, &calendar);
    tm->tm_wday = calendar.tm_wday;
    return true;
}

// The chip as it comes from the factory or the board's layout: 24-hour mode,
// no power-on flag, the host's local time.
bool Insert(const Bus& bus)
{
    const uint8_t status1 = kSimRtcHour24;
    const uint8_t none = 0;
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    uint8_t file[16];
    TimeFile(local, file);
    return bus.Lay(0, &status1, 1) && bus.Lay(1, &none, 1) && bus.Lay(kTime, file, sizeof file);
}

}  // namespace

BBSIM_COMMAND(rtc, "[set \"YYYY-MM-DD hh:mm:ss\"|reset|remove|insert]", "the clock chip (S35390A on bus 2)")
{
    Bus bus;
    if (bus.fd() < 0) {
        std::fprintf(stderr, "bbsim: no bus %s in this sandbox\n", kBus);
        return 1;
    }
    if (args.empty()) {
        uint8_t bytes[7];
        struct tm tm;
        if (!bus.Present() || !bus.Time(bytes)) {
            std::printf("not present\n");
            return 1;
        }
        if (!SimRtcDecode(bytes, &tm)) {
            std::printf("no time: %02x %02x %02x %02x %02x %02x %02x\n", bytes[0], bytes[1], bytes[2], bytes[3],
                        bytes[4], bytes[5], bytes[6]);
            return 1;
        }
        std::printf("%s\n", Format(tm).c_str());
        return 0;
    }
    const std::string& what = args[0];
    if (what == "set" && args.size() == 2) {
        struct tm tm;
        if (!ParseTime(args[1], &tm)) return bbsim::Usage("rtc");
        if (!bus.Present()) {
            std::fprintf(stderr, "bbsim: the clock chip is not present\n");
            return 1;
        }
        uint8_t bytes[7];
        SimRtcEncode(tm, bytes);
        int fd = openat(bus.fd(), kChipFiles[kTime], O_RDWR | O_CLOEXEC);
        bool ok = fd >= 0 && SimRtcWriteTime(bus.fd(), 0x32, fd, bytes, 7);
        if (fd >= 0) close(fd);
        return ok ? 0 : 1;
    }
    if (args.size() != 1) return bbsim::Usage("rtc");
    if (what == "reset") {
        // A lost backup battery: power-on flag, 12-hour mode, the chip's
        // first time, ticking.
        if (!bus.Present()) {
            std::fprintf(stderr, "bbsim: the clock chip is not present\n");
            return 1;
        }
        struct tm first = {};
        first.tm_year = 100;
        first.tm_mday = 1;
        first.tm_wday = 6;  // 2000-01-01 was a Saturday
        uint8_t file[16];
        TimeFile(first, file);
        const uint8_t status1 = kSimRtcPowerOn;
        const uint8_t none = 0;
        return bus.Lay(0, &status1, 1) && bus.Lay(1, &none, 1) && bus.Lay(kTime, file, sizeof file) ? 0 : 1;
    }
    if (what == "remove") {
        for (const char* f : kChipFiles) {
            if (unlinkat(bus.fd(), f, 0) != 0 && errno != ENOENT) return 1;
        }
        return 0;
    }
    if (what == "insert") return Insert(bus) ? 0 : 1;
    return bbsim::Usage("rtc");
}

BBSIM_STATE(rtc)
{
    Bus bus;
    uint8_t bytes[7];
    struct tm tm;
    if (!bus.Present() || !bus.Time(bytes)) {
        out << "rtc: not present\n";
        return;
    }
    const int s1 = bus.Status1();
    const std::string mode = std::string((s1 & kSimRtcHour24) ? "24h" : "12h") + ", power-on flag " +
                             ((s1 & kSimRtcPowerOn) ? "set" : "clear");
    if (SimRtcDecode(bytes, &tm)) {
        out << "rtc: " << Format(tm) << " (" << mode << ")\n";
    } else {
        out << "rtc: no time (" << mode << ")\n";
    }
}
