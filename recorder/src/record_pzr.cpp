// Pipeline layer: its log, the parameter record derived from the recorder
// information block, and the pipeline's initialisation and release.
#include "record_pzr.h"
#include "module_log.h"
#include "record_pzr_file.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "bbroot.h"
#include "card_fs.h"
#include "record.h"
#include "system_msg.h"
#include "trace.h"

// Builds the settings record for the media pipeline and owns the pipeline's handle.
// RECORD_PZR_Init clears this global, fills storage entry 0 from the information block that
// RecordGetInfo returns, stores the channel count, and then opens the pipeline; RECORD_PZR_DeInit
// closes it in the reverse order. Between those two calls the rest of the recorder reaches the
// pipeline through RECORD_PZR_Handle. The record has no lock of its own, whereas the handle and
// the fast-stop flag are atomic.
RECORD_VR_PARAM recordVRParam;

namespace {

ModuleLog pzrLog("[RECORD-PZR] ", "BB_DEBUG_RECORD_PZR");
// Null until RECORD_PZR_Init succeeds and again after RECORD_PZR_DeInit, so null means there is no
// pipeline.
std::atomic<ZEVBB_HANDLE> handle{nullptr};
std::atomic<int> fastStop{0};

// Fills only the text fields. snprintf cuts a longer text to the 32-byte field and still
// terminates it.
void SetRowText(RECORD_FILE_PARAM* f, const char* folder, const char* prefix, const char* ext)
{
    snprintf(f->mountPath, sizeof(f->mountPath), "%s", "/mnt/mmc");
    snprintf(f->folderName, sizeof(f->folderName), "%s", folder);
    snprintf(f->prefix, sizeof(f->prefix), "%s", prefix);
    snprintf(f->extension, sizeof(f->extension), "%s", ext);
}

// These match the types of getFileName and recDone in RECORD_FILE_PARAM, so SetRow can assign them
// without a cast; change both places together.
typedef void (*RowNameFn)(void*, int, int, const struct tm*, char*, int);
typedef int (*RowDoneFn)(void*, int, const char*, int, int);

// Switches a row on. Only fileSize[0] is set; fileSize[1] to [3] and timelapseDuration keep the
// zeros of the caller's memset.
void SetRow(RECORD_FILE_PARAM* f, int duration, int pre, int ratio, int size, int num, RowNameFn name, RowDoneFn done)
{
    f->enable = 1;
    f->duration = duration;
    f->preDuration = pre;
    f->ratio = ratio;
    f->fileSize[0] = size;
    f->fileNum = num;
    f->getFileName = name;
    f->recDone = done;
}

// Pads the key to 48 characters so that the values line up in the log.
void Line(const char* field, int s, int value)
{
    char key[64];
    snprintf(key, sizeof(key), "recordVRParam.storage[%d].%s", s, field);
    RECORD_PZR_Log(3, "%-48s= %d\n", key, value);
}

// Reads back the finished global rather than the inputs, so it has to run after the last field is
// set.
void DumpStorage(int s)
{
    const RECORD_STORAGE_PARAM& st = recordVRParam.storage[s];
    RECORD_PZR_Log(3, "recordVRParam.storage[%d].enable\t\t\t   = %d\n", s, 1);
    Line("margin", s, st.margin);
    Line("startrtype", s, st.startrtype);
    Line("drive_timelapse", s, st.drive_timelapse);
    Line("park_timelapse", s, st.park_timelapse);
    for (int i = 0; i < 4; ++i) {
        RECORD_PZR_Log(3, "recordVRParam.storage[%d].drive_timelapse_fps[%d]= %d\n", s, i, st.drive_timelapse_fps[i]);
        RECORD_PZR_Log(3, "recordVRParam.storage[%d].park_timelapse_fps[%d] = %d\n", s, i, st.park_timelapse_fps[i]);
    }
    Line("syncflush", s, st.syncflush);
    for (int i = 0; i < RECORD_FILE_ROWS; ++i) {
        const RECORD_FILE_PARAM& f = st.file[i];
        auto row = [&](const char* field, int value) {
            char key[64];
            snprintf(key, sizeof(key), "recordVRParam.storage[%d].file[%d].%s", s, i, field);
            RECORD_PZR_Log(3, "%-52s= %d\n", key, value);
        };
        auto text = [&](const char* field, const char* value) {
            char key[64];
            snprintf(key, sizeof(key), "recordVRParam.storage[%d].file[%d].%s", s, i, field);
            RECORD_PZR_Log(3, "%-52s= %s\n", key, value);
        };
        row("enable", f.enable);
        row("duration", f.duration);
        row("preDuration", f.preDuration);
        row("timelapseDuration", f.timelapseDuration);
        row("ratio", f.ratio);
        for (int c = 0; c < 4; ++c) {
            char name[16];
            snprintf(name, sizeof(name), "fileSize[%d]", c);
            row(name, f.fileSize[c]);
        }
        row("fileNum", f.fileNum);
        text("mountPath", f.mountPath);
        text("folderName", f.folderName);
        text("extension", f.extension);
        text("prefix", f.prefix);
    }
}

}  // namespace

