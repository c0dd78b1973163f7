// Pipeline layer: the names of recorded files, the callbacks through which
// the pipeline asks for them and hands finished files back, thumbnails,
// removal and recovery of recordings, and the times in their names.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "cmd_runner.h"
#include "record.h"
#include "record_file_name.h"
#include "record_pzr.h"
#include "record_pzr_file.h"
#include "record_report.h"
#include "thumbdb.h"

namespace {

// Gives recordings and snapshots their names, completes them when the pipeline is done, and
// reports the result to the record state machine. A name request goes through Name to the file
// manager, which gets RECORD_PZR_MakeFileName to build a free name for a directory. A finished
// file goes through Done, which yields its final path, and then through ReportClose to
// RecordFileClose. Thumbnails are requested from the pipeline and stored in a database when their
// callback arrives. The remaining functions remove and recover recordings and read times back out
// of names; card paths pass through BBPath before the file system is touched.
bool Taken(const std::string& unitPath)
{
    return access(BBPath(unitPath).c_str(), F_OK) == 0;
}

QOR_FILEMAN_HANDLE* Fileman(void* handle)
{
    return static_cast<QOR_FILEMAN_HANDLE*>(handle);
}

// Asks the card's naming service; "" in out when there is no name.
int Name(void* handle, int type, const struct tm* time, const char* prefix, int channel, const char* ext, char* out)
{
    QOR_FILEMAN_HANDLE* h = Fileman(handle);
    if (!h || !h->GetFileName) {
        // Callers such as RECORD_PZR_GetVideoFileName drop the return code, so the empty string is
        // how a missing file manager shows.
        out[0] = 0;
        RECORD_PZR_Log(-1, "no file manager for a type %d file\n", type);
        return QOR_FILEMAN_ERROR;
    }
    // RECORD_PZR_MakeFileName goes along as the function that turns a directory and these parts
    // into a free name.
    return h->GetFileName(h, type, time, prefix, channel, ext, out, RECORD_PZR_MakeFileName);
}

// The card's record-done service; *finalName gets the path the file ends
// under ("" when it was removed or could not be completed).
int Done(void* handle, int type, const char* name, const char* ext, int channel, int bad, std::string* finalName)
{
    // Cleared before anything can fail, so a caller that ignores the return code still sees an
    // empty name instead of an old one.
    finalName->clear();
    QOR_FILEMAN_HANDLE* h = Fileman(handle);
    if (!h || !h->RecDone) {
        RECORD_PZR_Log(-1, "no file manager to complete %s\n", name ? name : "");
        return QOR_FILEMAN_ERROR;
    }
    // Starts empty, so a service that writes no path leaves the final name empty too.
    char done[QOR_FILEMAN_PATH_MAX] = "";
    const int rc = h->RecDone(h, type, name, ext, channel, bad, done);
    *finalName = done;
    return rc;
}

// The pipeline's report of a file it finished encoding (logged only).
int EncodeDone(const char* fn, int mode, const char* name, int channel, int bad)
{
    RecordLog(1, "%s. fast:%d, mode:%d, bad:%d, channel:%d, name:%s\n", fn, RECORD_PZR_IsFastStop(), mode, bad, channel,
              name ? name : "");
    return 0;
}

// The pipeline's report of a finished file, to the record state machine.
int ReportClose(const char* fn, int kind, int mode, const char* name, int channel, int bad)
{
    EncodeDone(fn, mode, name, channel, bad);
    // Only kind, channel and name reach the state machine; mode and bad end in the log line above.
    // The result is whatever RecordFileClose returns.
    return RecordFileClose(kind, channel, name);
}

void FixedName(const char* fn, int row, bool letterChannel, int channel, const struct tm* time, char* out, int temp)
{
    // The row supplies prefix and extension, read from the first storage's table. Unlike
    // RECORD_PZR_MakeFileName, nothing here checks whether such a file exists, so two calls within
    // one second give the same name.
    const RECORD_FILE_PARAM& f = recordVRParam.storage[0].file[row];
    struct tm t;
    if (time)
        t = *time;
    else
        Clock_GetSystemTimeTM(&t);
    // With letters, channel 2 is 'R' and any other channel 'F'. With digits the channel is added
    // to '0', which gives a digit only for 0 to 9.
    const char ch = letterChannel ? (channel == 2 ? 'R' : 'F') : static_cast<char>('0' + channel);
    // The temporary extension applies to the digit names only: channel 1 with temp 1 ends in
    // "_1.TMP", while a letter name keeps the row's extension whatever temp is.
    const char* ext = !letterChannel && temp > 0 ? "TMP" : f.extension;
    snprintf(out, ZEVBB_NAME_MAX, "%04d%02d%02d_%02d%02d%02d_%s_%c.%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, f.prefix, ch, ext);
    RECORD_PZR_Log(0, "%s. type:%d, channel:%d, temp:%d, %04d/%02d/%02d - %02d:%02d:%02d\n filename:%s\n", fn, row,
                   channel, temp, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, out);
}

// The base name of a path: after the last "/", up to `size` - 1 characters.
std::string BaseName(const char* path, size_t size)
{
    const char* slash = strrchr(path, '/');
    std::string b(slash ? slash + 1 : path);
    if (b.size() > size - 1) b.resize(size - 1);
    return b;
}

bool EndsWith(const std::string& s, const char* tail)
{
    // The length is tested first; without that, s.size() - n would wrap around for a text shorter
    // than the tail.
    const size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names.

int RECORD_PZR_MakeFileName(char* out, const char* directory, const struct tm* time, const char* prefix, int channel,
                            const char* extension)
{
    if (!out) return -1;
    // Emptied before the other checks, so each later failure leaves an empty name and not leftover
    // text.
    out[0] = 0;
    if (!directory || !prefix || !extension) return -1;
    // The extension the file will end under. A request for "tmp" is therefore also checked against
    // a finished "avi" of the same second.
    const char* finalExt = strcmp(extension, "jpg") == 0 ? "jpg" : "avi";
    const char ch = RecordFileChannelChar(channel);
    struct tm base;
    // The start time is taken once, outside the loop, so the candidates advance by exactly one
    // second each even if the clock is set meanwhile.
    if (time)
        base = *time;
    else
        Clock_GetSystemTimeTM(&base);
    // A day of taken seconds in a row means the folder is not what it seems.
    for (int count = 0; count < 86400; ++count) {
        struct tm t = base;
        // Within the same minute the seconds are simply raised; past it the calendar has to carry.
        // Starting at 10:20:58, count 1 gives 10:20:59 here, and count 2 would give second 60, so
        // the other branch turns it into 10:21:00.
        if (t.tm_sec + count <= 59) {
            t.tm_sec += count;
        } else {
            // -1 lets mktime work out whether daylight saving applies. The trip through time_t
            // also carries over midnight and month ends.
            t.tm_isdst = -1;
            const time_t s = mktime(&t) + count;
            localtime_r(&s, &t);
        }
        char finalName[RECORD_FILE_NAME_SIZE], name[RECORD_FILE_NAME_SIZE], writing[RECORD_FILE_NAME_SIZE];
        // A name that cannot be formatted ends the search instead of moving on to the next second.
        // All three forms are built from the same time, so they differ only in extension.
        if (RecordFileNameFormat(finalName, sizeof(finalName), &t, prefix, ch, finalExt) < 0 ||
            RecordFileNameFormat(name, sizeof(name), &t, prefix, ch, extension) < 0 ||
            RecordFileNameFormat(writing, sizeof(writing), &t, prefix, ch, "tmp") < 0) {
            RECORD_PZR_Log(-1, "MAKE NAME: no name for %s/%s_%c.%s\n", directory, prefix, ch, extension);
            return -1;
        }
        const std::string dir(directory);
        // Taken: the finished file, the name asked for, or the same name
        // still being written (a ".tmp" becomes the finished file).
        if (Taken(dir + "/" + finalName) || Taken(dir + "/" + name) || Taken(dir + "/" + writing)) continue;
        // The result carries the extension asked for, not the final one, and out must have room
        // for ZEVBB_NAME_MAX bytes. No file is created here: the name stays free for another call
        // until the caller creates it.
        snprintf(out, ZEVBB_NAME_MAX, "%s/%s", directory, name);
        RECORD_PZR_Log(0, "\33[32mMAKE NAME: %s\33[0m\n", out);
        return 0;
    }
    RECORD_PZR_Log(-1, "MAKE NAME: every second of a day is taken in %s\n", directory);
    return -1;
}

void RECORD_PZR_GetVideoFileName(void* handle, int channel, int type, const struct tm* time, char* out)
{
    // An unknown type returns with out untouched, so the caller has to prepare the buffer itself
    // for that case.
    const char* prefix;
    switch (type) {
        case 1:
            prefix = "INF";
            break;
        case 2:
            prefix = "EVT";
            break;
        case 4:
            prefix = "PRK";
            break;
        case 8:
            prefix = "USR";
            break;
        default:
            return;
    }
    // Recordings start as "tmp"; RECORD_PZR_RecDone later completes them with the extension "avi".
    Name(handle, type, time, prefix, channel, "tmp", out);
}

void RECORD_PZR_GetFileName(void* handle, int channel, int type, const struct tm* time, char* out)
{
    // Snapshot types get their own file manager numbers: 2 becomes 16 and 8 becomes 32, the same
    // pairs RECORD_PZR_JpgRecDone uses. Other types leave out untouched.
    int rc;
    if (type == 2)
        rc = Name(handle, 16, time, "EVT", channel, "jpg", out);
    else if (type == 8)
        rc = Name(handle, 32, time, "USR", channel, "jpg", out);
    else
        return;
    // The file manager found no recording it may overwrite. The name is emptied so no snapshot is
    // written under it, and the recorder is told.
    if (rc == QOR_FILEMAN_NO_OVERWRITE) {
        RECORD_PZR_Log(-1, "RECORD_PZR_GetFileName(%d) can not overwrite.\n", type);
        out[0] = 0;
        RecordStopOverwrite();
    }
}

int RECORD_PZR_RecDone(void* handle, int mode, const char* name, int channel, int bad)
{
    const int fast = RECORD_PZR_IsFastStop();
    if (!name) name = "";
    // The exact value 2 must be tested before the general positive case, which would otherwise
    // swallow it. Negative values stand for a file that grew too large.
    if (bad == 2)
        RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (shorter than event prevsec, remove)\n\33[0m", fast,
                       name);
    else if (bad > 0)
        RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (too short, remove)\n\33[0m", fast, name);
    else if (bad < 0)
        RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (file size over)\n\33[0m", fast, name);
    // Other modes are neither completed nor reported, though a bad value has been logged by then.
    if (mode != 1 && mode != 2 && mode != 4 && mode != 8) return 0;
    std::string done;
    // The return code can be dropped because a failure leaves `done` empty, and that empty name is
    // what gets reported.
    Done(handle, mode, name, "avi", channel, bad, &done);
    // The report names the file as it now is on the card: its final name, or
    // none when it was removed or could not be completed (a ".tmp" is never
    // reported as a finished recording).
    const char* n = done.c_str();
    switch (mode) {
        case 1:
            RECORD_PZR_FileMan_InfRecDone(handle, mode, n, channel, bad);
            break;
        case 2:
            // An oversized event file is completed but not reported; normal recordings in case 1
            // are reported whatever bad is. The log uses the original name because the final one
            // may be empty.
            if (bad >= 0)
                RECORD_PZR_FileMan_EvtRecDone(handle, mode, n, channel, bad);
            else
                RECORD_PZR_Log(-1, "EvtRecDone skip : %s\n", name);
            break;
        case 4: {
            int lapse;
            {
                // The inner block ends the guard right after the read, so the lock is not held
                // while the state machine is called below.
                RecordInfoGuard guard;  // the record thread switches the park mode
                lapse = RecordGetInfo()->timelapse.timelapsePark;
            }
            // In time-lapse parking even an oversized file is reported; in motion parking it is
            // skipped like an event.
            if (bad >= 0 || lapse)
                RECORD_PZR_FileMan_ParkRecDone(handle, mode, n, channel, bad);
            else
                RECORD_PZR_Log(-1, "ParkRecDone skip : %s\n", name);
            break;
        }
        case 8:
            if (bad >= 0)
                RECORD_PZR_FileMan_UserRecDone(handle, mode, n, channel, bad);
            else
                RECORD_PZR_Log(-1, "UserRecDone skip : %s\n", name);
            break;
    }
    return 0;
}

int RECORD_PZR_JpgRecDone(void* handle, int mode, const char* name, int channel, int bad)
{
    if (!name) name = "";
    std::string done;
    // Any other mode completes nothing, but is still reported below with an empty name.
    if (mode == 2)
        Done(handle, 16, name, "jpg", channel, bad, &done);
    else if (mode == 8)
        Done(handle, 32, name, "jpg", channel, bad, &done);
    // Snapshots are reported as snapshots only (not also as a close of the
    // recording they belong to).
    RECORD_PZR_FileMan_EventJpgRecDone(handle, mode, done.c_str(), channel, bad);
    return 0;
}

void RECORD_PZR_ThumbnailCapture(void*, int, const char* path)
{
    if (!path || !path[0]) return;
    ZEVBB_JPEG_REQUEST request;
    memset(&request, 0, sizeof(request));
    request.width = 320;
    request.height = 180;
    request.quality = 50;
    request.maxSize = 16384;
    // Keeps at most 135 characters of the path, and the buffer size bounds it again. The shortened
    // path is the one in the request.
    snprintf(request.path, sizeof(request.path), "%.135s", path);
    // The capture is only requested here; the picture arrives later through this callback, which
    // stores it.
    request.done = RECORD_PZR_ThumbnailDone;
    ZEVBB_CaptureJpegCustom(RECORD_PZR_Handle(), 0, &request);
}

int RECORD_PZR_ThumbnailDone(const char* path, int a, int b, const uint8_t* data)
{
    if (!path || !data) return 0;
    THUMB_DB* db = thumb_db_open(path);
    // During a fast stop the picture is dropped so that no database write delays the shutdown.
    if (!db || RECORD_PZR_IsFastStop()) return 0;
    int32_t size = 0;
    // The data starts with a 16-byte header whose first four bytes are the picture's size. It is
    // copied out since the pointer may be unaligned, and a size of zero or less is dropped.
    memcpy(&size, data, 4);
    if (size <= 0) return 0;
    THUMB_DB_ENTRY entry;
    // Points into the pipeline's buffer without taking ownership, so the buffer has to stay valid
    // until thumb_db_insert returns.
    entry.data = data + 16;
    entry.size = size;
    entry.path = path;
    entry.channel = 0;
    entry.a = a;
    entry.b = b;
    thumb_db_insert(db, &entry);
    return 0;
}

void RECORD_PZR_ListGetFileName(void*, int, int, const struct tm*, char*) {}
void RECORD_PZR_ListGetJpgFileName(void*, int, int, const struct tm*, char*) {}
int RECORD_PZR_ListRecDone(void*, int, const char*, int, int)
{
    return 0;
}
int RECORD_PZR_ListJpgRecDone(void*, int, const char*, int, int)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Per-type reports.

int RECORD_PZR_FileMan_InfRecDone(void*, int mode, const char* name, int channel, int bad)
{
    // The kind is fixed by the function called, not taken from mode. Kinds 1, 2, 4 and 8 equal the
    // recording modes RECORD_PZR_RecDone dispatches on.
    return ReportClose("RECORD_PZR_FileMan_InfRecDone", 1, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_EvtRecDone(void*, int mode, const char* name, int channel, int bad)
{
    return ReportClose("RECORD_PZR_FileMan_EvtRecDone", 2, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_ParkRecDone(void*, int mode, const char* name, int channel, int bad)
{
    return ReportClose("RECORD_PZR_FileMan_ParkRecDone", 4, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_UserRecDone(void*, int mode, const char* name, int channel, int bad)
{
    return ReportClose("RECORD_PZR_FileMan_UserRecDone", 8, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_UserJpgRecDone(void*, int mode, const char* name, int channel, int bad)
{
    // All three snapshot reports use kind 16, so the state machine cannot tell user, event and
    // park-event pictures apart by kind.
    return ReportClose("RECORD_PZR_FileMan_UserJpgRecDone", 16, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_ParkEvtRecDone(void*, int mode, const char* name, int channel, int bad)
{
    // Here 32 means a park-event recording. In the file manager's own numbering, used by Name and
    // Done, 32 is a user snapshot, so the two sets must not be mixed.
    return ReportClose("RECORD_PZR_FileMan_ParkEvtRecDone", 32, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_ParkEventJpgRecDone(void*, int mode, const char* name, int channel, int bad)
{
    return ReportClose("RECORD_PZR_FileMan_ParkEventJpgRecDone", 16, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_EventJpgRecDone(void*, int mode, const char* name, int channel, int bad)
{
    return ReportClose("RECORD_PZR_FileMan_EventJpgRecDone", 16, mode, name, channel, bad);
}
int RECORD_PZR_FileMan_EvtEncDone(void*, int mode, const char* name, int channel, int bad)
{
    // Only logs: the end of encoding changes no recorder state, which waits for the matching
    // RecDone report.
    return EncodeDone("RECORD_PZR_FileMan_EvtEncDone", mode, name, channel, bad);
}
int RECORD_PZR_FileMan_UserEncDone(void*, int mode, const char* name, int channel, int bad)
{
    return EncodeDone("RECORD_PZR_FileMan_UserEncDone", mode, name, channel, bad);
}

// ---------------------------------------------------------------------------
// The fixed-name family.

void RECORD_PZR_FileMan_InfGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_InfGetFileName", RECORD_FILE_ROW_INF, false, channel, time, out, temp);
}
void RECORD_PZR_FileMan_EvtGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_EvtGetFileName", RECORD_FILE_ROW_EVENT, false, channel, time, out, temp);
}
void RECORD_PZR_FileMan_ParkGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_ParkGetFileName", RECORD_FILE_ROW_PARK, false, channel, time, out, temp);
}
void RECORD_PZR_FileMan_UserGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_UserGetFileName", RECORD_FILE_ROW_USER, false, channel, time, out, temp);
}
void RECORD_PZR_FileMan_ParkEvtGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    // The park-event row (3) of the table.
    FixedName("RECORD_PZR_FileMan_ParkEvtGetFileName", 3, false, channel, time, out, temp);
}
void RECORD_PZR_FileMan_UserJpgGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_UserJpgGetFileName", RECORD_FILE_ROW_USER_JPEG, true, channel, time, out, temp);
}
void RECORD_PZR_FileMan_ParkEventJpgGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    // Uses the same table row as RECORD_PZR_FileMan_EventJpgGetFileName, so for the same time and
    // channel both produce the same name and differ only in the log.
    FixedName("RECORD_PZR_FileMan_ParkEventJpgGetFileName", RECORD_FILE_ROW_EVENT_JPEG, true, channel, time, out, temp);
}
void RECORD_PZR_FileMan_EventJpgGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp)
{
    FixedName("RECORD_PZR_FileMan_EventJpgGetFileName", RECORD_FILE_ROW_EVENT_JPEG, true, channel, time, out, temp);
}

// ---------------------------------------------------------------------------
// Removal, recovery and times.

void RECORD_PZR_FileRemovedCallback(const char* path, const char* owner)
{
    if (!path) return;
    std::string base = BaseName(path, 4096);
    // The database key is the name without folder or extension, cut at the first dot and limited
    // to 64 characters, so "a/b_F.avi" is looked up as "b_F".
    const size_t dot = base.find('.');
    if (dot != std::string::npos) base.resize(dot);
    if (base.size() > 64) base.resize(64);
    // A path ending in "/" or a name starting with a dot leaves no key, and nothing is deleted.
    if (base.empty()) return;
    THUMB_DB* db = thumb_db_open(owner);
    if (!db) return;
    thumb_db_delete(db, base.c_str());
}

int RECORD_PZR_RecRemove(const void* record)
{
    if (!record) return 0;
    int32_t type, channel;
    // One byte longer than the path field, so the text can be terminated even when the field is
    // full. The record is 4 bytes of type, 4 of channel, then the path.
    char path[RECORD_FILE_RECORD_SIZE - 8 + 1];
    memcpy(&type, record, 4);
    memcpy(&channel, static_cast<const uint8_t*>(record) + 4, 4);
    memcpy(path, static_cast<const uint8_t*>(record) + 8, RECORD_FILE_RECORD_SIZE - 8);
    path[RECORD_FILE_RECORD_SIZE - 8] = 0;
    RECORD_PZR_Log(0, "RECORD_PZR_RecRemove(%d) type:%d, ch:%d, path:%s\n", RECORD_PZR_IsFastStop(), type, channel,
                   path);
    // Removal reuses the completion service: bad is passed as 1, the value with which
    // RECORD_PZR_RecDone has a too short recording removed. The result is 1 for removed and 0
    // otherwise, also for a null record.
    std::string done;
    // The file manager removes it only when it is one of its finished
    // recordings of that type (never one being written, never a path outside
    // its folders).
    return Done(RECORD_PZR_FileManHandle(0), type, path, type == 32 ? "jpg" : "avi", channel, 1, &done) ==
                   QOR_FILEMAN_OK
               ? 1
               : 0;
}

int RECORD_PZR_FileMan_Recovery(char* path)
{
    if (!path || !path[0]) return 1;
    RECORD_PZR_Log(-1, "RECORD_PZR_FileMan_Recovery. path:%s Start\n", path);
    // Takes the tool's bare name for the messages; it relies on RECORD_RECOVERY_TOOL containing a
    // "/".
    const char* tool = strrchr(RECORD_RECOVERY_TOOL, '/') + 1;
    // One argument, no shell: no character of the path changes what runs.
    const int status = BBRunArgv({RECORD_RECOVERY_TOOL, path});
    // Ends as 0 for recovered, 1 when the tool could not run or the rename failed, and the exit
    // code times 256 when the tool itself failed, so exit code 3 gives 768.
    int result;
    if (status == 0) {
        result = 0;
        std::string p(path);
        if (EndsWith(p, "tmp")) {
            // Replaces the last three characters, so "x.tmp" becomes "x.avi". If that name exists
            // already, the rename fails, the repaired file keeps its old name and the result is 1.
            const std::string to = p.substr(0, p.size() - 3) + "avi";
            // Never over a file of that name.
            if (renameat2(AT_FDCWD, BBPath(p).c_str(), AT_FDCWD, BBPath(to).c_str(), RENAME_NOREPLACE) == 0) {
                // The caller's buffer is rewritten to follow the rename, so it must hold
                // ZEVBB_NAME_MAX bytes, not just the current path.
                snprintf(path, ZEVBB_NAME_MAX, "%s", to.c_str());
                printf("changed name (%s)\n", path);
            } else {
                RECORD_PZR_Log(-1, "\33[33m[%s] %s: cannot rename (%s)\33[0m\n", tool, path, strerror(errno));
                result = 1;
            }
        }
        // Runs after a failed rename too, because the tool has already repaired the file by then.
        RECORD_PZR_Sync();
    } else if (status < 0 || status == 127) {
        printf("[%s] can't execute /bin/sh!\n", tool);
        result = 1;
    } else {
        RECORD_PZR_Log(-1, "\33[33m[%s] %s failed!\33[0m\n", tool, path);
        result = status * 256;
    }
    RECORD_PZR_Log(-1, "RECORD_PZR_FileMan_Recovery. path:%s End\n", path);
    return result;
}

int RECORD_PZR_GetFileTime(const char* path, struct tm* tm)
{
    if (!tm) return -1;
    // strptime sets only the fields it parses, so the rest must start at zero. It also gives a
    // null path a defined result.
    memset(tm, 0, sizeof(*tm));
    if (!path) return -1;
    const std::string base = BaseName(path, 129);
    // Only the beginning of the name has to match; prefix, channel and extension after the seconds
    // are ignored.
    const char* end = strptime(base.c_str(), "%Y%m%d_%H%M%S", tm);
    RECORD_PZR_Log(0, "RECORD_PZR_GetFileTime() %s %d-%d-%d %d:%d:%d\n", base.c_str(), tm->tm_year, tm->tm_mon,
                   tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    if (!end) {
        // strptime may have filled some fields before it met the mismatch; clearing them keeps
        // half a time from the caller.
        memset(tm, 0, sizeof(*tm));
        return -1;
    }
    return 0;
}

int GetTimeFromFilename(const char* name, struct tm* tm)
{
    // Takes a bare file name: unlike RECORD_PZR_GetFileTime it strips no folder, so a path with
    // one fails at the first number.
    if (!name || !tm) return -1;
    int y, mo, d, h, mi, s;
    // Each buffer holds 7 characters and the terminator, matching the %7 limits in the pattern.
    char prefix[8] = "", channel[8] = "", ext[8] = "";
    // All nine parts must be found, so a name with a valid time but no channel or extension is
    // refused. *tm is written only after that and stays untouched on failure.
    if (sscanf(name, "%04d%02d%02d_%02d%02d%02d_%7[^_]_%7[^.].%7s", &y, &mo, &d, &h, &mi, &s, prefix, channel, ext) !=
        9)
        return -1;
    *tm = BBCalendarTime(y, mo, d, h, mi, s);
    RECORD_PZR_Log(0, "GetTimeFromFilename %04d-%02d-%02d %02d:%02d:%02d, prefix:%s, channel:%s, extension:%s\n", y, mo,
                   d, h, mi, s, prefix, channel, ext);
    return 0;
}

int RECORD_PZR_file_compare_func(const char* a, const char* b)
{
    struct tm ta, tb;
    memset(&ta, 0, sizeof(ta));
    memset(&tb, 0, sizeof(tb));
    // A null name is treated as an empty one, so the comparison needs no special case for it.
    const std::string ba = BaseName(a ? a : "", 129), bb = BaseName(b ? b : "", 129);
    strptime(ba.c_str(), "%Y%m%d_%H%M%S", &ta);
    strptime(bb.c_str(), "%Y%m%d_%H%M%S", &tb);
    // Lets mktime decide on daylight saving for each time separately; the zeroed structures would
    // otherwise claim standard time.
    ta.tm_isdst = tb.tm_isdst = -1;
    const time_t sa = mktime(&ta), sb = mktime(&tb);
    RECORD_PZR_Log(0, "%s: %s (%u) vs %s (%u)\n", "RECORD_PZR_file_compare_func", ba.c_str(), static_cast<unsigned>(sa),
                   bb.c_str(), static_cast<unsigned>(sb));
    // Only the time decides: two channels recorded in the same second compare equal, and so do two
    // names in which no time can be parsed.
    if (sa == sb) return 0;
    // Positive when a is the later one, so sorting with it puts the oldest recording first.
    return sb < sa ? 1 : -1;
}

int RECORD_PZR_GetTotalFileNum(int a)
{
    // With vflist support the count is reported as 0 and the file managers are not asked.
    if (vflist_supported(nullptr)) return 0;
    int n = QOR_FileMan_GetTotalFileNum(static_cast<QOR_FILEMAN_HANDLE*>(RECORD_PZR_FileManHandle(0)), a);
    // The second file manager is optional: with 120 files on the first and 30 on the second the
    // sum is 150, and without a second it stays 120.
    if (void* h2 = RECORD_PZR_FileManHandle(1))
        n += QOR_FileMan_GetTotalFileNum(static_cast<QOR_FILEMAN_HANDLE*>(h2), a);
    return n;
}
