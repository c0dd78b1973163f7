// The recorded-file manager of a card, in-process on a simulated card: its
// shares agree with the storage allocation report; names move on by a second
// past every taken name (finished or still being written) and are created
// exclusively; the oldest finished recordings make room, never one being
// written, and a removal that fails is not reported; leftovers of an
// interrupted recorder are recovered or removed at start; a card it cannot
// use is told apart from one that needs formatting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fileman.h"
#include "local_time.h"
#include "quonta_info.h"
#include "record_file_name.h"
#include "record_pzr_file.h"
#include "recordings.h"
#include "sandbox.h"
#include "sdquota.h"
#include "settings.h"
#include "settings_derived.h"
#include "storage_quota.h"

namespace {

using bbtest::Names;
using bbtest::Sandbox;

std::vector<std::string> removedPaths;
void OnRemoved(const char* path, const char* owner)
{
    removedPaths.push_back(path);
    EXPECT_STREQ(owner, "/mnt/mmc");
}

constexpr auto Tm = bbtest::LocalTm;

// A simulated first card of `bytes` as described (sim/sd0 lines).
const char* const kReadyCard = "inserted=1\nfs=vfat\nwp=0\nro=0\n";
void Card(Sandbox& box, uint64_t bytes, const std::string& desc = kReadyCard)
{
    box.write("/sim/sd0", "size=" + std::to_string(bytes) + "\n" + desc);
    mkdir(box.path("/mnt").c_str(), 0755);
    mkdir(box.path("/mnt/mmc").c_str(), 0755);
}

QOR_FILEMAN_INFO Entry(const char* folder, int type, int alloc, int ratio, int64_t size, int64_t num, int64_t minFree,
                       int rename, QOR_FileManRecoveryFn recovery = nullptr)
{
    QOR_FILEMAN_INFO e;
    memset(&e, 0, sizeof(e));
    e.m_mainPath = folder;
    e.m_recMode = type;
    e.m_sizeAllocType = alloc;
    e.m_ratio = ratio;
    e.m_fileSize = size;
    e.m_fileNum = num;
    e.m_minFreeSize = minFree;
    e.m_useRename = rename;
    e.m_filePattern = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
    e.m_reservePattern =
        "^.[K]{1}[R]{1}[Q]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[A-Z0-9]{1}[0-9]{4}\\.[S]{"
        "1}[Y]{"
        "1}[S]{1}$";
    e.m_reserveExt = "SYS";
    e.m_reservePrefixLen = 17;
    e.m_reserveDigits = 4;
    e.m_reservePrefix = ".KRQ_REC_RESERVED";
    e.m_fixedSize = size;
    e.m_recovery = recovery;
    return e;
}

QOR_FILEMAN_SHARED Shared()
{
    QOR_FILEMAN_SHARED s;
    memset(&s, 0, sizeof(s));
    s.m_minFreeSize = int64_t(BB_QUOTA_RESERVE_BYTES);
    return s;
}

// The manager of the first card's folders in `entries`, with the
// recorder's reserve for the card; null when it does not start.
QOR_FILEMAN_HANDLE* Start(const QOR_FILEMAN_INFO* entries, int n)
{
    const QOR_FILEMAN_SHARED shared = Shared();
    return QOR_FileMan_Init("/mnt/mmc", entries, n, 0, &shared);
}
template <size_t N>
QOR_FILEMAN_HANDLE* Start(const QOR_FILEMAN_INFO (&entries)[N])
{
    return Start(entries, int(N));
}

// A card whose 60 % share holds `files` continuous files of 1 MiB (and half
// a file more, so that the card's cluster rounding does not matter).
uint64_t CardFor(int files)
{
    return BB_QUOTA_RESERVE_BYTES + (2 * uint64_t(files) + 3) * (1 << 20) * 100 / 120;
}

std::string Name(QOR_FILEMAN_HANDLE* h, int type, const struct tm& t, const char* prefix = "INF",
                 const char* ext = "tmp", QOR_FileManNameMaker maker = RECORD_PZR_MakeFileName, int* rc = nullptr)
{
    char out[QOR_FILEMAN_PATH_MAX];
    const int r = h->GetFileName(h, type, &t, prefix, 1, ext, out, maker);
    if (rc) *rc = r;
    return out;
}

std::string Done(QOR_FILEMAN_HANDLE* h, int type, const std::string& name, int bad = 0, const char* ext = "avi",
                 int* rc = nullptr)
{
    char out[QOR_FILEMAN_PATH_MAX];
    const int r = h->RecDone(h, type, name.c_str(), ext, 1, bad, out);
    if (rc) *rc = r;
    return out;
}

// `count` continuous recordings a minute apart from 2023-01-01 10:00,
// written and finished; their final unit paths.
std::vector<std::string> Finished(Sandbox& box, QOR_FILEMAN_HANDLE* h, int count)
{
    std::vector<std::string> finals;
    for (int i = 0; i < count; ++i) {
        const std::string n = Name(h, 1, Tm(2023, 1, 1, 10, i, 0));
        box.write(n, "frames");
        finals.push_back(Done(h, 1, n));
    }
    return finals;
}

QOR_FILEMAN_ENTRY_STATE State(QOR_FILEMAN_HANDLE* h, int type)
{
    QOR_FILEMAN_ENTRY_STATE s{};
    EXPECT_TRUE(QOR_FileMan_GetEntryState(h, type, &s));
    return s;
}

class FileMan : public ::testing::Test {
protected:
    void SetUp() override
    {
        removedPaths.clear();
        QOR_FileMan_SetRecFileRemovedCB(OnRemoved);
    }
    void TearDown() override { QOR_FileMan_SetRecFileRemovedCB(nullptr); }
};

// The recorder's split of a card, handed to the manager, keeps as many files
// per folder as the storage allocation report says, for every bitrate and
// allocation mode of the settings and a few card sizes.
TEST_F(FileMan, SharesAgreeWithTheStorageAllocationReport)
{
    Sandbox box(false);
    const uint64_t sizes[] = {4ull << 30, 32ull << 30, 256ull << 30};
    const int saved0 = GetSettingValue(0), saved114 = GetSettingValue(114);
    for (int bitrate = 0; bitrate < sdquota::kBitrateCount; ++bitrate) {
        for (int mode = 0; mode < sdquota::kModeCount; ++mode) {
            ASSERT_GT(SaveSettingValue(0, bitrate), 0);
            ASSERT_GT(SaveSettingValue(114, mode), 0);
            QUONTA_FIXED_SIZE fixed;
            int32_t durations[QUONTA_FIXED_DURATIONS];
            QUONTA_SD_RATIO ratios[QUONTA_SD_CARDS];
            ASSERT_EQ(GetRecordFixedSize(BB_FIXED_SIZE_MODE, 1, &fixed, durations), 0);
            ASSERT_EQ(GetMemorySpaceAssignRatio(0, ratios), 0);

            sdquota::QuotaInputs in;
            sdquota::SizeClassesFrom(fixed, durations, in.classes[0]);
            const sdquota::RatioSet sets[2] = {sdquota::RatioSetFrom(ratios[0]), sdquota::RatioSetFrom(ratios[1])};
            sdquota::TypeEntriesFrom(sets, in.types[0]);

            FileManParam p;
            memset(&p, 0, sizeof(p));
            p.fixedEnable = 0;  // the shares alone; no reserve files
            p.fixedDrv[0] = fixed.fixedDrv[0];
            p.fixedEvt[0] = fixed.fixedEvt[0];
            p.fixedPark[0] = fixed.fixedPark[0];
            p.fixedUser[0] = fixed.fixedUser[0];
            p.fixedJpeg[0] = fixed.fixedJpeg[0];
            const QUONTA_SD_RATIO& r = ratios[0];
            p.sd1_ratioDrive = r.ratioDrive;
            p.sd1_ratioPark = r.ratioPark;
            p.sd1_ratioEvent = r.ratioEvent;
            p.sd1_ratioManual = r.ratioManual;
            p.sd1_numManual = r.numManual;
            p.sd1_numEventJpeg = r.numEventJpeg;
            p.sd1_numUserJpeg = r.numUserJpeg;
            p.sd1_infEnable = r.infEnable;
            p.sd1_evtEnable = r.evtEnable;
            p.sd1_parkEnable = r.parkEnable;
            p.sd1_userEnable = r.userEnable;
            p.sd1_ejpegEnable = r.ejpegEnable;
            p.sd1_ujpegEnable = r.ujpegEnable;
            QOR_FILEMAN_INFO entries[QOR_FILEMAN_MAX_ENTRIES];
            const int n = RECORD_PZR_FileMan_Entries(0, p, entries);
            ASSERT_GT(n, 0);

            for (uint64_t card : sizes) {
                SCOPED_TRACE(std::to_string(bitrate) + "/" + std::to_string(mode) + "/" + std::to_string(card));
                Card(box, card);
                const sdquota::QuotaResult report = sdquota::ComputeQuota(card, in);
                QOR_FILEMAN_HANDLE* h = Start(entries, n);
                ASSERT_NE(h, nullptr);
                const struct {
                    const char* row;
                    int type;
                } pairs[] = {{"INF", 1}, {"EVENT", 2}, {"PARK", 4}, {"MANUAL", 8}, {"EVENT_JPG", 16}, {"USER_JPG", 32}};
                int compared = 0;
                for (const auto& pr : pairs) {
                    for (const sdquota::QuotaRow& row : report.bitrates[0].modes[0].rows) {
                        if (row.RecName != pr.row) continue;
                        QOR_FILEMAN_ENTRY_STATE s;
                        ASSERT_TRUE(QOR_FileMan_GetEntryState(h, pr.type, &s)) << pr.row;
                        // A share too small for one file still keeps the one being written.
                        EXPECT_EQ(s.quota, std::max<int64_t>(row.fileCount, 1)) << pr.row;
                        ++compared;
                        break;  // the first card's row
                    }
                }
                EXPECT_EQ(compared, n);
                QOR_FileMan_DeInit(h);
            }
        }
    }
    SaveSettingValue(0, saved0);
    SaveSettingValue(114, saved114);
}

TEST_F(FileMan, NamesMoveOnPastEveryTakenNameAndAreCreatedExclusively)
{
    Sandbox box(false);
    Card(box, 32ull << 30);
    const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 1 << 20, 0, 1 << 20, 0),
                                        Entry("JPEG", 32, QOR_FILEMAN_ALLOC_COUNT, 0, 512 << 10, 100, 5 << 20, 0)};
    mkdir(box.path("/mnt/mmc/INF").c_str(), 0755);
    box.write("/mnt/mmc/INF/20230523_110256_INF_1.avi", "finished");
    QOR_FILEMAN_HANDLE* h = Start(entries);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->m_fileCount, 1);

    const struct {
        struct tm asked;
        const char* expected;  // unit path of the name given
    } cases[] = {
        // The finished file's second is taken: one later.
        {Tm(2023, 5, 23, 11, 2, 56), "/mnt/mmc/INF/20230523_110257_INF_1.tmp"},
        // ... and that one is still being written: one more.
        {Tm(2023, 5, 23, 11, 2, 56), "/mnt/mmc/INF/20230523_110258_INF_1.tmp"},
        // The last second of a day is taken (below): the first of the next.
        {Tm(2023, 5, 23, 23, 59, 59), "/mnt/mmc/INF/20230524_000000_INF_1.tmp"},
    };
    box.write("/mnt/mmc/INF/20230523_235959_INF_1.avi", "finished");
    for (const auto& c : cases) {
        const std::string got = Name(h, 1, c.asked);
        EXPECT_EQ(got, c.expected);
        EXPECT_TRUE(box.exists(got)) << got;  // created, not only named
        box.write(got, "frames");             // and being written
    }

    // The name maker itself: a ".tmp" of a name is as taken as the finished file.
    char made[QOR_FILEMAN_PATH_MAX];
    const struct tm at = Tm(2023, 5, 23, 11, 2, 58);
    ASSERT_EQ(RECORD_PZR_MakeFileName(made, "/mnt/mmc/INF", &at, "INF", 1, "tmp"), 0);
    EXPECT_STREQ(made, "/mnt/mmc/INF/20230523_110259_INF_1.tmp");
    ASSERT_EQ(RECORD_PZR_MakeFileName(made, "/mnt/mmc/INF", &at, "INF", 1, "avi"), 0);
    EXPECT_STREQ(made, "/mnt/mmc/INF/20230523_110259_INF_1.avi");

    // A snapshot collides only with a ".jpg" of its own stamp, prefix and channel.
    box.write("/mnt/mmc/JPEG/20230523_110256_USR_2.jpg", "other channel");
    box.write("/mnt/mmc/JPEG/20230523_110256_EVT_1.jpg", "other kind");
    const std::string snap = Name(h, 32, Tm(2023, 5, 23, 11, 2, 56), "USR", "jpg");
    EXPECT_EQ(snap, "/mnt/mmc/JPEG/20230523_110256_USR_1.jpg");
    box.write(snap, "jpeg");
    EXPECT_EQ(Name(h, 32, Tm(2023, 5, 23, 11, 2, 56), "USR", "jpg"), "/mnt/mmc/JPEG/20230523_110257_USR_1.jpg");

    // A name taken between the check and the creation (a maker that does not
    // look stands for the race) moves on as well; the file there is untouched.
    box.write("/mnt/mmc/INF/20230523_120000_INF_1.tmp", "someone else's");
    const QOR_FileManNameMaker blind = [](char* out, const char* dir, const struct tm* t, const char* prefix,
                                          int channel, const char* ext) {
        char n[RECORD_FILE_NAME_SIZE];
        RecordFileNameFormat(n, sizeof(n), t, prefix, RecordFileChannelChar(channel), ext);
        snprintf(out, QOR_FILEMAN_PATH_MAX, "%s/%s", dir, n);
        return 0;
    };
    EXPECT_EQ(Name(h, 1, Tm(2023, 5, 23, 12, 0, 0), "INF", "tmp", blind), "/mnt/mmc/INF/20230523_120001_INF_1.tmp");
    EXPECT_EQ(box.read("/mnt/mmc/INF/20230523_120000_INF_1.tmp"), "someone else's");

    // No folder for a type: no name.
    int rc = 0;
    EXPECT_EQ(Name(h, 4, Tm(2023, 5, 23, 12, 0, 0), "PRK", "tmp", RECORD_PZR_MakeFileName, &rc), "");
    EXPECT_EQ(rc, QOR_FILEMAN_NO_FOLDER);
    QOR_FileMan_DeInit(h);
}

