// Pipeline layer: the storage split of the cards and their file managers
// (set-up, refresh and release), and the newest recording's time that the
// supervisor takes for its clock.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "record.h"
#include "record_pzr.h"
#include "record_pzr_file.h"
#include "record_report.h"
#include "thumbdb.h"

namespace {

// One slot per card, null while that card has no manager. RECORD_PZR_SD_Init fills both slots and
// RECORD_PZR_FileMan_DeInit empties them, while refresh and handle look-ups may load them in
// between. The atomic keeps each load or swap of the pointer whole.
std::atomic<QOR_FILEMAN_HANDLE*> fileman[2] = {{nullptr}, {nullptr}};

// Matches a folder name such as 12345678_123456: a run of digits, an underscore and six more
// digits.
const char* const kFolderPattern = "^[0-9]{8}+_[0-9]{6}$";
// Matches a name such as 12345678_123456_INF_1.MP4. The tag is capitals, the digit after it runs
// from 1 to 9, so 0 is refused, and the last character of the extension may be a letter or a
// digit.
const char* const kFilePattern = "^[0-9]{8}+_[0-9]{6}+_[A-Z]{3}+_[1-9]{1}\\.[A-Z]{2}[A-Z0-9]{1}$";
// Adjacent literals join into one pattern, so the odd line breaks change nothing. It accepts
// .KRQ_REC_RESERVED0001.SYS: the prefix below, four digits and the extension. These three
// constants have to change together.
const char* const kReservePattern =
    "^.[K]{1}[R]{1}[Q]{1}+_[R]{1}[E]{1}[C]{1}+_[R]{1}[E]{1}[S]{1}[E]{1}[R]{1}[V]{1}[E]{1}[A-Z0-9]{1}[0-9]{4}\\.[S]{1}["
    "Y]{1}["
    "S]{1}$";
const char* const kReserveExt = "SYS";
// Seventeen characters long. The entry builder passes that length as a plain number, so a new
// prefix needs a new m_reservePrefixLen too.
const char* const kReservePrefix = ".KRQ_REC_RESERVED";
// Indexed by card number, in the same order as the manager slots.
const char* const kMounts[2] = {"/mnt/mmc", "/mnt/mmc1"};
// 200 MiB (200 * 1048576), handed over in the shared record that the first card alone receives.
constexpr int64_t kSharedMinFree = 209715200;
// 5 MiB (5 * 1048576). Both JPEG entries use it as their free-space floor, where the other folders
// use their configured file size.
constexpr int64_t kJpegMinFree = 5242880;

// Unlisted codes, such as the -1 that RECORD_PZR_SD_Init passes for three of its cameras, give
// "NON", so the result is never null and can go straight into a %s.
const char* ResolutionName(int code)
{
    switch (code) {
        case 0:
            return "FHD";
        case 1:
            return "HD";
        case 2:
            return "D1";
        case 3:
            return "QHD";
        case 4:
            return "UHD";
        case 5:
            return "SFHD";
        default:
            return "NON";
    }
}

// Flattens the settings block into a parameter set passed by value: sdRatio[0] becomes the sd1_
// fields and sdRatio[1] the sd2_ fields. The fixed sizes exist once and serve both cards, and just
// element 0 of each is taken over.
FileManParam BuildParam(const QUONTA_INFO* q)
{
    FileManParam p;
    // Cleared first, so whatever is not assigned below reads as zero.
    memset(&p, 0, sizeof(p));
    p.fixedEnable = q->fixedEnable;
    p.memoryManage = q->memoryManage;
    p.fixedDrv[0] = q->fixedSize.fixedDrv[0];
    p.fixedEvt[0] = q->fixedSize.fixedEvt[0];
    p.fixedPark[0] = q->fixedSize.fixedPark[0];
    p.fixedUser[0] = q->fixedSize.fixedUser[0];
    p.fixedJpeg[0] = q->fixedSize.fixedJpeg[0];
    p.fixedParkEvt[0] = q->fixedSize.fixedParkEvt[0];
    const QUONTA_SD_RATIO& a = q->sdRatio[0];
    p.sd1_ratioDrive = a.ratioDrive;
    p.sd1_ratioPark = a.ratioPark;
    p.sd1_ratioEvent = a.ratioEvent;
    p.sd1_ratioManual = a.ratioManual;
    p.sd1_numManual = a.numManual;
    p.sd1_numEventJpeg = a.numEventJpeg;
    p.sd1_numUserJpeg = a.numUserJpeg;
    p.sd1_infEnable = a.infEnable;
    p.sd1_evtEnable = a.evtEnable;
    p.sd1_parkEnable = a.parkEnable;
    p.sd1_userEnable = a.userEnable;
    p.sd1_ejpegEnable = a.ejpegEnable;
    p.sd1_ujpegEnable = a.ujpegEnable;
    const QUONTA_SD_RATIO& b = q->sdRatio[1];
    p.sd2_ratioDrive = b.ratioDrive;
    p.sd2_ratioPark = b.ratioPark;
    p.sd2_ratioEvent = b.ratioEvent;
    p.sd2_ratioManual = b.ratioManual;
    p.sd2_numManual = b.numManual;
    p.sd2_numEventJpeg = b.numEventJpeg;
    p.sd2_numUserJpeg = b.numUserJpeg;
    p.sd2_infEnable = b.infEnable;
    p.sd2_evtEnable = b.evtEnable;
    p.sd2_parkEnable = b.parkEnable;
    p.sd2_userEnable = b.userEnable;
    p.sd2_ejpegEnable = b.ejpegEnable;
    p.sd2_ujpegEnable = b.ujpegEnable;
    return p;
}

void DumpParam(const FileManParam& p)
{
// The field name is turned into the log label, so the label cannot drift from the member that is
// read. Values go through %d, so a field wider than int would need a cast.
#define DUMP(field) RECORD_PZR_Log(3, "FileMan param.%-16s = %d\n", #field, p.field)
    DUMP(fixedEnable);
    DUMP(memoryManage);
    DUMP(fixedDrv[0]);
    DUMP(fixedEvt[0]);
    DUMP(fixedPark[0]);
    DUMP(fixedUser[0]);
    DUMP(fixedJpeg[0]);
    DUMP(fixedParkEvt[0]);
    DUMP(sd1_ratioDrive);
    DUMP(sd1_ratioPark);
    DUMP(sd1_ratioEvent);
    DUMP(sd1_ratioManual);
    DUMP(sd1_numManual);
    DUMP(sd1_numEventJpeg);
    DUMP(sd1_numUserJpeg);
    DUMP(sd1_infEnable);
    DUMP(sd1_evtEnable);
    DUMP(sd1_parkEnable);
    DUMP(sd1_userEnable);
    DUMP(sd1_ejpegEnable);
    DUMP(sd1_ujpegEnable);
    DUMP(sd2_ratioDrive);
    DUMP(sd2_ratioPark);
    DUMP(sd2_ratioEvent);
    DUMP(sd2_ratioManual);
    DUMP(sd2_numManual);
    DUMP(sd2_numEventJpeg);
    DUMP(sd2_numUserJpeg);
    DUMP(sd2_infEnable);
    DUMP(sd2_evtEnable);
    DUMP(sd2_parkEnable);
    DUMP(sd2_userEnable);
    DUMP(sd2_ejpegEnable);
    DUMP(sd2_ujpegEnable);
#undef DUMP
}

// Logs the first n entries. The 64-bit fields are cast to long long because int64_t may be plain
// long, which %lld does not accept portably.
void DumpEntries(int card, const QOR_FILEMAN_INFO* e, int n)
{
    for (int i = 0; i < n; ++i) {
        const char* t = card == 0 ? "filemanInfoSD1" : "filemanInfoSD2";
        RECORD_PZR_Log(3, "%s[%d].m_mainPath         - %s\n", t, i, e[i].m_mainPath);
        RECORD_PZR_Log(3, "%s[%d].m_useNewfolder      - %d\n", t, i, e[i].m_useNewfolder);
        RECORD_PZR_Log(3, "%s[%d].m_ratio             - %d\n", t, i, e[i].m_ratio);
        RECORD_PZR_Log(3, "%s[%d].m_sizeAllocType     - %d\n", t, i, e[i].m_sizeAllocType);
        RECORD_PZR_Log(3, "%s[%d].m_fileSize          - %lld\n", t, i, static_cast<long long>(e[i].m_fileSize));
        RECORD_PZR_Log(3, "%s[%d].m_fileNum           - %lld\n", t, i, static_cast<long long>(e[i].m_fileNum));
        RECORD_PZR_Log(3, "%s[%d].m_minFreeSize       - %lld\n", t, i, static_cast<long long>(e[i].m_minFreeSize));
        RECORD_PZR_Log(3, "%s[%d].m_fileNumPerFolder  - %d\n", t, i, e[i].m_fileNumPerFolder);
        RECORD_PZR_Log(3, "%s[%d].m_useRename         - %d\n", t, i, e[i].m_useRename);
        RECORD_PZR_Log(3, "%s[%d].m_recMode          - %d\n", t, i, e[i].m_recMode);
        RECORD_PZR_Log(3, "%s[%d].m_enableFileLoggin  - %d\n", t, i, e[i].m_enableFileLoggin);
        RECORD_PZR_Log(3, "%s[%d].m_NoNameFeatureCheck - %d\n", t, i, e[i].m_NoNameFeatureCheck);
    }
}

// The newest file of a card, when later than *newest, becomes *newest.
void TakeNewest(int card, QOR_FILEMAN_HANDLE* h, struct tm* newest, bool* found)
{
    char path[QOR_FILEMAN_PATH_MAX];
    const char* sd = card == 0 ? "SD1" : "SD2";
    // A card without a latest file leaves *newest and *found as they were, so it has no say in the
    // result.
    if (!QOR_FileMan_GetLatestFilePath(h, path, sizeof(path))) {
        RECORD_PZR_Log(0, "%s Filemanager last file:NULL\n", sd);
        return;
    }
    RECORD_PZR_Log(0, "%s Filemanager last file:%s\n", sd, path);
    struct tm t;
    // A file whose time cannot be read is no candidate either.
    if (RECORD_PZR_GetFileTime(path, &t) != 0) return;
    RECORD_PZR_Log(0, "RECORD_PZR_FileMan_Init() filetime %d-%d-%d %d:%d:%d struct %d-%d-%d %d:%d:%d\n", t.tm_year,
                   t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, newest->tm_year, newest->tm_mon, newest->tm_mday,
                   newest->tm_hour, newest->tm_min, newest->tm_sec);
    // The first candidate is taken without a comparison, since *newest is still all zero then.
    // Later ones replace it when they are not older: with 10:00:00 held and 10:00:05 offered, the
    // comparison gives 1 and the new time wins. A tie replaces it with an equal time.
    if (!*found || RECORD_PZR_CompareTime(newest, &t)) {
        *newest = t;
        *found = true;
        RECORD_PZR_Log(0, "RECORD_PZR_FileMan_Init() TMCompare not zero\n");
    } else {
        RECORD_PZR_Log(0, "RECORD_PZR_FileMan_Init() TMCompare is zero\n");
    }
}

// Starts one card's manager: 0 started or skipped, 1 needs format, -1 card error.
int StartCard(int card, const QOR_FILEMAN_INFO* entries, int n, const QOR_FILEMAN_SHARED* shared,
              QOR_FILEMAN_HANDLE** handle)
{
    const char* sd = card == 0 ? "SD1" : "SD2";
    *handle = QOR_FileMan_Init(kMounts[card], entries, n, 0, shared);
    if (!*handle) {
        // Saved at once, because the log calls below may overwrite errno before it is tested.
        const int err = errno;
        if (card == 0)
            RECORD_PZR_Log(-1, "\33[33m\n\nQOR_FileMan_Init SD1 Fail!!. check SD card!\n\n\33[0m");
        else
            RECORD_PZR_Log(-1, "QOR_FileMan_Init SD2 Fail!!. check SD2 is empty.\n");
        // No card or a read-only one: formatting cannot help.
        if (err == ENODEV || err == EROFS || err == EINVAL) return -1;
    }
    // A null handle that gets this far failed for a reason other than the three above, and is
    // treated like a card that asks for a format. The null test comes first, so the format query
    // never receives a null handle.
    if (!*handle || QOR_FileMan_IsNeedFormat(*handle) > 0) {
        RECORD_PZR_Log(-1, "----------------------------------------\n");
        RECORD_PZR_Log(-1, " FileMan Init - Error. %s need format. \n", sd);
        RECORD_PZR_Log(-1, "----------------------------------------\n");
        // Released, so that the set-up after the format starts afresh.
        QOR_FileMan_DeInit(*handle);
        *handle = nullptr;
        // The same value for both cards. RECORD_PZR_FileMan_Init turns it into 2 for the second
        // one.
        return 1;
    }
    return 0;
}

}  // namespace

