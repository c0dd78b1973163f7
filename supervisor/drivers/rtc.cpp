/*
 * Moves the time between a clock chip, the system clock and struct tm, with one path for three
 * chips. ReadTime and WriteTime convert between a struct tm and seven BCD registers through a
 * per-chip order table, and TransferTime picks the bus access: a new device per transfer for the
 * S35390A, the attached one for the other two. Each chip's init method stores rtcType_ as its last
 * step, and the clock methods choose the chip by it. chipLock_ is not recursive and is taken close
 * to the bus, so it must be free when ReadTime, WriteTime, KeptRead or KeptWrite is called.
 */
#include "rtc.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

#include "bbclock.h"
#include "bcd.h"
#include "i2c_device.h"

namespace {

// The S35390A selects its register by the address: status 1, status 2 and
// the seven time bytes, each sent least significant bit first.
constexpr int kS35390AStatus1 = 0x30;
constexpr int kS35390AStatus2 = 0x31;
constexpr int kS35390ATime = 0x32;
// The two status 1 masks apply to the byte as it is read: unlike the time bytes, the status bytes
// do not go through BitReverse.
constexpr uint8_t kHour24 = 0x40;
constexpr uint8_t kPowerOn = 0x01;
// A chip year outside this range, both ends included, counts as a lost time and leads to a reset.
// The chips store two digits, so the DS1337 and EM3027 checks compare with 20 to 30.
constexpr int kYearMin = 2020;
constexpr int kYearMax = 2030;

constexpr uint8_t kEm3027Status = 3;
constexpr uint8_t kEm3027Time = 8;
constexpr uint8_t kEm3027Year = 14;
constexpr uint8_t kEm3027Temperature = 32;
constexpr uint8_t kEm3027UserWords = 56;
constexpr uint8_t kEm3027EepromBusy = 0x80;
constexpr uint8_t kEm3027EepromRefresh = 0x08;
constexpr uint8_t kDs1337Status = 15;
constexpr uint8_t kDs1337Year = 6;
constexpr uint8_t kDs1337Stopped = 0x80;

// The seven time registers, in the order each chip keeps them, BCD.
enum TimeField { kSec, kMin, kHour, kWday, kMday, kMon, kYear };
const TimeField kS35390AOrder[7] = {kYear, kMon, kMday, kWday, kHour, kMin, kSec};
const TimeField kDs1337Order[7] = {kSec, kMin, kHour, kWday, kMday, kMon, kYear};
// The EM3027 keeps the day of the month before the day of the week, the reverse of the DS1337;
// with the wrong table the two would be swapped without an error.
const TimeField kEm3027Order[7] = {kSec, kMin, kHour, kMday, kWday, kMon, kYear};
// The bits of each register that hold its digits.
const uint8_t kFieldMask[7] = {0x7F, 0x7F, 0x3F, 0x07, 0x3F, 0x1F, 0xFF};

// Types other than the DS1337 and EM3027, RTC_TYPE_NONE included, get the S35390A order, so
// callers rule out RTC_TYPE_NONE first.
const TimeField* Order(int type)
{
    switch (type) {
        case RTC_TYPE_DS1337:
            return kDs1337Order;
        case RTC_TYPE_EM3027:
            return kEm3027Order;
        default:
            return kS35390AOrder;
    }
}

const char* ChipName(int type)
{
    switch (type) {
        case RTC_TYPE_DS1337:
            return "DS1337";
        case RTC_TYPE_EM3027:
            return "EM3027";
        default:
            return "S35390A";
    }
}

// A field of the local time as the chips count it (the day of week 1-7, the
// year from 2000), in BCD.
uint8_t FieldBcd(const struct tm& tm, TimeField f)
{
    // The values stand in the order of TimeField, which indexes them. For 2020-01-01, a Wednesday,
    // tm_year 120 gives 20 and the register 0x20, tm_mon 0 gives 1 and tm_wday 3 gives 4.
    const int v[7] = {tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_wday + 1, tm.tm_mday, tm.tm_mon + 1, tm.tm_year - 100};
    return BcdFromInt(v[f]);
}

// 2020-01-01 00:00:00, a Wednesday: what a reset chip is set to.
struct tm DefaultTime()
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = 120;
    tm.tm_mday = 1;
    tm.tm_wday = 3;
    tm.tm_isdst = -1;
    return tm;
}

