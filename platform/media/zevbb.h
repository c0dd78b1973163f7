// The media pipeline the recorder drives: capture, encoding, muxing, JPEG,
// motion detection and streaming control behind one handle. On a host it is
// our own layer over FFmpeg (a generated scene encoded as H.264 into AVI
// files); the recorder sees only these calls, their records and the callbacks
// it registers, which the pipeline calls on its own threads.
//
// Calling order: zev_init, ZEVBB_Init, ZEVBB_SetISP, ZEVBB_SetMedia,
// ZEVBB_SetDisplay (, ZEVBB_SetDisplayReverse), ZEVBB_Start or
// ZEVBB_PreviewStart, the run-time calls, ZEVBB_Stop, ZEVBB_Deinit, zev_deinit.
// Every call after ZEVBB_Init takes its handle; 0 is success, anything else
// is a failure the caller logs and returns.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

typedef void* ZEVBB_HANDLE;

#define ZEVBB_MAX_CHANNELS 4
#define ZEVBB_MAX_STORAGES 3
#define ZEVBB_NAME_MAX 256  // size of every name buffer the pipeline hands to a name callback

// Errors of the host pipeline (negative; callers only test for non-zero).
#define ZEVBB_ERR_HANDLE (-1)  // no or unknown handle
#define ZEVBB_ERR_STATE (-2)   // call out of order (e.g. start while running)
#define ZEVBB_ERR_PARAM (-3)   // malformed record
#define ZEVBB_ERR_CODEC (-4)   // no H.264 encoder or it refused the set-up
#define ZEVBB_ERR_IO (-5)      // a file could not be written

// Status bits of ZEVBB_SetStatus.
#define ZEVBB_STATUS_DRIVE 0x01    // continuous recording
#define ZEVBB_STATUS_GSENSOR 0x02  // G-sensor event
#define ZEVBB_STATUS_PARK 0x04     // park recording, or a motion event while ready
#define ZEVBB_STATUS_MANUAL 0x08   // manual event
#define ZEVBB_STATUS_READY 0x10    // running, not recording

// Recording types (rtype bits and the type argument of the name callbacks).
#define ZEVBB_RTYPE_INF 1
#define ZEVBB_RTYPE_EVENT 2
#define ZEVBB_RTYPE_PARK 4
#define ZEVBB_RTYPE_USER 8
#define ZEVBB_RTYPE_READY 16  // start type: running without recording

// ---------------------------------------------------------------------------
// Initialisation.

// 96 bytes: three 24-byte texts and 24 zero bytes.
typedef struct ZEVBB_CONFIG {
    char vendor[24];
    char model[24];
    char version[24];
    uint8_t reserved[24];
} ZEVBB_CONFIG;
static_assert(sizeof(ZEVBB_CONFIG) == 96, "ZEVBB_CONFIG is 96 bytes");

// ISP set-up: tuning data file, its version text and the OPD file (each may be null).
typedef struct ZEVBB_ISP_PARAM {
    const char* dataPath;
    int32_t reserved;
    const char* version;
    const char* opdPath;
} ZEVBB_ISP_PARAM;

// ---------------------------------------------------------------------------
// Callbacks the pipeline calls on its own threads.

typedef void (*ZEVBB_MotionCallback)(void* ctx, int channel, int level);
typedef void (*ZEVBB_OverlayCallback)(char* buffer, int size, int rear);
typedef void (*ZEVBB_CapErrCallback)(int channel, int error);
typedef void (*ZEVBB_NopCallback)(void);
typedef void (*ZEVBB_DebugTextCallback)(const char* text, uint8_t* frame, int ignored, int width, int height);
typedef void (*ZEVBB_DebugTextDoubleCallback)(uint8_t* frame, const char* text, int x, int y, int width, int height);
typedef int (*ZEVBB_AudioDumpCallback)(const void* data, int length);

// Storage callbacks: the first argument is the card's file-manager handle
// from the storage record. `out` has room for ZEVBB_NAME_MAX bytes; an empty
// name means "do not record this file".
typedef void (*ZEVBB_NameCallback)(void* fileman, int channel, int type, const struct tm* time, char* out);
typedef int (*ZEVBB_RecDoneCallback)(void* fileman, int mode, const char* name, int channel, int bad);
typedef void (*ZEVBB_ThumbnailCallback)(void* fileman, int channel, const char* path);
typedef int (*ZEVBB_StorageCheckCallback)(void);
typedef int (*ZEVBB_StopCallback)(void* ignored, int error, const char* text);
// Custom JPEG done: path of the request, its width and height, and the data
// (a 16-byte header {int32 size; int32 width; int32 height; int32 0}, then the JPEG).
typedef int (*ZEVBB_JpegDoneCallback)(const char* path, int width, int height, const uint8_t* data);

// ---------------------------------------------------------------------------
// Media record (ZEVBB_SetMedia).

