// Recorder controller: the dump of quontaInfo, and the ISP and codec debug
// settings from the first card's configuration folder.
#include "record_isp.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fnmatch.h>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "file_find.h"
#include "record.h"

namespace {

// Logs a snapshot of the recorder information block and reads ISP and codec settings from text
// files into file-level variables, which the getters hand out. RecordLoadIspDebugConfig runs four
// independent loaders, each filling its own variables. RecordReadIspVersion is a separate step
// that works only while the debug mode is nonzero, so a mode has to be loaded or set first.
// Numbers are atomics and the version text has a mutex, but the two path strings have no lock and
// rely on being written before other threads read them. Paths are kept as unit paths and pass
// through BBPath just before each file call.
const char* const kCard = "/mnt/mmc";
const char* const kConfigFolder = "CONFIG";
const char* const kIspConfig = "/mnt/mmc/isp_config/";
const char* const kIspIni = "/mnt/blackbox/bin/isp-ini/";
// Counts the terminating zero, so a path of 63 characters is the longest accepted.
constexpr int kIspDataPathSize = 64;
// Counts the terminating zero: of a longer version line the first 31 characters are kept.
constexpr int kIspVersionSize = 32;
constexpr int kTableEntries = 4;

// 0 is off, 1 means isp_debug.txt exists without giving a higher number, and larger values come
// from that file. RecordSetIspDebugMode can store any other value later, hence the atomic.
std::atomic<int> ispDebugMode{0};
// Written by RecordLoadIspDebugConfig only, before the threads that read them start.
char ispDataPath[kIspDataPathSize];
std::string opdTestPath;
bool opdTestPathSet = false;
// Cleared first and raised last in LoadCodecClock, so during the first load a reader that sees 1
// also finds the clock stored.
std::atomic<int> codecClockSet{0};
std::atomic<int> codecClock{0};
std::atomic<int> codecTrick{0};
// The record thread and the IPC thread both read the version.
std::mutex versionMutex;
// An empty string means that no version has been read yet.
char ispVersion[kIspVersionSize];
const int32_t kTable[kTableEntries][3] = {};

// "/mnt/mmc/CONFIG/<name>".
std::string CardConfigFile(const char* name)
{
    // Gives a unit path, for example "/mnt/mmc/CONFIG/codec-clk.txt"; callers still have to pass
    // it through BBPath before opening it.
    char path[128];
    snprintf(path, sizeof(path), "%s/%s/%s", kCard, kConfigFolder, name);
    return path;
}

bool Exists(const std::string& unitPath)
{
    // F_OK tests existence alone: a directory or an unreadable file counts as present, so callers
    // still check the result of fopen.
    return access(BBPath(unitPath).c_str(), F_OK) == 0;
}

// ---------------------------------------------------------------------------
// Dump.

// One line: "quontaInfo." and the field's path, padded to a column, "= " and the value.
void Field(int column, int value, const char* pathFormat, ...) __attribute__((format(printf, 3, 4)));
void Field(int column, int value, const char* pathFormat, ...)
{
    // The prefix takes 11 of the 96 bytes, and vsnprintf gets only the remaining 85, so an
    // overlong field name is cut instead of overrunning the buffer.
    char path[96] = "quontaInfo.";
    const size_t prefix = strlen(path);
    va_list ap;
    va_start(ap, pathFormat);
    vsnprintf(path + prefix, sizeof(path) - prefix, pathFormat, ap);
    va_end(ap);
    // The column is a minimum width. With column 31 and "adas", the 15 characters of
    // "quontaInfo.adas" get 16 spaces before "= "; a name longer than the column is printed whole
    // and only shifts the value.
    RecordLog(3, "%-*s= %d\n", column, path, value);
}

void DumpBlock(const QUONTA_INFO& q)
{
    // Text does not fit Field, which prints integers, so this line carries its own spaces to reach
    // column 31.
    RecordLog(3, "quontaInfo.version             = %s\n", q.version);
    Field(31, q.realParkMode, "realParkMode");
    Field(31, q.recordMode, "recordMode");
    Field(31, q.recordStatus, "recordStatus");
    Field(31, q.eventStatus, "eventStatus");
    Field(31, q.snapshotStatus, "snapshotStatus");
    for (int i = 0; i < QUONTA_REAR_CHANNELS; ++i) {
        Field(31, q.rearConnect[i], "rearConnect[%d]", i);
        Field(31, q.rearIndex[i], "rearIndex[%d]", i);
        Field(31, q.rearResolution[i], "rearResolution[%d]", i);
    }

    const QUONTA_TIMELAPSE& t = q.timelapse;
    Field(45, t.timelapseDrive, "timelapse.timelapseDrive");
    Field(45, t.timelapsePark, "timelapse.timelapsePark");
    // One pass prints a channel's values from the resolution, fps and timelapse parts together, so
    // the log is grouped by channel and not by structure.
    for (int i = 0; i < QUONTA_CHANNELS; ++i) {
        const QUONTA_RESOLUTION& r = q.resolution;
        Field(45, r.captureWidth[i], "resolution.captureWidth[%d]", i);
        Field(45, r.captureHeight[i], "resolution.captureHeight[%d]", i);
        Field(45, r.driveEncWidth[i], "resolution.driveEncWidth[%d]", i);
        Field(45, r.driveEncHeight[i], "resolution.driveEncHeight[%d]", i);
        Field(45, r.parkEncWidth[i], "resolution.parkEncWidth[%d]", i);
        Field(45, r.parkEncHeight[i], "resolution.parkEncHeight[%d]", i);
        Field(45, q.fps.driveCapFPS[i], "fps.driveCapFPS[%d]", i);
        Field(45, q.fps.parkCapFPS[i], "fps.parkCapFPS[%d]", i);
        Field(45, q.fps.driveEncFPS[i], "fps.driveEncFPS[%d]", i);
        Field(45, q.fps.parkEncFPS[i], "fps.parkEncFPS[%d]", i);
        Field(47, t.timelapseDriveCapFPS[i], "timelapse.timelapseDriveCapFPS[%d]", i);
        Field(47, t.timelapseParkCapFPS[i], "timelapse.timelapseParkCapFPS[%d]", i);
        Field(47, t.timelapseDrivePlayFPS[i], "timelapse.timelapseDrivePlayFPS[%d]", i);
        Field(47, t.timelapseParkPlayFPS[i], "timelapse.timelapseParkPlayFPS[%d]", i);
        Field(47, t.timelapseDriveGOP[i], "timelapse.timelapseDriveGOP[%d]", i);
        Field(47, t.timelapseParkGOP[i], "timelapse.timelapseParkGOP[%d]", i);
        Field(47, t.timelapseDrivePCnt[i], "timelapse.timelapseDrivePCnt[%d]", i);
        Field(47, t.timelapseParkPCnt[i], "timelapse.timelapseParkPCnt[%d]", i);
    }
    Field(45, t.timelapseDriveDuration, "timelapse.timelapseDriveDuration");
    Field(45, t.timelapseParkDuration, "timelapse.timelapseParkDuration");

    const QUONTA_MOTION& m = q.motion;
    Field(40, m.frontMotionSense, "motion.frontMotionSense");
    Field(40, m.frontMotionParam[0], "motion.frontMotionParam[0]");
    Field(40, m.frontMotionParam[1], "motion.frontMotionParam[1]");
    Field(40, m.rearMotionEnable, "motion.rearMotionEnable");
    for (int j = 0; j < QUONTA_REAR_CHANNELS; ++j) {
        Field(40, m.rearMotionSense[j], "motion.rearMotionSense[%d]", j);
        Field(40, m.rearMotionParam[j][0], "motion.rearMotionParam[%d][0]", j);
        Field(40, m.rearMotionParam[j][1], "motion.rearMotionParam[%d][1]", j);
    }

    Field(38, q.memoryManage, "memoryManage");
    Field(38, q.bitrate.driveFrontBitrate, "bitrate.driveFrontBitrate");
    Field(38, q.bitrate.parkFrontBitrate, "bitrate.parkFrontBitrate");
    Field(38, q.bitrate.driveRearBitrate, "bitrate.driveRearBitrate");
    Field(38, q.bitrate.parkRearBitrate, "bitrate.parkRearBitrate");
    for (int j = 0; j < QUONTA_CHANNELS; ++j) {
        const QUONTA_FIXED_SIZE& f = q.fixedSize;
        Field(38, f.fixedDrv[j], "fixedSize.fixedDrv[%d]", j);
        Field(38, f.fixedEvt[j], "fixedSize.fixedEvt[%d]", j);
        Field(38, f.fixedPark[j], "fixedSize.fixedPark[%d]", j);
        Field(38, f.fixedUser[j], "fixedSize.fixedUser[%d]", j);
        Field(38, f.fixedJpeg[j], "fixedSize.fixedJpeg[%d]", j);
        Field(38, f.fixedParkEvt[j], "fixedSize.fixedParkEvt[%d]", j);
    }

    Field(31, q.userDataRate, "userDataRate");
    Field(31, q.userDataEnable, "userDataEnable");
    Field(31, q.fixedEnable, "fixedEnable");
    for (int s = 0; s < QUONTA_SD_CARDS; ++s) {
        const QUONTA_SD_RATIO& r = q.sdRatio[s];
        Field(38, r.ratioDrive, "sdRatio[%d].ratioDrive", s);
        Field(38, r.ratioPark, "sdRatio[%d].ratioPark", s);
        Field(38, r.ratioEvent, "sdRatio[%d].ratioEvent", s);
        Field(38, r.ratioManual, "sdRatio[%d].ratioManual", s);
        Field(38, r.numManual, "sdRatio[%d].numManual", s);
        Field(38, r.numEventJpeg, "sdRatio[%d].numEventJpeg", s);
        Field(38, r.numUserJpeg, "sdRatio[%d].numUserJpeg", s);
        Field(38, r.infEnable, "sdRatio[%d].infEnable", s);
        Field(38, r.evtEnable, "sdRatio[%d].evtEnable", s);
        Field(38, r.parkEnable, "sdRatio[%d].parkEnable", s);
        Field(38, r.userEnable, "sdRatio[%d].userEnable", s);
        Field(38, r.ejpegEnable, "sdRatio[%d].ejpegEnable", s);
        Field(38, r.ujpegEnable, "sdRatio[%d].ujpegEnable", s);
    }

    Field(31, q.tempOn, "tempOn");
    Field(31, q.adas, "adas");
    Field(31, q.offReason, "offReason");
    Field(31, q.pip.pipType, "pip.pipType");
    Field(31, q.pip.pipPosition, "pip.pipPosition");
    // Shared by the front and rear windows. The name is inserted as text, so an index has to be
    // formatted into it beforehand, as the rear loop does.
    auto window = [](int column, const QUONTA_PIP_WINDOW& w, const char* name) {
        Field(column, w.startx, "pip.%s.startx", name);
        Field(column, w.starty, "pip.%s.starty", name);
        Field(column, w.width, "pip.%s.width", name);
        Field(column, w.height, "pip.%s.height", name);
        Field(column, w.enable, "pip.%s.enable", name);
        Field(column, w.top, "pip.%s.top", name);
        Field(column, w.lr, "pip.%s.lr", name);
    };
    window(31, q.pip.front, "front");
    for (int j = 0; j < QUONTA_REAR_CHANNELS; ++j) {
        char name[16];
        snprintf(name, sizeof(name), "rear[%d]", j);
        // Column 0 means no padding: the line reads "quontaInfo.pip.rear[0].startx= 5", with no
        // space before the equals sign.
        window(0, q.pip.rear[j], name);
    }

    const QUONTA_ADAS_PARAM& a = q.adasParam;
    Field(39, a.ldwsLeftAngle, "adasParam.ldwsLeftAngle");
    Field(39, a.ldwsRightAngle, "adasParam.ldwsRightAngle");
    Field(39, a.heightOffset_init, "adasParam.heightOffset_init");
    Field(39, a.vertex_box_vgap, "adasParam.vertex_box_vgap");
    Field(39, a.vertex_box_hgap, "adasParam.vertex_box_hgap");
    Field(39, a.ldwsDebug, "adasParam.ldwsDebug");
    Field(39, a.bonnetY, "adasParam.bonnetY");
    Field(39, a.centerX, "adasParam.centerX");
    Field(39, a.stopngoDebug, "adasParam.stopngoDebug");

    Field(31, q.returnMute, "returnMute");
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
    // 2024/01.
    RecordLog(3, "quontaInfo.rtcTm               = %04d/%02d/%02d - %02d:%02d:%02d\n", q.rtcTm.tm_year + 1900,
              q.rtcTm.tm_mon + 1, q.rtcTm.tm_mday, q.rtcTm.tm_hour, q.rtcTm.tm_min, q.rtcTm.tm_sec);
}

// ---------------------------------------------------------------------------
// ISP debug file.

// The first line of isp_debug.txt names the file whose lines are drawn into
// every frame, and recordings leave the unit: only a file of the ISP
// configuration folders may be named, never one holding settings or secrets.
void TakeDataPath(const char* line)
{
    // Checked before anything else so that the copy at the end can never cut the path: a shortened
    // path could name a different file from the one tested.
    if (strlen(line) > kIspDataPathSize - 1) {
        RecordLog(-1, "isp_debug.txt: data path longer than %d characters, ignored\n", kIspDataPathSize - 1);
        return;
    }
    if (!Exists(line)) return;  // a line still ending in its line end names no file
    // The resolved path serves only as a yes or no here. What gets stored is the unit path as
    // written, so a link changed later is not covered by this test; RecordIspDataHostPath resolves
    // it afresh.
    if (RecordIspDataHostPath(line).empty()) {
        RecordLog(-1, "isp_debug.txt: %s is not in %s or %s, ignored\n", line, kIspConfig, kIspIni);
        return;
    }
    snprintf(ispDataPath, sizeof(ispDataPath), "%s", line);
}

void LoadDebugMode()
{
    // No file gives 0, and an existing file gives at least 1, even when it is empty, cannot be
    // opened or names a data path.
    int mode = 0;
    // Cleared first so that a repeated load does not keep a path the file no longer names.
    ispDataPath[0] = 0;
    const std::string path = CardConfigFile("isp_debug.txt");
    if (Exists(path)) {
        mode = 1;
        if (FILE* f = fopen(BBPath(path).c_str(), "r")) {
            char line[128];
            if (fgets(line, sizeof(line), f)) {
                // The first character decides how the line is read: a slash makes it a data path
                // and leaves the mode at 1, anything else is tried as a number.
                if (line[0] == '/') {
                    TakeDataPath(line);
                } else {
                    // strtol sets errno on overflow but does not clear it on success, so an old
                    // value would make a good number look bad.
                    errno = 0;
                    const long v = strtol(line, nullptr, 10);
                    // Only numbers above 1 replace the default: "3" gives mode 3, while "0", "1",
                    // "-5" and plain text all leave 1. The upper test keeps the cast to int from
                    // changing the value.
                    if (errno == 0 && v > 1 && v <= INT_MAX) mode = static_cast<int>(v);
                }
            }
            fclose(f);
        }
    }
    // Stored once, when the result is final, so no reader sees the provisional 1 of a file that
    // asks for a higher mode.
    ispDebugMode = mode;
    RecordLog(0, ">>>>>>>record_isp_debug_mode:%d<<<<<<<<\n", mode);
}

void LoadOpdTestPath()
{
    // Without a readable folder the path and its flag stay as they were, which at the first load
    // means empty and false.
    if (access(BBPath(kIspConfig).c_str(), R_OK) != 0) return;
    opdTestPath = BBFindFirstFile(kIspConfig, "*_opd_*.ini");
    opdTestPathSet = !opdTestPath.empty();
    RecordLog(0, " record_isp_opd_test_mode: %s\n", opdTestPathSet ? opdTestPath.c_str() : "(none)");
}

// The first positive number of codec-clk.txt, rounded up to a multiple of 24
// and at least 312; 0 when there is none that fits an int32.
int CodecClockFromFile(FILE* f)
{
    char line[128];
    while (fgets(line, sizeof(line), f)) {
        // Section headings and remarks are passed over before any attempt to read a number.
        if (line[0] == '[' || line[0] == '#') continue;
        // Removes the line end so that it does not break up the log message below.
        line[strcspn(line, "\r\n")] = 0;
        errno = 0;
        const long long v = strtoll(line, nullptr, 10);
        // Text that does not start with a number converts to 0, so it is skipped like zero and
        // negative numbers, and the search goes on with the next line.
        if (v <= 0) continue;
        // Rounded in 64 bits: a number whose multiple of 24 leaves int32 is skipped.
        if (errno == ERANGE || v > INT32_MAX || (v + 23) / 24 * 24 > INT32_MAX) {
            // The range tests run left to right, so v + 23 is computed only for values that cannot
            // overflow it. 2147483640 is a multiple of 24 and passes; 2147483641 would round up to
            // 2147483664 and is skipped.
            RecordLog(-1, "codec-clk.txt: %.20s is out of range, skipped\n", line);
            continue;
        }
        // Adding 23 before the integer division rounds up: 400 gives 423 / 24 = 17 and so 408,
        // while 408 itself stays 408.
        const int rounded = static_cast<int>((v + 23) / 24 * 24);
        // The floor is itself 13 times 24, so the result remains a multiple of 24: 100 rounds to
        // 120 and comes back as 312.
        return rounded < 312 ? 312 : rounded;
    }
    return 0;
}

void LoadCodecClock()
{
    codecClockSet = 0;
    codecClock = 0;
    const std::string path = CardConfigFile("codec-clk.txt");
    int clock = 0;
    if (!Exists(path)) {
        // A missing file still sets a clock, the default 408. That differs from a file that exists
        // but cannot be opened or holds no usable number, which leaves the clock unset.
        clock = 408;
    } else if (FILE* f = fopen(BBPath(path).c_str(), "r")) {
        clock = CodecClockFromFile(f);
        fclose(f);
    }
    if (clock <= 0) return;
    // The number is stored before the flag that announces it; keep this order.
    codecClock = clock;
    codecClockSet = 1;
    RecordLog(0, "\33[33mCodec Clock Set: %d\33[0m\n", clock);
}

void LoadCodecTrick()
{
    // Set whether or not the file exists; the file only selects which log line appears.
    codecTrick = 1;
    if (Exists(CardConfigFile("codec-trick.txt")))
        RecordLog(0, "\33[33mCodec Tricky Set!\33[0m\n");
    else
        RecordLog(0, "\33[33mCodec Tricky Enabled!\33[0m\n");
}

}  // namespace

