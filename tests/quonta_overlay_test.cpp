// The recorder's overlay line and debug text in-process: the fields of the
// line from a user-data sample, its cut to the caller's size, lines built
// while the sample is being replaced, and the ISP debug text drawn from a
// file the card names (only one of the ISP folders).
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app_font.h"
#include "log_capture.h"
#include "record.h"
#include "record_isp.h"
#include "record_pzr_overlay.h"
#include "sandbox.h"
#include "user_data_record.h"

namespace {

using bbtest::LogCapture;

// The record fields these tests vary. SetSample turns them into a full record, and the units show
// in the expected lines: 124 in voltage prints as 12.4V, and 100 in speed as 100KM/H.
struct SampleFields {
    uint8_t status;
    uint16_t voltage;
    int8_t temperature;
    uint8_t speed;
    int32_t co2;
};

void SetSample(const SampleFields& f)
{
    // Starts zeroed, so a field missing from SampleFields is 0 and not stack rubbish.
    UserDataRecord r{};
    r.length = USERDATA_RECORD_SIZE;
    r.status = f.status;
    r.voltage = f.voltage;
    r.temperature = f.temperature;
    r.speed = f.speed;
    r.co2 = f.co2;
    RecordSetUserData(&r, sizeof(r));
}

// Builds one overlay line in a buffer of exactly the given size, so the text has to fit together
// with its terminator.
std::string Line(int size, int rear, int temperatureFlag, int reason)
{
    // At least one byte, because data() is read as a C string below. The 'x' fill holds no zero,
    // so the terminator has to come from the call.
    std::vector<char> buffer(size > 0 ? size : 1, 'x');
    RECORD_PZR_MakeOverlayText(buffer.data(), size, rear, 0, temperatureFlag, reason);
    return buffer.data();
}

// 29 characters, counting the blank at each end. The 20 of the time follow, so the sample's fields
// start at offset 49.
const char kTitle[] = " [ORBELIN K47-R9M_1CH V1.12] ";
// "YYYY/MM/DD hh:mm:ss ", every 9 a digit.
bool IsTime(const std::string& text)
{
    // Only the shape is compared, not the ranges: month 99 would pass. The trailing blank is part
    // of the form.
    const std::string form = "9999/99/99 99:99:99 ";
    // Comes first so that text[i] stays in bounds in the loop. It also turns down a line that ends
    // within the time.
    if (text.size() != form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == '9' ? !isdigit(static_cast<unsigned char>(text[i])) : text[i] != form[i]) return false;
    return true;
}

// What follows the date and time.
std::string Tail(const std::string& line)
{
    // sizeof counts the terminator, hence the minus one. The line must hold at least these 29
    // characters, since substr throws when its start lies past the end.
    const size_t start = sizeof(kTitle) - 1;
    EXPECT_EQ(line.substr(0, start), kTitle);
    EXPECT_TRUE(IsTime(line.substr(start, 20))) << line;
    return line.size() > start + 20 ? line.substr(start + 20) : "";
}

// The information block and the sample outlive a test, so SetUp resets both. A test that sets
// other recorder state has to put it back itself.
class QuontaOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordLogInit();
        memset(RecordGetInfo(), 0, sizeof(QUONTA_INFO));
        RecordSetUserData(nullptr, 0);
    }
    // Runs before box_ is destroyed, so the log is closed while the sandbox still exists.
    void TearDown() override { RecordLogDeinit(); }
    bbtest::Sandbox box_{false};
};