typedef struct ZEVBB_VIDEO_PARAM {
    const char* capdev;   // capture device, or null
    const char* dispdev;  // display device, or null
    int32_t capencbufs;
    int32_t capdispbufs;
    int32_t previewEnable;
    int32_t channel;
    int32_t devIndex;
    int32_t capWidth, capHeight;
    int32_t encWidth, encHeight;
    int32_t previewWidth, previewHeight;  // 800 x 480
    int32_t encTuning[4];                 // 30, 45, 3, 50: passed through
    char pixfmt[4];                       // "NV21"
    char codec[4];                        // "H264"
    int32_t bitrate;                      // bits per second
    int32_t capFps, encFps;
    int32_t gop, pcnt, gopOverride;
    int32_t customclk;
    int32_t codecTrick;
    int32_t codecProfile;
    int32_t wdr;
    int32_t md;           // motion detection wanted on this channel
    int32_t mdTuning[2];  // 70, 80: passed through
    int32_t textoverlay, jpeg, eventjpeg, userjpeg;
    ZEVBB_MotionCallback motionCallback;
    ZEVBB_OverlayCallback overlayCallback;
    ZEVBB_CapErrCallback capErrCallback;
    int32_t* capErrContext;  // the channel's word of the recorder's capture block
    int32_t capErrParam;     // 2
    ZEVBB_NopCallback nopCallbackA, nopCallbackB;
    int32_t ispDebugMode;
    ZEVBB_DebugTextCallback debugTextCallback;
    ZEVBB_DebugTextDoubleCallback debugTextDoubleCallback;
} ZEVBB_VIDEO_PARAM;

typedef struct ZEVBB_AUDIO_PARAM {
    int32_t channels;
    int32_t bits;
    int32_t samplerate;
    char device[16];
    int32_t bitrate;
    int32_t tuning[3];  // 2400, 20, 11520: passed through
    ZEVBB_AudioDumpCallback dumpCallback;
} ZEVBB_AUDIO_PARAM;

typedef struct ZEVBB_OSD_PARAM {
    char font[128];
    int32_t size;
    int32_t outline;  // 4
    int32_t ypos;     // in capture pixels
    int32_t enable;
} ZEVBB_OSD_PARAM;

typedef struct ZEVBB_MEDIA_PARAM {
    int32_t valid;
    int32_t channels;
    int32_t flags[2];
    ZEVBB_VIDEO_PARAM vparam[ZEVBB_MAX_CHANNELS];
    ZEVBB_AUDIO_PARAM audio;
    ZEVBB_OSD_PARAM osd[ZEVBB_MAX_CHANNELS];
} ZEVBB_MEDIA_PARAM;

// ---------------------------------------------------------------------------
// Display record (ZEVBB_SetDisplay).

typedef struct ZEVBB_WINDOW {
    int32_t startx, starty, width, height;
    int32_t toporder;
    int32_t enable;
    int32_t flip;
    uint8_t reserved[16];
    int32_t dispbufs;
    int32_t flag;
} ZEVBB_WINDOW;

typedef struct ZEVBB_DISPLAY_PARAM {
    ZEVBB_WINDOW window[ZEVBB_MAX_CHANNELS];
} ZEVBB_DISPLAY_PARAM;

// ---------------------------------------------------------------------------
// Record parameters (ZEVBB_Start): one storage record per card, durations in ms.

typedef struct ZEVBB_STORAGE {
    char name[12];
    int32_t index;
    int32_t enable;
    int32_t infdur;
    int32_t prvevt, evtdur;
    int32_t prvprk, prkdur;
    int32_t prvusr, usrdur;
    int32_t margin;
    int32_t fileformat;
    ZEVBB_NameCallback getVideoName[4];  // continuous, event, park, manual
    ZEVBB_NameCallback getSnapName[2];   // event snapshot, user snapshot
    ZEVBB_ThumbnailCallback thumbnailCapture;
    ZEVBB_RecDoneCallback recDone[4];   // continuous, event, park, manual
    ZEVBB_RecDoneCallback snapDone[2];  // event snapshot, user snapshot
    uint8_t reserved0;
    void* fileman;
    int32_t rtype;       // ZEVBB_RTYPE_* bits this card records
    int32_t startrtype;  // 1 drive, 4 park time-lapse, 16 ready
    uint8_t active;
    int32_t timelapse, timelapse_fps, timelapse_pcnt, timelapse_dur;
    int32_t inf_timelapse, inf_timelapse_fps, inf_timelapse_pcnt, timeinfdur;
    int32_t reserveSize;
    uint8_t nooverfile;
    int32_t delshortinf;
    char vendor[8];
    ZEVBB_StorageCheckCallback storageCheck;
} ZEVBB_STORAGE;

typedef struct ZEVBB_RECORD_PARAM {
    ZEVBB_STORAGE storage[ZEVBB_MAX_STORAGES];
    int32_t usemd;
    ZEVBB_StopCallback stopCallback;
    ZEVBB_HANDLE handle;
    int32_t wifi;
    char fourcc[8];
    int32_t integrity;
    int32_t reserved[2];
    int32_t initdropms;
    uint8_t tail[7];  // 0, record mode, 0, 1, 0, 1, 1
} ZEVBB_RECORD_PARAM;

// ---------------------------------------------------------------------------
// Run-time records.