// The start value for reads that may fail: tm_year 0 means 1900, which is outside the accepted
// years, and tm_isdst -1 lets mktime work out daylight saving itself.
struct tm Blank()
{
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_isdst = -1;
    return tm;
}

struct tm DecodeTime(const uint8_t regs[7], const TimeField order[7])
{
    int v[7] = {};
    // The mask belongs to the field, not to the position, so it is looked up through the order
    // table as well. On the S35390A, i = 0 is the year: 0x20 becomes 20 and then tm_year 120.
    for (int i = 0; i < 7; ++i) v[order[i]] = BcdToInt(uint8_t(regs[i] & kFieldMask[order[i]]));
    struct tm tm = Blank();
    tm.tm_sec = v[kSec];
    tm.tm_min = v[kMin];
    tm.tm_hour = v[kHour];
    tm.tm_wday = v[kWday] - 1;
    tm.tm_mday = v[kMday];
    tm.tm_mon = v[kMon] - 1;
    tm.tm_year = v[kYear] + 100;
    return tm;
}

}  // namespace

CRtc::CRtc(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_RTC");
    Create();
}

CRtc::~CRtc()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // The lock lets a transfer in progress on the attached device finish before that device is
    // deleted.
    std::lock_guard<std::mutex> lock(chipLock_);
    delete device_;
    device_ = nullptr;
    rtcType_ = RTC_TYPE_NONE;
}

int CRtc::Create()
{
    return Detect();
}

int CRtc::Destroy()
{
    return 1;
}

void CRtc::ClearRtcReset()
{
    rtcReset_ = 0;
    adjustCount_ = 0;
}

// ------------------------------------------------------------ S35390A

// One plain transfer on a device made for it; the caller holds the lock.
int CRtc::S35390ATransfer(int address, bool read, uint8_t* data, int length)
{
    // The address is part of the device, so each register needs its own one; it is released on
    // return, whether the transfer worked or not.
    std::unique_ptr<I2cDevice> device(new I2cDevice(RTC_I2C_BUS, address));
    return read ? device->Read(data, length) : device->Write(data, length);
}

// Probes with a one-byte read of status 1. Without an answer the reset flag is set as well, so
// GetRtcReset also reports a missing chip. The lock is dropped before S35390AInit, which takes it
// again.
int CRtc::Detect()
{
    uint8_t probe = 0;
    int rc;
    {
        std::lock_guard<std::mutex> lock(chipLock_);
        rc = S35390ATransfer(kS35390AStatus1, true, &probe, 1);
    }
    if (rc < 0) {
        DrvDebug(-1, "[Error] S35390A is not mounted. use internal rtc.\n");
        rtcReset_ = 1;
        rtcType_ = RTC_TYPE_NONE;
        return 0;
    }
    DrvDebug(0, "S35390A is detected(Auto).\n");
    S35390AInit();
    struct tm tm = Blank();
    // Read again after the init, because that may just have replaced the chip's time with the
    // default.
    if (ReadTime(RTC_TYPE_S35390A, &tm) < 0) {
        DrvDebug(-1, "[Error] S35390A read fail.\n");
        rtcType_ = RTC_TYPE_NONE;
        return 0;
    }
    // Write 0: the time came from the chip, so only the system clock needs setting.
    SetSystemRtcTime(&tm, 0);
    return 1;
}