TEST_F(QuontaOverlay, LineFieldsFollowTheSampleAndTheFlags)
{
    const uint8_t gps = USERDATA_STATUS_GPS, co2 = USERDATA_STATUS_CO2;
    // The tails give the field order: camera letter, temperature, voltage, CO2, speed, reason.
    // Status bits decide whether CO2 and speed appear, so the 900 and 100 of the row without
    // either bit stay out. CO2 is padded to five places, 7 becoming four blanks and a 7. In miles,
    // 100 km/h is 62.1 and prints as 062.
    const struct {
        const char* name;
        SampleFields sample;
        uint8_t miles;
        int temperatureFlag, reason, rear;
        const char* tail;
    } cases[] = {
        {"km/h", {gps, 120, 30, 100, 0}, 0, 0, 0, 0, "F 12.0V 100KM/H "},
        {"mi/h", {gps, 120, 30, 100, 0}, 1, 0, 0, 0, "F 12.0V 062MI/H "},
        {"bit 3 counts as GPS", {0x08, 120, 30, 7, 0}, 0, 0, 0, 0, "F 12.0V 007KM/H "},
        {"no GPS, no CO2", {0, 124, 30, 100, 900}, 0, 0, 0, 0, "F 12.4V "},
        {"CO2", {co2, 138, 30, 55, 1200}, 0, 0, 0, 0, "F 13.8V  1200PPM "},
        {"temperature", {0, 124, 30, 0, 0}, 0, 1, 0, 0, "F 30'C 12.4V "},
        {"below zero", {0, 124, -10, 0, 0}, 0, 1, 0, 0, "F -10'C 12.4V "},
        {"temperature off", {0, 124, -10, 0, 0}, 0, 0, 0, 0, "F 12.4V "},
        {"reason 13 has no word", {0, 124, 0, 0, 0}, 0, 0, 13, 0, "F 12.4V "},
        {"rear", {gps | co2, 5, 0, 0, 7}, 0, 0, 12, 1, "R 0.5V     7PPM 000KM/H RESET "},
    };
    for (const auto& c : cases) {
        SetSample(c.sample);
        RecordGetInfo()->gpsSpeedType = c.miles;
        EXPECT_EQ(Tail(Line(128, c.rear, c.temperatureFlag, c.reason)), c.tail) << c.name;
    }

    // Reason 1 is words[0] and reason 12 the last entry. 0 and 13 lie just outside and add no
    // word, as the table above checks.
    const char* const words[] = {"DC-OUT ", "KEY-OFF ", "ACC-OFF ", "LOW-VOLT ", "HIGH-TEMP ", "TIME-OFF ",
                                 "ACC-IN ", "ACC-OUT ", "REAR-IN ", "REAR-OUT ", "ERROR ",     "RESET "};
    SetSample({0, 124, 0, 0, 0});
    RecordGetInfo()->gpsSpeedType = 0;
    for (int reason = 1; reason <= 12; ++reason)
        EXPECT_EQ(Tail(Line(128, 0, 0, reason)), std::string("F 12.4V ") + words[reason - 1]) << reason;

    // A smaller buffer takes the start of the line.
    SetSample({gps | co2, 138, 30, 55, 1200});
    const std::string whole = Line(128, 0, 1, 3);
    // Makes sure the cut below really shortens the line.
    ASSERT_GT(whole.size(), 60u);
    // 50 bytes hold 49 characters and the terminator: exactly the title and the time, with no
    // sample field.
    EXPECT_EQ(Line(50, 0, 1, 3), whole.substr(0, 49));
    // A single byte has room for the terminator alone.
    EXPECT_EQ(Line(1, 0, 1, 3), "");
}

TEST_F(QuontaOverlay, LinesBuiltWhileTheSampleIsReplacedShowOneSampleEach)
{
    // The two samples differ in every field, so a line mixing them, such as 25'C with 13.8V,
    // equals neither tail.
    const SampleFields a{USERDATA_STATUS_GPS | USERDATA_STATUS_CO2, 124, 25, 80, 1111};
    const SampleFields b{0, 138, -5, 0, 0};
    const std::string tailA = "F 25'C 12.4V  1111PPM 080KM/H ", tailB = "F -5'C 13.8V ";
    // Set before the writer starts, so the first line already has one of the two samples to show.
    SetSample(a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop; ++i) SetSample(i % 2 ? a : b);
    });
    // The callback takes no temperature flag, so it is switched on here and off again at the end
    // for the tests that follow.
    RECORD_PZR_SetOverlayTemperature(1);
    int seenA = 0, seenB = 0, mixed = 0;
    // Runs at least 2000 rounds, then ends once both samples were seen 100 times. The 20000 cap
    // ends it when scheduling lets only one of them show. Just the first four mixed lines are
    // printed.
    for (int i = 0; i < 20000 && (seenA < 100 || seenB < 100 || i < 2000); ++i) {
        char line[128];
        RECORD_PZR_OverlayCallback(line, sizeof(line), 0);
        const std::string tail = std::string(line).substr(sizeof(kTitle) - 1 + 20);
        if (tail == tailA)
            ++seenA;
        else if (tail == tailB)
            ++seenB;
        else if (++mixed < 5)
            ADD_FAILURE() << line;
    }
    // Has to precede the join, which would otherwise wait forever. The checks inside the loop are
    // non-fatal, so this point is reached even after a mixed line.
    stop = true;
    writer.join();
    RECORD_PZR_SetOverlayTemperature(0);
    EXPECT_EQ(mixed, 0);
    // Only the sum is checked, as the scheduler may let a single sample be seen.
    EXPECT_GT(seenA + seenB, 0);
}

