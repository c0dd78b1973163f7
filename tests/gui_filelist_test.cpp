// The GUI's recorded-file list on card trees in a sandbox: what a scan
// accepts and refuses, the order of the lists and play lists, both cards,
// the accessors' positions, deleting, a time zone away from UTC, and the
// recordings the real recorder made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_list.h"
#include "file_list_state.h"
#include "log_capture.h"
#include "media_files.h"
#include "recordings.h"
#include "sandbox.h"
#include "text_order.h"
#include "thumb_cache.h"

namespace {

using bbtest::InOrder;

// Gives each test empty lists, a card tree of its own and a captured log. The helpers fill the
// tree through unit paths such as /mnt/mmc/INF; a test then scans it and looks at the lists and
// the printed lines.
class FileList : public ::testing::Test {
protected:
    void SetUp() override { Level(0); }
    // The variable belongs to the process, not to the test, so it is removed here to keep one
    // test's level from reaching the next.
    void TearDown() override
    {
        FileListDeinit();
        unsetenv("BB_DEBUG_FILESCAN");
    }

    // The log level for what follows (the lists start again empty).
    void Level(int level)
    {
        // Set ahead of FileListInit so that the lists start with the new level in place. Call
        // Level before filling the lists, since it empties them.
        setenv("BB_DEBUG_FILESCAN", std::to_string(level).c_str(), 1);
        FileListInit();
    }

    // Writes a file at a path as the unit sees it, making the folders it needs first. The content
    // does not matter to tests that look at names only, hence the single byte by default.
    void Put(const std::string& unitPath, const std::string& data = "x")
    {
        const std::string host = box_.path(unitPath);
        Folders(host.substr(0, host.rfind('/')));
        box_.write(unitPath, data);
    }
    // Takes a host path, unlike Put, and makes each parent before the folder itself: /a/b/c gives
    // /a, /a/b, then /a/b/c. The results of mkdir are ignored because most parents exist already.
    static void Folders(const std::string& host)
    {
        // The search starts at 1 to pass over the leading slash, which would otherwise give an
        // empty name.
        for (size_t at = host.find('/', 1); at != std::string::npos; at = host.find('/', at + 1))
            mkdir(host.substr(0, at).c_str(), 0755);
        mkdir(host.c_str(), 0755);
    }

    // The play list's names, or with `paths` its full paths.
    static std::vector<std::string> PlayNames(bool paths = false)
    {
        std::vector<std::string> out;
        // Play list positions count from 1, so the total is itself a valid position.
        for (int i = 1; i <= GetPlayListTotal(); ++i) {
            char text[FILE_LIST_PATH_SIZE];
            // EXPECT and not ASSERT, because ASSERT can only return from a function without a
            // result.
            EXPECT_EQ(paths ? GetPlayListFilePath(i, text) : GetPlayListFileName(i, text), 1) << i;
            out.push_back(text);
        }
        return out;
    }

