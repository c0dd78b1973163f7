// The recorder's pipeline-control layer: its parameter record built from the
// recorder information block, its log, and the calls that configure, start
// and stop the media pipeline. Runs on the record thread unless noted; the
// pipeline calls the callbacks here on its own threads.
#pragma once
#include <cstdint>
#include <ctime>

#include "quonta_info.h"
#include "zevbb.h"

// The rear-camera part of QUONTA_INFO (bytes 36-55), passed by value.
typedef struct REAR_STATUS {
    uint8_t rearTotal;
    uint8_t rearConnect[3];
    uint8_t rearIndex[3];
    uint8_t reserved7;
    int32_t rearResolution[3];
} REAR_STATUS;
static_assert(sizeof(REAR_STATUS) == 20, "REAR_STATUS is 20 bytes");
static_assert(offsetof(QUONTA_INFO, rearResolution) - offsetof(QUONTA_INFO, rearTotal) ==
                  offsetof(REAR_STATUS, rearResolution),
              "REAR_STATUS mirrors QUONTA_INFO");
REAR_STATUS RecordRearStatus(const QUONTA_INFO* info);

// ---------------------------------------------------------------------------
// recordVRParam.

typedef struct RECORD_FILE_PARAM {
    int32_t enable;
    int32_t duration;
    int32_t preDuration;
    int32_t timelapseDuration;
    int32_t ratio;
    int32_t fileSize[4];
    int32_t fileNum;
    int32_t reserved;
    char mountPath[32];
    char folderName[32];
    char extension[32];
    char prefix[32];
    void (*getFileName)(void* ignored, int channel, int row, const struct tm* time, char* out, int temp);
    int (*recDone)(void* ignored, int mode, const char* name, int channel, int bad);
} RECORD_FILE_PARAM;

#define RECORD_FILE_ROWS 7
#define RECORD_FILE_ROW_INF 0
#define RECORD_FILE_ROW_EVENT 1
#define RECORD_FILE_ROW_PARK 2
#define RECORD_FILE_ROW_USER 4
#define RECORD_FILE_ROW_USER_JPEG 5
#define RECORD_FILE_ROW_EVENT_JPEG 6

typedef struct RECORD_STORAGE_PARAM {
    int32_t enable;
    int32_t margin;
    RECORD_FILE_PARAM file[RECORD_FILE_ROWS];
    int32_t startrtype;
    int32_t drive_timelapse;
    int32_t drive_timelapse_fps[4];
    int32_t park_timelapse;
    int32_t park_timelapse_fps[4];
    int32_t syncflush;
    int32_t reserveSize;
} RECORD_STORAGE_PARAM;

typedef struct RECORD_ADAS_VIDEO {
    int32_t ldwsLeftAngle;
    int32_t ldwsRightAngle;
    int32_t heightOffset_init;
    int32_t vertex_box_vgap;
    int32_t vertex_box_hgap;
    int32_t ldwsDebug;
    int32_t bonnetY;
    int32_t centerX;
    int32_t stopngoDebug;
} RECORD_ADAS_VIDEO;

typedef struct RECORD_VIDEO_PARAM {
    int32_t channel;
    int32_t devIndex;
    int32_t width, height;  // capture size
    int32_t encWidth, encHeight;
    int32_t driveBitrate, parkBitrate;
    int32_t driveFramerate, parkFramerate;
    int32_t driveEncFramerate, parkEncFramerate;
    int32_t gop;
    int32_t pcnt;
    int32_t gopOverride;
    int32_t userdata;
    int32_t reserved16;
    int32_t md;
    int32_t mdParam1;
    int32_t mdParam2;
    ZEVBB_MotionCallback motionCallback;
    int32_t raw;
    int32_t fixed15;
    int32_t adasWidth, adasHeight;
    int32_t rawDebug;
    RECORD_ADAS_VIDEO adas;
    int32_t reserved35;
    int32_t textoverlay;
    int32_t reserved37;
    ZEVBB_OverlayCallback overlayCallback;
    int32_t jpeg, eventjpeg, userjpeg, jpegText;
    int32_t wifi;
} RECORD_VIDEO_PARAM;

typedef struct RECORD_DISPLAY_PARAM {
    int32_t enable, startx, starty, width, height, toporder, flip, channel, lr, zoom;
} RECORD_DISPLAY_PARAM;

typedef struct RECORD_AUDIO_PARAM {
    int32_t stereo, bits, samplerate, volume, bitrate;
} RECORD_AUDIO_PARAM;

