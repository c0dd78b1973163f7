// sdquota: the storage split report. The whole report of the real program for
// a settings file and several card sizes against a text worked out here from
// the quota rule; the settings it changes come back; a missing card, a failed
// write and the edge cases of the arithmetic; the store's derived values and
// the card's file-system seam it stands on.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_io.h"
#include "card_fs.h"
#include "sandbox.h"
#include "sdquota.h"
#include "settings.h"
#include "settings_access.h"
#include "settings_derived.h"

namespace {

using namespace sdquota;

const char* kSettingFile = "/mnt/userdata/setting.cfg";
const char* kReport = "/mnt/mmc/sd_file_count_info.csv";

// The user's settings: normal definition (0=1), park first (114=2).
const std::string kUserSettings = "BBSETTING 1\nmodel=TEST\n0=1\n114=2\nend\n";

std::string SimCard(const std::string& inserted, uint64_t size, const std::string& fs)
{
    return "inserted=" + inserted + "\nsize=" + std::to_string(size) + "\nfs=" + fs + "\nwp=0\nro=0\n";
}

// ------------------------------------------------------------------ the expected report, by hand
//
// What the store holds for one-channel files (front camera only): the file
// sizes are seconds x 143360 bytes x the front camera's Mbit/s (3, 5, 7).
struct HandSizes {
    uint64_t drive, event, park, user;
};
const HandSizes kHandSizes[3] = {
    {25804800, 12902400, 12902400, 12902400},  // low: 60 s and 30 s at 3 Mbit/s
    {43008000, 21504000, 21504000, 21504000},  // middle: 5 Mbit/s
    {60211200, 30105600, 30105600, 30105600},  // high: 7 Mbit/s
};
const uint64_t kJpeg = 524288;
// Shares in percent of drive, event, park, by allocation mode; every mode keeps
// 10 manual files and 100 snapshots; the second card gets nothing.
struct HandShares {
    int drive, event, park;
};
const HandShares kHandShares[4] = {{60, 20, 20}, {40, 40, 20}, {40, 20, 40}, {100, 0, 0}};

// The quota rule: 200 MiB reserve, plus per counted type its files and one
// more file (5 MiB for snapshots); a share's count is percent x free / 100
// bytes in whole files, less one, and never below 0.
std::string ExpectedReport(uint64_t card)
{
    char line[512];
    std::string text;
    std::snprintf(line, sizeof line, "sdSize(%llu (%llu MB))\n\n", (unsigned long long)card,
                  (unsigned long long)(card >> 20));
    text += line;
    const char* bitrates[3] = {"BITRATE_LOW", "BITRATE_MIDDLE", "BITRATE_HIGH"};
    const char* modes[4] = {"DriveFirst", "EventFirst", "ParkFirst", "DriveOnly"};
    for (int b = 0; b < 3; ++b) {
        text += std::string("Bitrate(") + bitrates[b] + ")\n";
        const HandSizes& z = kHandSizes[b];
        for (int m = 0; m < 4; ++m) {
            text += std::string("TypeName(") + modes[m] + ")\n";
            text +=
                "RecName,ratio,fileSize,fileCount,fileDuration,totalFileDuration,timelapsfileDuration,"
                "totalTimelapsFileDuration\n";
            uint64_t reserve = 209715200 + (10 * z.user + z.user) + (100 * kJpeg + 5242880);
            uint64_t freeBytes = card > reserve ? card - reserve : 0;
            auto share = [&](int percent, uint64_t size) {
                long long n = (long long)((uint64_t)((double)(percent * freeBytes) / 100.0) / size) - 1;
                return n < 0 ? 0 : n;
            };
            auto row = [&](const char* name, int ratio, uint64_t size, long long count, unsigned dur, unsigned tl) {
                std::snprintf(line, sizeof line, "%s,%d,%llu (%.2f MB),%lld,%u,%llu,%u,%llu\n", name, ratio,
                              (unsigned long long)size, size / 1048576.0, count, dur, (unsigned long long)(count * dur),
                              tl, (unsigned long long)(count * tl));
                text += line;
            };
            const HandShares& s = kHandShares[m];
            if (s.drive) row("INF", s.drive, z.drive, share(s.drive, z.drive), 60, 1800);
            if (s.event) row("EVENT", s.event, z.event, share(s.event, z.event), 30, 0);
            if (s.park) row("PARK", s.park, z.park, share(s.park, z.park), 30, 900);
            row("MANUAL", 10, z.user, 10, 30, 0);
            row("USER_JPG", 100, kJpeg, 100, 0, 0);
            text += "\n";
        }
    }
    return text;
}

// ------------------------------------------------------------------ the real program

struct CardCase {
    const char* what;
    uint64_t size;
    const char* fs;
};

TEST(SdQuota, WritesTheWholeReportForTheCardAndPutsTheSettingsBack)
{
    const CardCase cases[] = {
        {"32 GiB FAT32 card", 34359738368ull, "vfat"},
        {"8 GiB exFAT card", 8589934592ull, "exfat"},
        // Smaller than the reserve: every share holds no file.
        {"256 MiB card", 268435456ull, "vfat"},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.what);
        bbtest::Sandbox box;
        box.write("/sim/sd0", SimCard("1", c.size, c.fs));
        box.write(kSettingFile, kUserSettings);

        std::string out;
        EXPECT_EQ(box.run("sdquota", {}, &out), 0) << out;
        EXPECT_EQ(box.read(kReport), ExpectedReport(c.size));

        // The tool never saves: the user's file is as it was, and a store
        // reading it shows the user's bitrate and allocation.
        EXPECT_EQ(box.read(kSettingFile), kUserSettings);
        SettingResetForTest();
        SettingSetDebeg(0, "TEST", "test");
        EXPECT_EQ(SettingLoad(0), SETTING_LOAD_OK);
        EXPECT_EQ(GetSettingValue(SETTING_ID_REC_DEFINITION), 1);
        EXPECT_EQ(GetSettingValue(SETTING_ID_SD_ALLOCATION), 2);
        SettingResetForTest();
    }
}