TEST_F(FileMan, OldestFinishedRecordingsMakeRoomNeverOneBeingWritten)
{
    Sandbox box(false);
    Card(box, CardFor(3));
    const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 1 << 20, 0, 1 << 20, 1),
                                        Entry("EVENT", 2, QOR_FILEMAN_ALLOC_RATIO, 20, 1 << 18, 0, 1 << 18, 1)};
    mkdir(box.path("/mnt/mmc/EVENT").c_str(), 0755);
    box.write("/mnt/mmc/EVENT/20000101_000000_EVT_1.avi", "event");
    QOR_FILEMAN_HANDLE* h = Start(entries);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(State(h, 1).quota, 3);
    // The share is held by three reserve files of the file size, without
    // the host's disk paying for them.
    const std::string inf = box.path("/mnt/mmc/INF");
    EXPECT_EQ(Names(inf), (std::vector<std::string>{".KRQ_REC_RESERVED0000.SYS", ".KRQ_REC_RESERVED0001.SYS",
                                                    ".KRQ_REC_RESERVED0002.SYS"}));
    struct stat st;
    ASSERT_EQ(stat((inf + "/.KRQ_REC_RESERVED0000.SYS").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 1 << 20);

    // Three recordings take the three places (as the pipeline writes them).
    std::vector<std::string> names;
    auto record = [&](int minute) {
        names.push_back(Name(h, 1, Tm(2023, 1, 1, 10, minute, 0)));
        box.write(names.back(), "frames");
    };
    for (int i = 0; i < 3; ++i) record(i);
    EXPECT_EQ(State(h, 1).reserves, 0);
    EXPECT_EQ(Names(inf, ".tmp").size(), 3u);
    const std::string first = Done(h, 1, names[0]);
    EXPECT_EQ(first, "/mnt/mmc/INF/20230101_100000_INF_1.avi");
    EXPECT_TRUE(removedPaths.empty());

    // The fourth: the finished one makes room (reported), the two being
    // written stay.
    record(3);
    EXPECT_EQ(removedPaths, std::vector<std::string>{first});
    EXPECT_FALSE(box.exists(first));
    // A fifth while every place is being written: let in over the share,
    // nothing being written is removed.
    record(4);
    EXPECT_EQ(Names(inf, ".tmp").size(), 4u);
    EXPECT_EQ(removedPaths.size(), 1u);

    // As they finish the folder comes back within its share, oldest first;
    // the event folder is never touched for it.
    std::vector<std::string> finals;
    for (size_t i = 1; i < names.size(); ++i) finals.push_back(Done(h, 1, names[i]));
    EXPECT_EQ(removedPaths, (std::vector<std::string>{first, finals[0]}));
    EXPECT_EQ(Names(inf, ".avi"), (std::vector<std::string>{"20230101_100200_INF_1.avi", "20230101_100300_INF_1.avi",
                                                            "20230101_100400_INF_1.avi"}));
    EXPECT_EQ(box.read("/mnt/mmc/EVENT/20000101_000000_EVT_1.avi"), "event");
    EXPECT_EQ(h->m_fileCount, 4);
    EXPECT_EQ(State(h, 1).reserves, 0);

    // A name given out and never written (the pipeline could not open the
    // file and asks again): its place goes back, nothing finished goes for it.
    removedPaths.clear();
    const std::string unopened = Name(h, 1, Tm(2023, 1, 1, 10, 5, 0));
    ASSERT_EQ(removedPaths.size(), 1u);  // the share was full: the oldest made room
    const std::string retried = Name(h, 1, Tm(2023, 1, 1, 10, 5, 1));
    EXPECT_FALSE(box.exists(unopened));
    EXPECT_TRUE(box.exists(retried));
    EXPECT_EQ(removedPaths.size(), 1u);
    EXPECT_EQ(State(h, 1).open, 1);
    QOR_FileMan_DeInit(h);
}