// Custom JPEG request (thumbnails).
typedef struct ZEVBB_JPEG_REQUEST {
    int32_t width, height;
    int32_t quality;  // 50
    int32_t maxSize;  // 16384
    char path[136];
    ZEVBB_JpegDoneCallback done;
} ZEVBB_JPEG_REQUEST;

// Motion detection / ADAS control: 520 bytes; the motion section holds four
// 12-byte channel entries from byte 460 {uint8 enable; int32 threshold at +4;
// int32 at +8}. All zero stops motion detection and every ADAS function.
#define ZEVBB_ADAS_CONTROL_SIZE 520
#define ZEVBB_ADAS_MOTION_OFFSET 460
#define ZEVBB_ADAS_MOTION_ENTRY 12
typedef struct ZEVBB_ADAS_CONTROL {
    uint8_t bytes[ZEVBB_ADAS_CONTROL_SIZE];
} ZEVBB_ADAS_CONTROL;

// Streaming command. The pipeline copies what it keeps; texts are
// NUL-terminated within their fields.
#define ZEVBB_STREAM_LIVE 1    // the live channel, as it is encoded
#define ZEVBB_STREAM_VOD 2     // a recorded file
#define ZEVBB_STREAM_CHANGE 3  // live: the channel; recorded file: the video track
#define ZEVBB_STREAM_STOP 4    // whatever runs (success when nothing does)
typedef struct ZEVBB_STREAM_CONTROL {
    int32_t command;  // ZEVBB_STREAM_*
    char mount[16];   // rtsp://ADDRESS:PORT/MOUNT
    int32_t port;
    char interface[16];  // whose address the stream is served on
    uint8_t liveChannel;
    int32_t liveIndex;  // live channel - 1 (0 for a channel of 0 or less)
    uint8_t liveAudio;
    char vodFile[200];          // unit path of the recorded file
    int32_t vodChannelOrTrack;  // video track of the file, from 1
    uint8_t vodAudio;
    int32_t protocol;  // 1 RTP/RTSP, 2 HLS, 4 WEBRTC
    char client[32];   // the one client address admitted to a started stream
} ZEVBB_STREAM_CONTROL;

#define ZEVBB_USERDATA_SIZE 72

// ---------------------------------------------------------------------------
// Calls.

int zev_init(const char* pluginCachePath);
int zev_deinit(void);

ZEVBB_HANDLE ZEVBB_Init(const ZEVBB_CONFIG* config);  // 0 on failure
int ZEVBB_Deinit(ZEVBB_HANDLE handle);

int ZEVBB_SetISP(ZEVBB_HANDLE handle, const ZEVBB_ISP_PARAM* isp);
int ZEVBB_SetMedia(ZEVBB_HANDLE handle, const ZEVBB_MEDIA_PARAM* media);
int ZEVBB_SetDisplay(ZEVBB_HANDLE handle, const ZEVBB_DISPLAY_PARAM* display, int channels);
int ZEVBB_SetDisplayReverse(ZEVBB_HANDLE handle, int channel, int value);

// Starts capture and begins recording by itself from each storage's start type.
int ZEVBB_Start(ZEVBB_HANDLE handle, const ZEVBB_RECORD_PARAM* param, int wifi, const char* fourcc);
// Starts capture (and display) without recording.
int ZEVBB_PreviewStart(ZEVBB_HANDLE handle);

int ZEVBB_SetSeamless(ZEVBB_HANDLE handle, int on);
int ZEVBB_SetStatus(ZEVBB_HANDLE handle, int bits);
int ZEVBB_SetVBitRate(ZEVBB_HANDLE handle, int channel, int bitrate);
// type 2 event snapshot, 4 park snapshot, 8 user snapshot.
int ZEVBB_CaptureJpeg(ZEVBB_HANDLE handle, int type, int arg);
int ZEVBB_CaptureJpegCustom(ZEVBB_HANDLE handle, int channel, const ZEVBB_JPEG_REQUEST* request);
int ZEVBB_AdasControl(ZEVBB_HANDLE handle, const ZEVBB_ADAS_CONTROL* control);
int ZEVBB_PutData(ZEVBB_HANDLE handle, int track, const void* data, int length);
int ZEVBB_PeekAudio(ZEVBB_HANDLE handle, int on);
// 0 when done; -1 when refused (a protocol not offered, a start without a
// client, mount or port, a file that cannot be streamed, a port in use).
int ZEVBB_StreamingControl(ZEVBB_HANDLE handle, const ZEVBB_STREAM_CONTROL* control);
// 16-byte result; the first 8 bytes carry the protocol bits (1 RTP/RTSP, 2 HLS, 4 WEBRTC).
int ZEVBB_StreamingGetInfo(ZEVBB_HANDLE handle, void* info);
int ZEVBB_Pause(ZEVBB_HANDLE handle, int mode, int arg);
int ZEVBB_Resume(ZEVBB_HANDLE handle, int a, int b);

// Stops capture; every open file is finished and reported through its
// record-done callback before this returns. mode 0 normal, 1 fast (power-off).
int ZEVBB_Stop(ZEVBB_HANDLE handle, int mode);
