// Pipeline layer: one recording start turned into the pipeline's
// configuration (time-lapse, ISP, media, storage records) and its start; the
// callbacks for capture errors, stop notices, card checks and dumped audio;
// the recorder's signal handling and process exit.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "file_find.h"
#include "ipc_service.h"
#include "process.h"
#include "record.h"
#include "record_isp.h"
#include "record_net.h"
#include "record_pzr.h"
#include "record_pzr_file.h"
#include "record_pzr_overlay.h"
#include "record_report.h"
#include "signal_write.h"
#include "system_msg.h"
#include "timer_service.h"

// Fills the one global Recordparam from the start request, the settings and recordVRParam, then
// hands it to ZEVBB_Start. RECORD_PZR_Start clears it first and takes its steps in a fixed order,
// because the storage setup writes defaults that the time-lapse and start-type steps then
// override. Stop notices and card errors meet in RECORD_PZR_StopCallback, which absorbs some and
// passes the others to the recorder. The audio dump path is shared by the control call and the
// data callback under a mutex. Signal handling and process exit stand apart from this flow.
ZEVBB_RECORD_PARAM Recordparam;

namespace {

const char* const kResetNode = "/sys/devices/platform/soc/vind0/vinc0/vin_pipeline_rst_de";
const char* const kApiDir = "/mnt/mmc/apifile";

// Keeps the log lines and the node write of one capture error together when several arrive at
// once.
std::mutex capErrMutex;
// Error 67 notices since the last notice 0 or 1. Other errors in between leave the count as it is.
std::atomic<int> stopError67{0};

bool ispIniLoaded = false;
std::map<std::string, std::string> ispIni;
// Kept at file scope because the ISP parameters hold pointers into these strings; the pointers
// stay good until the next RECORD_PZR_SetIsp changes them.
std::string ispData, ispOpd;

std::mutex dumpMutex;
std::string dumpPath;  // host path of the audio dump, "" when none

// The mode chooses the whole set of file callbacks: 2 takes the list variants, 3 sets none, and
// other values take the plain ones. In mode 3 the pointers stay null from the memset in
// RECORD_PZR_Start.
void SetStorageCallbacks(ZEVBB_STORAGE* st)
{
    const int mode = vflist_supported(nullptr);
    if (mode == 3) return;
    for (int i = 0; i < 4; ++i) {
        st->getVideoName[i] = mode == 2 ? RECORD_PZR_ListGetFileName : RECORD_PZR_GetVideoFileName;
        st->recDone[i] = mode == 2 ? RECORD_PZR_ListRecDone : RECORD_PZR_RecDone;
    }
    for (int i = 0; i < 2; ++i) {
        st->getSnapName[i] = mode == 2 ? RECORD_PZR_ListGetJpgFileName : RECORD_PZR_GetFileName;
        st->snapDone[i] = mode == 2 ? RECORD_PZR_ListJpgRecDone : RECORD_PZR_JpgRecDone;
    }
    st->thumbnailCapture = RECORD_PZR_ThumbnailCapture;
}

// Must run before SetRecording, which sets prvprk back to 0 for a parking time-lapse.
void SetDurations(ZEVBB_STORAGE* st, const QUONTA_INFO* q)
{
    st->prvevt = q->fixedDuration[2];
    st->evtdur = q->fixedDuration[3];
    st->prvprk = q->fixedDuration[5];
    st->prkdur = q->fixedDuration[6];
    st->prvusr = q->fixedDuration[7];
    st->usrdur = q->fixedDuration[8];
    st->margin = 10000;
    st->fileformat = 0;
}

int RtypeOf(const QUONTA_SD_RATIO& r)
{
    // The bits are those FirstWithBit looks for, and bits 1 and 4 equal the drive and park start
    // types. A card with infEnable and parkEnable gives 1 + 4 = 5.
    return (r.infEnable ? 1 : 0) | (r.evtEnable ? 2 : 0) | (r.parkEnable ? 4 : 0) | (r.userEnable ? 8 : 0);
}

// First storage (0 or 1) whose rtype has the bit, or -1.
int FirstWithBit(int bit)
{
    // A disabled storage is passed over even if its rtype has the bit. The result depends on
    // enable and rtype, so SetStorages must have run.
    for (int s = 0; s < 2; ++s)
        if (Recordparam.storage[s].enable && (Recordparam.storage[s].rtype & bit)) return s;
    return -1;
}

void DumpRecordparam(void)
{
    RECORD_PZR_Log(3, "Recordparam.usemd                 - %d\n", Recordparam.usemd);
    RECORD_PZR_Log(3, "Recordparam.integrity             - %d\n", Recordparam.integrity);
    for (int s = 0; s < 2; ++s) {
        const ZEVBB_STORAGE& st = Recordparam.storage[s];
        // The key is formatted first so that index and field name are padded together to 33
        // columns and the values line up.
        auto row = [s](const char* name, int v) {
            char key[64];
            snprintf(key, sizeof(key), "Recordparam.storage[%d].%s", s, name);
            RECORD_PZR_Log(3, "%-33s - %d\n", key, v);
        };
        auto hex = [s](const char* name, int v) {
            char key[64];
            snprintf(key, sizeof(key), "Recordparam.storage[%d].%s", s, name);
            RECORD_PZR_Log(3, "%-33s - 0x%x\n", key, v);
        };
        row("enable", st.enable);
        row("nooverfile", st.nooverfile);
        row("delshortinf", st.delshortinf);
        char key[64];
        snprintf(key, sizeof(key), "Recordparam.storage[%d].name", s);
        RECORD_PZR_Log(3, "%-33s - %.12s\n", key, st.name);
        hex("rtype", st.rtype);
        hex("startrtype", st.startrtype);
        row("infdur", st.infdur);
        row("prvevt", st.prvevt);
        row("evtdur", st.evtdur);
        row("prvprk", st.prvprk);
        row("prkdur", st.prkdur);
        row("prvusr", st.prvusr);
        row("usrdur", st.usrdur);
        row("margin", st.margin);
        row("fileformat", st.fileformat);
        row("inf_timelapse", st.inf_timelapse);
        row("inf_timelapse_pcnt", st.inf_timelapse_pcnt);
        row("inf_timelapse_fps", st.inf_timelapse_fps);
        row("timeinfdur", st.timeinfdur);
        row("timelapse", st.timelapse);
        row("timelapse_dur", st.timelapse_dur);
        row("timelapse_pcnt", st.timelapse_pcnt);
        row("timelapse_fps", st.timelapse_fps);
    }
}

void LoadIspIni(int wdr)
{
    // The file is read once per process. Later calls return here and keep the values of the first,
    // and the flag is set before opening, so a failed open is not tried again.
    if (ispIniLoaded) return;
    ispIniLoaded = true;
    const char* path =
        wdr ? "/mnt/blackbox/bin/isp-ini/wdr/isp-config.ini" : "/mnt/blackbox/bin/isp-ini/linear/isp-config.ini";
    static const char* const kKeys[] = {"NORMAL",      "TIMELAPSE",   "NORMAL_NV",      "TIMELAPSE_NV", "NORMAL_1",
                                        "TIMELAPSE_1", "NORMAL_NV_1", "TIMELAPSE_NV_1", "OPD"};
    // If the file cannot be opened the loop does not run and the map stays empty, which leads to
    // null paths in RECORD_PZR_SetIsp.
    std::ifstream in(BBPath(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        // Section headings are skipped like comments, so sections do not separate keys: a key
        // found in two sections keeps the later value.
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[' || eq == std::string::npos) continue;
        auto trim = [](std::string s) {
            const size_t a = s.find_first_not_of(" \t\r\n");
            const size_t b = s.find_last_not_of(" \t\r\n");
            // Text of blanks only has no first character; substr at npos would throw, so an empty
            // string is returned.
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        const std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        // Longer values are cut to 127 characters, not refused.
        if (value.size() > 127) value.resize(127);
        // Names must match a listed key exactly, including case; others are dropped.
        for (const char* k : kKeys)
            if (key == k) ispIni[key] = value;
    }
}

const int kFatalSignals[] = {SIGKILL, SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

}  // namespace

// A path longer than size - 1 characters is cut. RECORD_PZR_SetIsp takes an empty result as no
// file.
void RECORD_PZR_FindApiFile(const char* dir, char* out, int size)
{
    // A unit path, as the listing on the unit gives it.
    snprintf(out, size, "%s", BBFindFirstFile(dir, "*.bin").c_str());
}

// Chooses the data file in this order: the *.bin file in the card's API directory, the fixed file
// on the card, then the ini entry for ispType. The return value is that of ZEVBB_SetISP.
int RECORD_PZR_SetIsp(int ispType, int wdr)
{
    static const char* const kTypeKeys[] = {"NORMAL", "TIMELAPSE", "NORMAL_NV", "TIMELAPSE_NV"};
    static const char* const kTypeNames[] = {"normal", "timelapse", "night", "night timelapse"};
    LoadIspIni(wdr);
    char api[96];
    RECORD_PZR_FindApiFile(kApiDir, api, sizeof(api));
    const bool apiConfig = BBFileExists(std::string(kApiDir) + "/config.ini");
    ispData.clear();
    if (api[0]) ispData = api;
    // A config.ini alone turns the debug mode on too, but does not supply the data file, which is
    // then still chosen below.
    if (api[0] || apiConfig) {
        RecordSetIspDebugMode(8);
        for (int c = 0; c < ZEVBB_MAX_CHANNELS; ++c) {
            recordMediaParam.vparam[c].ispDebugMode = 8;
            recordMediaParam.vparam[c].debugTextCallback = RECORD_PZR_DebugTextCallback;
        }
        ZEVBB_SetMedia(RECORD_PZR_Handle(), &recordMediaParam);
    }
    if (!api[0]) {
        const char* fixed = "/mnt/mmc/isp_config/v5_wq_normal_isp_data.ini";
        if (BBFileExists(fixed)) {
            ispData = fixed;
        } else if (ispType >= 0 && ispType <= 3) {
            // A key absent from the map yields an empty string, which becomes a null dataPath
            // further down.
            ispData = ispIni[kTypeKeys[ispType]];
        } else {
            RECORD_PZR_Log(-1, "\33[33mISP Data: Unknown Type (%d)\33[0m\n", ispType);
        }
    }
    const char* opd = RecordGetOpdTestPath();
    // A test path takes the place of the configured OPD entry.
    ispOpd = opd ? opd : ispIni["OPD"];
    RECORD_PZR_Log(-1, "\33[32mISP[%d] Data : %s (%s)\n\33[0m", 0, ispData.empty() ? "NONE" : ispData.c_str(),
                   ispType >= 0 && ispType <= 3 ? kTypeNames[ispType] : "unknown");
    if (!ispOpd.empty()) RECORD_PZR_Log(-1, "\33[32mISP Set OPD: %s\n\33[0m", ispOpd.c_str());
    // Read after the API files were looked at, since finding them has just switched the debug mode
    // on.
    const char* version = RecordGetIspDebugMode() ? RecordReadIspVersion(wdr != 0) : nullptr;
    ZEVBB_ISP_PARAM isp;
    isp.dataPath = ispData.empty() ? nullptr : ispData.c_str();
    isp.reserved = 0;
    isp.version = version;
    isp.opdPath = ispOpd.empty() ? nullptr : ispOpd.c_str();
    return ZEVBB_SetISP(RECORD_PZR_Handle(), &isp);
}

// The steps of a recording start, in the order RECORD_PZR_Start takes them.
namespace {

void LogStart(int type, const RECORD_START_PARAM& start)
{
    // The M figures are integer divisions: 2500000 is logged as 2 M.
    const QUONTA_TIMELAPSE& t = start.timelapse;
    RECORD_PZR_Log(0,
                   "Start(%d) - type:%d,timelapseDrive:%d,timelapsePark:%d,fmd:%d,adas:%d,fBit:%d(%d M)/%d(%d M),"
                   "memory:%d,volume:%d,mute:%d\n",
                   0, type, t.timelapseDrive, t.timelapsePark, start.fmd, start.adas, start.driveBitrates[0],
                   start.driveBitrates[0] / 1000000, start.parkBitrates[0], start.parkBitrates[0] / 1000000,
                   start.memory, start.volume, start.mute);
    // Bitrate 0 was logged above, so row i shows bitrate i + 1. The rmd pointer may be null and
    // then logs as 0.
    for (int i = 0; i < 3; ++i)
        RECORD_PZR_Log(0, "Start - rmd%d:%d,r%dBit:%d(%d M)/%d(%d M)\n", i, start.rmd ? start.rmd[i] : 0, i + 1,
                       start.driveBitrates[i + 1], start.driveBitrates[i + 1] / 1000000, start.parkBitrates[i + 1],
                       start.parkBitrates[i + 1] / 1000000);
}

// One row's time-lapse (drive or park) on the first card that records the
// row: its duration, the card's flag and playback rates.
void TakeTimelapse(const char* what, int row, int32_t durationS, const uint8_t playFps[4],
                   int32_t RECORD_STORAGE_PARAM::*on, int32_t (RECORD_STORAGE_PARAM::*fps)[4])
{
    // The member pointers choose which flag and rate array of the card are written, so one loop
    // serves drive and park. If no card records the row, nothing is changed.
    for (int s = 0; s < 2; ++s) {
        RECORD_STORAGE_PARAM& card = recordVRParam.storage[s];
        if (!card.file[row].enable) continue;
        // Seconds become milliseconds here: 60 is stored as 60000. SetRecording later copies this
        // value into the pipeline's storage without converting it again.
        card.file[row].timelapseDuration = durationS * 1000;
        for (int i = 0; i < 4; ++i) (card.*fps)[i] = playFps[i];
        card.*on = 1;
        RECORD_PZR_Log(0, "PZR SD%d Set %s Timelapse(fps:%d, dur:%d)\n", s, what, (card.*fps)[0],
                       card.file[row].timelapseDuration);
        return;
    }
}

// The storage rows' time-lapse: the first card that records the row takes it.
void SetRowTimelapse(int type, const QUONTA_TIMELAPSE& t)
{
    RECORD_STORAGE_PARAM* vs = recordVRParam.storage;
    vs[0].startrtype = type;
    vs[0].drive_timelapse = 0;
    vs[0].park_timelapse = 0;
    for (int i = 0; i < 4; ++i) vs[0].drive_timelapse_fps[i] = vs[0].park_timelapse_fps[i] = 15;

    // Drive and park are handled independently of the start type, so both can be set in one start,
    // on different cards if the rows are split.
    if (t.timelapseDrive)
        TakeTimelapse("Drive", RECORD_FILE_ROW_INF, t.timelapseDriveDuration, t.timelapseDrivePlayFPS,
                      &RECORD_STORAGE_PARAM::drive_timelapse, &RECORD_STORAGE_PARAM::drive_timelapse_fps);
    if (t.timelapsePark)
        TakeTimelapse("Park", RECORD_FILE_ROW_PARK, t.timelapseParkDuration, t.timelapseParkPlayFPS,
                      &RECORD_STORAGE_PARAM::park_timelapse, &RECORD_STORAGE_PARAM::park_timelapse_fps);
}

// A start whose type no card records does not start: nothing would be
// written while the supervisor believed it recording. False then.
bool SetRowStartType(int type)
{
    RECORD_STORAGE_PARAM* vs = recordVRParam.storage;
    // Only types 1 and 4 need a card that records their row; other types return true without a
    // search.
    if (type == 1 || type == 4) {
        const int row = type == 1 ? RECORD_FILE_ROW_INF : RECORD_FILE_ROW_PARK;
        int found = -1;
        for (int s = 0; s < 2 && found < 0; ++s)
            if (vs[s].file[row].enable) found = s;
        if (found < 0) {
            RECORD_PZR_Log(-1, type == 1 ? "[ERROR] PZR Start Drive Error\n" : "[ERROR] PZR Start Park Error\n");
            return false;
        }
        vs[found].startrtype = type;
        RECORD_PZR_Log(0, type == 1 ? "PZR SD%d Start Drive\n" : "PZR SD%d Start Park\n", found);
    } else if (type == 64) {
        vs[0].startrtype = vs[1].startrtype = 64;
        RECORD_PZR_Log(0, "PZR Start Live\n");
    }
    return true;
}

// The picture tuning and the media pipeline for this start.
void SetMedia(int type, RECORD_START_PARAM& start, const QUONTA_INFO* q)
{
    const QUONTA_TIMELAPSE& t = start.timelapse;
    // Builds the ispType for RECORD_PZR_SetIsp: 2 for night vision plus 1 for a time-lapse of the
    // type being started. A parking time-lapse at night gives 3, which reads TIMELAPSE_NV; a drive
    // start with only the parking time-lapse set adds nothing.
    int isp = q->nightVision ? 2 : 0;
    if ((type == 1 && t.timelapseDrive) || (type == 4 && t.timelapsePark)) isp += 1;
    RECORD_PZR_SetIsp(isp, q->wdr != 0);

    RECORD_PZR_MediaReconfigBitrate(start.driveBitrates, start.parkBitrates);
    // Volume and mute share one 16-bit value, mute from bit 8 up: volume 5 with mute 1 gives 261.
    RECORD_PZR_MediaInit(type, RecordRearStatus(q), &q->fps, &q->resolution, &start.timelapse, &q->adasParam, start.fmd,
                         start.rmd, start.adas, static_cast<uint16_t>(start.volume | (start.mute << 8)));
    RECORD_PZR_Log(0, "PZR Start initdropms:%d\n", 0);
}

// One card's storage, recording the types `rtype`, continuous files of
// `infdur` ms.
void SetStorage(ZEVBB_STORAGE* st, int card, const char* name, int rtype, int32_t infdur, const QUONTA_INFO* q)
{
    snprintf(st->name, sizeof(st->name), "%s", name);
    st->index = card;
    st->enable = 1;
    st->nooverfile = 1;
    st->delshortinf = 0;
    // The default for both cards. SetStorageStartType runs later and overwrites it on the storage
    // that takes a drive or time-lapse start; the other one keeps 16.
    st->startrtype = 16;
    st->rtype = rtype;
    st->infdur = infdur;
    SetDurations(st, q);
    // The handle ties the storage to the file manager of the same card number, so index and handle
    // must come from the same card.
    st->fileman = RECORD_PZR_FileManHandle(card);
    st->storageCheck = RECORD_PZR_StorageCheckCallback;
    st->active = 1;
    SetStorageCallbacks(st);
}

// The pipeline's two storages: the first card, and the second when it has a
// file manager (recording the types the first does not).
void SetStorages(const QUONTA_INFO* q)
{
    for (int s = 0; s < ZEVBB_MAX_STORAGES; ++s) snprintf(Recordparam.storage[s].vendor, 8, "%s", "WQ&");
    ZEVBB_STORAGE& s0 = Recordparam.storage[0];
    // A duration of 0 falls back to 60000 ms, one minute per continuous file.
    SetStorage(&s0, 0, "SD-1", RtypeOf(q->sdRatio[0]), q->fixedDuration[0] ? q->fixedDuration[0] : 60000, q);
    // This is 200 x 1024 x 1024.
    s0.reserveSize = 209715200;

    ZEVBB_STORAGE& s1 = Recordparam.storage[1];
    // Types the first card already records are masked out, so no type is written twice. If the
    // first has 7 and the second asks for 12, the second records 8 only.
    if (RECORD_PZR_FileManHandle(1))
        SetStorage(&s1, 1, "SD-2", RtypeOf(q->sdRatio[1]) & ~s0.rtype, q->fixedDuration[0], q);
    else
        s1.enable = 0;
}

// The recording as a whole: stop notices, motion detection, the tail of
// each file, and the time-lapse of the storage that records it.
void SetRecording(const QUONTA_TIMELAPSE& t, int memory, const QUONTA_INFO* q)
{
    const RECORD_STORAGE_PARAM* vs = recordVRParam.storage;
    Recordparam.stopCallback = RECORD_PZR_StopCallback;
    // Follows the parking time-lapse setting, not the start type: motion detection is off for a
    // drive start too when that setting is on.
    Recordparam.usemd = t.timelapsePark ? 0 : 1;
    Recordparam.handle = RECORD_PZR_Handle();
    Recordparam.integrity = 0;
    Recordparam.initdropms = 0;
    // Just the second byte varies, with recordMode cut to 8 bits. All seven are copied at once, so
    // Recordparam.tail must have room for them.
    const uint8_t tail[7] = {0, static_cast<uint8_t>(q->recordMode), 0, 1, 0, 1, 1};
    memcpy(Recordparam.tail, tail, sizeof(tail));

    if (t.timelapseDrive) {
        // Without an enabled storage that records drive files the time-lapse is left out silently;
        // SetStorageStartType logs the error for a drive start.
        const int s = FirstWithBit(1);
        if (s >= 0) {
            ZEVBB_STORAGE& st = Recordparam.storage[s];
            st.inf_timelapse = 1;
            st.inf_timelapse_fps = t.timelapseDrivePlayFPS[0];
            st.inf_timelapse_pcnt = t.timelapseDrivePCnt[0];
            // Already in milliseconds, as TakeTimelapse stored it for the card with the same
            // number.
            st.timeinfdur = vs[s].file[RECORD_FILE_ROW_INF].timelapseDuration;
            RECORD_PZR_Log(0, "PZR SD%d Set Timelapse(%d)\n", s, memory);
        }
    }
    if (t.timelapsePark) {
        const int s = FirstWithBit(4);
        if (s >= 0) {
            ZEVBB_STORAGE& st = Recordparam.storage[s];
            // Replaces the value SetDurations took from the settings; setting it earlier would be
            // undone there.
            st.prvprk = 0;
            st.timelapse = 1;
            st.timelapse_fps = t.timelapseParkPlayFPS[0];
            st.timelapse_pcnt = t.timelapseParkPCnt[0];
            st.timelapse_dur = vs[s].file[RECORD_FILE_ROW_PARK].timelapseDuration;
            RECORD_PZR_Log(0, "PZR SD%d Set Timelapse(%d)\n", s, memory);
        }
    }
}

// Which storage the start records on, by its type.
void SetStorageStartType(int type, const QUONTA_TIMELAPSE& t, int memory)
{
    // A storage that cannot be found is only logged here and the start goes on. Refusing a start
    // is left to SetRowStartType, which checks the rows of recordVRParam rather than these
    // storages.
    if (type == 1) {
        const int s = FirstWithBit(1);
        if (s >= 0) {
            Recordparam.storage[s].startrtype = 1;
            RECORD_PZR_Log(0, "PZR SD%d Start Drive\n", s);
        } else {
            RECORD_PZR_Log(-1, "[ERROR] PZR Start Drive Error\n");
        }
    } else if (type == 4) {
        const int s = FirstWithBit(4);
        // A parking start with time-lapse records as type 4 from the beginning. Without it the
        // storage starts with 16, the same value the live start uses, and the log calls it motion.
        if (t.timelapsePark) {
            if (s >= 0) {
                Recordparam.storage[s].startrtype = 4;
                RECORD_PZR_Log(0, "PZR SD%d Set Timelapse(%d)\n", s, memory);
            } else {
                RECORD_PZR_Log(-1, "[ERROR] PZR Start Timelapse Error\n");
            }
        } else if (s >= 0) {
            Recordparam.storage[s].startrtype = 16;
            RECORD_PZR_Log(0, "PZR SD%d Start Motion\n", s);
        } else {
            RECORD_PZR_Log(-1, "[ERROR] PZR Start Motion Error\n");
        }
    } else if (type == 16) {
        Recordparam.storage[0].startrtype = Recordparam.storage[1].startrtype = 16;
        RECORD_PZR_Log(0, "PZR Start Live\n");
    }
    Recordparam.storage[0].active = Recordparam.storage[1].active = 1;
}

// The pipeline started with what was set; the phone's side with it.
int StartPipeline(void)
{
    SetDisplay(0);
    RECORD_PZR_GetFbInfo();
    RECORD_PZR_FileMan_Refresh();

    // Video 0 decides for the whole pipeline. The value goes into Recordparam and is passed to
    // ZEVBB_Start as well, so the two agree.
    const int wifi = recordVRParam.video[0].wifi;
    Recordparam.wifi = wifi;
    snprintf(Recordparam.fourcc, sizeof(Recordparam.fourcc), "%s", "H264");
    const int ret = ZEVBB_Start(RECORD_PZR_Handle(), &Recordparam, wifi, "H264");
    // Returning here leaves the HTTP and stream services unstarted, as they are begun only once
    // the pipeline runs.
    if (ret != 0) {
        RECORD_PZR_Log(-1, "ZEVBB_Start failed ret(%d)\n", ret);
        return ret;
    }
    // HTTP serves the card only when wifi is set; the stream service starts in either case.
    if (wifi) RECORD_NET_HttpStart(80, "/mnt/mmc", 60000);
    RECORD_NET_StreamStart(RECORD_PZR_Handle());
    RECORD_PZR_Log(3, "Start - End\n");
    return 0;
}

}  // namespace

// Returns 0, -1 when no card records the type, or the error of ZEVBB_Start; both failures are also
// reported through ErrorReport. The parameters are a copy, so steps that take them by non-const
// reference do not change the caller's structure, though rmd still points to the caller's data.
int RECORD_PZR_Start(int type, RECORD_START_PARAM start)
{
    const QUONTA_INFO* q = RecordGetInfo();
    const QUONTA_TIMELAPSE& t = start.timelapse;
    LogStart(type, start);
    // Drops what the previous start left, such as time-lapse flags and callbacks that this start
    // may not set.
    memset(&Recordparam, 0, sizeof(Recordparam));
    RECORD_PZR_SetFastStop(0);

    SetRowTimelapse(type, t);
    // Checked before the media setup, so a refused start leaves the ISP and media configuration
    // untouched.
    if (!SetRowStartType(type)) {
        ErrorReport(-1);
        return -1;
    }
    SetMedia(type, start, q);
    SetStorages(q);
    // Comes after SetStorages, whose enable and rtype values it searches and whose durations it
    // overrides.
    SetRecording(t, start.memory, q);
    SetStorageStartType(type, t, start.memory);
    DumpRecordparam();

    const int ret = StartPipeline();
    if (ret != 0) ErrorReport(-1);
    return ret;
}

void RECORD_PZR_CapErrCallback(int channel, int error)
{
    std::lock_guard<std::mutex> lock(capErrMutex);
    RECORD_PZR_Log(-1, "\33[33m%s(ch:%d, err:%d)\33[0m\n", "RECORD_PZR_CapErrCallback", channel, error);
    // Where the node does not exist the error is only logged.
    if (!BBFileExists(kResetNode)) return;
    char cmd[160];
    // This text is for the log only; the node is written directly, without a shell.
    snprintf(cmd, sizeof(cmd), "echo %d > %s", error, kResetNode);
    RECORD_PZR_Log(-1, "\33[33mcmd: %s\33[0m\n", cmd);
    BBWriteFile(kResetNode, std::to_string(error) + "\n");
}

// Returns 0 when the notice is absorbed and 1 when it was passed to the recorder.
int RECORD_PZR_StopCallback(void*, int error, const char* text)
{
    RECORD_PZR_Log(-1, "\33[33m%s(err:%d)\33[0m\n", "RECORD_PZR_StopCallback", error);
    if (error == 67) {
        // The first four are tolerated. The fifth goes to the recorder, and so does each later one
        // until a notice 0 or 1 resets the count.
        if (++stopError67 < 5) return 0;
    } else if (error == 0 || error == 1) {
        stopError67 = 0;
        // Puts the node RECORD_PZR_CapErrCallback writes its error to back to 0.
        if (BBFileExists(kResetNode)) BBWriteFile(kResetNode, "0\n");
        return 0;
    }
    RecordStopCallBack(error, text);
    return 1;
}

int RECORD_PZR_StorageCheckCallback(void)
{
    static const char* const kNodes[] = {"/sys/devices/platform/soc/sdc0/sunxi_identify_sd_status",
                                         "/sys/devices/platform/soc/sdc1/sunxi_identify_sd_status"};
    for (const char* node : kNodes) {
        std::string data;
        // A node that cannot be read or holds fewer than four bytes says nothing about its card,
        // so the next one is tried.
        if (!BBReadFile(node, &data) || data.size() < 4) continue;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(data.data());
        // The node is read as a binary little-endian number, not as text: bytes 130, 0, 0, 0 give
        // 130. The top byte is shifted as unsigned, since a set high bit would not fit a signed
        // int.
        const int32_t v = static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
        if (v != 130) continue;
        RECORD_PZR_Log(-1, "\33[33mStorage Error! Checking %s --> %d (ERROR)\33[0m\n", node, v);
        // Error 99 is not among those the stop callback absorbs, so it reaches the recorder at
        // once. The first bad card ends the check and the second node is then not read.
        RECORD_PZR_StopCallback(nullptr, 99, "SD-ERR");
        return -1;
    }
    return 0;
}

int RECORD_PZR_AudioDumpCallBack(const void* data, int length)
{
    // Held during the whole write, so RECORD_PZR_AudioDump cannot change or clear the path in the
    // middle of a block.
    std::lock_guard<std::mutex> lock(dumpMutex);
    if (dumpPath.empty() || !data || length <= 0) return 0;
    // Opened in append mode and closed for each block: an existing file grows, and between blocks
    // nothing is left in a stdio buffer.
    FILE* f = fopen(dumpPath.c_str(), "ab");
    if (!f) {
        // Saved first, because the calls made for the log line may change errno.
        const int err = errno;
        RECORD_PZR_Log(-1, "%s(): Failed to open '%s' (%d: %s)\n", "RECORD_PZR_AudioDumpCallBack",
                       BBUnitPath(dumpPath).c_str(), err, strerror(err));
        return 0;
    }
    fwrite(data, 1, static_cast<size_t>(length), f);
    fclose(f);
    return 0;
}

// A path starts the dump and null ends it. On ending, done receives the unit path of the file, but
// only if a dump path was set.
int RECORD_PZR_AudioDump(const char* path, void (*done)(const char* name))
{
    if (path) {
        // Reads at most 64 characters, so the name need not be terminated within them; a longer
        // one is cut.
        std::string p(path, strnlen(path, 64));
        // The name comes from another process: it stays on the card (a bare
        // name) or under the unit's root, and never climbs out of it.
        if (p.find("..") != std::string::npos) {
            RECORD_PZR_Log(-1, "RECORD_PZR_AudioDump: refused name '%s'\n", p.c_str());
            p.clear();
        } else if (!p.empty() && p[0] != '/') {
            p = "/mnt/mmc/" + p;
        }
        {
            std::lock_guard<std::mutex> lock(dumpMutex);
            // Set before the audio is switched on, so the first block already finds its file. An
            // empty path makes the callback drop the data.
            dumpPath = p.empty() ? std::string() : BBPath(p);
        }
        return ZEVBB_PeekAudio(RECORD_PZR_Handle(), 1);
    }
    std::string was;
    {
        std::lock_guard<std::mutex> lock(dumpMutex);
        // Waits for a block being written, and blocks arriving later find no path. The file is
        // therefore complete when done gets its name.
        was.swap(dumpPath);
    }
    // Called without the mutex, so a slow done does not hold up the audio callback.
    if (done && !was.empty()) done(BBUnitPath(was).c_str());
    return ZEVBB_PeekAudio(RECORD_PZR_Handle(), 0);
}

void RecordIgnoreSignals(void)
{
    for (int s : kFatalSignals) signal(s, SIG_IGN);
}

void RecordSignalHandler(int sig)
{
    // Comes first so that another of these signals, sent while the text is being written, does not
    // enter the handler again.
    RecordIgnoreSignals();
    const char* name = "Unknown signal";
    const char* line = nullptr;
    // Set for faults and aborts, where the place in the code matters; SIGINT and SIGTERM are
    // requests from outside and print no stack.
    bool stack = false;
    switch (sig) {
        case SIGINT:
            name = "Interrupt";
            line = "Quonta SIGINT..";
            break;
        case SIGILL:
            name = "Illegal instruction";
            line = "Quonta SIGILL..";
            stack = true;
            break;
        case SIGABRT:
            name = "Aborted";
            line = "Quonta SIGABRT..";
            stack = true;
            break;
        case SIGBUS:
            name = "Bus error";
            line = "Quonta SIGBUS..";
            stack = true;
            break;
        case SIGFPE:
            name = "Floating point exception";
            line = "Quonta SIGFPE..";
            stack = true;
            break;
        case SIGKILL:
            name = "Killed";
            line = "Quonta SIGKILL..";
            break;
        case SIGSEGV:
            name = "Segmentation fault";
            line = "Quonta SIGSEGV..";
            stack = true;
            break;
        case SIGTERM:
            name = "Terminated";
            line = "Quonta SIGTERM..";
            break;
        default:
            break;
    }
    // Written piece by piece through BBSignalWrite, because printf may wait for a lock or use a
    // buffer that the interrupted code was just changing.
    BBSignalWrite("\n\nQuonta Aborted by signal ");
    BBSignalWrite(name);
    BBSignalWrite(" (");
    BBSignalWriteInt(sig);
    BBSignalWrite(")..\n");
    if (line) {
        BBSignalWrite(line);
    } else {
        BBSignalWrite("Quonta unknown signal(");
        BBSignalWriteInt(sig);
        BBSignalWrite(")..\n");
    }
    BBSignalWrite("\n");
    if (stack) API_PrintCallStack();
    BBSignalWrite("\n");
    // Reached for every signal, known or not, after the text is out.
    RecordStopMain();
}

void RecordProcessExit(int command, int param)
{
    RecordDestroy();
    TimerDestroy();
    // Sent once the recorder and timers are down, but before the message channels are removed
    // below. A command of 0 or less sends nothing.
    if (command > 0) RecordSendTarskParam(command, param);
    SystemMessageRemove();
    IPCMessageDeinit();
}