// The constant 0 keeps RECORD_PZR_SD_Init on the file manager path. Any other value would make it
// return -1 before a card is touched.
int vflist_supported(void*)
{
    return 0;
}

// Writes one entry per folder in use, packed from index 0, and returns their number, at most six;
// later elements stay unwritten. A folder's index therefore depends on what is enabled: with just
// events (share 20) and manual recordings on, EVENT is entry 0, USER is entry 1 and the result is
// 2. Look a folder up by m_recMode, not by position.
int RECORD_PZR_FileMan_Entries(int card, const FileManParam& p, QOR_FILEMAN_INFO entries[QOR_FILEMAN_MAX_ENTRIES])
{
    const bool first = card == 0;
    const int32_t ratioDrive = first ? p.sd1_ratioDrive : p.sd2_ratioDrive;
    const int32_t ratioEvent = first ? p.sd1_ratioEvent : p.sd2_ratioEvent;
    const int32_t ratioPark = first ? p.sd1_ratioPark : p.sd2_ratioPark;
    const int32_t ratioManual = first ? p.sd1_ratioManual : p.sd2_ratioManual;
    const int32_t numManual = first ? p.sd1_numManual : p.sd2_numManual;
    const int32_t numEventJpeg = first ? p.sd1_numEventJpeg : p.sd2_numEventJpeg;
    const int32_t numUserJpeg = first ? p.sd1_numUserJpeg : p.sd2_numUserJpeg;
    // Parallel to rows below: enable[i] switches rows[i], so both lists must keep the same order.
    const int32_t enable[6] = {
        first ? p.sd1_infEnable : p.sd2_infEnable,     first ? p.sd1_evtEnable : p.sd2_evtEnable,
        first ? p.sd1_parkEnable : p.sd2_parkEnable,   first ? p.sd1_userEnable : p.sd2_userEnable,
        first ? p.sd1_ejpegEnable : p.sd2_ejpegEnable, first ? p.sd1_ujpegEnable : p.sd2_ujpegEnable,
    };
    struct Row {
        const char* folder;
        // A separate bit per row. It tells the two JPEG rows apart, which share a folder name.
        int recMode;
        int allocType;
        int32_t ratio;
        int64_t fileSize;
        int64_t fileNum;
        int64_t minFree;
        int32_t perFolder;
        // Second condition besides the enable switch: a continuous, event or park folder with a
        // share of 0 is left out even when enabled.
        bool counts;
        bool recovery;
    };
    // The second card's continuous, event and park folders are not sized.
    const bool sized = first;
    // A manual count of 0 keeps manual recordings by share instead, as the
    // storage allocation report counts them.
    const bool manualCounted = numManual > 0;
    // The USER row changes kind with the manual count: 20 gives allocation by count with 20 files
    // and share 0, while 0 gives allocation by ratioManual with file number 0. The second card's
    // first three rows get file size 0 but keep the configured size as their free-space floor.
    const Row rows[6] = {
        {"INF", 1, QOR_FILEMAN_ALLOC_RATIO, ratioDrive, sized ? p.fixedDrv[0] : 0, 0, p.fixedDrv[0], 10,
         ratioDrive != 0, first},
        {"EVENT", 2, QOR_FILEMAN_ALLOC_RATIO, ratioEvent, sized ? p.fixedEvt[0] : 0, 0, p.fixedEvt[0], 10,
         ratioEvent != 0, first},
        {"PARK", 4, QOR_FILEMAN_ALLOC_RATIO, ratioPark, sized ? p.fixedPark[0] : 0, 0, p.fixedPark[0], 10,
         ratioPark != 0, first},
        {"USER", 8, manualCounted ? QOR_FILEMAN_ALLOC_COUNT : QOR_FILEMAN_ALLOC_RATIO, manualCounted ? 0 : ratioManual,
         p.fixedUser[0], manualCounted ? numManual : 0, p.fixedUser[0], 10, true, first},
        {"JPEG", 16, QOR_FILEMAN_ALLOC_COUNT, 0, p.fixedJpeg[0], numEventJpeg, kJpegMinFree, 50, true, false},
        {"JPEG", 32, QOR_FILEMAN_ALLOC_COUNT, 0, p.fixedJpeg[0], numUserJpeg, kJpegMinFree, 50, true, false},
    };
    int n = 0;
    for (int i = 0; i < 6; ++i) {
        // A skipped row does not advance n, which keeps the entries free of gaps.
        if (enable[i] <= 0 || !rows[i].counts) continue;
        QOR_FILEMAN_INFO& e = entries[n];
        memset(&e, 0, sizeof(e));
        e.m_mainPath = rows[i].folder;
        e.m_useNewfolder = 0;
        e.m_ratio = rows[i].ratio;
        e.m_sizeAllocType = rows[i].allocType;
        e.m_fileSize = rows[i].fileSize;
        e.m_fileNum = rows[i].fileNum;
        e.m_minFreeSize = rows[i].minFree;
        e.m_fileNumPerFolder = rows[i].perFolder;
        // One switch for both cards and every folder, not a per-row choice.
        e.m_useRename = p.fixedEnable > 0;
        e.m_recMode = rows[i].recMode;
        e.m_folderPattern = kFolderPattern;
        e.m_filePattern = kFilePattern;
        e.m_reservePattern = kReservePattern;
        e.m_reserveExt = kReserveExt;
        // The length of kReservePrefix, followed by the four digits that kReservePattern expects.
        e.m_reservePrefixLen = 17;
        e.m_reserveDigits = 4;
        e.m_reservePrefix = kReservePrefix;
        e.m_fixedSize = e.m_fileSize;
        e.m_enableFileLoggin = 0;
        // Set for the first card's four recording folders; JPEG folders and the whole second card
        // get null.
        e.m_recovery = rows[i].recovery ? RECORD_PZR_FileMan_Recovery : nullptr;
        ++n;
    }
    return n;
}