// One copy spans several neighbouring fields of QUONTA_INFO, starting at rearTotal. It relies on
// both structures having the same layout, which the static_asserts beside REAR_STATUS guard; a
// field added to one must be added to the other.
REAR_STATUS RecordRearStatus(const QUONTA_INFO* info)
{
    REAR_STATUS r;
    memcpy(&r, &info->rearTotal, sizeof(r));
    return r;
}

void RECORD_PZR_LogInit(void)
{
    pzrLog.Init();
}

void RECORD_PZR_LogDeinit(void)
{
    pzrLog.Deinit();
}

void RECORD_PZR_Log(int level, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    pzrLog.Write(level, fmt, ap);
    va_end(ap);
}

ZEVBB_HANDLE RECORD_PZR_Handle(void)
{
    return handle;
}
int RECORD_PZR_IsFastStop(void)
{
    return fastStop;
}
// The value is stored as given, and RECORD_PZR_IsFastStop returns that same number.
void RECORD_PZR_SetFastStop(int on)
{
    fastStop = on;
}

void RECORD_PZR_Sync(void)
{
    BBCardSync();
}

// Rebuilds the storage part alone; video, display, audio and totalvideo are left as they were.
// Storage entry 1 stays zeroed and therefore disabled.
void RECORD_PZR_SetDefaultParam(void)
{
    const QUONTA_INFO* q = RecordGetInfo();
    memset(recordVRParam.storage, 0, sizeof(recordVRParam.storage));
    RECORD_STORAGE_PARAM& st = recordVRParam.storage[0];
    const QUONTA_SD_RATIO& r = q->sdRatio[0];
    RECORD_FILE_PARAM* f = st.file;

    // The texts are set whether or not a row is enabled. A row whose enable flag is off keeps
    // enable 0 and null callbacks, so enable must be tested before a callback is used. The event
    // JPEG row gets its texts only.
    SetRowText(&f[RECORD_FILE_ROW_INF], "INF", "INF", "avi");
    SetRowText(&f[RECORD_FILE_ROW_EVENT], "EVENT", "EVT", "avi");
    SetRowText(&f[RECORD_FILE_ROW_PARK], "PARK", "PRK", "avi");
    SetRowText(&f[RECORD_FILE_ROW_USER], "USER", "USR", "avi");
    SetRowText(&f[RECORD_FILE_ROW_USER_JPEG], "JPEG", "JPG", "jpg");
    SetRowText(&f[RECORD_FILE_ROW_EVENT_JPEG], "JPEG", "JPG", "jpg");
    if (r.infEnable)
        SetRow(&f[RECORD_FILE_ROW_INF], q->fixedDuration[0], 0, r.ratioDrive, q->fixedSize.fixedDrv[0], 9999,
               RECORD_PZR_FileMan_InfGetFileName, RECORD_PZR_FileMan_InfRecDone);
    // In fixedDuration the pre-recording time sits just before the duration: event uses [2] and
    // [3], park [5] and [6], user [7] and [8]. SetRow takes the duration first, hence the
    // descending indexes.
    if (r.evtEnable)
        SetRow(&f[RECORD_FILE_ROW_EVENT], q->fixedDuration[3], q->fixedDuration[2], r.ratioEvent,
               q->fixedSize.fixedEvt[0], 9999, RECORD_PZR_FileMan_EvtGetFileName, RECORD_PZR_FileMan_EvtRecDone);
    if (r.parkEnable)
        SetRow(&f[RECORD_FILE_ROW_PARK], q->fixedDuration[6], q->fixedDuration[5], r.ratioPark,
               q->fixedSize.fixedPark[0], 9999, RECORD_PZR_FileMan_ParkGetFileName, RECORD_PZR_FileMan_ParkRecDone);
    // User recordings have ratio 0 and take their file number from the block, where the rows above
    // use a ratio and 9999.
    if (r.userEnable)
        SetRow(&f[RECORD_FILE_ROW_USER], q->fixedDuration[8], q->fixedDuration[7], 0, q->fixedSize.fixedUser[0],
               r.numManual, RECORD_PZR_FileMan_UserGetFileName, RECORD_PZR_FileMan_UserRecDone);
    if (r.ujpegEnable)
        SetRow(&f[RECORD_FILE_ROW_USER_JPEG], 0, 0, 0, q->fixedSize.fixedJpeg[0], r.numUserJpeg,
               RECORD_PZR_FileMan_UserJpgGetFileName, RECORD_PZR_FileMan_UserJpgRecDone);

    st.enable = 1;
    st.margin = 10000;
    st.drive_timelapse_fps[0] = st.drive_timelapse_fps[1] = 15;
    st.park_timelapse_fps[0] = st.park_timelapse_fps[1] = 15;
    st.syncflush = 1;
    // This is 200 * 1024 * 1024, which fits the int32_t field.
    st.reserveSize = 209715200;
    DumpStorage(0);
}

