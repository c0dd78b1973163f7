// The recorder information block as the supervisor builds it from a known
// settings file, checked byte by byte at the offsets of the wire format, and
// the defaults a fresh unit records with.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app_device.h"
#include "app_quonta_info.h"
#include "app_state.h"
#include "bbclock.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "settings_derived.h"

namespace {

// 768 bytes, written at offsets.
class Block {
public:
    // All bytes start at zero, so an offset the test never writes is an expectation too: the built
    // block must hold zero there.
    Block() : b_(QUONTA_INFO_SIZE, 0) {}
    void I32(size_t off, int32_t v) { std::memcpy(&b_[off], &v, 4); }
    // Writes consecutive 32-bit words, moving the offset on by 4 after each: {3, 6} at 112 puts 3
    // at 112 and 6 at 116. Nothing checks the range, so the caller keeps the last word inside the
    // block.
    void I32s(size_t off, std::initializer_list<int32_t> vs)
    {
        for (int32_t v : vs) I32(off, v), off += 4;
    }
    void U8(size_t off, uint8_t v) { b_[off] = v; }
    void U8s(size_t off, std::initializer_list<int> vs)
    {
        for (int v : vs) b_[off++] = uint8_t(v);
    }
    // A window takes nine words, 36 bytes, so the one written at 524 ends just before 560. Only
    // the position, the size and the seventh word vary.
    void Window(size_t off, int x, int y, int w, int h, int top) { I32s(off, {x, y, w, h, 1, 0, top, 0, 0}); }
    const std::vector<uint8_t>& bytes() const { return b_; }

private:
    std::vector<uint8_t> b_;
};

// Copies the object as it lies in memory, so any padding is compared as well and has to be zero in
// a built block.
std::vector<uint8_t> Raw(const QUONTA_INFO& q)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&q);
    return std::vector<uint8_t>(p, p + sizeof q);
}

// Offsets where two blocks differ, for a readable failure.
std::string Diff(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got)
{
    // Each entry reads as offset, value got, value wanted: " @12:0!=1" means byte 12 was 0 and
    // should be 1. Only the common length is walked, so a difference in size alone gives an empty
    // text.
    std::string out;
    for (size_t i = 0; i < want.size() && i < got.size(); ++i)
        if (want[i] != got[i])
            out += " @" + std::to_string(i) + ":" + std::to_string(got[i]) + "!=" + std::to_string(want[i]);
    return out;
}

// Reads by offset and not through a member, so it checks where a field lies on the wire as well as
// its value. The memcpy keeps the read valid at any alignment.
int32_t I32At(const QUONTA_INFO& q, size_t off)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(&q) + off, 4);
    return v;
}

// Settings and application state outlive a single test, so both are put back before each one, and
// the settings once more afterwards to keep changed values from reaching later tests.
class QuontaInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingResetForTest();
        AppStateInit();
        AppStateCycleReset();
    }
    void TearDown() override { SettingResetForTest(); }

    // Wraps the given "id=value" lines in the header, model line and end mark, then resets before
    // loading so that values left from before cannot stand in for the file's. A failed load ends
    // only this helper, not the calling test, though the test is still marked as failed.
    void WriteSettings(const std::string& lines)
    {
        sb_.write("/mnt/userdata/setting.cfg", "BBSETTING 1\nmodel=K47-R9M_1CH\n" + lines + "end\n");
        SettingResetForTest();
        ASSERT_EQ(SettingLoad(1), SETTING_LOAD_OK);
    }

    bbtest::Sandbox sb_{false};
};