// The ISP and codec settings from a card's configuration folder.
class QuontaIspConfig : public QuontaOverlay {
protected:
    void SetUp() override
    {
        // The base resets come first. The files then give one name in each of two accepted ISP
        // folders and one settings file outside them, which must never be taken.
        QuontaOverlay::SetUp();
        box_.write("/mnt/mmc/isp_config/tune.txt", "gain 12\nshutter 40\n");
        box_.write("/mnt/blackbox/bin/isp-ini/linear/base.ini", "x\n");
        box_.write("/mnt/userdata/network_ap.cfg", "wpa_passphrase=secret\n");
    }
    // Null removes the file while "" writes an empty one. The difference matters: an absent
    // isp_debug.txt gives mode 0, an empty one mode 1.
    void Config(const char* name, const char* text)
    {
        const std::string path = std::string("/mnt/mmc/CONFIG/") + name;
        if (text)
            box_.write(path, text);
        else
            unlink(box_.path(path).c_str());
    }
};

TEST_F(QuontaIspConfig, CodecClockAndDebugModeFromTheCard)
{
    // Lines that are no positive number are passed over, so the fifth row reaches 480. An absent
    // file still sets 408, whereas 0 and a number too large for an int leave the clock unset.
    // Other values may come back changed: 400 as 408, 10 as 312.
    const struct {
        const char* clk;  // codec-clk.txt, null: absent
        int set, clock;
    } clocks[] = {
        {nullptr, 1, 408},
        {"# c\n400\n", 1, 408},
        {"10", 1, 312},
        {"0", 0, 0},
        {"[s]\nabc\n-4\n480\n", 1, 480},
        {"2147483647\n1000\n", 1, 1008},
        {"99999999999999999999\n", 0, 0},
    };
    for (const auto& c : clocks) {
        Config("codec-clk.txt", c.clk);
        LogCapture log;
        RecordLoadIspDebugConfig();
        EXPECT_EQ(RecordIsCodecClockSet(), c.set) << (c.clk ? c.clk : "absent");
        EXPECT_EQ(RecordGetCodecClock(), c.clock) << (c.clk ? c.clk : "absent");
        // The log line is expected only when the clock is set. For the unset rows the text
        // searched for ends in 0 and must be missing.
        const bool logged = log.Text().find("Codec Clock Set: " + std::to_string(c.clock)) != std::string::npos;
        EXPECT_EQ(logged, c.set == 1) << log.Text();
        EXPECT_EQ(RecordIsCodecTrick(), 1);
    }

    const std::string longPath = "/mnt/mmc/isp_config/" + std::string(40, 'a') + ".txt";  // 64 characters
    // The file exists in an accepted folder, so its row below fails for the length of the name and
    // not for a missing file.
    box_.write(longPath, "gain\n");
    // The link's own name lies in an accepted folder but its target does not, so comparing the
    // start of the path is not enough.
    ASSERT_EQ(
        symlink(box_.path("/mnt/userdata/network_ap.cfg").c_str(), box_.path("/mnt/mmc/isp_config/link.txt").c_str()),
        0);
    // A number is the mode itself. A path gives mode 1 whether or not it is accepted; only the
    // data path tells the two apart. The row with dots climbs from isp_config to /mnt and ends at
    // /mnt/userdata/network_ap.cfg.
    const struct {
        const char* debug;  // isp_debug.txt, null: absent
        int mode;
        const char* dataPath;
    } modes[] = {
        {nullptr, 0, ""},
        {"", 1, ""},
        {"3", 3, ""},
        {"1\n", 1, ""},
        {"/mnt/mmc/isp_config/tune.txt", 1, "/mnt/mmc/isp_config/tune.txt"},
        {"/mnt/blackbox/bin/isp-ini/linear/base.ini", 1, "/mnt/blackbox/bin/isp-ini/linear/base.ini"},
        {"/mnt/mmc/isp_config/tune.txt\n", 1, ""},  // its line end names no file
        {"/mnt/mmc/isp_config/missing.txt", 1, ""},
        {"/mnt/userdata/network_ap.cfg", 1, ""},
        {"/mnt/mmc/isp_config/../../userdata/network_ap.cfg", 1, ""},
        {"/mnt/mmc/isp_config/link.txt", 1, ""},
        {longPath.c_str(), 1, ""},
    };
    // All rows load in one process, so a refused row after an accepted one also shows that the old
    // data path is dropped.
    for (const auto& m : modes) {
        Config("isp_debug.txt", m.debug);
        LogCapture log;
        RecordLoadIspDebugConfig();
        const std::string name = m.debug ? m.debug : "absent";
        EXPECT_EQ(RecordGetIspDebugMode(), m.mode) << name;
        EXPECT_STREQ(RecordGetIspDataPath(), m.dataPath) << name;
        EXPECT_NE(log.Text().find(">>>>>>>record_isp_debug_mode:" + std::to_string(m.mode) + "<<<<<<<<"),
                  std::string::npos)
            << log.Text();
    }
    // A rejected path says why.
    Config("isp_debug.txt", "/mnt/userdata/network_ap.cfg");
    LogCapture log;
    RecordLoadIspDebugConfig();
    EXPECT_NE(log.Text().find("/mnt/userdata/network_ap.cfg is not in"), std::string::npos) << log.Text();
}