TEST_F(FileMan, ARemovalThatFailsIsNotReportedAndTheNextOldestGoes)
{
    Sandbox box(false);
    Card(box, CardFor(3));
    const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 1 << 20, 0, 1 << 20, 0)};
    QOR_FILEMAN_HANDLE* h = Start(entries);
    ASSERT_NE(h, nullptr);
    const std::vector<std::string> finals = Finished(box, h, 3);
    // The oldest cannot be removed any more (something else took its place).
    const std::string stuck = box.path(finals[0]);
    ASSERT_EQ(unlink(stuck.c_str()), 0);
    ASSERT_EQ(mkdir(stuck.c_str(), 0755), 0);
    box.write(finals[0] + "/inside", "x");

    const std::string next = Name(h, 1, Tm(2023, 1, 1, 10, 3, 0));
    EXPECT_FALSE(next.empty());
    EXPECT_EQ(removedPaths, std::vector<std::string>{finals[1]});  // only what really went
    EXPECT_TRUE(box.exists(finals[0] + "/inside"));
    EXPECT_FALSE(box.exists(finals[1]));
    QOR_FileMan_DeInit(h);
}

TEST_F(FileMan, RemovalOnRequestTakesOnlyFinishedRecordingsOfItsFolders)
{
    Sandbox box(false);
    Card(box, 32ull << 30);
    const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 64 << 20, 0, 64 << 20, 1),
                                        Entry("EVENT", 2, QOR_FILEMAN_ALLOC_RATIO, 20, 64 << 20, 0, 64 << 20, 1)};
    QOR_FILEMAN_HANDLE* h = Start(entries);
    ASSERT_NE(h, nullptr);
    const std::string evt = Done(h, 2, Name(h, 2, Tm(2023, 1, 1, 9, 0, 0), "EVT"));
    const std::string done = Done(h, 1, Name(h, 1, Tm(2023, 1, 1, 10, 0, 0)));
    const std::string open = Name(h, 1, Tm(2023, 1, 1, 10, 0, 0));  // the same second again: 10:00:01
    ASSERT_EQ(open, "/mnt/mmc/INF/20230101_100001_INF_1.tmp");

    const struct {
        const char* what;
        int type;
        std::string path;
        int rc;
    } refused[] = {
        {"outside its folder", 1, "/mnt/mmc/INF/../EVENT/" + evt.substr(15), QOR_FILEMAN_ERROR},
        {"another type's folder", 1, evt, QOR_FILEMAN_ERROR},
        {"not a recording's name", 1, "/mnt/mmc/INF/settings.ini", QOR_FILEMAN_ERROR},
        {"still being written", 1, "/mnt/mmc/INF/20230101_100001_INF_1.avi", QOR_FILEMAN_ERROR},
    };
    for (const auto& c : refused) {
        int rc = 0;
        Done(h, c.type, c.path, 1, "avi", &rc);
        EXPECT_EQ(rc, c.rc) << c.what;
    }
    EXPECT_TRUE(box.exists(evt));
    EXPECT_TRUE(box.exists(open));
    EXPECT_TRUE(removedPaths.empty());

    int rc = -1;
    Done(h, 1, done, 1, "avi", &rc);
    EXPECT_EQ(rc, QOR_FILEMAN_OK);
    EXPECT_FALSE(box.exists(done));
    EXPECT_EQ(removedPaths, std::vector<std::string>{done});
    // A recording rejected as it finishes goes as well.
    Done(h, 1, open, 1, "avi", &rc);
    EXPECT_EQ(rc, QOR_FILEMAN_OK);
    EXPECT_FALSE(box.exists(open));
    EXPECT_EQ(QOR_FileMan_GetTotalFileNum(h, 0), 1);
    QOR_FileMan_DeInit(h);
}

