// The playback engine the player drives: it opens recordings (or one JPEG
// still), decodes them on its own threads and shows their pictures on the
// display's video layer in the windows it is given, at the files' own
// timestamps. On a host it is our own layer over FFmpeg (libavformat,
// libavcodec, libswscale) that draws into the simulated panel's video layer.
//
// Calling order: zev_init, ZEVPLAYER_Init, then per play ZEVPLAYER_SetMedia,
// ZEVPLAYER_SetDisplayDev (per window), ZEVPLAYER_Play, the run-time calls,
// ZEVPLAYER_Stop; ZEVPLAYER_Deinit, zev_deinit. Every call takes the handle
// of ZEVPLAYER_Init; 0 is success, anything else a failure. A null handle
// fails every call with -1.
//
// Paths are unit paths (mapped under BB_ROOT on a host). Positions and
// lengths are milliseconds of the primary channel.
#pragma once
#include <cstddef>
#include <cstdint>

typedef void* ZEVPLAYER_HANDLE;

#define ZEVPLAYER_MAX_TRACK 5
#define ZEVPLAYER_PATH_SIZE 64
#define ZEVPLAYER_SCREEN_WIDTH 480
#define ZEVPLAYER_SCREEN_HEIGHT 320

// Errors (negative; callers only test for non-zero).
#define ZEVPLAYER_ERR_HANDLE (-1)  // no or unknown handle
#define ZEVPLAYER_ERR_STATE (-2)   // call out of order (no media, not playing)
#define ZEVPLAYER_ERR_PARAM (-3)   // malformed record or argument
#define ZEVPLAYER_ERR_MEDIA (-4)   // a file could not be opened or decoded
#define ZEVPLAYER_ERR_IO (-5)      // an output file could not be written

// Events, the fourth argument of the callback.
#define ZEV_EVT_NONE 0
#define ZEV_EVT_START 1  // the first picture of a play is shown
#define ZEV_EVT_STOP 2
#define ZEV_EVT_EOS 3  // the primary channel ended
#define ZEV_EVT_POS 4  // the first picture after a seek or a jump is shown
#define ZEV_EVT_DFLOW 64
#define ZEV_EVT_ERR 99  // a read or decode failure; the play does not go on

// Called on the engine's own threads; must not call back into the engine.
typedef void (*ZEVPLAYER_CALLBACK)(ZEVPLAYER_HANDLE handle, void* context, int64_t value, int event);

// Media parameter block (348 bytes).
typedef struct ZEVPLAYER_MEDIA_PARAM {
    char path[ZEVPLAYER_MAX_TRACK][ZEVPLAYER_PATH_SIZE];  // NUL-terminated unit paths
    int32_t fileCount;                                    // files given (at most 5)
    int32_t reserved324;
    int32_t multiDecoder;  // 1: every path below fileCount is a file of its own channel
    uint8_t still;         // 1: path[0] is one JPEG still
    uint8_t reserved333[7];
    uint8_t reuseDecoder;
    uint8_t zoomSupport;
    uint8_t reserved342[6];
} ZEVPLAYER_MEDIA_PARAM;
static_assert(sizeof(ZEVPLAYER_MEDIA_PARAM) == 348, "ZEVPLAYER_MEDIA_PARAM is 348 bytes");
static_assert(offsetof(ZEVPLAYER_MEDIA_PARAM, fileCount) == 320, "ZEVPLAYER_MEDIA_PARAM.fileCount");
static_assert(offsetof(ZEVPLAYER_MEDIA_PARAM, multiDecoder) == 328, "ZEVPLAYER_MEDIA_PARAM.multiDecoder");
static_assert(offsetof(ZEVPLAYER_MEDIA_PARAM, still) == 332, "ZEVPLAYER_MEDIA_PARAM.still");
static_assert(offsetof(ZEVPLAYER_MEDIA_PARAM, reuseDecoder) == 340, "ZEVPLAYER_MEDIA_PARAM.reuseDecoder");
static_assert(offsetof(ZEVPLAYER_MEDIA_PARAM, zoomSupport) == 341, "ZEVPLAYER_MEDIA_PARAM.zoomSupport");

