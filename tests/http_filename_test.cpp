// The recorded-file name grammar: what it formats, and that its strict parse
// lets through nothing but names of recordings.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "local_time.h"
#include "record_file_name.h"

namespace {

// Checks the recorded-file name grammar in both directions, formatting and strict parsing, and the
// lookups that tie a recording type to its folder and name prefix. The first test builds names
// from a broken-down time and parses one back into its fields; the later ones walk tables of
// accepted and refused input. Refused input must give -1, false or null, not a repaired name. The
// functions are called directly, with no card or server behind them.
TEST(RecordFileNameGrammar, FormatsTheRecordersNames)
{
    struct tm t = bbtest::LocalTm(2023, 5, 23, 11, 2, 56);
    char out[RECORD_FILE_NAME_SIZE];
    // The result counts characters without the terminator: 8 for the date, 6 for the time, 3 for
    // the prefix, 1 for the channel, 3 for the extension, and 4 separators make 25.
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "INF", RecordFileChannelChar(1), "avi"), 25);
    EXPECT_STREQ(out, "20230523_110256_INF_1.avi");
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "USR", '1', "jpg"), 25);
    EXPECT_STREQ(out, "20230523_110256_USR_1.jpg");
    RecordFileName f;
    ASSERT_TRUE(RecordFileNameParse("20230523_110256_PRK_2.tmp", &f));
    EXPECT_EQ(f.year, 2023);
    EXPECT_EQ(f.month, 5);
    EXPECT_EQ(f.second, 56);
    EXPECT_STREQ(f.prefix, "PRK");
    EXPECT_EQ(f.channel, '2');
    EXPECT_STREQ(f.ext, "tmp");

    // Outside the grammar: nothing is written.
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "ABC", '1', "avi"), -1);
    // The buffer still held the USR name from the call above, so an empty string shows that a
    // refused call leaves no stale name behind.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "INF", '0', "avi"), -1);
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "INF", '1', "mp4"), -1);
    // Ten bytes cannot hold 25 characters and a terminator; the call fails instead of cutting the
    // name.
    EXPECT_EQ(RecordFileNameFormat(out, 10, &t, "INF", '1', "avi"), -1);
    // tm_mon counts from 0, so 12 stands for a thirteenth month. This comes last because it spoils
    // the time for later calls.
    t.tm_mon = 12;
    EXPECT_EQ(RecordFileNameFormat(out, sizeof out, &t, "INF", '1', "avi"), -1);
}

TEST(RecordFileNameGrammar, TheStrictParse)
{
    const struct {
        const char* name;
        bool valid;
        // Differs from valid only for .tmp, which the grammar accepts but which is not yet a
        // finished recording.
        bool final;
    } cases[] = {
        {"20230523_110256_INF_1.avi", true, true},
        {"20230523_110256_EVT_1.avi", true, true},
        {"20230523_110256_EVT_1.jpg", true, true},
        {"20230523_110256_USR_9.jpg", true, true},
        {"20230523_110256_JPG_1.jpg", true, true},
        {"20230523_110256_INF_1.tmp", true, false},
        {"20231323_110256_INF_1.avi", false, false},  // month 13
        {"20230500_110256_INF_1.avi", false, false},  // day 0
        {"20230523_240256_INF_1.avi", false, false},  // hour 24
        {"20230523_110260_INF_1.avi", true, true},    // a leap second is a second
        {"20230523_110261_INF_1.avi", false, false},
        {"20230523_110256_inf_1.avi", false, false},
        {"20230523_110256_INF_0.avi", false, false},
        {"20230523_110256_INF_1.AVI", false, false},
        {"20230523_110256_INF_1.avi ", false, false},
        {"20230523_110256_INF_1.avi/", false, false},
        {"../20230523_110256_INF_1.a", false, false},
        {"2023052a_110256_INF_1.avi", false, false},
        {"20230523-110256_INF_1.avi", false, false},
        {"20230523_110256_INF_1_avi", false, false},
        {".KRQ_REC_RESERVED0001.SYS", false, false},
        {"", false, false},
        {"..", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordFileNameParse(c.name), c.valid) << c.name;
        EXPECT_EQ(RecordFileNameIsFinal(c.name), c.final) << c.name;
    }
    EXPECT_FALSE(RecordFileNameParse(nullptr));
}

TEST(RecordFileNameGrammar, FoldersOfTheCards)
{
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_INF), "INF");
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_EVENT), "EVENT");
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_PARK), "PARK");
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_USER), "USER");
    // Both snapshot types share one folder, so a folder alone does not tell the type; the prefix
    // does, as USR for the user snapshot below.
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_EVENT_JPG), "JPEG");
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_USER_JPG), "JPEG");
    EXPECT_STREQ(RecordFolderName(RECORD_FILE_TYPE_PARK_EVENT), "PEVENT");
    EXPECT_EQ(RecordFolderName(3), nullptr);
    EXPECT_STREQ(RecordFilePrefix(RECORD_FILE_TYPE_PARK), "PRK");
    EXPECT_STREQ(RecordFilePrefix(RECORD_FILE_TYPE_USER_JPG), "USR");

    const struct {
        const char* path;
        const char* canonical;  // null: refused
    } cases[] = {
        {"/mnt/mmc/INF", "/mnt/mmc/INF"},
        {"/mnt/mmc/INF/", "/mnt/mmc/INF"},
        {"/mnt/mmc1/EVENT", "/mnt/mmc1/EVENT"},
        {"/mnt/mmc/BOOKMARK", "/mnt/mmc/BOOKMARK"},
        {"/mnt/mmc/PEVENT", "/mnt/mmc/PEVENT"},
        {"/mnt/mmc/JPEG", "/mnt/mmc/JPEG"},
        {"/mnt/mmc", nullptr},
        {"/mnt/mmc/", nullptr},
        {"/mnt/mmc/INF//", nullptr},
        {"/mnt/mmc//INF", nullptr},
        {"/mnt/mmc/INF/..", nullptr},
        {"/mnt/mmc/../mmc/INF", nullptr},
        {"/mnt/mmc2/INF", nullptr},
        {"mnt/mmc/INF", nullptr},
        {"/mnt/mmc/inf", nullptr},
        {"/mnt/mmc/INF/sub", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that one case's result cannot satisfy the next. It is
        // compared only for accepted paths, where a single trailing slash is dropped.
        std::string canonical;
        EXPECT_EQ(RecordFolderPathValid(c.path, &canonical), c.canonical != nullptr) << c.path;
        if (c.canonical) {
            EXPECT_EQ(canonical, c.canonical) << c.path;
        }
    }
}

}  // namespace