void RecordInfoDump(void)
{
    // The block is copied while the guard exists and logged after it has ended, so the long run of
    // log lines works on one snapshot and does not prolong the guarded section.
    QUONTA_INFO q;
    {
        RecordInfoGuard guard;
        q = *RecordGetInfo();
    }
    DumpBlock(q);
}

void RecordInfoDumpDebug(void)
{
    // The dump logs at level 3, so at level 2 or below the copying and formatting would be wasted.
    if (RecordLogReady() && RecordLogLevel() > 2) RecordInfoDump();
}

void RecordLoadIspDebugConfig(void)
{
    // ispDataPath and opdTestPath are written without a lock, so this has to finish before threads
    // that read them start.
    LoadDebugMode();
    LoadOpdTestPath();
    LoadCodecClock();
    LoadCodecTrick();
}

// Tries the folders in order: the two on the card, then the installed one chosen by wdr. On any
// null return the version stored earlier stays in place.
const char* RecordReadIspVersion(int wdr)
{
    if (ispDebugMode == 0) return nullptr;
    const char* const folders[] = {kIspConfig, "/mnt/mmc/apifile",
                                   wdr ? "/mnt/blackbox/bin/isp-ini/wdr" : "/mnt/blackbox/bin/isp-ini/linear"};
    for (const char* folder : folders) {
        std::vector<std::string> names;
        // Only a false result moves on to the next folder. FNM_PERIOD keeps the leading star from
        // matching hidden files, so ".ver.txt" is not counted.
        if (!BBListFiles(folder, "*ver*.txt", &names, FNM_PERIOD)) continue;
        if (names.size() != 1) return nullptr;  // none or several: no later folder is tried
        FILE* f = fopen(BBPath(std::string(folder) + "/" + names[0]).c_str(), "r");
        if (!f) return nullptr;
        char line[kIspVersionSize] = "";
        // The outcome is kept in a variable so that the file is closed on both paths before
        // returning.
        const bool read = fgets(line, sizeof(line), f) != nullptr;
        fclose(f);
        if (!read) return nullptr;
        line[strcspn(line, "\r\n")] = 0;
        // Locked only for the store; listing and reading files happen before it, so
        // RecordGetIspVersion never waits for the card.
        std::lock_guard<std::mutex> lock(versionMutex);
        snprintf(ispVersion, sizeof(ispVersion), "%s", line);
        RecordLog(0, "\33[32mISP Tuning Version: %s\33[0m\n", ispVersion);
        // This points into the shared buffer and is not a copy: the next successful read replaces
        // the text behind it.
        return ispVersion;
    }
    return nullptr;
}