void CRtc::S35390AInit()
{
    uint8_t status1 = 0;
    uint8_t status2 = 0;
    {
        std::lock_guard<std::mutex> lock(chipLock_);
        S35390ATransfer(kS35390AStatus1, true, &status1, 1);
        // The mode bit is set before the time is first read, since the hour is decoded as 0 to 23.
        // The other bits of status 1 are written back as read.
        if (!(status1 & kHour24)) {
            uint8_t mode = uint8_t(status1 | kHour24);
            S35390ATransfer(kS35390AStatus1, false, &mode, 1);
            DrvDebug(0, "S35390A 24 hour mode set:%x\n", mode);
        }
        S35390ATransfer(kS35390AStatus2, true, &status2, 1);
        uint8_t none = 0;
        S35390ATransfer(kS35390AStatus2, false, &none, 1);
    }
    // The block above has released the lock that ReadTime needs. If this read fails, tm stays
    // blank, the year comes out as 1900 and the chip is treated as one that lost its time.
    struct tm tm = Blank();
    ReadTime(RTC_TYPE_S35390A, &tm);
    const int year = tm.tm_year + 1900;
    DrvDebug(0, "S35390A status1:%x, status2:%x, year:%d\n", status1, status2, year);
    // status1 still holds the value read at the start, so the power-on bit is judged as it was
    // before the mode write.
    if ((status1 & kPowerOn) || year < kYearMin || year > kYearMax) {
        const struct tm first = DefaultTime();
        WriteTime(RTC_TYPE_S35390A, first);
        ResetBanner("S35390A", 52);
        WriteTime(RTC_TYPE_S35390A, first);
        rtcReset_ = 1;
    }
    // Set even if the transfers above failed; Detect takes it back to RTC_TYPE_NONE when its own
    // read fails.
    rtcType_ = RTC_TYPE_S35390A;
}

// The seven time bytes of the chip in use, in its register order: the
// S35390A's by address and least significant bit first, the others' from
// their first time register.
int CRtc::TransferTime(int type, bool read, uint8_t regs[7])
{
    // These two number their registers, so one transfer from the first time register covers all
    // seven: 0 to 6 on the DS1337, 8 to 14 on the EM3027.
    if (type == RTC_TYPE_DS1337 || type == RTC_TYPE_EM3027) {
        const uint8_t first = type == RTC_TYPE_EM3027 ? kEm3027Time : 0;
        return read ? KeptRead(first, regs, 7) : KeptWrite(first, regs, 7);
    }
    uint8_t wire[7];
    for (int i = 0; i < 7; ++i) wire[i] = BitReverse(regs[i]);
    int rc;
    {
        std::lock_guard<std::mutex> lock(chipLock_);
        rc = S35390ATransfer(kS35390ATime, read, wire, 7);
    }
    // After a read this turns the received bytes into plain BCD; after a write it reverses the
    // sent bytes a second time, which gives the caller's values back.
    for (int i = 0; i < 7; ++i) regs[i] = BitReverse(wire[i]);
    return rc;
}