    bbtest::Sandbox box_{false};
    bbtest::LogCapture log_;
};

TEST_F(FileList, ScanTakesTheRecorderNamesAndRefusesTheRestWithTheirLines)
{
    Level(3);
    // 16 characters of date and time, 210 letters and 6 of ending make 232. The name has the outer
    // shape of a recording, and only the length of its middle part is wrong.
    const std::string longPrefix = "20240101_120000_" + std::string(210, 'A') + "_1.avi";  // 232 characters
    ASSERT_EQ(longPrefix.size(), 232u);
    struct Case {
        std::string path;
        std::string line;  // the refusal; "" for a name taken or one its pattern passes over
    };
    const std::vector<Case> cases = {
        {"/mnt/mmc/INF/20240101_120000_INF_1.avi", ""},
        {"/mnt/mmc/EVENT/20240101_130000_EVT_2.avi", ""},
        {"/mnt/mmc/USER/20240101_110000_USR_1.avi", ""},
        {"/mnt/mmc/INF/20240101_120000_INF_3.avi", "channel error:20240101_120000_INF_3.avi, channel:3\n"},
        {"/mnt/mmc/INF/20240101_120000_INF_1.AVI", "extension error:20240101_120000_INF_1.AVI, extension:AVI\n"},
        {"/mnt/mmc/INF/20240101_120100_INF_1.tmp", "extension error:20240101_120100_INF_1.tmp, extension:tmp\n"},
        {"/mnt/mmc/EVENT/20240101_120000_INF_1.avi", "prefix error:20240101_120000_INF_1.avi, prefix:INF\n"},
        {"/mnt/mmc/PARK/20240230_120000_PRK_1.avi", "MakeItem. time error:20240230_120000_PRK_1.avi\n"},
        {"/mnt/mmc/INF/.KRQ_REC_RESERVED0001.SYS", "/mnt/mmc/INF/.KRQ_REC_RESERVED0001.SYS subfolder skip\n"},
        {"/mnt/mmc/INF/" + longPrefix, ""},
        {"/mnt/mmc/INF/2024010112000000_INF_1.avi", ""},
    };
    for (const Case& c : cases) Put(c.path);
    // A folder and a link named as recordings are no recordings.
    Folders(box_.path("/mnt/mmc/INF/20240101_140000_INF_1.avi"));
    // The link's target is normally a plain file, so a scan that followed it would see a
    // recording. The entry itself has to be looked at.
    ASSERT_EQ(symlink("/etc/hostname", box_.path("/mnt/mmc/INF/20240101_150000_INF_1.avi").c_str()), 0);

    ASSERT_EQ(PlaySDScanInit(0), 1);
    const std::string out = log_.Text();
    for (const Case& c : cases) {
        // An empty line covers both a name taken and one passed over in silence, so the log cannot
        // tell them apart; the totals of 1 below do.
        if (c.line.empty()) continue;
        EXPECT_NE(out.find("[FileList] " + c.line), std::string::npos) << c.line << out;
    }
    for (const char* skipped :
         {"20240101_140000_INF_1.avi subfolder skip\n", "20240101_150000_INF_1.avi subfolder skip\n"})
        EXPECT_NE(out.find(skipped), std::string::npos) << skipped;
    EXPECT_NE(out.find("[FileList] PlaySDScanInit - 0\n"), std::string::npos);
    // The folders are walked in this order, which is not that of the type numbers: EVENT is type 1
    // but is scanned last.
    EXPECT_TRUE(InOrder(out, {"FolderScan - PLAY_FILE_LIST_DRIVE\n", "FolderScan - PLAY_FILE_LIST_PARK\n",
                              "FolderScan - PLAY_FILE_LIST_MANUAL\n", "FolderScan - PLAY_FILE_LIST_EVENT\n"}));

    struct Listed {
        int type;
        const char* name;
        int channel;
    };
    for (const Listed& l : {Listed{0, "20240101_120000_INF_1.avi", 1}, Listed{1, "20240101_130000_EVT_2.avi", 2},
                            Listed{3, "20240101_110000_USR_1.avi", 1}}) {
        // Nine entries went into INF: seven files, a folder and a link. One recording comes out,
        // so the silently skipped names are shown not to be listed either.
        ASSERT_EQ(GetFileListItemTotal(l.type), 1) << l.name;
        FileListItem item;
        ASSERT_EQ(GetFileListItem(l.type, 1, &item), 1);
        EXPECT_EQ(int(item.type), l.type);
        EXPECT_EQ(item.channel, l.channel);
        EXPECT_EQ(item.sdNum, 0);
        // The reserved bytes have to be cleared, not left with whatever was in memory, since the
        // delete test compares whole items byte for byte.
        const uint8_t zero[4] = {0, 0, 0, 0};
        EXPECT_EQ(std::memcmp(item.reserved, zero, 4), 0);
        char name[FILE_LIST_PATH_SIZE];
        ASSERT_EQ(GetListFileName(l.type, 1, name), 1);
        EXPECT_STREQ(name, l.name);
    }
    // PARK held one file, dated 30 February. It fits the name pattern but is no real date.
    EXPECT_EQ(GetFileListItemTotal(2), 0);
    char path[FILE_LIST_PATH_SIZE];
    ASSERT_EQ(GetListFilePath(0, 1, path), 1);
    EXPECT_STREQ(path, "/mnt/mmc/INF/20240101_120000_INF_1.avi");
    FileListItem item;
    ASSERT_EQ(GetFileListItem(0, 1, &item), 1);
    struct tm t;
    // Goes back from the stored seconds to calendar fields; tm_year counts from 1900.
    ASSERT_EQ(MakeTM(&item, &t), 1);
    EXPECT_EQ(t.tm_year + 1900, 2024);
    EXPECT_EQ(t.tm_hour, 12);
}

TEST_F(FileList, MakeItemReadsOnlyTheWholeGrammar)
{
    const std::string longPrefix = "20240101_120000_" + std::string(210, 'A') + "_1.avi";
    const std::string longExt = "20240101_120000_INF_1." + std::string(210, 'a');
    // Here the part after the dot is too long instead of the prefix, so neither end of the name
    // may exceed what the fields hold.
    struct Case {
        // The list numbering, which is not that of the item's type: list 1 gives type 0, list 10
        // type 4 and list 12 type 8. The deletes and MakePlayList take list numbers too, while
        // GetFileListItem takes types.
        int listId;
        std::string name;
        bool taken;
        // Looked at for taken names only; the zeros in the refused rows are fillers.
        int type, channel, myType;
        // Searched for within the output, so the start of a message is enough where the row gives
        // no more.
        std::string line;
    };
    // Picture names carry a letter for the channel, kept as its character code, so an unknown X is
    // reported as 0x58. The two time limits are one second outside the range: 1969-12-31 23:59:59
    // is -1, and 2038-01-19 03:14:08 is 2147483648, one more than a signed 32-bit value holds.
    const std::vector<Case> cases = {
        {1, "20240101_120000_INF_1.avi", true, 0, 1, 0, ""},
        {7, "20240101_120000_PVT_2.avi", true, 7, 2, 0, ""},
        {10, "20240101_120000_JPG_F.jpg", true, 4, 'F', 0, ""},
        {11, "20240101_120000_JPG_R.jpg", true, 5, 'R', 0, ""},
        {12, "20240101_120000_PRK_2.avi", true, 8, 2, 2, ""},
        {13, "20240101_120000_USR_1.avi", true, 9, 1, 3, ""},
        {1, longPrefix, false, 0, 0, 0, "MakeItem. name error:" + longPrefix + "\n"},
        {1, longExt, false, 0, 0, 0, "MakeItem. name error:"},
        {1, "2024010112000000_INF_1.avi", false, 0, 0, 0, "MakeItem. name error:2024010112000000_INF_1.avi\n"},
        {1, "20240101_12000_INF_1.avi", false, 0, 0, 0, "MakeItem. name error:"},
        {1, "20240101_120000_INF_1.av ", false, 0, 0, 0, "MakeItem. name error:"},
        {1, "20240101_120000_IN__1.avi", false, 0, 0, 0, "MakeItem. name error:"},
        {1, "20240101_120000_INF_+.avi", false, 0, 0, 0, "MakeItem. name error:"},
        {1, "20240101_120000_INF_0.avi", false, 0, 0, 0, "channel error:20240101_120000_INF_0.avi, channel:0\n"},
        {10, "20240101_120000_JPG_X.jpg", false, 0, 0, 0, "channel error:20240101_120000_JPG_X.jpg, channel:0x58\n"},
        {10, "20240101_120000_JPG_F.avi", false, 0, 0, 0, "extension error:20240101_120000_JPG_F.avi, extension:avi\n"},
        {12, "20240101_120000_ABC_2.avi", false, 0, 0, 0, "myfolder error\n"},
        {14, "20240101_120000_INF_1.avi", false, 0, 0, 0, "prefix error:20240101_120000_INF_1.avi, prefix:\n"},
        {1, "19691231_235959_INF_1.avi", false, 0, 0, 0, "MakeItem. time error:19691231_235959_INF_1.avi\n"},
        {1, "20380119_031408_INF_1.avi", false, 0, 0, 0, "MakeItem. time error:20380119_031408_INF_1.avi\n"},
        {1, "20241301_120000_INF_1.avi", false, 0, 0, 0, "MakeItem. time error:"},
        {5, "20240101_120000_INF_1.avi", false, 0, 0, 0, "MakeItem. type error:5\n"},
    };
    for (const Case& c : cases) {
        FileListItem item;
        // A pattern no case expects: after a success it shows any checked field that was not set,
        // after a refusal any write to the channel.
        std::memset(&item, 0x5a, sizeof item);
        log_.Take();
        EXPECT_EQ(MakeItem(c.listId, c.name.c_str(), &item), c.taken ? 1 : 0) << c.name;
        const std::string out = log_.Text();
        if (c.taken) {
            EXPECT_EQ(item.type, c.type) << c.name;
            EXPECT_EQ(item.channel, c.channel) << c.name;
            EXPECT_EQ(item.myType, c.myType) << c.name;
            EXPECT_EQ(item.sdNum, 0) << c.name;
            char name[FILE_LIST_PATH_SIZE];
            ASSERT_EQ(MakeFileName(&item, name), 1) << c.name;
            // The item stores no name, only its parts, so the name rebuilt from them must equal
            // the one read. Paths and deletions depend on this round trip.
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(out, "") << c.name;
        } else {
            EXPECT_NE(out.find("[FileList] " + c.line), std::string::npos) << c.name << ":\n" << out;
            EXPECT_EQ(item.channel, 0x5a) << c.name << ": a refused name leaves the item as it was";
        }
    }
    // The edge of the item's 32-bit time.
    FileListItem last;
    // 03:14:07 is 2147483647 seconds after 1970, the largest value accepted; the table above
    // refuses the next second.
    ASSERT_EQ(MakeItem(1, "20380119_031407_INF_1.avi", &last), 1);
    EXPECT_EQ(int32_t(last.time), INT32_MAX);
    // Matching ignores case. That is how the scan above gets as far as an extension error for a
    // name ending in AVI: the pattern lets it in and the later check refuses it.
    EXPECT_EQ(PatternMatch(FILE_LIST_PATTERN_RECORD, "20240101_120000_inf_1.AvI"), 1);
    EXPECT_EQ(PatternMatch(FILE_LIST_PATTERN_RESERVE, ".KRQ_REC_RESERVED0001.SYS"), 1);
    EXPECT_EQ(PatternMatch(FILE_LIST_PATTERN_RESERVE_JPEG, ".KRQ_REC_RESERVEX0001.SYS"), 0);
    // An expression that does not compile counts as no match and prints a line; it does not stop
    // the caller.
    EXPECT_EQ(PatternMatch("([", "name"), 0);
    EXPECT_NE(log_.Text().find("[FileList] PatternMatch regular expresstion fail  - name\n"), std::string::npos);
}

TEST_F(FileList, ListsKeepTimeThenChannelAndPlayListsSortBothWays)
{
    Level(4);
    // Made in an order the listing will not put right by itself.
    for (const char* p : {"/mnt/mmc/INF/20240101_120000_INF_2.avi", "/mnt/mmc/EVENT/20240101_130000_EVT_2.avi",
                          "/mnt/mmc/INF/20240101_120000_INF_1.avi", "/mnt/mmc/EVENT/20240101_115000_EVT_1.avi",
                          "/mnt/mmc/INF/20240101_110000_INF_1.avi"})
        Put(p);
    ASSERT_EQ(PlaySDScanInit(0), 1);
    struct Case {
        // 1 is oldest first and 0 newest first. Only time is turned round: at 12:00:00 channel 1
        // stands before channel 2 in both, so one order is not simply the other read backwards.
        int listId, sortType;
        std::vector<std::string> names;
        // Whether the sort's own line is expected. A single type list is already oldest first and
        // needs no sort in that direction; merging several types or asking for newest first does.
        // Empty lists are not sorted.
        bool sorts;
    };
    const std::vector<Case> cases = {
        {0,
         1,
         {"20240101_110000_INF_1.avi", "20240101_115000_EVT_1.avi", "20240101_120000_INF_1.avi",
          "20240101_120000_INF_2.avi", "20240101_130000_EVT_2.avi"},
         true},
        {0,
         0,
         {"20240101_130000_EVT_2.avi", "20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi",
          "20240101_115000_EVT_1.avi", "20240101_110000_INF_1.avi"},
         true},
        {1, 1, {"20240101_110000_INF_1.avi", "20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi"}, false},
        {1, 0, {"20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi", "20240101_110000_INF_1.avi"}, true},
        {8, 0, {"20240101_120000_INF_1.avi", "20240101_120000_INF_2.avi", "20240101_110000_INF_1.avi"}, true},
        {2, 1, {"20240101_115000_EVT_1.avi", "20240101_130000_EVT_2.avi"}, false},
        {3, 0, {}, false},
        {11, 0, {}, false},
    };
    for (const Case& c : cases) {
        // Drops the output of the case before, whose sort line would otherwise be found again.
        log_.Take();
        EXPECT_EQ(MakePlayList(c.listId, c.sortType), int(c.names.size())) << c.listId << "/" << c.sortType;
        EXPECT_EQ(PlayNames(), c.names) << c.listId << "/" << c.sortType;
        const std::string out = log_.Text();
        EXPECT_EQ(out.find("FileListPlayListSort. sortType:") != std::string::npos, c.sorts)
            << c.listId << "/" << c.sortType << "\n"
            << out;
        EXPECT_NE(out.find("[FileList] MakePlayList - type:" + std::to_string(c.listId) +
                           ", sortType:" + std::to_string(c.sortType) + "\n"),
                  std::string::npos);
    }
    // List 11 above is valid but empty and prints no type error; 15 is no list at all. Both give
    // 0, so the line makes the difference.
    EXPECT_EQ(MakePlayList(15, 0), 0);
    EXPECT_NE(log_.Text().find("[FileList] FileListMakePlayList. type error:15\n"), std::string::npos);

    // One at a time: an item equal in both keys to those there goes after them.
    FileListClear();
    // The other fields start at zero, so each item made here goes into the list of type 0.
    auto at = [](int sd, int seconds, int channel) {
        FileListItem i{};
        i.sdNum = uint8_t(sd);
        i.time = seconds;
        i.channel = uint8_t(channel);
        return i;
    };
    // Time decides first, then channel; the card number plays no part. The three items with time
    // 50 and channel 1 come from cards 0, 1 and 2 and stay in the order they were inserted, all
    // ahead of the channel 2 item that was there before them.
    const std::vector<FileListItem> inserts = {at(0, 50, 2), at(0, 50, 1), at(0, 10, 1),
                                               at(1, 50, 1), at(0, 90, 1), at(2, 50, 1)};
    for (const FileListItem& i : inserts) ASSERT_EQ(FileListInsert(&i), 1);
    const std::vector<std::vector<int>> expected = {{0, 10, 1}, {0, 50, 1}, {1, 50, 1},
                                                    {2, 50, 1}, {0, 50, 2}, {0, 90, 1}};
    for (size_t k = 0; k < expected.size(); ++k) {
        FileListItem got;
        ASSERT_EQ(GetFileListItem(0, int(k) + 1, &got), 1);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        EXPECT_EQ((std::vector<int>{got.sdNum, int(got.time), got.channel}), expected[k]) << k;
    }
    FileListItem bad = at(0, 1, 1);
    bad.type = 11;
    EXPECT_EQ(FileListInsert(&bad), 0);
    EXPECT_NE(log_.Text().find("[FileList] FileListInsert. type error:11\n"), std::string::npos);
}

// Fills one list to its limit of 4000, checks that one more item changes nothing, then fills three
// more lists to give the play list its largest load here.
TEST_F(FileList, AFullTypeListKeepsTheFirstItemsInOrder)
{
    // More recordings than a list holds: those beyond are dropped with the overflow line.
    FileListItem item{};
    // One item is changed and inserted again and again, so the list must keep copies for the
    // comparisons below to hold.
    item.channel = 1;
    for (int i = 0; i < FILE_LIST_TYPE_MAX; ++i) {
        // 7919 shares no factor with 4000, so the remainders run through 0 to 3999 once each: i 0
        // gives 0, i 1 gives 3919, i 2 gives 3838. Another multiplier must keep this property, or
        // seconds would repeat and others be missing.
        item.time = 1700000000 + (i * 7919) % FILE_LIST_TYPE_MAX;  // every second once, out of order
        ASSERT_EQ(FileListInsert(&item), 1);
    }
    // Older than everything in the list, so its place would be the very first. It is refused all
    // the same: a full list does not push out its last item for an earlier one.
    item.time = 1;
    EXPECT_EQ(FileListInsert(&item), 0);
    EXPECT_NE(log_.Text().find("[FileList] FileListInsert. item is overflow:4000\n"), std::string::npos);
    // The refused item must not have shifted the others: position i still holds second i - 1.
    for (int i = 1; i <= FILE_LIST_TYPE_MAX; ++i) {
        FileListItem got;
        ASSERT_EQ(GetFileListItem(0, i, &got), 1);
        ASSERT_EQ(int32_t(got.time), 1700000000 + i - 1) << i;
    }
    // Four full lists merge into the play list, which never overruns.
    for (int type = 1; type <= 3; ++type) {
        for (int i = 0; i < FILE_LIST_TYPE_MAX; ++i) {
            item.type = uint8_t(type);
            // The three lists hold the same seconds, all older than the first list's, so the merge
            // also meets equal times across types.
            item.time = 1600000000 + i;
            ASSERT_EQ(FileListInsert(&item), 1);
        }
    }
    // Newest first, so position 1 is the last second of type 0, 1700003999, and position 16000 is
    // one of the three items at 1600000000.
    EXPECT_EQ(MakePlayList(0, 0), 4 * FILE_LIST_TYPE_MAX);
    FileListItem first, last;
    ASSERT_EQ(GetFileListSortItem(1, &first), 1);
    ASSERT_EQ(GetFileListSortItem(4 * FILE_LIST_TYPE_MAX, &last), 1);
    EXPECT_EQ(int32_t(first.time), 1700000000 + FILE_LIST_TYPE_MAX - 1);
    EXPECT_EQ(int32_t(last.time), 1600000000);
}

TEST_F(FileList, BothCardsMergeInTimeOrderEachUnderItsMountPoint)
{
    // Cards and folders alternate in time, so neither putting one card after the other nor one
    // folder after the other gives the expected order.
    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi");
    Put("/mnt/mmc1/INF/20240101_110000_INF_1.avi");
    Put("/mnt/mmc1/EVENT/20240101_130000_EVT_1.avi");
    Put("/mnt/mmc/EVENT/20240101_090000_EVT_1.avi");
    // Card 0 has to be scanned before card 1, because its scan empties the lists and the second
    // card's adds to them.
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(PlaySDScanInit(1), 1);
    ASSERT_EQ(MakePlayList(0, 1), 4);
    // Full paths are needed here, since the bare names do not show which card a recording is on.
    EXPECT_EQ(PlayNames(true),
              (std::vector<std::string>{
                  "/mnt/mmc/EVENT/20240101_090000_EVT_1.avi", "/mnt/mmc1/INF/20240101_110000_INF_1.avi",
                  "/mnt/mmc/INF/20240101_120000_INF_1.avi", "/mnt/mmc1/EVENT/20240101_130000_EVT_1.avi"}));
    std::vector<int> cards, types;
    for (int i = 1; i <= 4; ++i) {
        int sd = -1, type = -1;
        ASSERT_EQ(GetPlayListSDNum(i, &sd), 1);
        ASSERT_EQ(GetPlayListType(i, &type), 1);
        cards.push_back(sd);
        types.push_back(type);
    }
    EXPECT_EQ(cards, (std::vector<int>{0, 1, 0, 1}));
    // These are list numbers, 2 for EVENT and 1 for INF, where the items themselves hold types 1
    // and 0.
    EXPECT_EQ(types, (std::vector<int>{2, 1, 1, 2}));
    // The first card's scan starts the lists again.
    ASSERT_EQ(PlaySDScanInit(0), 1);
    // Only card 0's two recordings are left, so a new scan of card 0 has to be followed by one of
    // card 1 when both are in use.
    EXPECT_EQ(MakePlayList(0, 1), 2);
}

TEST_F(FileList, EveryAccessorRefusesPositionsOutsideItsList)
{
    Put("/mnt/mmc/INF/20240101_120000_INF_1.avi");
    Put("/mnt/mmc/INF/20240101_120100_INF_1.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(1, 1), 2);
    char text[FILE_LIST_PATH_SIZE];
    struct tm t;
    int value;
    FileListItem item;
    struct Accessor {
        // Used as the snprintf format below, so it must hold exactly one %d and no other
        // conversion.
        const char* line;  // with %d for the position
        std::function<int(int)> call;
    };
    // Both play list deletes expect the line of FileListDeletePlayList: the file delete prints
    // that same line for a bad position, and the checks at the end show that it removed nothing.
    const std::vector<Accessor> accessors = {
        {"GetFileListSortItemFileName. index error:%d/2", [&](int p) { return GetPlayListFileName(p, text); }},
        {"GetFileListSortItemFileNamePath. index error:%d/2", [&](int p) { return GetPlayListFilePath(p, text); }},
        {"GetFileListSortItemTM. index error:%d/2", [&](int p) { return GetPlayListTM(p, &t); }},
        {"GetFileListSortItemType. index error:%d/2", [&](int p) { return GetPlayListType(p, &value); }},
        {"GetFileListSortItemSDNum. index error:%d/2", [&](int p) { return GetPlayListSDNum(p, &value); }},
        {"GetFileListSortItem. index error:%d/2", [&](int p) { return GetFileListSortItem(p, &item); }},
        {"FileListDeletePlayList. index error:%d/2", [&](int p) { return FileListDeletePlayList(p); }},
        {"FileListDeletePlayList. index error:%d/2", [&](int p) { return DeletePlayListFile(p); }},
        {"GetFileListItem. type:0, index error:%d/2", [&](int p) { return GetFileListItem(0, p, &item); }},
        {"GetFileListItemFileName. type:0, index error:%d/2", [&](int p) { return GetListFileName(0, p, text); }},
        {"GetFileListItemFileNamePath. type:0, index error:%d/2", [&](int p) { return GetListFilePath(0, p, text); }},
    };
    for (const Accessor& a : accessors) {
        // With two entries, 1 and 2 are valid; 0 and 3 are the nearest positions outside, and 0
        // catches a count that starts at zero.
        for (int position : {0, 3}) {
            log_.Take();
            EXPECT_EQ(a.call(position), 0) << a.line << " " << position;
            char line[160];
            std::snprintf(line, sizeof line, a.line, position);
            EXPECT_NE(log_.Text().find(std::string("[FileList] ") + line + "\n"), std::string::npos) << line << "\n"
                                                                                                     << log_.Text();
        }
    }
    // An item type past the last has no entries.
    EXPECT_EQ(GetFileListItemFileName(11, 1, text), 0);
    EXPECT_NE(log_.Text().find("[FileList] GetFileListItemFileName. type:11, index error:1/0\n"), std::string::npos);
    // Nothing was taken out on the way.
    EXPECT_EQ(GetPlayListTotal(), 2);
    EXPECT_EQ(GetFileListItemTotal(0), 2);
    // DeletePlayListFile was called with bad positions too, so the card is checked as well as the
    // lists.
    EXPECT_TRUE(box_.exists("/mnt/mmc/INF/20240101_120000_INF_1.avi"));
}

TEST_F(FileList, DeletingTheOnlyEntryRemovesTheRecordingAndZeroesTheFreedSlots)
{
    Put("/mnt/mmc/PARK/20240101_120000_PRK_2.avi");
    // The thumbnail's name is the recording's without its extension, followed by _0.jpg.
    Put("/mnt/mmc/.thumb/20240101_120000_PRK_2_0.jpg");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    // List 3 is PARK, whose items have type 2; the checks below use that type.
    ASSERT_EQ(MakePlayList(3, 1), 1);
    // One call removes four things: the recording, its thumbnail, the play list entry and the
    // entry in the type list.
    EXPECT_EQ(DeletePlayListFile(1), 1);
    EXPECT_FALSE(box_.exists("/mnt/mmc/PARK/20240101_120000_PRK_2.avi"));
    EXPECT_FALSE(box_.exists("/mnt/mmc/.thumb/20240101_120000_PRK_2_0.jpg"));
    EXPECT_NE(log_.Text().find("[FileList] /mnt/mmc/PARK/20240101_120000_PRK_2.avi file delete success.\n"),
              std::string::npos);
    EXPECT_EQ(GetPlayListTotal(), 0);
    EXPECT_EQ(GetFileListItemTotal(2), 0);
    // The store is read directly because the accessors refuse position 1 once the total is 0.
    // Position 1 is index 0 there.
    const FileListStorage& s = FileListStore();
    const FileListItem zero{};
    EXPECT_EQ(std::memcmp(&s.play[0], &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(&s.list[2][0], &zero, sizeof zero), 0);
}

TEST_F(FileList, ARecordingThatStaysKeepsItsEntries)
{
    const char* kStays = "/mnt/mmc/INF/20240101_120000_INF_1.avi";
    const char* kGone = "/mnt/mmc/INF/20240101_120100_INF_1.avi";
    Put(kStays);
    Put(kGone);
    Put("/mnt/mmc/INF/20240101_120200_INF_1.avi");
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(1, 1), 3);
    // What stands in the recording's place cannot be removed as a file.
    ASSERT_EQ(unlink(box_.path(kStays).c_str()), 0);
    // A folder with the recording's name, and another inside it. On Linux unlink refuses a folder
    // with error 21, so the delete fails for a reason other than a missing file.
    Folders(box_.path(std::string(kStays) + "/inside"));
    // The file goes first and the entries only after it: with the recording still on the card, all
    // three stay in both lists.
    EXPECT_EQ(DeletePlayListFile(1), 0);
    EXPECT_NE(log_.Text().find(std::string("[FileList] ") + kStays + " file delete error:21(Is a directory)\n"),
              std::string::npos)
        << log_.Text();
    EXPECT_TRUE(box_.exists(std::string(kStays) + "/inside"));
    EXPECT_EQ(GetPlayListTotal(), 3);
    EXPECT_EQ(GetFileListItemTotal(0), 3);
    // One already gone from the card leaves the lists: there is nothing left to show.
    ASSERT_EQ(unlink(box_.path(kGone).c_str()), 0);
    // A missing file counts as deleted. Treated as a failure, the entry could never be removed
    // from the list.
    EXPECT_EQ(DeletePlayListFile(2), 1);
    EXPECT_EQ(PlayNames(), (std::vector<std::string>{"20240101_120000_INF_1.avi", "20240101_120200_INF_1.avi"}));
    EXPECT_EQ(GetFileListItemTotal(0), 2);
    // The same for a type-list entry.
    EXPECT_EQ(DeleteListFile(1, 1), 0);
    EXPECT_EQ(GetFileListItemTotal(0), 2);
    // The missing recording has left the list, so 12:02:00 has moved up from position 3 to 2.
    EXPECT_EQ(DeleteListFile(1, 2), 1);
    EXPECT_FALSE(box_.exists("/mnt/mmc/INF/20240101_120200_INF_1.avi"));
    EXPECT_EQ(GetFileListItemTotal(0), 1);
    // One entry is left, so position 2 is now outside the list.
    EXPECT_EQ(DeleteListFile(1, 2), 0);
}

// Names read as UTC whatever the zone: away from UTC a rebuilt name is still
// the scanned one, so a delete removes the file chosen.
TEST_F(FileList, AwayFromUtcNamesAndDeletionsStayTheScannedOnes)
{
    // Puts the zone back when the test ends, also through a failed ASSERT, so later tests do not
    // run in it. Each change of TZ needs tzset before the C library's timezone value follows.
    struct ZoneGuard {
        ZoneGuard()
        {
            setenv("TZ", "Asia/Seoul", 1);
            tzset();
        }
        ~ZoneGuard()
        {
            unsetenv("TZ");
            tzset();
        }
    } zone;
    // Where the zone's data is not installed the C library falls back to UTC, and the test would
    // pass without testing anything.
    ASSERT_NE(timezone, 0) << "the zone is not away from UTC here";
    // Seoul is 9 hours ahead of UTC. The times lie on both sides of midnight and of 09:00, where
    // the local and the UTC date part, so a mix of the two would change the day or even the year
    // in a rebuilt name.
    const std::vector<std::string> names = {"20231231_233000_INF_1.avi", "20240101_000500_INF_1.avi",
                                            "20240101_085959_INF_2.avi", "20240101_090000_INF_1.avi"};
    for (const std::string& n : names) Put("/mnt/mmc/INF/" + n);
    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(1, 1), 4);
    EXPECT_EQ(PlayNames(), names);
    struct tm t;
    // Position 2 is 00:05 on 1 January. A shift by the zone's 9 hours would give 09:05, or 15:05
    // on 31 December.
    ASSERT_EQ(GetPlayListTM(2, &t), 1);
    EXPECT_EQ((std::vector<int>{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min}),
              (std::vector<int>{2024, 1, 1, 0, 5}));
    // Position 3 is names[2]. A name rebuilt with the wrong hour would miss that file or hit
    // another, so the loop checks all four.
    ASSERT_EQ(DeletePlayListFile(3), 1);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(box_.exists("/mnt/mmc/INF/" + names[i]), i != 2) << names[i];
}

TEST_F(FileList, EachRecordingTheUnitFinishedIsListedOnceInTimeOrderWithItsPicture)
{
    // The recorder works in a sandbox of its own, apart from the fixture's box_.
    bbtest::Sandbox unit;
    const std::string first = bbtest::RecordOnUnit(unit);
    ASSERT_NE(first, "") << unit.log("tarsk");
    // Seconds first, then the full path, so that sorting the pairs gives time order, with channel
    // 1 before 2 for equal times in one folder. The expected order is thus worked out without the
    // list code being tested.
    std::vector<std::pair<long long, std::string>> finished;
    for (const char* folder : {"INF", "EVENT", "PARK", "USER"})
        for (const std::string& n : bbtest::Names(unit.path(std::string("/mnt/mmc/") + folder), ".avi"))
            finished.push_back({bbtest::Seconds(n), std::string("/mnt/mmc/") + folder + "/" + n});
    std::sort(finished.begin(), finished.end());
    std::vector<std::string> expected;
    for (const auto& f : finished) expected.push_back(f.second);

    ASSERT_EQ(PlaySDScanInit(0), 1);
    ASSERT_EQ(MakePlayList(0, 1), int(expected.size()));
    EXPECT_EQ(PlayNames(true), expected);

    // Its picture, as the file-list screen shows it.
    ThumbInit(6, 120, 64);
    ASSERT_EQ(GetThumbList(0, first.c_str()), 1);
    // Four bytes per pixel, all zero, so whatever the copy does not reach counts as black.
    std::vector<uint8_t> frame(120 * 64 * 4, 0);
    CopyThumb2FB(frame.data(), 120, 64, 4, 0, 0, 0);
    int lit = 0;
    // The fourth byte is left out, as an opaque alpha would make black pixels count. The OR is at
    // least as large as the largest of the three bytes, so one bright channel is enough.
    for (size_t i = 0; i < frame.size(); i += 4) lit += (frame[i] | frame[i + 1] | frame[i + 2]) > 40;
    // A quarter of the 7680 pixels, 1920, must be lit. That rules out an empty or black picture
    // without depending on what was recorded.
    EXPECT_GT(lit, 120 * 64 / 4) << "the recording's picture is mostly black";
    ThumbDeInit();
}

}  // namespace