TEST(SdQuota, NoCardIsReportedWithoutWritingOrChangingAnything)
{
    // Removed, inserted but unformatted, and inserted but not mounted.
    const std::string cards[] = {
        SimCard("0", 34359738368ull, "vfat"),
        SimCard("1", 34359738368ull, "none"),
        SimCard("1", 34359738368ull, "vfat") + "mounted=0\n",
    };
    for (const std::string& card : cards) {
        SCOPED_TRACE(card);
        bbtest::Sandbox box;
        box.write("/sim/sd0", card);
        box.write(kSettingFile, kUserSettings);
        std::string out;
        EXPECT_EQ(box.run("sdquota", {}, &out), 1);
        EXPECT_NE(out.find("Failed!\nGetStorageSize is failed!\n"), std::string::npos) << out;
        EXPECT_FALSE(box.exists(kReport));
        EXPECT_EQ(box.read(kSettingFile), kUserSettings);
    }
}

TEST(SdQuota, AFailedWriteEndsNonZeroAndLeavesTheSettings)
{
    bbtest::Sandbox box;
    box.write(kSettingFile, kUserSettings);
    // A directory where the report goes: the write cannot replace it.
    ASSERT_TRUE(BBMakeDirs(kReport));
    std::string out;
    EXPECT_EQ(box.run("sdquota", {}, &out), SDQUOTA_WRITE_FAILED);
    EXPECT_NE(out.find("write_file is failed!\n"), std::string::npos) << out;
    EXPECT_EQ(box.read(kSettingFile), kUserSettings);
    // Nothing half-written is left beside it.
    auto it = std::filesystem::directory_iterator(box.path("/mnt/mmc"));
    EXPECT_EQ(std::distance(it, std::filesystem::directory_iterator()), 1);
}