// An I420 picture of one grey.
std::vector<uint8_t> Picture(int w, int h)
{
    // The Y plane takes w * h bytes, U and V a quarter of that each: 320 x 180 gives 57600 + 28800
    // = 86400. The cast comes first so the product is not computed in int.
    return std::vector<uint8_t>(static_cast<size_t>(w) * h * 3 / 2, 100);
}

// Pixels of the Y plane in the rectangle that are not the grey any more.
int Changed(const std::vector<uint8_t>& pic, int w, int x0, int y0, int x1, int y1)
{
    // x1 and y1 are exclusive, and the rectangle must lie within the picture, as nothing here
    // checks it.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += pic[static_cast<size_t>(y) * w + x] != 100;
    return n;
}

TEST_F(QuontaIspConfig, DebugTextDrawsOnlyAFileOfTheIspFolders)
{
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (access(font, R_OK) != 0) GTEST_SKIP() << "no DejaVu font on this host";
    std::filesystem::create_directories(box_.path("/mnt/blackbox/res/orbelin_wifi_no_lcd/font"));
    // The target is the host's real font and stays as it is; only the link's name is mapped into
    // the sandbox.
    ASSERT_EQ(symlink(font, box_.path("/mnt/blackbox/res/orbelin_wifi_no_lcd/font/osd.ttf").c_str()), 0);
    ASSERT_EQ(AppFontSetFace("/mnt/blackbox/res/orbelin_wifi_no_lcd/font/osd.ttf", 12), 0);
    Config("isp_debug.txt", "/mnt/mmc/isp_config/tune.txt");
    RecordLoadIspDebugConfig();
    ASSERT_STREQ(RecordGetIspDataPath(), "/mnt/mmc/isp_config/tune.txt");

    const int w = 320, h = 180;
    std::vector<uint8_t> pic = Picture(w, h);
    RECORD_PZR_DrawDebugText(pic.data(), "FRM:1", w, h, 0);
    // The counts are loose lower bounds, so the exact glyph shapes don't matter. Rows 40 to 74 and
    // 140 to 149 are left unchecked, giving the text some slack.
    EXPECT_GT(Changed(pic, w, 0, 0, w, 40), 50);      // the path and the file's first line
    EXPECT_GT(Changed(pic, w, 0, h - 30, w, h), 20);  // the pipeline's text, twice the size
    EXPECT_EQ(Changed(pic, w, 0, 75, w, h - 40), 0);  // nothing between

    // The file turned into a link to the settings after it was named: not drawn.
    unlink(box_.path("/mnt/mmc/isp_config/tune.txt").c_str());
    // The configuration is not loaded again, so the path accepted earlier is still stored. Only a
    // check made while drawing can notice the link.
    ASSERT_EQ(
        symlink(box_.path("/mnt/userdata/network_ap.cfg").c_str(), box_.path("/mnt/mmc/isp_config/tune.txt").c_str()),
        0);
    // A fresh picture, or the text of the first drawing would be counted again.
    pic = Picture(w, h);
    RECORD_PZR_DrawDebugText(pic.data(), "FRM:1", w, h, 0);
    EXPECT_EQ(Changed(pic, w, 0, 0, w, 60), 0);
    // The refusal costs only the file's part; the pipeline's text is still drawn.
    EXPECT_GT(Changed(pic, w, 0, h - 30, w, h), 20);
}