// The phone's deletion: a finished recording leaves the card, the index and
// the counts, its place goes back to a reserve file, and the next recording
// that needs room removes the next oldest rather than the deleted one.
TEST_F(FileMan, ADeletedRecordingLeavesTheIndexAndTheNextRoomComesFromTheNextOldest)
{
    Sandbox box(false);
    Card(box, CardFor(3));
    const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 1 << 20, 0, 1 << 20, 1)};
    QOR_FILEMAN_HANDLE* h = Start(entries);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(State(h, 1).quota, 3);
    const std::vector<std::string> finals = Finished(box, h, 3);
    const std::string open = Name(h, 1, Tm(2023, 1, 1, 10, 3, 0));  // makes room: the oldest goes
    ASSERT_EQ(removedPaths, std::vector<std::string>{finals[0]});
    removedPaths.clear();

    const struct {
        const char* what;
        std::string folder, name;
        int err;
    } refused[] = {
        {"being written", "/mnt/mmc/INF", "20230101_100300_INF_1.avi", EBUSY},
        {"a name of the folder's own being written", "/mnt/mmc/INF", "20230101_100300_INF_1.tmp", ENOENT},
        {"not one of its folders", "/mnt/mmc/EVENT", "20230101_100100_EVT_1.avi", ENOENT},
        {"not a recording's name", "/mnt/mmc/INF", "settings.ini", ENOENT},
        {"a path, not a name", "/mnt/mmc", "INF/20230101_100100_INF_1.avi", EINVAL},
        {"already gone", "/mnt/mmc/INF", "20230101_100000_INF_1.avi", ENOENT},
    };
    for (const auto& c : refused) {
        errno = 0;
        EXPECT_EQ(QOR_FileMan_DeleteFile(h, c.folder.c_str(), c.name.c_str(), 0), -1) << c.what;
        EXPECT_EQ(errno, c.err) << c.what;
    }
    EXPECT_TRUE(box.exists(open));
    EXPECT_EQ(QOR_FileMan_GetTotalFileNum(h, 0), 2);

    // The newer of the two finished ones, as the phone names it.
    ASSERT_EQ(QOR_FileMan_DeleteFile(h, "/mnt/mmc/INF/", "20230101_100200_INF_1.avi", 0), 0);
    EXPECT_FALSE(box.exists(finals[2]));
    EXPECT_EQ(removedPaths, std::vector<std::string>{finals[2]});
    EXPECT_EQ(QOR_FileMan_GetTotalFileNum(h, 0), 1);
    EXPECT_EQ(h->m_fileCount, 1);
    EXPECT_EQ(State(h, 1).reserves, 1) << "its place is held again";
    char latest[QOR_FILEMAN_PATH_MAX];
    ASSERT_TRUE(QOR_FileMan_GetLatestFilePath(h, latest, sizeof latest));
    EXPECT_EQ(std::string(latest), finals[1]);
    // What the phone's list is made of: the folder and the index.
    char folder[QOR_FILEMAN_PATH_MAX];
    ASSERT_TRUE(QOR_FileMan_GetPath(h, 1, folder, sizeof folder));
    EXPECT_STREQ(folder, "/mnt/mmc/INF");
    std::vector<std::string> listed;
    ASSERT_TRUE(QOR_FileMan_GetRecFileNameAll(h, 1, &listed));
    EXPECT_EQ(listed, std::vector<std::string>{"20230101_100100_INF_1.avi"});
    EXPECT_FALSE(QOR_FileMan_GetRecFileNameAll(h, 2, &listed)) << "no entry records events";

    // Two more recordings: the first takes the freed place, the second makes
    // room with the one finished recording left.
    removedPaths.clear();
    Done(h, 1, open);
    const std::string n1 = Name(h, 1, Tm(2023, 1, 1, 10, 4, 0));
    EXPECT_FALSE(n1.empty());
    EXPECT_TRUE(removedPaths.empty());
    box.write(n1, "frames");
    Done(h, 1, n1);
    const std::string n2 = Name(h, 1, Tm(2023, 1, 1, 10, 5, 0));
    EXPECT_FALSE(n2.empty());
    EXPECT_EQ(removedPaths, std::vector<std::string>{finals[1]});
    EXPECT_EQ(Names(box.path("/mnt/mmc/INF"), ".avi"),
              (std::vector<std::string>{"20230101_100300_INF_1.avi", "20230101_100400_INF_1.avi"}));

    // A file of a recording's name the index never held goes as it is.
    box.write("/mnt/mmc/INF/20220101_000000_INF_1.avi", "copied in");
    EXPECT_EQ(QOR_FileMan_DeleteFile(h, "/mnt/mmc/INF", "20220101_000000_INF_1.avi", 0), 0);
    EXPECT_FALSE(box.exists("/mnt/mmc/INF/20220101_000000_INF_1.avi"));
    QOR_FileMan_DeInit(h);
}