// In this process: the loaders move settings 0 and 114 through every value;
// the restorer puts them back however the scope ends.
TEST(SdQuota, SettingsComeBackAfterLoadingAlsoWhenAnErrorEndsIt)
{
    bbtest::Sandbox box(false);
    SettingResetForTest();
    MakeDefaultSetting();
    ASSERT_EQ(SaveSettingValue(SETTING_ID_REC_DEFINITION, 1), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_SD_ALLOCATION, 2), 1);

    QuotaInputs in;
    {
        SettingsRestore restore;
        LoadSizeClasses(in.classes);
        LoadRatioSets(in.types);
        EXPECT_EQ(GetSettingValue(SETTING_ID_REC_DEFINITION), 2);
        EXPECT_EQ(GetSettingValue(SETTING_ID_SD_ALLOCATION), 3);
    }
    EXPECT_EQ(GetSettingValue(SETTING_ID_REC_DEFINITION), 1);
    EXPECT_EQ(GetSettingValue(SETTING_ID_SD_ALLOCATION), 2);

    EXPECT_THROW(
        {
            SettingsRestore restore;
            LoadSizeClasses(in.classes);
            throw std::runtime_error("Error during formatting.");
        },
        std::runtime_error);
    EXPECT_EQ(GetSettingValue(SETTING_ID_REC_DEFINITION), 1);
    EXPECT_EQ(GetSettingValue(SETTING_ID_SD_ALLOCATION), 2);

    // The loaded values are each bitrate's and each mode's, not the last one's.
    EXPECT_EQ(in.classes[0][CLASS_DRIVE].size[0], 25804800);
    EXPECT_EQ(in.classes[2][CLASS_DRIVE].size[0], 60211200);
    EXPECT_EQ(in.types[0][0].value[0], 60);  // DriveFirst INF
    EXPECT_EQ(in.types[3][1].value[0], 0);   // DriveOnly EVENT
    SettingResetForTest();
}

// ------------------------------------------------------------------ the arithmetic

// One bitrate, one mode: 100 MB drive files, 50 MB event/park/user files,
// 3 MB snapshots, durations 60 s / 30 s, time-lapse 1800 s.
QuotaInputs SmallInputs(const RatioSet sets[2])
{
    QUONTA_FIXED_SIZE sizes = {};
    sizes.fixedDrv[0] = 100000000;
    sizes.fixedEvt[0] = sizes.fixedPark[0] = sizes.fixedUser[0] = sizes.fixedParkEvt[0] = 50000000;
    sizes.fixedJpeg[0] = 3000000;
    int32_t d[QUONTA_FIXED_DURATIONS] = {60000, 1800000, 10000, 30000, 900000, 10000,
                                         30000, 10000,   30000, 10000, 30000};
    QuotaInputs in;
    for (auto& c : in.classes) SizeClassesFrom(sizes, d, c);
    for (auto& t : in.types) TypeEntriesFrom(sets, t);
    return in;
}

RatioSet Set(std::vector<int32_t> v)
{
    RatioSet s;
    for (size_t i = 0; i < v.size(); ++i) s.v[i] = v[i];
    return s;
}

std::string Rows(const ModeQuota& m)
{
    std::string s;
    for (const QuotaRow& r : m.rows)
        s += r.RecName + ":" + std::to_string(r.ratio) + "/" + std::to_string(r.fileCount) + "/" +
             std::to_string(r.totalFileDuration) + " ";
    return s;
}

struct QuotaCase {
    const char* what;
    uint64_t card;
    RatioSet sets[2];
    const char* rows;  // "name:ratio/count/total " for set 0's rows then set 1's
};