TEST_F(QuontaInfoTest, KnownSettingsFileGivesTheBlockByteForByte)
{
    WriteSettings(
        "0=1\n"    // normal definition: 5 Mbit/s front, 3 rear
        "114=1\n"  // event first
        "216=1\n"  // front 1280 x 720
        "210=1\n"  // drive time-lapse
        "42=0\n"
        "212=0\n"                // park records on motion
        "40=3\n"                 // front motion high
        "41=1\n"                 // rear motion low
        "94=2\n"                 // PIP bottom left
        "219=1\n"                // mph
        "220=1\n"                // WDR
        "20=1\n"                 // night vision
        "121=0\n"                // mic volume low: 50 %
        "118=0\n");              // no audio: microphone muted
    g_tarskInfo.recordMode = 1;  // PARK
    g_tarskInfo.tempDisplay = 1;
    g_tarskInfo.sdReady = 1;
    struct tm set {};
    // Years count from 1900 and months from 0, so this is 15 June 2024, 12:00:05. The -1 below
    // leaves it open whether daylight saving time applies.
    set.tm_year = 124, set.tm_mon = 5, set.tm_mday = 15, set.tm_hour = 12, set.tm_min = 0, set.tm_sec = 5;
    set.tm_isdst = -1;
    ASSERT_EQ(Clock_SetSystemTimeTM(&set), 0);

    // The first argument asks for the initial build, which also fills in the clock; the second
    // would ask for live only. The result lands in the shared block, from which a copy is taken.
    QuontaInfoBuild(1, 0);
    const QUONTA_INFO q = AppQuontaInfoCopy();

    Block want;
    want.I32(12, 1);                                 // recordMode PARK
    want.I32(20, -1);                                // recordStatus as the cycle start left it
    want.I32s(44, {-1, -1, -1});                     // no rear camera
    want.U8s(56, {1, 0});                            // time-lapse drive, park
    want.U8s(58, {1, 1, 1, 1, 1, 1, 1, 1});          // time-lapse capture fps drive, park
    want.U8s(66, {1, 1, 1, 1, 1, 1, 1, 1});          // time-lapse encode fps
    want.U8s(74, {30, 30, 30, 30, 30, 30, 30, 30});  // time-lapse play fps
    want.I32s(100, {1800, 900});                     // time-lapse durations, s
    want.U8(108, 3);
    want.I32s(112, {3, 6});
    want.U8s(120, {1, 1, 1, 1});
    want.I32s(124, {10, 15, 10, 15, 10, 15});
    want.I32s(152, {5000000, 5000000, 3000000, 3000000});
    want.U8s(168, {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30});
    // A row is four words, 16 bytes, and widths and heights alternate: widths at 184, heights at
    // 200, the next widths at 216. The last row, at 264, ends where the file sizes begin at 280.
    for (size_t off : {184, 216, 248}) want.I32s(off, {1280, 1280, 1280, 1280});
    for (size_t off : {200, 232, 264}) want.I32s(off, {720, 720, 720, 720});
    // The full value is 43008000 and the half 21504000. One minute at 5 Mbit/s needs 5000000 / 8 *
    // 60 = 37500000 bytes, so the full value leaves some room above that.
    const int32_t minute = 60 * 143360 * 5, half = 30 * 143360 * 5;
    want.I32(280, minute);
    want.I32(296, half);
    want.I32(312, half);
    want.I32(328, half);
    want.I32(344, 524288);
    want.I32(360, half);
    want.I32s(376, {60000, 1800000, 10000, 30000, 900000, 10000, 30000, 10000, 30000, 10000, 30000});
    want.U8s(425, {1, 1});                           // mph, fixedEnable
    // The first four words are the shares of the card in percent and add up to 100: 40 + 20 + 40 +
    // 0.
    want.I32s(428, {40, 20, 40, 0, 10, 0, 100, 0});  // card 0: drive, park, event, manual, counts
    want.U8s(460, {1, 1, 1, 1, 0, 1});               // enables; card 1 stays zero
    want.U8(516, 1);                                 // tempOn
    want.U8s(520, {0, 2});                           // pipType, pipPosition
    want.Window(524, 0, 0, 480, 320, 1);
    want.U8s(704, {50, 1});       // mic volume, mute
    want.U8s(720, {0, 1, 0, 1});  // returnMute, nightVision, option, wdr

    std::vector<uint8_t> got = Raw(q);
    // Blanks the last 44 bytes, 724 to 767, which are zero in the expected block as well. The
    // clock keeps running after it is set, so its seconds cannot be compared exactly.
    std::vector<uint8_t> expect = want.bytes();
    // The clock is compared on its own.
    std::fill(got.begin() + 724, got.end(), 0);
    EXPECT_EQ(got, expect) << Diff(expect, got);

    // Minutes and seconds are left out because they may have moved on. The hour is steady enough:
    // from 12:00:05 it has almost an hour before it changes.
    EXPECT_EQ(I32At(q, 724 + 20), 124);  // tm_year
    EXPECT_EQ(I32At(q, 724 + 16), 5);    // tm_mon
    EXPECT_EQ(I32At(q, 724 + 12), 15);   // tm_mday
    EXPECT_EQ(I32At(q, 724 + 8), 12);    // tm_hour
    EXPECT_EQ(I32At(q, 724 + 40), 0) << "no pointer on the wire";
}

TEST_F(QuontaInfoTest, DefaultUnitRecordsOneMinuteDriveFilesOnTheFirstCard)
{
    // Fills a local block straight from the settings as SetUp reset them, with no file loaded, so
    // these are the built-in defaults. The shared block is not read here.
    QUONTA_INFO q{};
    QuontaInfoFill(&q, 0, 0);
    EXPECT_EQ(q.recordMode, 0);
    EXPECT_EQ(q.fixedDuration[0], 60000);
    EXPECT_EQ(q.sdRatio[0].infEnable, 1);
    EXPECT_GT(q.sdRatio[0].ratioDrive, 0);
    EXPECT_GT(q.fixedSize.fixedDrv[0], 0);
    EXPECT_EQ(q.sdRatio[1].infEnable, 0) << "nothing goes to a second card";
    EXPECT_EQ(q.timelapse.timelapseDrive, 0);
    EXPECT_EQ(q.fixedEnable, 1);
    EXPECT_EQ(q.resolution.captureWidth[0], 1920);
    EXPECT_EQ(q.resolution.captureHeight[0], 1080);
    EXPECT_EQ(q.bitrate.driveFrontBitrate, 7000000);
    EXPECT_EQ(q.fps.driveCapFPS[0], 30);
    EXPECT_EQ(q.nightVision, 0) << "never while driving";
    EXPECT_EQ(q.pip.front.width, 480);
    EXPECT_EQ(q.micVolume, 100);
    EXPECT_EQ(q.micMute, 0);
}