// Display window of one channel (72 bytes, 18 int32), in display coordinates
// of the 480 x 320 screen.
typedef struct ZEVPLAYER_DISPLAY {
    int32_t reserved0;
    int32_t screenWidth;   // 480
    int32_t screenHeight;  // 320
    int32_t reserved3[4];
    int32_t x, y, w, h;
    int32_t layer;    // higher is drawn above
    int32_t visible;  // 1 shown, 0 hidden
    int32_t reserved13[2];
    int32_t channel;
    int32_t reserved16[2];
} ZEVPLAYER_DISPLAY;
static_assert(sizeof(ZEVPLAYER_DISPLAY) == 72, "ZEVPLAYER_DISPLAY is 72 bytes");
static_assert(offsetof(ZEVPLAYER_DISPLAY, screenWidth) == 1 * 4, "ZEVPLAYER_DISPLAY[1]");
static_assert(offsetof(ZEVPLAYER_DISPLAY, x) == 7 * 4, "ZEVPLAYER_DISPLAY[7]");
static_assert(offsetof(ZEVPLAYER_DISPLAY, h) == 10 * 4, "ZEVPLAYER_DISPLAY[10]");
static_assert(offsetof(ZEVPLAYER_DISPLAY, layer) == 11 * 4, "ZEVPLAYER_DISPLAY[11]");
static_assert(offsetof(ZEVPLAYER_DISPLAY, visible) == 12 * 4, "ZEVPLAYER_DISPLAY[12]");
static_assert(offsetof(ZEVPLAYER_DISPLAY, channel) == 15 * 4, "ZEVPLAYER_DISPLAY[15]");

// Zoom (16 bytes): this rectangle, in display coordinates of a full-screen
// window, fills each window; all zero shows the whole picture.
typedef struct ZEVPLAYER_ZOOM {
    int32_t x, y, lw, lh;
} ZEVPLAYER_ZOOM;
static_assert(sizeof(ZEVPLAYER_ZOOM) == 16, "ZEVPLAYER_ZOOM is 16 bytes");

// Media information of one file (ZEVPLAYER_GetMediaInfo), 3736 bytes.
typedef struct ZEVPLAYER_TRACK_INFO {
    int32_t durationMs;  // +0: length of the track
    uint8_t reserved4[24];
    int32_t width;   // +28
    int32_t height;  // +32
    uint8_t reserved36[540];
    int32_t playableMs;  // +576: up to the end of its last picture
    uint8_t reserved580[52];
} ZEVPLAYER_TRACK_INFO;
static_assert(sizeof(ZEVPLAYER_TRACK_INFO) == 632, "ZEVPLAYER_TRACK_INFO is 632 bytes");
static_assert(offsetof(ZEVPLAYER_TRACK_INFO, width) == 28, "ZEVPLAYER_TRACK_INFO.width");
static_assert(offsetof(ZEVPLAYER_TRACK_INFO, height) == 32, "ZEVPLAYER_TRACK_INFO.height");
static_assert(offsetof(ZEVPLAYER_TRACK_INFO, playableMs) == 576, "ZEVPLAYER_TRACK_INFO.playableMs");

typedef struct ZEVPLAYER_MEDIA_INFO {
    int32_t reserved0;
    int32_t durationMs;  // 4: the file's length
    int32_t reserved8;
    int32_t trackLengthKnown;  // 12: 1 when the first track's own length (at 576) is known
    int32_t trackCount;        // 16: video tracks
    uint8_t reserved20[556];
    ZEVPLAYER_TRACK_INFO track[ZEVPLAYER_MAX_TRACK];  // from 576
} ZEVPLAYER_MEDIA_INFO;
static_assert(sizeof(ZEVPLAYER_MEDIA_INFO) == 576 + 5 * 632, "ZEVPLAYER_MEDIA_INFO is 3736 bytes");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, durationMs) == 4, "ZEVPLAYER_MEDIA_INFO at 4");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, trackLengthKnown) == 12, "ZEVPLAYER_MEDIA_INFO at 12");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, trackCount) == 16, "ZEVPLAYER_MEDIA_INFO at 16");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, track[0].durationMs) == 576, "ZEVPLAYER_MEDIA_INFO at 576");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, track[0].playableMs) == 1152, "ZEVPLAYER_MEDIA_INFO at 1152");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, track[1].width) == 604 + 632, "ZEVPLAYER_MEDIA_INFO width of track 1");
static_assert(offsetof(ZEVPLAYER_MEDIA_INFO, track[4].height) == 608 + 4 * 632,
              "ZEVPLAYER_MEDIA_INFO height of track 4");