int RecordGetIspDebugMode(void)
{
    return ispDebugMode;
}

void RecordSetIspDebugMode(int mode)
{
    // Changes the mode alone; the data path stays. Storing 0 makes RecordReadIspVersion return
    // null from then on.
    ispDebugMode = mode;
}

const char* RecordGetIspDataPath(void)
{
    return ispDataPath;
}

// Compares fully resolved paths, because a plain prefix test on the text could be passed by a path
// with ".." or by a link leading out of the folder.
std::string RecordIspDataHostPath(const char* unitPath)
{
    if (!unitPath || unitPath[0] != '/') return "";
    char resolved[PATH_MAX];
    // realpath fails for a file that does not exist, so a missing file is answered with "" as
    // well.
    if (!realpath(BBPath(unitPath).c_str(), resolved)) return "";
    for (const char* folder : {kIspConfig, kIspIni}) {
        char base[PATH_MAX];
        // A folder that is absent on this unit is skipped, and the other one can still match.
        if (!realpath(BBPath(folder).c_str(), base)) continue;
        const size_t n = strlen(base);
        // realpath drops the folder's trailing slash, so the next character must be one. Without
        // that test "/mnt/mmc/isp_config2/x" would pass as lying inside "/mnt/mmc/isp_config"; it
        // also refuses the folder itself.
        if (strncmp(resolved, base, n) == 0 && resolved[n] == '/') return resolved;
    }
    return "";
}