TEST_F(QuontaInfoTest, BitratesAgreeWithTheFixedFileSizes)
{
    // A fixed-size file must hold its duration at the bitrate the recorder
    // is given: both follow the recording definition.
    for (int definition = 0; definition <= 2; ++definition) {
        SCOPED_TRACE(definition);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_REC_DEFINITION, definition), 1);
        QUONTA_BITRATE rate{};
        GetRecordVideoBitrateValue(&rate);
        for (int channels = 1; channels <= 4; ++channels) {
            QUONTA_FIXED_SIZE sizes{};
            int32_t durations[QUONTA_FIXED_DURATIONS];
            ASSERT_EQ(GetRecordFixedSize(0, channels, &sizes, durations), 0);
            // One front channel plus a rear one for each further channel. With definition 1 and
            // four channels that is 5000000 + 3 * 3000000 = 14000000 bits a second, or 105000000
            // bytes for a 60 s file.
            const int64_t bits = int64_t(rate.driveFrontBitrate) + int64_t(rate.driveRearBitrate) * (channels - 1);
            const int64_t needed = bits / 8 * (durations[0] / 1000);
            // The size must cover what the bitrate needs but stay less than a fifth above it. For
            // the 105000000 bytes of that example the limit is 126000000.
            EXPECT_GE(sizes.fixedDrv[0], needed) << channels;
            EXPECT_LT(sizes.fixedDrv[0], needed * 6 / 5) << channels;
        }
    }
}

TEST_F(QuontaInfoTest, LiveOnlyAndInitFlags)
{
    QUONTA_INFO q{};
    // A pattern that no real clock holds, so the comparison after the first fill shows whether a
    // single byte was touched.
    for (size_t i = 0; i < sizeof q.rtcTm; ++i) reinterpret_cast<uint8_t*>(&q.rtcTm)[i] = uint8_t(0x5a);
    const BB_TM before = q.rtcTm;
    QuontaInfoFill(&q, 0, 1);
    EXPECT_EQ(q.pip.pipType, 2) << "whatever the setting says";
    EXPECT_EQ(q.pip.front.enable, 0);
    EXPECT_EQ(q.pip.rear[0].width, 480);
    EXPECT_EQ(std::memcmp(&q.rtcTm, &before, sizeof before), 0) << "a build without init keeps the clock";

    // Fills the same block again, so the front window must come back and the rear one be switched
    // off explicitly: a fill may not lean on what the block held before.
    QuontaInfoFill(&q, 1, 0);
    EXPECT_EQ(q.pip.front.enable, 1);
    EXPECT_EQ(q.pip.rear[0].enable, 0);
    EXPECT_NE(std::memcmp(&q.rtcTm, &before, sizeof before), 0);
}

TEST_F(QuontaInfoTest, GsensorEventSwitchFollowsTheFirstCardsEventShare)
{
    QUONTA_INFO q{};
    // The switch is looked at after a fill with each allocation, and going from 3 back to 0 shows
    // that it turns on again and does not stick at off.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_SD_ALLOCATION, 3), 1);  // drive only: no event share
    QuontaInfoFill(&q, 0, 0);
    EXPECT_EQ(q.sdRatio[0].evtEnable, 0);
    EXPECT_EQ(AppIsGsensorEventEnable(), 0);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_SD_ALLOCATION, 0), 1);
    QuontaInfoFill(&q, 0, 0);
    EXPECT_EQ(AppIsGsensorEventEnable(), 1);
}

TEST_F(QuontaInfoTest, EchoesAreCutToTheBlock)
{
    // 800 bytes are 32 more than the block holds, so the surplus has to be dropped instead of
    // written behind it.
    std::vector<uint8_t> echo(800, 0x11);
    AppQuontaInfoEcho(echo.data(), int(echo.size()));
    QUONTA_INFO q = AppQuontaInfoCopy();
    EXPECT_EQ(Raw(q), std::vector<uint8_t>(QUONTA_INFO_SIZE, 0x11));

    std::vector<uint8_t> part(8, 0x22);
    AppQuontaInfoEcho(part.data(), int(part.size()));
    q = AppQuontaInfoCopy();
    const std::vector<uint8_t> raw = Raw(q);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 8), part);
    EXPECT_EQ(raw[8], 0x11) << "a short echo leaves the rest";
    // A negative length must be turned away before it is used as a size, since converted to an
    // unsigned type it would become a huge count. The block stays as the 8-byte echo left it.
    AppQuontaInfoEcho(part.data(), -5);
    EXPECT_EQ(Raw(AppQuontaInfoCopy()), raw);
}

}  // namespace