TEST(QuotaArithmetic, EdgeCases)
{
    const uint64_t GB = 1000000000ull;
    // Reserve 209715200 plus what the counted types take.
    const QuotaCase cases[] = {
        // Set 0: reserve + 2 x 50 MB + 50 MB = 359715200; free 9640284800; 50 % -> 4820142400 / 1e8 = 48 - 1.
        // Set 1: EVENT_JPG 100 adds 100 x 3 MB + 5 MiB: free 9485041920; 50 % -> 47 - 1. Set 0 is unaffected.
        {"snapshot count reserves its files and 5 MiB in its own set",
         10 * GB,
         {Set({50, 0, 0, 0, 2}), Set({50, 0, 0, 0, 0, 100})},
         "INF:50/47/2820 MANUAL:2/2/60 INF:50/46/2760 EVENT_JPG:100/100/0 "},
        // A value of 0 gives no row: no EVENT, no PARK, no MANUAL. Free 9790284800 -> 97 - 1.
        {"zero shares leave their types out", 10 * GB, {Set({100}), Set({})}, "INF:100/96/5760 "},
        // Manual count 0 in set 0: manual is a share in both sets, each its own [3].
        // Free 10e9 - 209715200 = 9790284800; 10 % -> 979028480 / 5e7 = 19 - 1; 20 % -> 39 - 1.
        {"manual as a share in both sets",
         10 * GB,
         {Set({0, 0, 0, 10, 0}), Set({0, 0, 0, 20, 7})},
         "MANUAL:10/18/540 MANUAL:20/38/1140 "},
        // Smaller than the reserve: counts 0, counted types keep their number.
        {"card below the reserve",
         100000000,
         {Set({60, 20, 20, 0, 3}), Set({})},
         "INF:60/0/0 EVENT:20/0/0 PARK:20/0/0 MANUAL:3/3/90 "},
        // A share that holds exactly one file is 0 after keeping one back, not -1.
        {"a share of one file", 209715200 + 100000000 + 1, {Set({100}), Set({})}, "INF:100/0/0 "},
    };
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.what);
        QuotaResult r = ComputeQuota(c.card, SmallInputs(c.sets));
        EXPECT_EQ(Rows(r.bitrates[0].modes[0]), c.rows);
        EXPECT_EQ(r.bitrates[0].modes[0].name, "DriveFirst");
        EXPECT_EQ(r.bitrates[2].name, "BITRATE_HIGH");
    }
}

TEST(QuotaArithmetic, NoFileSizeAndHugeCardsGiveSoundNumbers)
{
    RatioSet sets[2] = {Set({100, 0, 50}), Set({})};
    QuotaInputs in = SmallInputs(sets);
    in.classes[0][CLASS_EVENT].size[0] = 0;  // no size: no count rather than a division by zero
    in.classes[0][CLASS_DRIVE].size[0] = 1;  // a 1-byte file on a 16 EiB card: far above int32
    QuotaResult r = ComputeQuota(~0ull, in);
    const std::vector<QuotaRow>& rows = r.bitrates[0].modes[0].rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].RecName, "INF");
    EXPECT_GT(rows[0].fileCount, int64_t(1) << 62);
    // 60 s each: the total saturates instead of wrapping to a small number.
    EXPECT_GT(rows[0].totalFileDuration, uint64_t(rows[0].fileCount));
    EXPECT_EQ(rows[1].RecName, "EVENT");
    EXPECT_EQ(rows[1].fileCount, 0);

    std::string text = FormatQuotaCsv(r);
    EXPECT_EQ(text.compare(0, 46, "sdSize(18446744073709551615 (17592186044415 MB"), 0) << text.substr(0, 60);
    EXPECT_NE(text.find("\nEVENT,50,0 (0.00 MB),0,30,0,0,0\n"), std::string::npos);
}

TEST(QuotaText, FormatsAndTheFormattingError)
{
    EXPECT_EQ(FormatText1("Bitrate(%s)\n", "BITRATE_LOW"), "Bitrate(BITRATE_LOW)\n");
    EXPECT_EQ(FormatText0("100%\n"), "100%\n");
    std::string longText(1000, 'x');
    EXPECT_EQ(FormatText1("<%s>", longText.c_str()), "<" + longText + ">");
    // A wide character with no multibyte form cannot be formatted.
    const wchar_t bad[] = {wchar_t(0xD800), 0};
    try {
        FormatText("%ls", bad);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error during formatting.");
    }
}

// ------------------------------------------------------------------ the store's derived values