TEST_F(QuontaIspConfig, OpdTestFileIsTheFirstInNameOrderAndLinksAreNotFollowed)
{
    box_.write("/mnt/elsewhere/a_opd_x.ini", "");
    // The link is named "a" to sort ahead of "sub" and "z_opd_0.ini": if it were followed, its
    // file would be the first found.
    ASSERT_EQ(symlink(box_.path("/mnt/elsewhere").c_str(), box_.path("/mnt/mmc/isp_config/a").c_str()), 0);
    // Written before b_opd_1.ini, so taking files in order of creation would give the wrong one.
    box_.write("/mnt/mmc/isp_config/sub/b_opd_2.ini", "");  // makes the sub-folder
    box_.write("/mnt/mmc/isp_config/sub/b_opd_1.ini", "");
    box_.write("/mnt/mmc/isp_config/z_opd_0.ini", "");
    RecordLoadIspDebugConfig();
    ASSERT_NE(RecordGetOpdTestPath(), nullptr);
    EXPECT_STREQ(RecordGetOpdTestPath(), "/mnt/mmc/isp_config/sub/b_opd_1.ini");
    for (const char* n : {"sub/b_opd_1.ini", "sub/b_opd_2.ini", "z_opd_0.ini"})
        unlink(box_.path(std::string("/mnt/mmc/isp_config/") + n).c_str());
    RecordLoadIspDebugConfig();
    // The file behind the link still exists, so null here also shows that the link was not
    // followed.
    EXPECT_EQ(RecordGetOpdTestPath(), nullptr);
}

TEST_F(QuontaIspConfig, TuningVersionComesFromTheFirstUsableFolder)
{
    box_.write("/mnt/mmc/apifile/api_ver.txt", "API-2\n");
    // The line end is no part of the version: "WDR-7\r\n" is read as "WDR-7".
    box_.write("/mnt/blackbox/bin/isp-ini/wdr/wdr_ver.txt", "WDR-7\r\n");
    box_.write("/mnt/blackbox/bin/isp-ini/linear/lin_version.txt", "LIN-1\n");

    // Debug mode off: nothing is read.
    Config("isp_debug.txt", nullptr);
    RecordLoadIspDebugConfig();
    EXPECT_EQ(RecordReadIspVersion(0), nullptr);

    Config("isp_debug.txt", "1");
    RecordLoadIspDebugConfig();
    // The card's tuning folder is the first: without a version file in it, none.
    EXPECT_EQ(RecordReadIspVersion(0), nullptr);
    // The stored version is empty too, not just the returned one.
    EXPECT_EQ(RecordGetIspVersion(), nullptr);

    // Without that folder, the API folder's.
    std::filesystem::remove_all(box_.path("/mnt/mmc/isp_config"));
    const char* v = RecordReadIspVersion(0);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "API-2");
    EXPECT_STREQ(RecordGetIspVersion(), "API-2");

    // The API folder gone too: the install tree's, by the tuning kind.
    unlink(box_.path("/mnt/mmc/apifile/api_ver.txt").c_str());
    // The folder has to go as well as its file, since the search above stopped at a folder that
    // was there without a version. rmdir needs it empty, hence the unlink first.
    rmdir(box_.path("/mnt/mmc/apifile").c_str());
    // 1 picks the wdr folder and 0 the linear one.
    EXPECT_STREQ(RecordReadIspVersion(1), "WDR-7");
    EXPECT_STREQ(RecordReadIspVersion(0), "LIN-1");

    // Two version files in the first folder: none, and no later folder is tried.
    box_.write("/mnt/mmc/isp_config/a_ver.txt", "A\n");
    box_.write("/mnt/mmc/isp_config/b_ver.txt", "B\n");
    EXPECT_EQ(RecordReadIspVersion(0), nullptr);
    // With one of the two gone the choice is clear again, and the card's folder wins over the
    // install tree.
    unlink(box_.path("/mnt/mmc/isp_config/b_ver.txt").c_str());
    EXPECT_STREQ(RecordReadIspVersion(0), "A");
}

}  // namespace