// Counts the front camera as well: rearTotal 0 gives 1 channel, rearTotal 2 gives 3. All three
// rear entries are logged, whatever the total.
int RECORD_PZR_SetTotalChannel(REAR_STATUS rearStatus)
{
    recordVRParam.totalvideo = rearStatus.rearTotal + 1;
    for (int i = 0; i < 3; ++i)
        RECORD_PZR_Log(0, "Init Total Channel:%d, rearStatus.rearIndex[%d]:%d,rearResolution[%d]:%d\n",
                       recordVRParam.totalvideo, i, rearStatus.rearIndex[i], i, rearStatus.rearResolution[i]);
    return 0;
}

void RECORD_PZR_ConfigInit(void)
{
    RECORD_PZR_Log(4, "Config Init - Start\n");
    RECORD_PZR_Log(4, "Config Init - End\n");
}

// Returns 1 on success and -1 on failure, never 0, so test the sign. After a failure the handle is
// null, but recordVRParam is already filled and zev_init has already run.
int RECORD_PZR_Init(REAR_STATUS rearStatus)
{
    RECORD_PZR_Log(3, "RECORD_PZR_Init - Start\n");
    RECORD_PZR_MediaReset();
    // Must come before the two calls that fill the record, as it would wipe the storage rows and
    // totalvideo.
    memset(&recordVRParam, 0, sizeof(recordVRParam));
    RECORD_PZR_SetDefaultParam();
    zev_init(getenv("ZEV_PLGCACHE_PATH"));
    RECORD_PZR_ConfigInit();
    RECORD_PZR_SetTotalChannel(rearStatus);

    ZEVBB_CONFIG config;
    memset(&config, 0, sizeof(config));
    snprintf(config.vendor, sizeof(config.vendor), "%s", "WQ&");
    snprintf(config.model, sizeof(config.model), "%s", "K47-R9M_1CH");
    // The length is that of the source field, so config.version must be at least as large.
    memcpy(config.version, RecordGetInfo()->version, sizeof(RecordGetInfo()->version));
    handle = ZEVBB_Init(&config);
    if (!handle) {
        RECORD_PZR_Log(-1, "ZEVBB_Init failed\n");
        RECORD_PZR_Log(-1, "RECORD_PZR_Init Error - End\n");
        return -1;  // reported, so that nothing is started on a missing pipeline
    }
    RECORD_PZR_Log(3, "RECORD_PZR_Init - End\n");
    return 1;
}

// Turns a channel index into a size and a resolution code. Index 0 maps to code 0, which writes
// 1920 x 1080 and returns 3. Indexes 1 to 3, and those out of range, give -1: the result is also
// 3, but width and height are not written. The return value does not tell the two apart, so a
// caller should set both sizes beforehand.
int RECORD_PZR_GetResolution(int index, int* width, int* height)
{
    static const int kCodes[4] = {0, -1, -1, -1};
    const int code = index >= 0 && index < 4 ? kCodes[index] : -1;
    switch (code) {
        case 0:
            *width = 1920;
            *height = 1080;
            return 3;
        case 1:
            *width = 1280;
            *height = 720;
            return 4;
        case 2:
            *width = 720;
            *height = 240;
            return 5;
        case 3:
            *width = 2560;
            *height = 1440;
            return 1;
        case 4:
            *width = 3840;
            *height = 2160;
            return 0;
        case 5:
            *width = 2304;
            *height = 1296;
            return 2;
        default:
            return 3;
    }
}

// The pipeline is closed first because it calls back into the file layer, whose manager is
// released only afterwards. The sync follows both, so that it covers what they wrote while
// closing.
void RECORD_PZR_DeInit(void)
{
    RECORD_PZR_Log(3, "DeInit - Start\n");
    ZEVBB_Deinit(handle);
    handle = nullptr;
    zev_deinit();
    RECORD_PZR_FileMan_DeInit();
    RECORD_PZR_Sync();
    RECORD_PZR_Log(3, "DeInit - End\n");
}