typedef struct RECORD_VR_PARAM {
    RECORD_STORAGE_PARAM storage[2];
    RECORD_VIDEO_PARAM video[4];
    RECORD_DISPLAY_PARAM display[4];
    RECORD_AUDIO_PARAM audio;
    int32_t totalvideo;
} RECORD_VR_PARAM;

extern RECORD_VR_PARAM recordVRParam;
extern ZEVBB_MEDIA_PARAM recordMediaParam;
extern ZEVBB_RECORD_PARAM Recordparam;

// The start record of RecordStart, by value.
typedef struct RECORD_START_PARAM {
    QUONTA_TIMELAPSE timelapse;
    uint8_t fmd;
    const uint8_t* rmd;
    uint8_t adas;
    const int32_t* driveBitrates;
    const int32_t* parkBitrates;
    uint8_t memory;
    uint8_t volume;
    uint8_t mute;
} RECORD_START_PARAM;

// ---------------------------------------------------------------------------
// Layer state and log.
void RECORD_PZR_LogInit(void);
void RECORD_PZR_LogDeinit(void);
void RECORD_PZR_Log(int level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
ZEVBB_HANDLE RECORD_PZR_Handle(void);
int RECORD_PZR_IsFastStop(void);
void RECORD_PZR_SetFastStop(int on);
// Flushes the recordings to the card (in a sandbox only the card's file system).
void RECORD_PZR_Sync(void);

// Parameters and initialisation.
void RECORD_PZR_SetDefaultParam(void);
int RECORD_PZR_SetTotalChannel(REAR_STATUS rearStatus);
int RECORD_PZR_Init(REAR_STATUS rearStatus);
void RECORD_PZR_ConfigInit(void);
int RECORD_PZR_GetResolution(int index, int* width, int* height);
void RECORD_PZR_DeInit(void);

// Media and display.
void RECORD_PZR_MediaReset(void);  // clears the media set-up's scratch state
// The two callbacks of a channel record that have nothing to do.
void RECORD_PZR_MediaNopCallbackA(void);
void RECORD_PZR_MediaNopCallbackB(void);
int RECORD_PZR_MediaInit(int type, REAR_STATUS rearStatus, const QUONTA_FPS* fps, const QUONTA_RESOLUTION* resolution,
                         const QUONTA_TIMELAPSE* start, const void* adasParam, uint8_t fmd, const uint8_t* rmd,
                         uint8_t adas, uint16_t audio);
void RECORD_PZR_MediaReconfigBitrate(const int32_t drive[4], const int32_t park[4]);
void SetDisplay(int set);
void RECORD_PZR_DisplayReconfig(void);
void RECORD_PZR_DisplayInit(void);
void RECORD_PZR_DisplayOnOff(int hide);
int SetBitrate(int recordMode);
int RECORD_PZR_SetBitrateMode(int flag);
int SetAudioEncoder(int value);
int RECORD_PZR_SetDisplayReverse(int value);
int RECORD_PZR_GetFbInfo(void);
int RECORD_PZR_WriteFile(const char* path, const char* text);
int RECORD_PZR_PreviewStart(void);

// Start, storage configuration and pipeline callbacks.
int RECORD_PZR_Start(int type, RECORD_START_PARAM start);
int RECORD_PZR_SetIsp(int ispType, int wdr);
void RECORD_PZR_CapErrCallback(int channel, int error);
int RECORD_PZR_StopCallback(void* ignored, int error, const char* text);
int RECORD_PZR_StorageCheckCallback(void);
int RECORD_PZR_AudioDumpCallBack(const void* data, int length);
int RECORD_PZR_AudioDump(const char* path, void (*done)(const char* name));
void RecordIgnoreSignals(void);
void RecordSignalHandler(int sig);
void RecordProcessExit(int command, int param);
// The first *.bin file below dir, in name order; "" when none.
void RECORD_PZR_FindApiFile(const char* dir, char* out, int size);

// Mode operations used so far (the rest follow with the mode switching).
int Stop(void);
int RECORD_PZR_FastStop(int mode);
int Set_MD_Param(QUONTA_MOTION motion);
int MD_Start(void);
int MD_Stop(void);
void RECORD_PZR_MotionCallback(void* ignored, int channel, int level);
void RECORD_PZR_MakeUserData(const uint8_t sample[74], uint8_t out[ZEVBB_USERDATA_SIZE]);
void RECORD_PZR_PutUserData(const uint8_t sample[74]);