// Leftovers of a recorder that ended without finishing its files: a cut-off
// recording plays again under its final name, anything else goes; no ".tmp"
// is ever counted or listed as a recording.
TEST_F(FileMan, LeftoverTmpFilesAreRecoveredOrRemovedAtStart)
{
    for (const bool tool : {true, false}) {
        SCOPED_TRACE(tool ? "recovery tool present" : "no recovery tool");
        Sandbox box(false);
        Card(box, 32ull << 30);
        mkdir(box.path("/mnt/blackbox").c_str(), 0755);
        mkdir(box.path("/mnt/blackbox/bin").c_str(), 0755);
        mkdir(box.path("/sim").c_str(), 0755);
        mkdir(box.path("/sim/bin").c_str(), 0755);
        if (tool) symlink((bbtest::BinDir() + "/avirepair").c_str(), box.path("/mnt/blackbox/bin/avirepair").c_str());
        const std::string inf = box.path("/mnt/mmc/INF");
        mkdir(inf.c_str(), 0755);
        mkdir(box.path("/mnt/mmc/JPEG").c_str(), 0755);
        // A real recording cut off before its end (no index, sizes unset).
        const std::string whole = box.path("/whole.avi");
        ASSERT_EQ(box.run("/usr/bin/ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=10", "-t",
                                              "3", "-c:v", "libx264", "-g", "10", "-f", "avi", whole}),
                  0);
        const std::string data = box.read("/whole.avi");
        box.write("/mnt/mmc/INF/20230101_000000_INF_1.tmp", data.substr(0, data.size() * 6 / 10));
        box.write("/mnt/mmc/INF/20230101_000100_INF_1.tmp", "not a recording at all");
        box.write("/mnt/mmc/INF/20230101_000200_INF_1.avi", data);
        box.write("/mnt/mmc/JPEG/20230101_000300_USR_1.tmp", "half a snapshot");

        const QOR_FILEMAN_INFO entries[] = {
            Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 64 << 20, 0, 64 << 20, 1, RECORD_PZR_FileMan_Recovery),
            Entry("JPEG", 32, QOR_FILEMAN_ALLOC_COUNT, 0, 512 << 10, 10, 5 << 20, 1)};
        QOR_FILEMAN_HANDLE* h = Start(entries);
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(Names(inf, ".tmp").empty());
        EXPECT_TRUE(Names(box.path("/mnt/mmc/JPEG"), ".tmp").empty());
        std::vector<std::string> expected = {"20230101_000200_INF_1.avi"};
        if (tool) expected.insert(expected.begin(), "20230101_000000_INF_1.avi");
        EXPECT_EQ(Names(inf, ".avi"), expected);
        EXPECT_EQ(QOR_FileMan_GetTotalFileNum(h, 1), int(expected.size()));
        EXPECT_EQ(h->m_fileCount, int(expected.size()));
        if (tool) {
            std::string out;
            ASSERT_EQ(box.run("/usr/bin/ffprobe",
                              {"-v", "error", "-count_packets", "-show_entries", "stream=nb_read_packets", "-of",
                               "csv=p=0", inf + "/20230101_000000_INF_1.avi"},
                              &out),
                      0);
            EXPECT_GT(atoi(out.c_str()), 5) << out;
        }
        // The newest finished recording is the complete one, not a leftover.
        char latest[QOR_FILEMAN_PATH_MAX];
        ASSERT_TRUE(QOR_FileMan_GetLatestFilePath(h, latest, sizeof(latest)));
        EXPECT_STREQ(latest, "/mnt/mmc/INF/20230101_000200_INF_1.avi");
        // Removing leftovers is not removing recordings: nobody is told.
        EXPECT_TRUE(removedPaths.empty());
        QOR_FileMan_DeInit(h);
    }
}

