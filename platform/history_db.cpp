/*
 * Keeps the latest drive and GPS values in one mutex-guarded state and turns them into timestamped
 * text lines appended to two files on the card. The setters only store values;
 * history_data_setinfo compares them with the last written ones and does the appending, and an
 * append that pushes a file past its limit cuts it down. Recording needs history_init first, and
 * suspend or terminate turns history_data_setinfo into a no-op. Backup, restore and the sync calls
 * work on the files alone and ignore those flags.
 */
#include "history_db.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "card_fs.h"
#include "card_path.h"
#include "trace.h"

namespace {

constexpr const char* kModule = "history";
// An unchanged pair of records is skipped 59999 ms after the last write and written again at 60000
// ms.
constexpr uint64_t kRepeatMs = 60000;

struct Drive {
    int drive = 0, event = 0, parkEvent = 0, drive2 = 0, off = 0;
    // A field left out of this comparison would reach the file only with another change or the
    // minute's repeat.
    bool operator==(const Drive& o) const
    {
        return drive == o.drive && event == o.event && parkEvent == o.parkEvent && drive2 == o.drive2 && off == o.off;
    }
};
struct Gps {
    int drive = 0, fix = 0, speed = 0, north = 0, east = 0;
    float latitude = 0, longitude = 0;
    // Coordinates compare exactly, so a change too small for the four printed decimals still
    // causes a record.
    bool operator==(const Gps& o) const
    {
        return drive == o.drive && fix == o.fix && speed == o.speed && north == o.north && east == o.east &&
               latitude == o.latitude && longitude == o.longitude;
    }
};

struct State {
    std::mutex m;
    bool initialised = false;
    bool suspended = false;
    Drive drive, lastDrive;
    Gps gps, lastGps;
    // While false, the next history_data_setinfo writes whatever the values are, since lastDrive
    // and lastGps hold nothing comparable yet.
    bool written = false;
    uint64_t lastWriteMs = 0;
};

State& S()
{
    static State s;
    return s;
}

// A database is below HISTORY_DB_MAX_BYTES plus one record; a file far
// larger is not one of ours.
constexpr size_t kReadMax = 4 * HISTORY_DB_MAX_BYTES;

// The databases live on the card: read and written without following links
// (card_path.h). The backup copies live in the unit's own folder.
bool ReadWhole(const std::string& unitPath, std::string* out)
{
    // Both branches fail above kReadMax; the one below may then leave part of the text in out, so
    // callers use it only on true.
    if (!BBCardMountOf(unitPath).empty()) return BBCardReadFile(unitPath, out, kReadMax);
    FILE* f = std::fopen(BBPath(unitPath).c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    out->clear();
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= kReadMax) out->append(buf, n);
    const bool ok = !std::ferror(f) && out->size() <= kReadMax;
    std::fclose(f);
    return ok;
}

bool WriteWhole(const std::string& unitPath, const std::string& text)
{
    if (!BBCardMountOf(unitPath).empty()) {
        const std::string dir = unitPath.substr(0, unitPath.rfind('/'));
        return BBCardMakeFolder(dir) == 0 && BBCardWriteFile(unitPath, text.data(), text.size()) == 0;
    }
    const std::string host = BBPath(unitPath);
    ::mkdir(host.substr(0, host.rfind('/')).c_str(), 0755);
    // write_file reports success as nonzero, the card calls above as 0.
    return write_file(unitPath, text.data(), text.size()) != 0;
}

// Keeps the newer half of a file that grew past its bound (whole lines).
void Trim(const char* unitPath)
{
    std::string text;
    if (!ReadWhole(unitPath, &text) || text.size() <= HISTORY_DB_MAX_BYTES) return;
    // With a limit of 1048576, a text of 1048600 bytes gives cut = 524312. The search for the next
    // newline then drops the line that was cut through, leaving at most 524287 bytes; without a
    // newline the file becomes empty.
    size_t cut = text.size() - HISTORY_DB_MAX_BYTES / 2;
    cut = text.find('\n', cut);
    text = cut == std::string::npos ? std::string() : text.substr(cut + 1);
    if (!WriteWhole(unitPath, text)) QOR_Trace(kModule, 1, "cannot trim %s: %s\n", unitPath, std::strerror(errno));
}

bool Append(const char* unitPath, const std::string& line)
{
    const std::string path(unitPath);
    if (BBCardMakeFolder(path.substr(0, path.rfind('/'))) != 0) return false;
    const int fd = BBCardOpen(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return false;
    const ssize_t n = ::write(fd, line.data(), line.size());
    struct stat st;
    // Measured after the write, so a file passes the limit by at most the record that triggers the
    // trim. The descriptor is closed before Trim rewrites the file.
    const bool large = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > HISTORY_DB_MAX_BYTES;
    ::close(fd);
    if (large) Trim(unitPath);
    return n == static_cast<ssize_t>(line.size());
}

std::string Stamp()
{
    struct tm tm;
    Clock_GetSystemTimeTM(&tm);
    char buf[64];  // room for any int the fields may hold
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Returns 1 when copied, 0 when the source cannot be read, -1 when the target cannot be written;
// callers treat only -1 as failure.
int Copy(const std::string& fromUnit, const std::string& toUnit)
{
    std::string text;
    if (!ReadWhole(fromUnit, &text)) return 0;
    return WriteWhole(toUnit, text) ? 1 : -1;
}

int Sync(const char* unitPath)
{
    return BBCardRegularFile(unitPath) ? 0 : -1;
}

}  // namespace

// Clearing written forces a first record, while values set before this call are kept.
int history_init(const int32_t*)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.initialised = true;
    s.suspended = false;
    s.written = false;
    return 0;
}

int history_data_init(const int32_t*)
{
    return 0;
}

void history_set_drive(int drive, int event, int parkEvent, int drive2)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.drive.drive = drive;
    s.drive.event = event;
    s.drive.parkEvent = parkEvent;
    s.drive.drive2 = drive2;
}

