// The parking period's file on the first card (see app_park_event.h).
#include "app_park_event.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "app_ids.h"
#include "app_log.h"
#include "app_post.h"
#include "app_state.h"
#include "bb_time.h"
#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "settings_access.h"

namespace {

constexpr const char* kPath = APP_PARK_EVENT_FILE;
// Reads and writes of the file cover at most this many bytes; the buffers that read it hold one
// more, so a NUL ends the text even when all 128 bytes are filled.
constexpr int kSize = APP_PARK_EVENT_SIZE;
// "YYYY/MM/DD hh:mm:ss"
constexpr int kTimeLength = 19;

std::string HostPath()
{
    return BBPath(kPath);
}

bool FileExists()
{
    return BBFileExists(kPath);
}

ParkTime Now()
{
    struct tm tm {};
    Clock_GetSystemTimeTM(&tm);
    ParkTime t{};
    // struct tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2 and is
    // stored as 2024 and 3.
    t.year = tm.tm_year + 1900;
    t.month = uint8_t(tm.tm_mon + 1);
    t.day = uint8_t(tm.tm_mday);
    t.hour = uint8_t(tm.tm_hour);
    t.minute = uint8_t(tm.tm_min);
    t.second = uint8_t(tm.tm_sec);
    return t;
}

// "YYYY/MM/DD hh:mm:ss" and the line end.
void FormatTimeLine(const ParkTime& t, char* out, size_t size)
{
    std::snprintf(out, size, "%04d/%02d/%02d %02d:%02d:%02d\n", int(t.year), t.month, t.day, t.hour, t.minute,
                  t.second);
}

// Whether `p` starts with a time line of the record's own form.
bool IsTimeLine(const char* p)
{
    // The line end is part of the shape, so a match covers 20 characters. The loop returns at the
    // first character that differs, so a text that ends early fails at its NUL and nothing behind
    // it is read.
    static const char kShape[] = "dddd/dd/dd dd:dd:dd\n";
    for (int i = 0; kShape[i]; ++i) {
        const char c = p[i];
        if (kShape[i] == 'd' ? (c < '0' || c > '9') : c != kShape[i]) return false;
    }
    return true;
}

// False when fewer than six numbers are found, and *out is then left as it was. AppParkEventLoad
// relies on that: it passes zeroed times and does not look at the answer.
bool ParseTime(const std::string& line, ParkTime* out)
{
    int v[6] = {};
    if (std::sscanf(line.c_str(), "%04d/%02d/%02d %02d:%02d:%02d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    out->year = v[0];
    out->month = uint8_t(v[1]);
    out->day = uint8_t(v[2]);
    out->hour = uint8_t(v[3]);
    out->minute = uint8_t(v[4]);
    out->second = uint8_t(v[5]);
    return true;
}

// mktime reads the fields as local time and answers -1 for a time it cannot represent, which
// AppGetParkDuration tests for.
time_t CalendarSeconds(const ParkTime& t)
{
    struct tm tm = BBCalendarTime(t.year, t.month, t.day, t.hour, t.minute, t.second, -1);
    return std::mktime(&tm);
}

// The whole record written at offset 0 of the existing file; false (errno
// set) when it could not be opened.
bool WriteRecord(const char* record, int* writeError)
{
    // Without O_CREAT a missing file fails here, so AppParkEventSave creates it first. O_SYNC
    // makes the write return only once the data has been handed to the storage.
    const int fd = ::open(HostPath().c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) return false;
    // The 128 bytes go out in one call over the old ones and the file is never truncated, so its
    // length stays the same. A short write sets no errno and is reported as EIO.
    const ssize_t n = ::pwrite(fd, record, kSize, 0);
    *writeError = n == kSize ? 0 : (n < 0 ? errno : EIO);
    ::close(fd);
    // True means only that the file was opened; whether the write worked is in *writeError.
    return true;
}

// WriteRecord with its failure logged as "Park Event <openFailed> Error" or
// "Park Event <writeFailed> Error"; true when the record was written.
bool WriteRecordLogged(const char* record, const char* openFailed, const char* writeFailed)
{
    int writeError = 0;
    if (!WriteRecord(record, &writeError)) {
        // Taken before AppLog, whose own calls may change errno.
        const int err = errno;
        AppLog(-1, "Park Event %s Error. error:%d(%s)\n", openFailed, err, std::strerror(err));
        return false;
    }
    if (writeError) {
        AppLog(-1, "Park Event %s Error. error:%d(%s)\n", writeFailed, writeError, std::strerror(writeError));
        return false;
    }
    return true;
}

void Clear()
{
    // The file is kept and filled with NULs. AppParkEventLoad then finds an empty text, misses the
    // first line and answers 0, as it does without a file.
    const char zero[kSize] = {};
    if (WriteRecordLogged(zero, "Clear Open", "Clear Write")) AppLog(0, "Park Event Clear\n");
}

// The park period from `start` (zeros: none): no end yet, no events counted.
void NewParkPeriod(const ParkTime& start)
{
    // Two sets of counts exist: g_app's run while the period lasts, TARSK_INFO's hold the result
    // that is announced. Both go to 0 here, so nothing of an earlier period is carried over.
    g_tarskInfo.parkStartTime = start;
    g_tarskInfo.parkEndTime = ParkTime{};
    g_tarskInfo.parkGsensorEventNum = 0;
    g_tarskInfo.parkMotionEventNum = 0;
    g_app.parkGsensorCount = 0;
    g_app.parkMotionCount = 0;
}

// The two macros belong together: the arguments stand in the order of the format, and t is
// evaluated six times, so pass a plain variable.
#define PARK_TIME_FMT "%04d/%02d/%02d %02d:%02d:%02d"
#define PARK_TIME_ARGS(t) int((t).year), (t).month, (t).day, (t).hour, (t).minute, (t).second

}  // namespace

int AppParkEventFileCreate(const char* path)
{
    // Append mode creates a missing file but leaves an existing one's contents; ftruncate then
    // brings either to 128 bytes, padding with NULs or cutting the tail. If that fails it is only
    // logged, and the answer is still 1.
    FILE* f = std::fopen(BBPath(path).c_str(), "ab");
    if (!f) {
        AppLog(-1, "[Park Event] %s create failed errno(%d)\n", path, errno);
        return 0;
    }
    if (::ftruncate(fileno(f), kSize) != 0) AppLog(-1, "[Park Event] %s truncate error (%d)\n", path, errno);
    std::fclose(f);
    AppLog(0, "[Park Event] %s create\n", path);
    return 1;
}

void AppParkEventSave(void)
{
    // Record mode 1 is parking. In other modes a leftover file is blanked, so its counts are not
    // taken for those of a later period.
    if (g_tarskInfo.recordMode != 1) {
        if (FileExists()) Clear();
        return;
    }
    char first[64];
    FormatTimeLine(g_tarskInfo.parkStartTime, first, sizeof first);
    // With no event counted and sleep mode off nothing is written, and a file already there stays
    // as it is. With sleep mode on the period is saved even at counts of 0, which keeps its start
    // time.
    if (g_app.parkGsensorCount < 1 && g_app.parkMotionCount < 1 && GetSleepMode() == 0) {
        AppLog(3, "Park Event is none. skip save.\n");
        return;
    }
    if (!FileExists()) {
        AppParkEventFileCreate(kPath);
        AppLog(3, "Park Event File is not exist.\n");
    } else {
        const int fd = ::open(HostPath().c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            AppLog(-1, "Park Event File Open Error:%d(%s)\n", err, std::strerror(err));
        } else {
            char old[kSize + 1] = {};
            const ssize_t n = ::pread(fd, old, kSize, 0);
            ::close(fd);
            // A period that spans several power-ons keeps its first start;
            // only a time line of the record's form is taken, so a damaged
            // file cannot push the counts out of the record.
            if (n == kSize && old[0] != '\0' && IsTimeLine(old)) {
                // Copies the 19 characters and the line end, then closes the string at index 20.
                // The start from TARSK_INFO, formatted above, is thereby replaced by the one saved
                // first.
                std::memcpy(first, old, kTimeLength + 1);
                first[kTimeLength + 1] = '\0';
            }
            AppLog(3, "Park Event File is exist. power on:%s\n", first);
        }
    }
    const ParkTime now = Now();
    char record[kSize] = {};
    // `first` brings its own line end, hence no "\n" after %s. With counts 3 and 1 the text takes
    // 20 + 2 + 2 + 20 = 44 bytes; the rest stays NUL from the initialiser, so nothing of a longer
    // old record remains in the file.
    std::snprintf(record, sizeof record, "%s%d\n%d\n" PARK_TIME_FMT "\n", first, g_app.parkGsensorCount,
                  g_app.parkMotionCount, PARK_TIME_ARGS(now));
    if (!WriteRecordLogged(record, "Create", "Write")) return;
    AppLog(0, "Park Event Save. G:%d, M:%d, %s\n", g_app.parkGsensorCount, g_app.parkMotionCount, record);
}

int AppParkEventLoad(int keep)
{
    // Done before the file is looked at, so the early returns below leave a fresh period that
    // starts now with counts of 0.
    NewParkPeriod(Now());
    if (!FileExists()) {
        AppLog(3, "Park Event File is not exist.\n");
        return 0;
    }
    int gsensor = 0, motion = 0, result = 0;
    if (FILE* f = std::fopen(HostPath().c_str(), "rb")) {
        char text[kSize + 1] = {};
        const size_t n = std::fread(text, 1, kSize, f);
        const int readError = std::ferror(f) ? errno : 0;
        std::fclose(f);
        // The text ends at the first NUL; each line at its line end.
        const char* p = text;
        const char* end = text + strnlen(text, n);
        std::string lines[4];
        static const char* const kMissing[4] = {
            "Park Event File On Time Rear Error:%d(%s)\n", "Park Event File Gsensor Num Rear Error:%d(%s)\n",
            "Park Event File Motion Num Rear Error:%d(%s)\n", "Park Event File Off Time Rear Error:%d(%s)\n"};
        for (int i = 0; i < 4; ++i) {
            // A line that is missing ends the load before anything is stored, and before `keep` is
            // looked at, so the file is not cleared either. Only a missing fourth line is logged
            // as an error; a blanked file already stops at the first. A last line without a line
            // end is accepted.
            if (p >= end) {
                AppLog(i == 3 ? -1 : 3, kMissing[i], readError, std::strerror(readError));
                return 0;
            }
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            const char* stop = eol ? eol : end;
            lines[i].assign(p, stop);
            p = eol ? eol + 1 : end;
        }
        ParkTime start{}, stopTime{};
        ParseTime(lines[0], &start);
        ParseTime(lines[3], &stopTime);
        // atoi gives 0 for a line without digits, so such a count reads as no events.
        gsensor = std::atoi(lines[1].c_str());
        motion = std::atoi(lines[2].c_str());
        g_tarskInfo.parkStartTime = start;
        g_tarskInfo.parkEndTime = stopTime;
        g_tarskInfo.parkGsensorEventNum = gsensor;
        g_tarskInfo.parkMotionEventNum = motion;
        AppLog(0, "Park Event Load. G:%d, M:%d, " PARK_TIME_FMT " ~ " PARK_TIME_FMT "\n", gsensor, motion,
               PARK_TIME_ARGS(start), PARK_TIME_ARGS(stopTime));
        result = gsensor > 0 || motion > 0 ? 1 : 0;
    } else {
        const int err = errno;
        AppLog(-1, "Park Event File Open(%s) Error:%d(%s)\n", kPath, err, std::strerror(err));
    }
    // With `keep` the running counts go on from the file: a saved 3 becomes 4 at the next shock.
    // Without it they stay at the 0 set above, and the loaded counts remain in TARSK_INFO for the
    // notice.
    if (keep) {
        g_app.parkGsensorCount = gsensor;
        g_app.parkMotionCount = motion;
        AppLog(0, "Park Event Start Number G:%d, M:%d\n", gsensor, motion);
        return result;
    }
    Clear();
    return result;
}

void AppParkEventEnd(void)
{
    // The finished counts must be copied before the running ones are zeroed. TARSK_INFO keeps them
    // until AppParkEventNotiWithoutGUI has used them or a new period begins.
    g_tarskInfo.parkEndTime = Now();
    g_tarskInfo.parkGsensorEventNum = g_app.parkGsensorCount;
    g_tarskInfo.parkMotionEventNum = g_app.parkMotionCount;
    g_app.parkGsensorCount = 0;
    g_app.parkMotionCount = 0;
    AppLog(0, "Park Event:%d, Motion:%d, ON:" PARK_TIME_FMT " ~ OFF:" PARK_TIME_FMT "\n",
           g_tarskInfo.parkGsensorEventNum, g_tarskInfo.parkMotionEventNum, PARK_TIME_ARGS(g_tarskInfo.parkStartTime),
           PARK_TIME_ARGS(g_tarskInfo.parkEndTime));
    if (!FileExists()) return;
    if (::unlink(HostPath().c_str()) == 0) {
        AppLog(3, "Park Event File Delete Success. - %s\n", kPath);
    } else {
        const int err = errno;
        AppLog(-1, "Park Event File Delete(%s) Error:%d(%s)\n", kPath, err, std::strerror(err));
    }
    // Reached after a failed delete as well; only the case without a file returns earlier.
    BBCardSync();
}

int AppParkEventNotiWithoutGUI(void)
{
    const int gsensor = g_tarskInfo.parkGsensorEventNum;
    const int motion = g_tarskInfo.parkMotionEventNum;
    AppLog(0, "AppParkEventNotiWithoutGUI gsensor:%d, motion:%d\n", gsensor, motion);
    int result = 0;
    if (GetParkEventNotiTypeValue() > 0 && (gsensor > 0 || motion > 0)) {
        AppSendUiMsgParam2(APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, gsensor, motion);
        result = 1;
    }
    // Runs even when the setting suppressed the notice, so a second call finds counts of 0 and
    // posts nothing.
    NewParkPeriod(ParkTime{});
    return result;
}

int AppGetParkDuration(void)
{
    const ParkTime& on = g_tarskInfo.parkStartTime;
    const ParkTime& off = g_tarskInfo.parkEndTime;
    AppLog(0, "Park Duration ON:" PARK_TIME_FMT " ~ OFF:" PARK_TIME_FMT "\n", PARK_TIME_ARGS(on), PARK_TIME_ARGS(off));
    const time_t start = CalendarSeconds(on);
    const time_t end = CalendarSeconds(off);
    // Both conversions must succeed and the end must be later: 08:00:00 to 09:30:10 on one day
    // gives 5410 seconds, while equal times count as an error and give 0.
    if (start != time_t(-1) && end != time_t(-1) && start < end) {
        const int seconds = int(end - start);
        AppLog(0, "Park Duration : %d\n", seconds);
        return seconds;
    }
    AppLog(-1, "AppGetParkDuration Error\n");
    return 0;
}