TEST_F(FileMan, CardsThatCannotRecordAreToldApart)
{
    const struct {
        const char* what;
        std::string card;  // sim/sd0 lines after the size
        bool blockFolder;  // a file where the INF folder belongs
        int err;           // errno of a refused start, 0 when it starts
        int needFormat;
    } cases[] = {
        {"ready FAT card", kReadyCard, false, 0, 0},
        {"ready exFAT card", "inserted=1\nfs=exfat\nwp=0\nro=0\n", false, 0, 0},
        {"no file system", "inserted=1\nfs=none\nwp=0\nro=0\n", false, ENODEV, 0},
        {"card removed", "inserted=0\nfs=vfat\nwp=0\nro=0\n", false, ENODEV, 0},
        {"read-only card", "inserted=1\nfs=vfat\nwp=0\nro=1\n", false, EROFS, 0},
        {"write-protected card", "inserted=1\nfs=vfat\nwp=1\nro=0\n", false, EROFS, 0},
        {"folder taken by a file", kReadyCard, true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box(false);
        Card(box, 32ull << 30, c.card);
        if (c.blockFolder) box.write("/mnt/mmc/INF", "not a folder");
        const QOR_FILEMAN_INFO entries[] = {Entry("INF", 1, QOR_FILEMAN_ALLOC_RATIO, 60, 64 << 20, 0, 64 << 20, 1)};
        errno = 0;
        QOR_FILEMAN_HANDLE* h = Start(entries);
        if (c.err) {
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(errno, c.err);
            continue;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(QOR_FileMan_IsNeedFormat(h), c.needFormat);
        int rc = 0;
        const std::string n = Name(h, 1, Tm(2023, 1, 1, 0, 0, 0), "INF", "tmp", RECORD_PZR_MakeFileName, &rc);
        EXPECT_EQ(n.empty(), c.needFormat == 1);
        QOR_FileMan_DeInit(h);
    }
}

}  // namespace