// Frame extraction request (184 bytes): the picture of src at ms, scaled to
// width x height (0: the picture's size), written to dst as JPEG.
typedef struct ZEVPLAYER_FRAME_REQUEST {
    char src[80];
    char dst[80];
    int32_t ms;
    int32_t width;
    int32_t height;
    uint8_t flag;  // 172
    uint8_t reserved173[11];
} ZEVPLAYER_FRAME_REQUEST;
static_assert(sizeof(ZEVPLAYER_FRAME_REQUEST) == 184, "ZEVPLAYER_FRAME_REQUEST is 184 bytes");
static_assert(offsetof(ZEVPLAYER_FRAME_REQUEST, dst) == 80, "ZEVPLAYER_FRAME_REQUEST.dst");
static_assert(offsetof(ZEVPLAYER_FRAME_REQUEST, ms) == 160, "ZEVPLAYER_FRAME_REQUEST.ms");
static_assert(offsetof(ZEVPLAYER_FRAME_REQUEST, width) == 164, "ZEVPLAYER_FRAME_REQUEST.width");
static_assert(offsetof(ZEVPLAYER_FRAME_REQUEST, height) == 168, "ZEVPLAYER_FRAME_REQUEST.height");
static_assert(offsetof(ZEVPLAYER_FRAME_REQUEST, flag) == 172, "ZEVPLAYER_FRAME_REQUEST.flag");

// Null on failure.
ZEVPLAYER_HANDLE ZEVPLAYER_Init(ZEVPLAYER_CALLBACK callback, void* context);
int ZEVPLAYER_Deinit(ZEVPLAYER_HANDLE handle);

// Opens the media (a play in progress is stopped first).
int ZEVPLAYER_SetMedia(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_MEDIA_PARAM* param);
// The window of channel `index`; primary 1 makes it the channel whose time
// is the play's position and whose end is the end of the play.
int ZEVPLAYER_SetDisplayDev(ZEVPLAYER_HANDLE handle, int index, const ZEVPLAYER_DISPLAY* window, int primary);
int ZEVPLAYER_Play(ZEVPLAYER_HANDLE handle);
int ZEVPLAYER_Stop(ZEVPLAYER_HANDLE handle, int mode);
// Stops and forgets the media.
int ZEVPLAYER_Reset(ZEVPLAYER_HANDLE handle);
int ZEVPLAYER_Pause(ZEVPLAYER_HANDLE handle);
int ZEVPLAYER_Resume(ZEVPLAYER_HANDLE handle);
// type 1: to the position in ms (clamped to 0..length).
int ZEVPLAYER_Seek(ZEVPLAYER_HANDLE handle, int type, int64_t positionMs);
int ZEVPLAYER_Forward(ZEVPLAYER_HANDLE handle, int64_t ms);
int ZEVPLAYER_Rewind(ZEVPLAYER_HANDLE handle, int64_t ms);
int ZEVPLAYER_GetDuration(ZEVPLAYER_HANDLE handle, uint64_t* ms);
int ZEVPLAYER_GetPlayPos(ZEVPLAYER_HANDLE handle, uint64_t* ms);
// index: the file (several files), else 0 for the one file.
int ZEVPLAYER_GetMediaInfo(ZEVPLAYER_HANDLE handle, int index, ZEVPLAYER_MEDIA_INFO* info);
int ZEVPLAYER_Zoom(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_ZOOM* zoom);
// The shown picture (480 x 320) as JPEG; quality 1..100.
int ZEVPLAYER_Capture(ZEVPLAYER_HANDLE handle, const char* path, int quality);
int ZEVPLAYER_ExtractFrame(ZEVPLAYER_HANDLE handle, const ZEVPLAYER_FRAME_REQUEST* request);

// The media layer's framework start and end (shared with the recording
// pipeline, zevbb.h).
int zev_init(const char* pluginCachePath);
int zev_deinit(void);