TEST(SettingsDerived, FixedSizesFollowTheBitrateAndTheChannels)
{
    bbtest::Sandbox box(false);
    SettingResetForTest();
    MakeDefaultSetting();
    struct Case {
        int bitrate, channels;
        int32_t drive, event, jpeg;
    };
    const Case cases[] = {
        {0, 1, 25804800, 12902400, 524288},
        {1, 1, 43008000, 21504000, 524288},
        {2, 1, 60211200, 30105600, 524288},
        // Front and one rear camera at high definition: the recorder's own default sizes.
        {2, 2, 103219200, 51609600, 524288},
        {2, 4, 189235200, 94617600, 524288},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bitrate " << c.bitrate << " channels " << c.channels);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_REC_DEFINITION, c.bitrate), 1);
        QUONTA_FIXED_SIZE s;
        int32_t d[QUONTA_FIXED_DURATIONS];
        ASSERT_EQ(GetRecordFixedSize(BB_FIXED_SIZE_MODE, c.channels, &s, d), 0);
        EXPECT_EQ(s.fixedDrv[0], c.drive);
        EXPECT_EQ(s.fixedEvt[0], c.event);
        EXPECT_EQ(s.fixedPark[0], c.event);
        EXPECT_EQ(s.fixedUser[0], c.event);
        EXPECT_EQ(s.fixedParkEvt[0], c.event);
        EXPECT_EQ(s.fixedJpeg[0], c.jpeg);
        EXPECT_EQ(s.fixedDrv[1] | s.fixedDrv[2] | s.fixedDrv[3], 0);
        const int32_t durations[QUONTA_FIXED_DURATIONS] = {60000, 1800000, 10000, 30000, 900000, 10000,
                                                           30000, 10000,   30000, 10000, 30000};
        for (int i = 0; i < QUONTA_FIXED_DURATIONS; ++i) EXPECT_EQ(d[i], durations[i]) << i;
    }
    QUONTA_FIXED_SIZE s;
    int32_t d[QUONTA_FIXED_DURATIONS];
    for (int channels : {0, 5}) {
        EXPECT_EQ(GetRecordFixedSize(BB_FIXED_SIZE_MODE, channels, &s, d), -1);
        EXPECT_EQ(s.fixedDrv[0], 0);
        EXPECT_EQ(d[0], 0);
    }
    EXPECT_EQ(GetRecordFixedSize(1, 1, &s, d), -1);
    SettingResetForTest();
}

