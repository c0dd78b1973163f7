// Stand-ins for recorder modules that come later (see record_standins.h). They
// are deliberately small: enough for recordings to be named, completed and
// reported on the first card.
#include "record_standins.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"
#include "record.h"
#include "record_pzr.h"
#include "record_report.h"

// Weak, so that the full implementation of any of these, once linked in,
// takes the place of its stand-in.
#define STANDIN __attribute__((weak))

namespace {

// The first card's "file manager": its mount point and whether it is set up.
struct CardStandIn {
    const char* mount;
    bool ready;
};
CardStandIn card1 = {"/mnt/mmc", false};

int overlayTemperature = 0;
int ispDebugMode = 0;

const char* FolderOf(int type) {
    switch (type) {
        case 1: return "INF";
        case 2: return "EVENT";
        case 4: return "PARK";
        case 8: return "USER";
        default: return "JPEG";
    }
}

const char* PrefixOf(int type) {
    switch (type) {
        case 1: return "INF";
        case 2: case 16: return "EVT";
        case 4: return "PRK";
        default: return "USR";
    }
}

bool CardPresent() {
    struct stat st;
    if (stat(BBPath(card1.mount).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (BBHostMode()) {
        std::string sd;
        if (BBReadFile("/sim/sd0", &sd) && sd.find("inserted=0") != std::string::npos) return false;
    }
    return true;
}

// "<mount>/<folder>/YYYYmmdd_HHMMSS_<prefix>_<ch>.<ext>", one second later
// while the final name is taken.
void MakeName(const CardStandIn* card, int type, int channel, const struct tm* time, const char* ext,
              const char* finalExt, char* out) {
    struct tm t;
    if (time) t = *time;
    else Clock_GetSystemTimeTM(&t);
    for (int tries = 0; tries < 3600; ++tries) {
        char stamp[32];
        snprintf(stamp, sizeof(stamp), "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        char final[ZEVBB_NAME_MAX];
        snprintf(final, sizeof(final), "%s/%s/%s_%s_%c.%s", card->mount, FolderOf(type), stamp, PrefixOf(type),
                 '0' + channel, finalExt);
        snprintf(out, ZEVBB_NAME_MAX, "%s/%s/%s_%s_%c.%s", card->mount, FolderOf(type), stamp, PrefixOf(type),
                 '0' + channel, ext);
        if (!BBFileExists(final) && !BBFileExists(out)) return;
        time_t s = mktime(&t) + 1;
        localtime_r(&s, &t);
    }
    out[0] = 0;
}

// The card's record-done service: a finished file gets its final name, a
// rejected one is removed. *finalName receives the name it ends with.
void CompleteFile(const char* name, const char* ext, int bad, std::string* finalName) {
    std::string n(name);
    const size_t dot = n.rfind('.');
    std::string done = (dot == std::string::npos ? n : n.substr(0, dot)) + "." + ext;
    if (bad > 0) {
        unlink(BBPath(n).c_str());
        finalName->clear();
        return;
    }
    if (done != n && rename(BBPath(n).c_str(), BBPath(done).c_str()) != 0) {
        RecordLog(-1, "record done: cannot complete %s (%s)\n", name, strerror(errno));
        *finalName = n;
        return;
    }
    *finalName = done;
}

int ReportClose(const char* fn, int kind, int mode, const char* name, int channel, int bad) {
    RecordLog(1, "%s. fast:%d, mode:%d, bad:%d, channel:%d, name:%s\n", fn, RECORD_PZR_IsFastStop(), mode, bad, channel,
              name);
    return RecordFileClose(kind, channel, name);
}

void FixedName(const char* fn, int row, int channel, const struct tm* time, char* out, int temp) {
    const RECORD_FILE_PARAM& f = recordVRParam.storage[0].file[row];
    struct tm t;
    if (time) t = *time;
    else Clock_GetSystemTimeTM(&t);
    const char ch = row == RECORD_FILE_ROW_USER_JPEG ? (channel == 2 ? 'R' : 'F') : static_cast<char>('0' + channel);
    const char* ext = row != RECORD_FILE_ROW_USER_JPEG && temp > 0 ? "TMP" : f.extension;
    snprintf(out, ZEVBB_NAME_MAX, "%04d%02d%02d_%02d%02d%02d_%s_%c.%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour, t.tm_min, t.tm_sec, f.prefix, ch, ext);
    RECORD_PZR_Log(0, "%s. type:%d, channel:%d, temp:%d, %04d/%02d/%02d - %02d:%02d:%02d\n filename:%s\n", fn, row,
                   channel, temp, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Card file managers and naming.

STANDIN int RECORD_PZR_SD_Init(int mode, BB_TM, int* fileCount) {
    RECORD_PZR_Log(3, "SD Init - Start(0x%x)\n", mode);
    if (card1.ready) return 0;
    RecordVpmStart();
    const bool present = CardPresent();
    if (present) {
        for (const char* folder : {"INF", "EVENT", "PARK", "USER", "JPEG"})
            BBMakeDirs(std::string(card1.mount) + "/" + folder);
    }
    RecordVpmStop();
    // No recording is known yet: the newest-file time goes out all zero.
    struct tm none;
    memset(&none, 0, sizeof(none));
    RecordSendTarskRtc(&none);
    if (!present) {
        RecordLog(-1, "check out storage\n");
        RecordLog(-1, "SD Error. Check or Format SD\n");
        return -1;
    }
    card1.ready = true;
    if (fileCount) *fileCount = 0;
    RECORD_PZR_Log(3, "SD Init - End(fileCount:%d)\n", fileCount ? *fileCount : 0);
    return 0;
}

STANDIN void RECORD_PZR_FileMan_Refresh(void) {}

STANDIN void RECORD_PZR_FileMan_DeInit(void) {
    RECORD_PZR_Log(3, "FileMan DeInit - Start\n");
    card1.ready = false;
    RECORD_PZR_Log(3, "FileMan DeInit - End\n");
}

STANDIN void* RECORD_PZR_FileManHandle(int card) { return card == 0 && card1.ready ? &card1 : nullptr; }

STANDIN int vflist_supported(void*) { return 0; }

STANDIN void RECORD_PZR_GetVideoFileName(void* handle, int channel, int type, const struct tm* time, char* out) {
    if (type != 1 && type != 2 && type != 4 && type != 8) return;
    const CardStandIn* card = handle ? static_cast<const CardStandIn*>(handle) : &card1;
    MakeName(card, type, channel, time, "tmp", "avi", out);
    RECORD_PZR_Log(0, "\33[32mMAKE NAME: %s\33[0m\n", out);
}

STANDIN void RECORD_PZR_GetFileName(void* handle, int channel, int type, const struct tm* time, char* out) {
    if (type != 2 && type != 8) return;
    const CardStandIn* card = handle ? static_cast<const CardStandIn*>(handle) : &card1;
    MakeName(card, type == 2 ? 16 : 32, channel, time, "jpg", "jpg", out);
    RECORD_PZR_Log(0, "\33[32mMAKE NAME: %s\33[0m\n", out);
}

STANDIN int RECORD_PZR_RecDone(void*, int mode, const char* name, int channel, int bad) {
    const int fast = RECORD_PZR_IsFastStop();
    if (bad == 2) RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (shorter than event prevsec, remove)\n\33[0m", fast, name);
    else if (bad > 0) RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (too short, remove)\n\33[0m", fast, name);
    else if (bad < 0) RECORD_PZR_Log(-1, "\33[1m\33[31mRecDone(%d) error: %s (file size over)\n\33[0m", fast, name);
    if (mode != 1 && mode != 2 && mode != 4 && mode != 8) return 0;
    std::string done;
    CompleteFile(name, "avi", bad, &done);
    const char* n = done.empty() ? name : done.c_str();
    switch (mode) {
        case 1: RECORD_PZR_FileMan_InfRecDone(nullptr, mode, n, channel, bad); break;
        case 2:
            if (bad >= 0) RECORD_PZR_FileMan_EvtRecDone(nullptr, mode, n, channel, bad);
            else RECORD_PZR_Log(-1, "EvtRecDone skip : %s\n", n);
            break;
        case 4:
            if (bad >= 0 || RecordGetInfo()->timelapse.timelapsePark) RECORD_PZR_FileMan_ParkRecDone(nullptr, mode, n, channel, bad);
            else RECORD_PZR_Log(-1, "ParkRecDone skip : %s\n", n);
            break;
        case 8:
            if (bad >= 0) RECORD_PZR_FileMan_UserRecDone(nullptr, mode, n, channel, bad);
            else RECORD_PZR_Log(-1, "UserRecDone skip : %s\n", n);
            break;
    }
    return 0;
}

STANDIN int RECORD_PZR_JpgRecDone(void*, int mode, const char* name, int channel, int bad) {
    std::string done;
    if (mode == 2 || mode == 8) CompleteFile(name, "jpg", bad, &done);
    RecordLog(1, "RECORD_PZR_FileMan_EventJpgRecDone. fast:%d, mode:%d, bad:%d, channel:%d, name:%s\n",
              RECORD_PZR_IsFastStop(), mode, bad, channel, name);
    RecordFileClose(16, channel, done.empty() ? name : done.c_str());
    return 0;
}

STANDIN void RECORD_PZR_ThumbnailCapture(void*, int, const char*) {}   // no thumbnail database yet

STANDIN void RECORD_PZR_ListGetFileName(void*, int, int, const struct tm*, char*) {}
STANDIN void RECORD_PZR_ListGetJpgFileName(void*, int, int, const struct tm*, char*) {}
STANDIN int RECORD_PZR_ListRecDone(void*, int, const char*, int, int) { return 0; }
STANDIN int RECORD_PZR_ListJpgRecDone(void*, int, const char*, int, int) { return 0; }

STANDIN void RECORD_PZR_FileMan_InfGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp) {
    FixedName("RECORD_PZR_FileMan_InfGetFileName", RECORD_FILE_ROW_INF, channel, time, out, temp);
}
STANDIN void RECORD_PZR_FileMan_EvtGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp) {
    FixedName("RECORD_PZR_FileMan_EvtGetFileName", RECORD_FILE_ROW_EVENT, channel, time, out, temp);
}
STANDIN void RECORD_PZR_FileMan_ParkGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp) {
    FixedName("RECORD_PZR_FileMan_ParkGetFileName", RECORD_FILE_ROW_PARK, channel, time, out, temp);
}
STANDIN void RECORD_PZR_FileMan_UserGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp) {
    FixedName("RECORD_PZR_FileMan_UserGetFileName", RECORD_FILE_ROW_USER, channel, time, out, temp);
}
STANDIN void RECORD_PZR_FileMan_UserJpgGetFileName(void*, int channel, int, const struct tm* time, char* out, int temp) {
    FixedName("RECORD_PZR_FileMan_UserJpgGetFileName", RECORD_FILE_ROW_USER_JPEG, channel, time, out, temp);
}

STANDIN int RECORD_PZR_FileMan_InfRecDone(void*, int mode, const char* name, int channel, int bad) {
    return ReportClose("RECORD_PZR_FileMan_InfRecDone", 1, mode, name, channel, bad);
}
STANDIN int RECORD_PZR_FileMan_EvtRecDone(void*, int mode, const char* name, int channel, int bad) {
    return ReportClose("RECORD_PZR_FileMan_EvtRecDone", 2, mode, name, channel, bad);
}
STANDIN int RECORD_PZR_FileMan_ParkRecDone(void*, int mode, const char* name, int channel, int bad) {
    return ReportClose("RECORD_PZR_FileMan_ParkRecDone", 4, mode, name, channel, bad);
}
STANDIN int RECORD_PZR_FileMan_UserRecDone(void*, int mode, const char* name, int channel, int bad) {
    return ReportClose("RECORD_PZR_FileMan_UserRecDone", 8, mode, name, channel, bad);
}
STANDIN int RECORD_PZR_FileMan_UserJpgRecDone(void*, int mode, const char* name, int channel, int bad) {
    return ReportClose("RECORD_PZR_FileMan_UserJpgRecDone", 16, mode, name, channel, bad);
}

// ---------------------------------------------------------------------------
// Text overlay: the title, the date and time and the camera for now.

STANDIN void RECORD_PZR_OverlayCallback(char* buffer, int size, int rear) {
    if (!buffer || size <= 0) return;
    struct tm t;
    Clock_GetSystemTimeTM(&t);
    snprintf(buffer, static_cast<size_t>(size), " [ORBELIN %s V%d.%d%d] %04d/%02d/%02d %02d:%02d:%02d %c ",
             "K47-R9M_1CH", 1, 1, 2, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
             rear ? 'R' : 'F');
}

STANDIN void RECORD_PZR_SetOverlayTemperature(int flag) { overlayTemperature = flag; }
STANDIN void RECORD_PZR_DebugTextCallback(const char*, uint8_t*, int, int, int) {}
STANDIN void RECORD_PZR_DebugTextDoubleCallback(uint8_t*, const char*, int, int, int, int) {}
STANDIN void RECORD_PZR_MediaNopCallbackA(void) {}
STANDIN void RECORD_PZR_MediaNopCallbackB(void) {}

// ---------------------------------------------------------------------------
// ISP and codec debug configuration: all off.

STANDIN void RecordLoadIspDebugConfig(void) {}
STANDIN void RecordInfoDump(void) {}
STANDIN const char* RecordReadIspVersion(int) { return ""; }
STANDIN void RecordSetIspDebugMode(int mode) { ispDebugMode = mode; }
STANDIN int RecordGetIspDebugMode(void) { return ispDebugMode; }
STANDIN const char* RecordGetOpdTestPath(void) { return nullptr; }
STANDIN int RecordIsCodecTrick(void) { return 0; }
STANDIN int RecordIsCodecClockSet(void) { return 0; }
STANDIN int RecordGetCodecClock(void) { return 0; }

// ---------------------------------------------------------------------------
// Network side.

STANDIN int RECORD_NET_HttpStart(int, const char*, int) { return 0; }
STANDIN int RECORD_NET_StreamStart(void) { return 0; }
STANDIN int RECORD_PZR_StreamingGetInfo(uint8_t*) {
    uint8_t info[16];
    return ZEVBB_StreamingGetInfo(RECORD_PZR_Handle(), info);
}

STANDIN void thumb_db_close_all(void) {}

STANDIN void RecordTestStepAction(const char* name) { RecordLog(0, "AUTO-REC-CHANGE step %s: no action yet\n", name); }