// Returns 1 when a is earlier than or equal to b, and 0 when a is later. It is a yes-or-no answer,
// not a three-way order.
int RECORD_PZR_CompareTime(const struct tm* a, const struct tm* b)
{
    // Copies, because mktime normalises the structure it is given and the arguments are const.
    struct tm ca = *a, cb = *b;
    return difftime(mktime(&ca), mktime(&cb)) <= 0 ? 1 : 0;
}

// Returns 0 when set up, 1 or 2 when the first or second card needs a format, and -1 when the
// first card cannot be used. A second card that fails with -1 is tolerated and leaves *handle2
// null. The mode affects just the log here.
int RECORD_PZR_FileMan_Init(void*, int mode, QOR_FILEMAN_HANDLE** handle1, QOR_FILEMAN_HANDLE** handle2,
                            RECORD_FILEMAN_RESULT out, FileManParam p)
{
    RECORD_PZR_Log(0, "FileMan Init - Start(0x%x). Manage:%d, Fixed:%d\n", mode, p.memoryManage, p.fixedEnable);
    RECORD_PZR_Log(0, "SD1 ratio - Drive:%d, Event:%d, Park:%d, Manual:%d(%d), EJpeg:%d, UJpeg:%d\n", p.sd1_ratioDrive,
                   p.sd1_ratioEvent, p.sd1_ratioPark, p.sd1_ratioManual, p.sd1_numManual, p.sd1_numEventJpeg,
                   p.sd1_numUserJpeg);
    RECORD_PZR_Log(0, "SD1 enable - Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", p.sd1_infEnable,
                   p.sd1_evtEnable, p.sd1_parkEnable, p.sd1_userEnable, p.sd1_ejpegEnable, p.sd1_ujpegEnable);
    RECORD_PZR_Log(0, "SD2 ratio - Drive:%d, Event:%d, Park:%d, Manual:%d(%d), EJpeg:%d, UJpeg:%d\n", p.sd2_ratioDrive,
                   p.sd2_ratioEvent, p.sd2_ratioPark, p.sd2_ratioManual, p.sd2_numManual, p.sd2_numEventJpeg,
                   p.sd2_numUserJpeg);
    RECORD_PZR_Log(0, "SD2 enable - Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", p.sd2_infEnable,
                   p.sd2_evtEnable, p.sd2_parkEnable, p.sd2_userEnable, p.sd2_ejpegEnable, p.sd2_ujpegEnable);
    RECORD_PZR_Log(0, "size Drive:%d(%dM), Evt:%d(%dM), Park:%d(%dM), User:%d(%dM), Jpeg:%d(%dK)\n", p.fixedDrv[0],
                   p.fixedDrv[0] >> 20, p.fixedEvt[0], p.fixedEvt[0] >> 20, p.fixedPark[0], p.fixedPark[0] >> 20,
                   p.fixedUser[0], p.fixedUser[0] >> 20, p.fixedJpeg[0], p.fixedJpeg[0] >> 10);
    // Stays in place unless the first card's manager starts, so a caller can see 9999 after an
    // early return or when that card has no entries.
    if (out.fileCount) *out.fileCount = 9999;
    *handle1 = *handle2 = nullptr;

    QOR_FILEMAN_INFO sd1[QOR_FILEMAN_MAX_ENTRIES], sd2[QOR_FILEMAN_MAX_ENTRIES];
    const int n1 = RECORD_PZR_FileMan_Entries(0, p, sd1);
    const int n2 = RECORD_PZR_FileMan_Entries(1, p, sd2);
    // Finds where a mode landed in the packed entries, or -1 when its folder was left out. The
    // result is used for the log alone.
    auto position = [](const QOR_FILEMAN_INFO* e, int n, int recMode) {
        for (int i = 0; i < n; ++i)
            if (e[i].m_recMode == recMode) return i;
        return -1;
    };
    auto info = [&](const char* sd, const QOR_FILEMAN_INFO* e, int n) {
        RECORD_PZR_Log(0, "%s Info - Total:%d, Drive:%d, Event:%d, Park:%d, Manual:%d, EJpeg:%d, UJpeg:%d\n", sd, n,
                       position(e, n, 1), position(e, n, 2), position(e, n, 4), position(e, n, 8), position(e, n, 16),
                       position(e, n, 32));
    };
    bool found = false;
    struct tm newest;
    memset(&newest, 0, sizeof(newest));

    if (n1 > 0) {
        DumpEntries(0, sd1, n1);
        RECORD_PZR_Log(0, "filemanSharredInfo.m_sharedRecMode_0    - 0x%x\n", 1);
        RECORD_PZR_Log(0, "filemanSharredInfo.m_minRetentionSize_0 - %d\n", 1073741824);
        RECORD_PZR_Log(0, "filemanSharredInfo.m_sharedRecMode_1    - 0x%x\n", 4);
        RECORD_PZR_Log(0, "filemanSharredInfo.m_minRetentionSize_1 - %d\n", 536870912);
        RECORD_PZR_Log(0, "filemanSharredInfo.m_activeRecMode      - 0x%x\n", mode == 1 ? 1 : 4);
        info("SD1", sd1, n1);
        RECORD_PZR_Log(0, "File manager set fixed type\n");
        QOR_FILEMAN_SHARED shared;
        memset(&shared, 0, sizeof(shared));
        shared.m_minFreeSize = kSharedMinFree;
        const int r = StartCard(0, sd1, n1, &shared, handle1);
        // Trouble with the first card ends the set-up here, before the second card is started or
        // the removal callback is set.
        if (r != 0) return r;
        TakeNewest(0, *handle1, &newest, &found);
    } else {
        info("SD1", sd1, n1);
        RECORD_PZR_Log(0, "QOR_FileMan_Init SD1 Skip. Total:%d\n", n1);
    }

    if (n2 > 0) {
        DumpEntries(1, sd2, n2);
        info("SD2", sd2, n2);
        const int r = StartCard(1, sd2, n2, nullptr, handle2);
        // The first card's manager may already be running at this point and stays in *handle1 for
        // the caller to own.
        if (r > 0) return 2;
        if (r == 0) TakeNewest(1, *handle2, &newest, &found);
    } else {
        info("SD2", sd2, n2);
        RECORD_PZR_Log(0, "QOR_FileMan_Init SD2 Skip. Total:%d\n", n2);
    }

    // Reached when neither card asked for a format and the first had no error, even if both were
    // skipped for lack of entries.
    QOR_FileMan_SetRecFileRemovedCB(RECORD_PZR_FileRemovedCallback);
    // Without a recording the caller's structure is left alone, so its zeros keep meaning "none".
    if (found && out.newest) *out.newest = newest;
    RECORD_PZR_Log(3, "last file %04d-%02d-%02d %02d:%02d:%02d\n", found ? newest.tm_year + 1900 : 0,
                   found ? newest.tm_mon + 1 : 0, newest.tm_mday, newest.tm_hour, newest.tm_min, newest.tm_sec);
    if (*handle1 && out.fileCount) *out.fileCount = (*handle1)->m_fileCount;
    RECORD_PZR_Log(0, "FileMan Init - End(fileCount:%d)\n", out.fileCount ? *out.fileCount : 0);
    return 0;
}