const char* RecordGetOpdTestPath(void)
{
    // The pointer belongs to opdTestPath and stays valid until LoadOpdTestPath assigns it again.
    return opdTestPathSet ? opdTestPath.c_str() : nullptr;
}

int RecordIsCodecClockSet(void)
{
    return codecClockSet;
}

int RecordGetCodecClock(void)
{
    // Gives 0 as long as RecordIsCodecClockSet answers 0.
    return codecClock;
}

int RecordIsCodecTrick(void)
{
    return codecTrick;
}

const char* RecordGetIspVersion(void)
{
    std::lock_guard<std::mutex> lock(versionMutex);
    // The emptiness test needs the lock too, since RecordReadIspVersion may be writing the buffer
    // at that moment.
    return ispVersion[0] ? ispVersion : nullptr;
}

int RecordGetIspOption1(void)
{
    return 0;
}

int RecordGetIspOption2(void)
{
    return 0;
}

int RecordGetIspOption3(void)
{
    return 0;
}

int RecordGetIspOption4(void)
{
    return 0;
}

int RecordGetIspTableEntry(int index, int32_t out[3])
{
    if (index < 0 || index >= kTableEntries || !out) return -1;
    // The size is taken from the table row, 12 bytes. Inside the function out is only a pointer,
    // so sizeof(out) would give the pointer's size.
    memcpy(out, kTable[index], sizeof(kTable[index]));
    return 0;
}
