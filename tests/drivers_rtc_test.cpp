// The clock driver against the simulated clock chip's files: detection and
// reset at start-up, the chip's bit-reversed BCD, the system clock set from
// and through it, the daily second; the DS1337 and EM3027 on a kept device;
// and the chip itself: ticking on the physical time, bbsim rtc, the time base.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bbclock.h"
#include "i2c_device.h"
#include "local_time.h"
#include "log_capture.h"
#include "rtc.h"
#include "sandbox.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// One file per command address of the simulated chip: 0x32 holds the seven time bytes with a time
// stamp behind them, 0x30 the status byte. Tests that look here see what the driver wrote, not the
// time the chip has ticked on to.
const char kTimeFile[] = "/dev/i2c-2/0x32";
const char kStatusFile[] = "/dev/i2c-2/0x30";

constexpr auto Local = bbtest::LocalTm;

time_t Seconds(int y, int mo, int d, int h, int mi, int s)
{
    // mktime normalises its argument in place, so it works on this local copy; the fields are read
    // as local time.
    struct tm tm = Local(y, mo, d, h, mi, s);
    return mktime(&tm);
}

std::string Text(const struct tm& tm)
{
    // Six numbers of at most 11 characters, five separators and the terminator need 72 bytes, so
    // 80 hold even fields that are out of range.
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

class Rtc : public testing::Test {
protected:
    // The seven time bytes as stored in the chip's file.
    std::vector<int> Stored()
    {
        const std::string f = sb_.read(kTimeFile);
        std::vector<int> out;
        // Order is year, month, day, day of week, hour, minute, second. The cast keeps a byte such
        // as 0xC0 from turning negative where char is signed. A short or empty file gives a
        // shorter vector, which fails the comparison instead of reading past the end.
        for (size_t i = 0; i < 7 && i < f.size(); ++i) out.push_back(uint8_t(f[i]));
        return out;
    }
    int Status1()
    {
        const std::string f = sb_.read(kStatusFile);
        // No byte equals -1, so an empty file cannot pass for a status of 0.
        return f.empty() ? -1 : uint8_t(f[0]);
    }
    // What the chip reads now, in seconds of local time (through bbsim).
    time_t ChipNow()
    {
        std::string out;
        // ASSERT_EQ would not compile here, because it returns without a value and this method
        // returns a time_t.
        EXPECT_EQ(sb_.run("bbsim", {"rtc"}, &out), 0) << out;
        struct tm tm;
        // strptime fills in only the fields its format names. Output that does not parse gives 0,
        // that is 1970, far from the times the tests expect.
        std::memset(&tm, 0, sizeof tm);
        if (!strptime(out.c_str(), "%Y-%m-%d %H:%M:%S", &tm)) return 0;
        // Lets mktime work out whether daylight saving applies on that date; a 0 would shift
        // summer times by an hour in zones that have it.
        tm.tm_isdst = -1;
        return mktime(&tm);
    }
    // A failed ASSERT_EQ leaves only this helper: the test is marked as failed but goes on with
    // the chip as it was.
    void Bbsim(const std::vector<std::string>& args) { ASSERT_EQ(sb_.run("bbsim", args), 0); }

    bbtest::Sandbox sb_;
    bbtest::LogCapture log_;
};

// The 2020-01-01 00:00:00 (a Wednesday) of a reset chip, as it travels.
const std::vector<int> kDefaultBytes = {0x04, 0x80, 0x80, 0x20, 0x00, 0x00, 0x00};

TEST_F(Rtc, StartUpFindsChecksAndFollowsTheChip)
{
    // A kept chip passes its time on to the system clock. The years 2019 and 2031 and a lost
    // battery each lead to a reset to 2020-01-01, which the clock then follows. Without a chip the
    // clock stays as it is, yet the reset flag is raised.
    struct Case {
        const char* name;
        std::vector<std::string> bbsim;  // how the chip is set up
        int reset, type;
        time_t clock;      // the system clock after start-up (0: the host's)
        const char* line;  // a line of the start-up
    } cases[] = {
        {"kept time",
         {"rtc", "set", "2024-03-05 14:07:09"},
         0,
         RTC_TYPE_S35390A,
         Seconds(2024, 3, 5, 14, 7, 9),
         "S35390A status1:40, status2:0, year:2024\n"},
        {"year 2019",
         {"rtc", "set", "2019-12-31 23:59:50"},
         1,
         RTC_TYPE_S35390A,
         Seconds(2020, 1, 1, 0, 0, 0),
         " S35390A Reset. Init 2020/01/01 - 00:00:00\n"},
        {"year 2031",
         {"rtc", "set", "2031-01-01 00:00:00"},
         1,
         RTC_TYPE_S35390A,
         Seconds(2020, 1, 1, 0, 0, 0),
         "year:2031\n"},
        {"battery lost",
         {"rtc", "reset"},
         1,
         RTC_TYPE_S35390A,
         Seconds(2020, 1, 1, 0, 0, 0),
         "S35390A 24 hour mode set:41\n"},
        {"no chip", {"rtc", "remove"}, 1, RTC_TYPE_NONE, 0, "[Error] S35390A is not mounted. use internal rtc.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a chip in place and the clock back at the host's time. Without the
        // second step the 2020 left by the case "year 2019" would let "year 2031" pass even if
        // start-up never set the clock.
        Bbsim({"rtc", "insert"});
        ASSERT_EQ(Clock_SetSystemTime(std::time(nullptr)), 0);
        Bbsim(c.bbsim);
        // Drops what was logged during the set-up, so that the next Take holds the constructor's
        // lines alone; the constructor does the whole detection and reset.
        log_.Take();
        CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
        const std::string log = log_.Take();
        EXPECT_THAT(log, HasSubstr(c.line)) << log;
        EXPECT_EQ(rtc.GetRtcReset(), c.reset);
        EXPECT_EQ(rtc.GetRtcType(), c.type);
        // Worked out after the constructor has run. The clocks keep ticking during the test, hence
        // the margin of 2 seconds in the comparisons.
        const time_t expected = c.clock ? c.clock : std::time(nullptr);
        EXPECT_NEAR(double(Clock_GetSystemTime()), double(expected), 2.0);
        // Relies on RTC_TYPE_NONE being 0: a missing chip reports a reset too but has no bytes to
        // compare.
        if (c.reset && c.type) {
            EXPECT_EQ(Stored(), kDefaultBytes);
            EXPECT_EQ(Status1(), 0x40) << "24-hour mode, the power-on flag gone with the write";
            // Takes 52 characters from the first '#'. With no '#' in the log, find gives npos and
            // substr throws std::out_of_range, which also fails the test.
            EXPECT_EQ(std::string(52, '#'), log.substr(log.find('#'), 52));
        }
        if (c.type == RTC_TYPE_NONE) {
            // An arbitrary date that shows whether the struct was touched. GetRTCTime fails
            // without a chip and must not write to it, while GetTime falls back to the system
            // clock and still returns 1.
            struct tm tm = Local(2001, 2, 3, 4, 5, 6);
            EXPECT_EQ(rtc.GetRTCTime(&tm), 0);
            EXPECT_EQ(Text(tm), "2001-02-03 04:05:06") << "left alone";
            EXPECT_EQ(rtc.GetTime(&tm), 1);
            EXPECT_NEAR(double(mktime(&tm)), double(Clock_GetSystemTime()), 2.0);
            EXPECT_THAT(log_.Take(), HasSubstr("GetRTCTime - ERR >> EXTERNAL RTC READ FAILED!!!\n"));
        } else {
            struct tm tm;
            EXPECT_EQ(rtc.GetRTCTime(&tm), 1);
            EXPECT_NEAR(double(mktime(&tm)), double(expected), 2.0);
        }
    }
}

TEST_F(Rtc, WritesTheChipBitReversedAndTheClockWithIt)
{
    CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
    ASSERT_EQ(rtc.GetRtcType(), RTC_TYPE_S35390A);
    struct tm tm = Local(2024, 3, 5, 14, 7, 9);  // a Tuesday
    // The second argument chooses the target: 1 writes the chip and the system clock, 0 the system
    // clock alone.
    EXPECT_EQ(rtc.SetSystemRtcTime(&tm, 1), 1);
    // The caller's struct is changed by the call. The chip stores the day of week as well, counted
    // from 1, so Tuesday's tm_wday of 2 goes out as 3.
    EXPECT_EQ(tm.tm_wday, 2) << "normalised on the way";
    // Each value is turned into BCD and then its eight bits are reversed. Hour 14 is 0x14, 0001
    // 0100, which becomes 0010 1000, 0x28; weekday 3, 0000 0011, becomes 1100 0000, 0xC0.
    EXPECT_EQ(Stored(), (std::vector<int>{0x24, 0xC0, 0xA0, 0xC0, 0x28, 0xE0, 0x90}));
    EXPECT_THAT(log_.Text(), HasSubstr("S35390A Write(0) Time:24/3/5 - 14:7:9\n"));
    EXPECT_NEAR(double(Clock_GetSystemTime()), double(Seconds(2024, 3, 5, 14, 7, 9)), 2.0);

    // Without the chip: the clock only.
    const std::vector<int> chip = Stored();
    struct tm other = Local(2026, 8, 9, 10, 11, 12);
    EXPECT_EQ(rtc.SetSystemRtcTime(&other, 0), 1);
    // The stored bytes change only when the chip is written, not as it ticks, so they can be
    // compared exactly; the running time is checked through ChipNow below.
    EXPECT_EQ(Stored(), chip);
    EXPECT_NEAR(double(Clock_GetSystemTime()), double(Seconds(2026, 8, 9, 10, 11, 12)), 2.0);
    EXPECT_NEAR(double(ChipNow()), double(Seconds(2024, 3, 5, 14, 7, 9)), 2.0);
}

TEST_F(Rtc, ATimeThatIsNoneOrAClockThatRefusesIsNoSuccess)
{
    CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
    // Comparing the file's content shows that the clock was not set at all, which a check of the
    // time with a margin could not.
    const std::string clockBefore = sb_.read("/sim/clock");
    const std::vector<int> chip = Stored();
    // The month after the last year a broken-down time holds: mktime fails.
    struct tm none = Local(2024, 1, 1, 0, 0, 0);
    // Month 12 carries into the next January, and the year INT_MAX + 1 no longer fits tm_year.
    // mktime then returns -1, which taken as a time would be one second before 1970.
    none.tm_year = INT_MAX;
    none.tm_mon = 12;
    EXPECT_EQ(rtc.SetSystemRtcTime(&none, 1), 0);
    EXPECT_EQ(sb_.read("/sim/clock"), clockBefore) << "no jump to 1969";
    EXPECT_EQ(Stored(), chip);
    EXPECT_THAT(log_.Take(), HasSubstr("nothing set\n"));
    // A time mktime gives but no clock shows.
    struct tm far = Local(2024, 1, 1, 0, 0, 0);
    // With January kept, the year still fits and mktime succeeds, so this time the refusal comes
    // from setting the system clock and not from the conversion.
    far.tm_year = INT_MAX;
    EXPECT_EQ(rtc.SetSystemRtcTime(&far, 0), 0);
    EXPECT_EQ(sb_.read("/sim/clock"), clockBefore);
    EXPECT_THAT(log_.Take(), HasSubstr("the system clock was not set: Invalid argument\n"));

    // While this file exists, setting the simulated system clock fails with "Operation not
    // permitted".
    sb_.write("/sim/clock.fail", "");
    struct tm tm = Local(2025, 5, 6, 7, 8, 9);
    // A result of 0 does not mean that nothing changed: the chip has taken the new time although
    // the clock refused it.
    EXPECT_EQ(rtc.SetSystemRtcTime(&tm, 1), 0);
    EXPECT_EQ(sb_.read("/sim/clock"), clockBefore);
    EXPECT_THAT(log_.Take(), HasSubstr("the system clock was not set: Operation not permitted\n"));
    EXPECT_NEAR(double(ChipNow()), double(Seconds(2025, 5, 6, 7, 8, 9)), 2.0) << "the chip takes the good time";
}

TEST_F(Rtc, EverySixthAdjustmentMovesClockAndChipOneSecondOn)
{
    CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
    struct tm tm = Local(2024, 6, 1, 12, 0, 0);
    ASSERT_EQ(rtc.SetSystemRtcTime(&tm, 1), 1);
    const std::string clock = sb_.read("/sim/clock");
    const std::vector<int> chip = Stored();
    // The counter goes up to 5 without touching clock or chip; the sixth call does the adjustment
    // and puts it back to 0.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(rtc.TimeAdjust(), 1);
        EXPECT_EQ(rtc.GetAdjustCount(), i);
    }
    EXPECT_EQ(sb_.read("/sim/clock"), clock) << "the first five only log";
    EXPECT_EQ(Stored(), chip);
    log_.Take();
    EXPECT_EQ(rtc.TimeAdjust(), 1);
    const time_t after = Clock_GetSystemTime();
    const time_t chipAfter = ChipNow();
    EXPECT_EQ(rtc.GetAdjustCount(), 0);
    const std::string log = log_.Take();
    long from = 0, to = 0;
    // The driver logs the old and the new second. The bounds below start from the logged value, as
    // the time of the call is not known exactly, and allow one tick before the clock and chip were
    // read.
    ASSERT_EQ(std::sscanf(log.substr(log.find("Add 1Day Adjust.")).c_str(), "Add 1Day Adjust. %ld -> %ld", &from, &to),
              2)
        << log;
    EXPECT_EQ(to, from + 1);
    EXPECT_GE(after, time_t(to));
    EXPECT_LE(after, time_t(to) + 1);
    EXPECT_GE(chipAfter, time_t(to));
    EXPECT_LE(chipAfter, time_t(to) + 1);
    // The count starts again after the reset flag is cleared.
    rtc.TimeAdjust();
    // One call has brought the counter to 1, so the 0 afterwards comes from ClearRtcReset.
    rtc.ClearRtcReset();
    EXPECT_EQ(rtc.GetAdjustCount(), 0);
}

// A register chip on bus 1 for the kept-device paths.
class KeptChip : public Rtc {
protected:
    // Lays out 256 registers, one byte each and indexed by register number; those not listed are
    // 0. Numbers must stay within 0 to 255, as nothing checks them.
    void Chip(const std::vector<std::pair<int, int>>& regs)
    {
        std::string file(256, '\0');
        for (const auto& r : regs) file[size_t(r.first)] = char(r.second);
        sb_.write("/dev/i2c-1/0x68", file);
    }
    std::vector<int> Regs(int from, int count)
    {
        const std::string f = sb_.read("/dev/i2c-1/0x68");
        std::vector<int> out;
        for (int i = from; i < from + count; ++i) out.push_back(uint8_t(f[size_t(i)]));
        return out;
    }
    // Must come before InitDs1337 or InitEm3027. Bus path and address together name the file that
    // Chip writes and Regs reads.
    void Attach(CRtc& rtc) { rtc.AttachDevice(new I2cDevice("/dev/i2c-1", 0x68)); }
};

TEST_F(KeptChip, Ds1337ResetWhenStoppedAndKeptWhenValid)
{
    {
        // The year is a valid one, so the reset can only come from the top bit of register 0x0F.
        Chip({{0x06, 0x24}, {0x0F, 0x80}});  // 2024, oscillator stopped
        CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
        Attach(rtc);
        log_.Take();
        rtc.InitDs1337();
        EXPECT_EQ(rtc.GetRtcType(), RTC_TYPE_DS1337);
        EXPECT_EQ(rtc.GetRtcReset(), 1);
        // Plain BCD here, without reversed bits: 0x04 is Wednesday, then day, month and year. The
        // status in register 15 is back to 0, so the oscillator no longer counts as stopped.
        EXPECT_EQ(Regs(0, 16),
                  (std::vector<int>{0x00, 0x00, 0x00, 0x04, 0x01, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00}));
        const std::string log = log_.Take();
        EXPECT_THAT(log, HasSubstr("DS1337 status:80, year:24\n"));
        EXPECT_THAT(log, HasSubstr(std::string(51, '#') + "\n"));
        EXPECT_THAT(log, HasSubstr(" DS1337 Reset. Init 2020/01/01 - 00:00:00\n"));
        struct tm tm;
        ASSERT_EQ(rtc.GetRTCTime(&tm), 1);
        EXPECT_EQ(Text(tm), "2020-01-01 00:00:00");
        EXPECT_EQ(tm.tm_wday, 3);
    }
    {
        // seconds, minutes, hours, day of week, day, month, year
        Chip({{0, 0x09}, {1, 0x07}, {2, 0x14}, {3, 0x03}, {4, 0x05}, {5, 0x03}, {6, 0x24}});
        CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
        Attach(rtc);
        // The constructor has already run its own start-up on the other chip and may have left the
        // flag set. Cleared here, a 0 afterwards speaks for InitDs1337.
        rtc.ClearRtcReset();
        rtc.InitDs1337();
        EXPECT_EQ(rtc.GetRtcReset(), 0);
        struct tm tm;
        ASSERT_EQ(rtc.GetRTCTime(&tm), 1);
        EXPECT_EQ(Text(tm), "2024-03-05 14:07:09");
        struct tm next = Local(2025, 12, 24, 18, 30, 0);
        EXPECT_EQ(rtc.SetTime(&next, 1), 1);
        // 18:30:00 on Wednesday 24 December 2025: seconds first, and the day of week 4 between
        // hour and day.
        EXPECT_EQ(Regs(0, 7), (std::vector<int>{0x00, 0x30, 0x18, 0x04, 0x24, 0x12, 0x25}));
    }
}

TEST_F(KeptChip, Em3027ResetSetsItsTimeAndEeprom)
{
    {
        Chip({{14, 0x19}, {49, 0x00}});  // 2019
        CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
        Attach(rtc);
        log_.Take();
        rtc.InitEm3027();
        EXPECT_EQ(rtc.GetRtcType(), RTC_TYPE_EM3027);
        EXPECT_EQ(rtc.IsEm3027(), 1);
        EXPECT_EQ(rtc.GetRtcReset(), 1);
        // Registers 8 to 14 hold the time with the day before the day of week, the other way round
        // from the DS1337.
        EXPECT_EQ(Regs(8, 7), (std::vector<int>{0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x20}));
        EXPECT_EQ(Regs(48, 4), (std::vector<int>{2, 0, 13, 21}));
        EXPECT_EQ(Regs(0, 1), std::vector<int>{0x99}) << "EEPROM refresh restored";
        const std::string log = log_.Take();
        EXPECT_THAT(log, HasSubstr("EM3027 Write addr:30, data:2, verify:2, EERefOn:99\n"));
        // The log gives addresses in hex: 31 is register 49, which already held the 0 it was meant
        // to get. Values are in hex as well, so 13 and 21 appear as d and 15 in the next line.
        EXPECT_THAT(log, Not(HasSubstr("EM3027 Write addr:31,"))) << "an equal byte is not written";
        EXPECT_THAT(log, HasSubstr("EM3027 status:0, thermo:2, year:19, XtalOffset:0, Qcoef:d, TurnOver:15\n"));
        EXPECT_THAT(log, HasSubstr(" EM3027 Reset. Init 2020/01/01 - 00:00:00\n"));
        struct tm tm;
        ASSERT_EQ(rtc.GetRTCTime(&tm), 1);
        EXPECT_EQ(Text(tm), "2020-01-01 00:00:00");
    }
    {
        // A valid time, and registers 48 to 51 already as the driver wants them (49 is 0 by
        // default), so InitEm3027 has nothing to write.
        Chip({{8, 0x09},
              {9, 0x07},
              {10, 0x14},
              {11, 0x05},
              {12, 0x03},
              {13, 0x03},
              {14, 0x24},
              {48, 2},
              {50, 13},
              {51, 21},
              {32, 85},
              {56, 0x78},
              {57, 0x56},
              {58, 0x34},
              {59, 0x12}});
        CRtc rtc(DRIVER_ID_RTC, "RTC Driver");
        Attach(rtc);
        rtc.ClearRtcReset();
        log_.Take();
        rtc.InitEm3027();
        EXPECT_EQ(rtc.GetRtcReset(), 0);
        EXPECT_THAT(log_.Take(), Not(HasSubstr("EM3027 Write addr")));
        struct tm tm;
        ASSERT_EQ(rtc.GetRTCTime(&tm), 1);
        EXPECT_EQ(Text(tm), "2024-03-05 14:07:09");
        // Register 32 holds 85 and the result is 60 less. The user word below is put together from
        // registers 56 to 59, lowest byte first.
        EXPECT_EQ(rtc.Em3027GetTemperature(), 25);
        EXPECT_EQ(rtc.Em3027ReadUserWord(0), 0x12345678u);
        EXPECT_EQ(rtc.IsDeviceReadable(), 1);
    }
}

// ------------------------------------------------------------ the chip

TEST_F(Rtc, ChipTicksAndBbsimSetsResetsRemovesAndInsertsIt)
{
    EXPECT_NEAR(double(ChipNow()), double(std::time(nullptr)), 2.0) << "laid out at the host's time";
    Bbsim({"rtc", "set", "2028-02-29 23:59:59"});
    EXPECT_EQ(Stored()[3], 0xC0) << "a Tuesday (3, bits reversed)";
    // Moved back by a second the stamp makes the chip a second later: the
    // next day, the day of week on.
    std::string f = sb_.read(kTimeFile);
    // The stamp is eight bytes at offset 8, behind the time bytes; memcpy reads it without needing
    // alignment. The chip's time is the stored time plus what has passed since the stamp.
    int64_t stamp = 0;
    std::memcpy(&stamp, f.data() + 8, 8);
    stamp -= 1;
    std::memcpy(&f[8], &stamp, 8);
    sb_.write(kTimeFile, f);
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"rtc"}, &out), 0);
    // A real second may pass between writing the file and reading the chip, so both results are
    // right.
    EXPECT_THAT(out, testing::AnyOf("2028-03-01 00:00:00\n", "2028-03-01 00:00:01\n"));
    std::string state;
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
    EXPECT_THAT(state, HasSubstr("rtc: 2028-03-01 00:00:0"));
    EXPECT_THAT(state, HasSubstr(" (24h, power-on flag clear)\n"));

    Bbsim({"rtc", "reset"});
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
    // A reset chip starts in 2000, in 12-hour mode; the 2020 of the other tests is what the driver
    // writes. The open last digit leaves room for ticking.
    EXPECT_THAT(state, HasSubstr("rtc: 2000-01-01 00:00:0"));
    EXPECT_THAT(state, HasSubstr(" (12h, power-on flag set)\n"));

    Bbsim({"rtc", "remove"});
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &state), 0);
    EXPECT_THAT(state, HasSubstr("rtc: not present\n"));
    EXPECT_EQ(sb_.run("bbsim", {"rtc"}), 1);
    Bbsim({"rtc", "insert"});
    EXPECT_NEAR(double(ChipNow()), double(std::time(nullptr)), 2.0);
    EXPECT_EQ(Status1(), 0x40);

    // A day that does not exist, a year before the chip's 2000 and text that is no date. Wrong
    // arguments exit with 2, a missing chip with 1.
    for (const char* bad : {"2028-02-30 00:00:00", "1999-12-31 00:00:00", "tomorrow"})
        EXPECT_EQ(sb_.run("bbsim", {"rtc", "set", bad}), 2) << bad;
    EXPECT_EQ(sb_.run("bbsim", {"rtc", "sideways"}), 2);
}

TEST_F(Rtc, ATimeBaseStepMovesChipAndClockSettingOneLeavesTheOther)
{
    Bbsim({"rtc", "set", "2030-01-01 08:00:00"});
    Bbsim({"time", "2031-05-05 05:05:05"});
    const time_t chip = ChipNow();
    const time_t clock = Clock_GetSystemTime();
    EXPECT_NEAR(double(chip), double(Seconds(2030, 1, 1, 8, 0, 0)), 2.0) << "bbsim time leaves the chip";
    EXPECT_NEAR(double(clock), double(Seconds(2031, 5, 5, 5, 5, 5)), 2.0);
    // Shifts the physical time that both clocks count from by 600.25 seconds, so each moves on by
    // the same amount and they stay as far apart as they were set.
    sb_.write("/sim/timebase", "600.25\n");
    EXPECT_NEAR(double(ChipNow() - chip), 600.0, 2.0);
    EXPECT_NEAR(double(Clock_GetSystemTime() - clock), 600.0, 2.0);
}

}  // namespace