// Does nothing and returns 0 while either slot holds a manager, leaving *fileCount unwritten.
// Changed settings therefore take effect only after RECORD_PZR_FileMan_DeInit.
int RECORD_PZR_SD_Init(int mode, BB_TM, int* fileCount)
{
    if (vflist_supported(nullptr)) {
        // The file-list backend is not part of this system.
        RECORD_PZR_Log(-1, "SD Init - file-list backend not available\n");
        return -1;
    }
    RECORD_PZR_Log(3, "SD Init - Start(0x%x)\n", mode);
    if (fileman[0] || fileman[1]) return 0;

    const FileManParam p = BuildParam(RecordGetInfo());
    char cams[4][32];
    const int codes[4] = {0, -1, -1, -1};
    for (int i = 0; i < 4; ++i) snprintf(cams[i], sizeof(cams[i]), "%dth Cam %s", i, ResolutionName(codes[i]));
    RECORD_PZR_Log(0, "\33[1m\33[31m<< %s + %s + %s + %s Fixed >>\n\33[0m", cams[0], cams[1], cams[2], cams[3]);
    DumpParam(p);

    struct tm newest;
    // Year 0 serves below as the mark for "no recording found".
    memset(&newest, 0, sizeof(newest));
    int count = 0;
    QOR_FILEMAN_HANDLE* h1 = nullptr;
    QOR_FILEMAN_HANDLE* h2 = nullptr;
    // No return lies between start and stop, so the pair stays balanced whatever the set-up
    // reports.
    RecordVpmStart();
    const int result = RECORD_PZR_FileMan_Init(nullptr, mode, &h1, &h2, {&newest, &count}, p);
    RecordVpmStop();
    // Stored before the result is judged. After a 2 the first card's manager can thus be running
    // in slot 0, where RECORD_PZR_FileMan_DeInit finds it; a new attempt needs that release first,
    // or the check at the top returns 0.
    fileman[0] = h1;
    fileman[1] = h2;
    if (fileCount) *fileCount = count;

    if (newest.tm_year != 0)
        RECORD_PZR_Log(0, "Last file time : %4d-%02d-%02d %02d:%02d:%02d\n", newest.tm_year + 1900, newest.tm_mon + 1,
                       newest.tm_mday, newest.tm_hour, newest.tm_min, newest.tm_sec);
    // Also when there is none (all zero): the supervisor then keeps its clock.
    RecordSendTarskRtc(&newest);

    if (result > 0) {
        RECORD_PZR_Log(-1, "SD Init - Error. Need Format(%d)\n", result);
        return result;
    }
    if (result < 0) {
        RECORD_PZR_Log(-1, "SD Init - Error. Check SD card(%d)\n", result);
        return result;
    }
    // Possible with result 0: no folder is enabled on either card, or the first card has none and
    // the second failed to start.
    if (!h1 && !h2) {
        RECORD_PZR_Log(-1, "check out storage\n");
        RECORD_PZR_Log(-1, "SD Error. Check or Format SD\n");
        return -1;
    }
    RECORD_PZR_Log(3, "SD Init - End(fileCount:%d)\n", count);

    // Done last, after at least one manager is up. Closing first means the open does not add to
    // databases left from an earlier set-up.
    thumb_db_close_all();
    thumb_db_open(nullptr);
    RECORD_PZR_Log(3, "SD Init - thumbnails for %d file(s)\n", RECORD_PZR_GetTotalFileNum(0));
    return 0;
}

void RECORD_PZR_FileMan_Refresh(void)
{
    // Each slot is loaded once into p, so the null test and the call see the same pointer even if
    // a release swaps the slot meanwhile.
    for (auto& h : fileman)
        if (QOR_FILEMAN_HANDLE* p = h.load()) QOR_FileMan_Refresh(p);
}

void RECORD_PZR_FileMan_DeInit(void)
{
    RECORD_PZR_Log(3, "FileMan DeInit - Start\n");
    // The slot is emptied before the manager is released, so later look-ups get null and a second
    // release cannot pick up the same handle.
    for (auto& h : fileman) QOR_FileMan_DeInit(h.exchange(nullptr));
    RECORD_PZR_Log(3, "FileMan DeInit - End\n");
}

// The range is tested before indexing. Null also means that the card has no manager now, so
// callers have to test the result.
void* RECORD_PZR_FileManHandle(int card)
{
    return card == 0 || card == 1 ? fileman[card].load() : nullptr;
}