TEST(SettingsDerived, SplitFollowsTheAllocationAndItsEnables)
{
    bbtest::Sandbox box(false);
    SettingResetForTest();
    MakeDefaultSetting();
    struct Case {
        int mode;
        int32_t drive, park, event;
        uint8_t infEnable, evtEnable, parkEnable;
    };
    const Case cases[] = {
        {0, 60, 20, 20, 1, 1, 1},
        {1, 40, 20, 40, 1, 1, 1},
        {2, 40, 40, 20, 1, 1, 1},
        {3, 100, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(SaveSettingValue(SETTING_ID_SD_ALLOCATION, c.mode), 1);
        QUONTA_SD_RATIO r[QUONTA_SD_CARDS];
        std::memset(r, 0xff, sizeof r);
        ASSERT_EQ(GetMemorySpaceAssignRatio(0, r), 0);
        EXPECT_EQ(r[0].ratioDrive, c.drive);
        EXPECT_EQ(r[0].ratioPark, c.park);
        EXPECT_EQ(r[0].ratioEvent, c.event);
        EXPECT_EQ(r[0].ratioManual, 0);
        EXPECT_EQ(r[0].numManual, 10);
        EXPECT_EQ(r[0].numEventJpeg, 0);
        EXPECT_EQ(r[0].numUserJpeg, 100);
        EXPECT_EQ(r[0].reserved28, 0);
        EXPECT_EQ(r[0].infEnable, c.infEnable);
        EXPECT_EQ(r[0].evtEnable, c.evtEnable);
        EXPECT_EQ(r[0].parkEnable, c.parkEnable);
        EXPECT_EQ(r[0].userEnable, 1);
        EXPECT_EQ(r[0].ejpegEnable, 0);
        EXPECT_EQ(r[0].ujpegEnable, 1);
        EXPECT_EQ(r[0].reserved38[0] | r[0].reserved38[1], 0);
        // The second card records nothing: every byte zero.
        const QUONTA_SD_RATIO zero = {};
        EXPECT_EQ(std::memcmp(&r[1], &zero, sizeof zero), 0);
    }
    SettingResetForTest();
}

// ------------------------------------------------------------------ the card seam

TEST(CardFs, SimulatedCardPresenceSizeAndUse)
{
    bbtest::Sandbox box;
    struct Case {
        const char* what;
        std::string sd0;
        int rc;
        bool mounted;
        uint64_t frsize, blocks;
        const char* fs;
    };
    const Case cases[] = {
        {"default 32 GiB FAT32", box.read("/sim/sd0"), 0, true, 32768, 1048576, "vfat"},
        {"exFAT, size not a whole cluster", SimCard("1", 8589934592ull + 1000, "exfat"), 0, true, 131072, 65536,
         "exfat"},
        {"removed", SimCard("0", 8589934592ull, "vfat"), 0, false, 0, 0, ""},
        {"unformatted", SimCard("1", 8589934592ull, "none"), 0, false, 0, 0, ""},
        {"not mounted", SimCard("1", 8589934592ull, "vfat") + "mounted=0\n", 0, false, 0, 0, ""},
        {"broken description", "inserted=1\nsize=lots\nfs=vfat\n", -1, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box.write("/sim/sd0", c.sd0);
        BBCardFsInfo info;
        EXPECT_EQ(BBCardStatfsInfo("/mnt/mmc", &info), c.rc);
        EXPECT_EQ(info.mounted, c.mounted);
        EXPECT_EQ(info.frsize, c.frsize);
        EXPECT_EQ(info.blocks, c.blocks);
        EXPECT_EQ(info.fsType, c.fs);
        uint64_t blocks = 1, frsize = 1;
        bool mounted = !c.mounted;
        EXPECT_EQ(BBCardStatfs("/mnt/mmc/", &blocks, &frsize, &mounted), c.rc);
        EXPECT_EQ(mounted, c.mounted);
        EXPECT_EQ(blocks * frsize, c.blocks * c.frsize);
    }

    // Files on the card take whole clusters of its free space.
    box.write("/sim/sd0", SimCard("1", 34359738368ull, "vfat"));
    BBCardFsInfo before, after;
    ASSERT_EQ(BBCardStatfsInfo("/mnt/mmc", &before), 0);
    box.write("/mnt/mmc/INF/a.avi", std::string(40000, 'a'));  // two clusters, plus one for INF
    ASSERT_EQ(BBCardStatfsInfo("/mnt/mmc", &after), 0);
    EXPECT_EQ(before.freeBlocks - after.freeBlocks, 3u);
    EXPECT_EQ(after.blocks, before.blocks);

    // The second slot has no description: empty. A plain directory is no mount point.
    BBCardFsInfo other;
    EXPECT_EQ(BBCardStatfsInfo("/mnt/mmc1", &other), 0);
    EXPECT_FALSE(other.mounted);
    EXPECT_EQ(BBCardStatfsInfo("/mnt/userdata", &other), 0);
    EXPECT_FALSE(other.mounted);
    EXPECT_EQ(BBCardStatfsInfo("/mnt/nothing-here", &other), -1);
}

TEST(CardFs, WriteFileReplacesWholeOrNotAtAll)
{
    bbtest::Sandbox box;
    ASSERT_EQ(write_file("/mnt/mmc/report.csv", "first\n", 6), 1);
    ASSERT_EQ(write_file("/mnt/mmc/report.csv", "second", 3), 1);
    EXPECT_EQ(box.read("/mnt/mmc/report.csv"), "sec");
    // No folder to write into: failure, nothing left behind.
    EXPECT_EQ(write_file("/mnt/mmc/NOFOLDER/report.csv", "x", 1), 0);
    // The path stays inside the sandbox however it is spelt.
    ASSERT_EQ(write_file("/mnt/mmc/../../../../escape.txt", "in", 2), 1);
    EXPECT_EQ(box.read("/escape.txt"), "in");
    auto it = std::filesystem::directory_iterator(box.path("/mnt/mmc"));
    EXPECT_EQ(std::distance(it, std::filesystem::directory_iterator()), 1);
}

}  // namespace