// The registers are decoded and logged even when the transfer failed, so the logged time means
// something only with a result of 0. The caller's tm is filled only then.
int CRtc::ReadTime(int type, struct tm* tm)
{
    uint8_t regs[7] = {};
    const int rc = TransferTime(type, true, regs);
    const struct tm t = DecodeTime(regs, Order(type));
    DrvDebug(0, "%s Read(%d) Time:%04d/%02d/%02d - %02d:%02d:%02d\n", ChipName(type), rc, t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (rc == 0) *tm = t;
    return rc;
}

// Takes the day of the week from tm as it stands, so tm must be normalised, as mktime leaves it.
int CRtc::WriteTime(int type, const struct tm& tm)
{
    const TimeField* order = Order(type);
    uint8_t regs[7];
    for (int i = 0; i < 7; ++i) regs[i] = FieldBcd(tm, order[i]);
    const int rc = TransferTime(type, false, regs);
    // The fields are already BCD, so %x prints them as decimal digits: 0x20 shows as 20.
    DrvDebug(0, "%s Write(%d) Time:%x/%x/%x - %x:%x:%x\n", ChipName(type), rc, FieldBcd(tm, kYear), FieldBcd(tm, kMon),
             FieldBcd(tm, kMday), FieldBcd(tm, kHour), FieldBcd(tm, kMin), FieldBcd(tm, kSec));
    return rc;
}

void CRtc::ResetBanner(const char* chip, int rule)
{
    const std::string line(size_t(rule), '#');
    const struct tm first = DefaultTime();
    DrvDebug(-1, "%s\n", line.c_str());
    DrvDebug(-1, " %s Reset. Init %04d/%02d/%02d - %02d:%02d:%02d\n", chip, first.tm_year + 1900, first.tm_mon + 1,
             first.tm_mday, first.tm_hour, first.tm_min, first.tm_sec);
    DrvDebug(-1, "%s\n", line.c_str());
}

// ------------------------------------------------------------ the clock

int CRtc::GetRTCTime(struct tm* tm)
{
    if (!tm) return 0;
    // Loaded once, so that the transfer, the register order and the logged name all refer to the
    // same chip even if the type changes meanwhile.
    const int type = rtcType_.load();
    if (type == RTC_TYPE_NONE) {
        DrvDebug(-1, "GetRTCTime - ERR >> EXTERNAL RTC READ FAILED!!!\n");
        return 0;
    }
    struct tm t = Blank();
    const int rc = ReadTime(type, &t);
    const char* chip = ChipName(type);
    if (rc < 0) {
        DrvDebug(-1, "GetRTCTime - %s RTC read fail\n", chip);
        return 0;
    }
    DrvDebug(0, "\33[1m\33[31mGetRTCTime - %04d/%02d/%02d - %02d:%02d:%02d\n\33[0m", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    *tm = t;
    return 1;
}

// Returns 0 only for a null tm. A missing or failing chip is covered by the system clock, so the
// result does not tell which source was used.
int CRtc::GetTime(struct tm* tm)
{
    if (!tm) return 0;
    if (GetRTCTime(tm)) return 1;
    Clock_GetSystemTimeTM(tm);
    DrvDebug(0, "Update System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", adjustCount_.load(), tm->tm_year + 1900,
             tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    return 1;
}

int CRtc::WriteChip(const struct tm& tm)
{
    const int type = rtcType_.load();
    return type == RTC_TYPE_NONE ? 0 : WriteTime(type, tm);
}

// mktime normalises tm in place and works out its day of the week, so the caller need not supply a
// correct one and the chip still gets it right. The result speaks for the system clock alone: the
// chip is written even if the clock refused the time, and a failed chip write is only logged.
int CRtc::SetSystemRtcTime(struct tm* tm, int write)
{
    if (!tm) return 0;
    const int type = rtcType_.load();
    // A time mktime cannot give (out of time_t's range) sets nothing: the
    // clock must not jump to 1969 for it.
    errno = 0;
    // -1 is also the valid time one second before 1970, so only errno, cleared above, tells an
    // error from it.
    const time_t t = mktime(tm);
    if (t == time_t(-1) && errno != 0) {
        DrvDebug(-1, "SetSystemRtcTime(%d, %d) - no such time %04ld/%02d/%02d - %02d:%02d:%02d. nothing set\n", type,
                 write, long(tm->tm_year) + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
        return 0;
    }
    int result = 1;
    if (Clock_SetSystemTime(t) != 0) {
        DrvDebug(-1, "SetSystemRtcTime(%d, %d) - the system clock was not set: %s\n", type, write,
                 std::strerror(errno));
        result = 0;
    }
    DrvDebug(0, "\33[1m\33[31mSetSystemRtcTime(%d, %d) - %04ld/%02d/%02d - %02d:%02d:%02d\n\33[0m", type, write,
             long(tm->tm_year) + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    struct tm back = Blank();
    GetTime(&back);
    if (write > 0) WriteChip(*tm);
    return result;
}

int CRtc::SetTime(struct tm* tm, int write)
{
    return SetSystemRtcTime(tm, write);
}

int CRtc::TimeAdjust()
{
    struct tm now = Blank();
    Clock_GetSystemTimeTM(&now);
    DrvDebug(-1, "Now System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", adjustCount_.load(), now.tm_year + 1900,
             now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    // Calls one to five only count. The sixth goes on and restarts the count: six periods of four
    // hours make 24 hours.
    if (++adjustCount_ <= 5) return 1;
    // A day of four-hour periods: the clock gains one second.
    const time_t t = Clock_GetSystemTime();
    DrvDebug(-1, "Add 1Day Adjust. %ld -> %ld\n", long(t), long(t + 1));
    adjustCount_ = 0;
    const time_t next = t + 1;
    struct tm local = Blank();
    // SetSystemRtcTime expects local time, so the advanced second is converted before it is handed
    // over.
    localtime_r(&next, &local);
    SetSystemRtcTime(&local, rtcType_.load() != RTC_TYPE_NONE ? 1 : 0);
    DrvDebug(-1, "Update System Time(%d) - %04d/%02d/%02d - %02d:%02d:%02d\n", adjustCount_.load(),
             local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return 1;
}

// ------------------------------------------------------------ DS1337, EM3027

void CRtc::AttachDevice(I2cDevice* device)
{
    std::lock_guard<std::mutex> lock(chipLock_);
    // Attaching the same device again must not delete it. A null pointer drops the old device,
    // after which KeptRead and KeptWrite return -1.
    if (device_ != device) delete device_;
    device_ = device;
}

// The lock covers one transfer, not a sequence of them. Without an attached device the result is
// -1 and data stays as the caller set it, which is why callers initialise their buffers.
int CRtc::KeptRead(uint8_t reg, uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(chipLock_);
    return device_ ? device_->ReadReg(reg, data, length) : -1;
}

int CRtc::KeptWrite(uint8_t reg, const uint8_t* data, int length)
{
    std::lock_guard<std::mutex> lock(chipLock_);
    return device_ ? device_->WriteReg(reg, data, length) : -1;
}

void CRtc::InitDs1337()
{
    uint8_t status = 0;
    uint8_t year = 0;
    KeptRead(kDs1337Status, &status, 1);
    KeptRead(kDs1337Year, &year, 1);
    const int y = BcdToInt(year);
    DrvDebug(0, "DS1337 status:%x, year:%d\n", status, y);
    // With no device attached both values stay 0; the year 0 is below 20, so the reset branch runs
    // here too.
    if ((status & kDs1337Stopped) || y < kYearMin - 2000 || y > kYearMax - 2000) {
        // Registers 0 to 15 in one write: Wednesday (4), day 1, month 1, year 0x20 in the time
        // registers, and 0 in register 15, which clears the stopped bit tested above.
        static const uint8_t kFirst[16] = {0x00, 0x00, 0x00, 0x04, 0x01, 0x01, 0x20, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00};
        KeptWrite(0, kFirst, sizeof kFirst);
        ResetBanner("DS1337", 51);
        WriteTime(RTC_TYPE_DS1337, DefaultTime());
        rtcReset_ = 1;
    }
    rtcType_ = RTC_TYPE_DS1337;
}

// Up to ten looks, 50 ms apart, until the EEPROM is no longer busy.
int CRtc::Em3027EepromWait()
{
    for (int i = 0; i < 10; ++i) {
        // Starts as busy, so that a read that fails counts as busy rather than as finished. If no
        // look succeeds, the wait takes about half a second and returns -1.
        uint8_t status = kEm3027EepromBusy;
        if (KeptRead(kEm3027Status, &status, 1) == 0 && !(status & kEm3027EepromBusy)) return 0;
        usleep(50 * 1000);
    }
    return -1;
}

// Clears the refresh bit for the duration of the write and then restores the control byte as it
// was read. One wait lets earlier EEPROM work end, the other lets this write end before the
// control byte returns. The result is the value read back, not a status.
int CRtc::Em3027EepromWrite(uint8_t address, uint8_t value)
{
    uint8_t control = 0;
    KeptRead(0, &control, 1);
    const uint8_t refreshOff = uint8_t(control & ~kEm3027EepromRefresh);
    KeptWrite(0, &refreshOff, 1);
    Em3027EepromWait();
    KeptWrite(address, &value, 1);
    Em3027EepromWait();
    KeptWrite(0, &control, 1);
    uint8_t verify = 0;
    KeptRead(address, &verify, 1);
    DrvDebug(0, "EM3027 Write addr:%x, data:%x, verify:%x, EERefOn:%x\n", address, value, verify, control);
    return verify;
}

void CRtc::InitEm3027()
{
    const uint8_t start = 0x99;
    KeptWrite(0, &start, 1);
    uint8_t status = 0;
    // Read before it is cleared: the reset decision further down needs the old bits.
    KeptRead(kEm3027Status, &status, 1);
    const uint8_t none = 0;
    KeptWrite(kEm3027Status, &none, 1);
    Em3027EepromWait();
    // Thermometer, crystal offset, Q coefficient and turn-over temperature.
    static const uint8_t kEeprom[4][2] = {{48, 2}, {49, 0}, {50, 13}, {51, 21}};
    uint8_t value[4] = {};
    for (int i = 0; i < 4; ++i) {
        KeptRead(kEeprom[i][0], &value[i], 1);
        // Only a differing value is written, which spares the EEPROM a write and the start-up two
        // waits. value then holds what was read back, for the log line.
        if (value[i] != kEeprom[i][1]) value[i] = uint8_t(Em3027EepromWrite(kEeprom[i][0], kEeprom[i][1]));
    }
    uint8_t year = 0;
    KeptRead(kEm3027Year, &year, 1);
    const int y = BcdToInt(year);
    DrvDebug(0, "EM3027 status:%x, thermo:%x, year:%d, XtalOffset:%x, Qcoef:%x, TurnOver:%x\n", status, value[0], y,
             value[1], value[2], value[3]);
    if (y < kYearMin - 2000 || y > kYearMax - 2000 || (status & 0x30)) {
        // In this chip's order the day of the month (1) comes before the day of the week (4,
        // Wednesday).
        static const uint8_t kFirst[7] = {0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x20};
        KeptWrite(kEm3027Time, kFirst, sizeof kFirst);
        ResetBanner("EM3027", 51);
        WriteTime(RTC_TYPE_EM3027, DefaultTime());
        rtcReset_ = 1;
    }
    rtcType_ = RTC_TYPE_EM3027;
}

// Reads register 0 and drops the value; without an attached device the answer is 0.
int CRtc::IsDeviceReadable()
{
    uint8_t b = 0;
    return KeptRead(0, &b, 1) == 0 ? 1 : 0;
}

int CRtc::Em3027GetTemperature()
{
    uint8_t b = 0;
    if (KeptRead(kEm3027Temperature, &b, 1) != 0) return 0;
    // The register holds the temperature plus 60: a raw 85 gives 25. A failed read returns 0, the
    // same as a raw 60.
    return int(b) - 60;
}

// n counts registers, not words: n = 4 starts at register 60, just behind the four bytes of n = 0.
// The lowest byte comes first, as Em3027WriteUserWord stores it, and a failed read gives 0.
uint32_t CRtc::Em3027ReadUserWord(int n)
{
    uint8_t b[4] = {};
    if (KeptRead(uint8_t(kEm3027UserWords + n), b, sizeof b) != 0) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int CRtc::Em3027WriteUserWord(int n, uint32_t value)
{
    // Lowest byte first: 0x01020304 is stored as 04, 03, 02, 01.
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return KeptWrite(uint8_t(kEm3027UserWords + n), b, sizeof b);
}