void history_set_gps(int drive, int fix, int speed, int north, float latitude, float longitude, int east)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    // The initialiser follows the field order of Gps, not the parameter order: east comes before
    // the coordinates.
    s.gps = Gps{drive, fix, speed, north, east, latitude, longitude};
}

// The reason stays in every later drive record until it is set again; history_set_drive leaves it
// alone.
void history_set_off(int reason)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.drive.off = reason;
}

// The lock is held through both appends, so setters wait while the card is written.
int history_data_setinfo(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.initialised || s.suspended) return 0;
    const uint64_t now = Clock_GetSystemElapseMSEC();
    // A change in either set writes both files, under one shared time stamp.
    if (s.written && s.drive == s.lastDrive && s.gps == s.lastGps && now - s.lastWriteMs < kRepeatMs) return 0;
    const std::string t = Stamp();
    char line[256];
    std::snprintf(line, sizeof line, "%s %d %d %d %d %d\n", t.c_str(), s.drive.drive, s.drive.event, s.drive.parkEvent,
                  s.drive.drive2, s.drive.off);
    const bool a = Append(HISTORY_DRIVE_DB, line);
    std::snprintf(line, sizeof line, "%s %d %d %d %d %.4f %.4f %d\n", t.c_str(), s.gps.drive, s.gps.fix, s.gps.speed,
                  s.gps.north, static_cast<double>(s.gps.latitude), static_cast<double>(s.gps.longitude), s.gps.east);
    const bool b = Append(HISTORY_GPS_DB, line);
    s.written = true;  // also when the card was away: try again after the pause, not every second
    s.lastWriteMs = now;
    s.lastDrive = s.drive;
    s.lastGps = s.gps;
    // 1 needs both appends; 0 can still mean that one file got its line.
    return a && b ? 1 : 0;
}

int history_sync_drive(void)
{
    return Sync(HISTORY_DRIVE_DB);
}
int history_sync_gps(void)
{
    return Sync(HISTORY_GPS_DB);
}

void history_suspend(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.suspended = true;
}

// Leaves written as it is, so unchanged values still wait for the minute to pass.
void history_restart(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.suspended = false;
}

// history_restart does not undo this; only history_init does.
void history_terminate(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.initialised = false;
}

// The second copy is tried even when the first fails, and a database that is not there counts as
// success.
int history_backup(void)
{
    const int a = Copy(HISTORY_DRIVE_DB, HISTORY_BACKUP_DIR "/.history-drive.db");
    const int b = Copy(HISTORY_GPS_DB, HISTORY_BACKUP_DIR "/.history-gps.db");
    return a < 0 || b < 0 ? -1 : 0;
}

int history_restore(void)
{
    const int a = Copy(HISTORY_BACKUP_DIR "/.history-drive.db", HISTORY_DRIVE_DB);
    const int b = Copy(HISTORY_BACKUP_DIR "/.history-gps.db", HISTORY_GPS_DB);
    return a < 0 || b < 0 ? -1 : 0;
}

// Unlike history_init, this also clears the stored values.
void HistoryResetForTest(void)
{
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    s.initialised = false;
    s.suspended = false;
    s.drive = s.lastDrive = Drive{};
    s.gps = s.lastGps = Gps{};
    s.written = false;
    s.lastWriteMs = 0;
}
