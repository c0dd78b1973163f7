// The player's records: FENWIK_INFO is both the GUI's play request and the
// payload of every report the player sends back; PLAYER_ZOOM_INFO is the zoom
// request. Wire formats, little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

#define FENWIK_INFO_SIZE 380
#define PLAYER_ZOOM_INFO_SIZE 40
#define FENWIK_CHANNELS 4
#define FENWIK_PATH_SIZE 64

typedef struct PLAYER_ZOOM_INFO {
    int32_t step;  // 0 none, 1 and 2 zoom steps (also called zoomStep)
    int32_t pip;
    int32_t x;  // zoom window origin
    int32_t y;
    int32_t sw;  // source size
    int32_t sh;
    int32_t dw;  // destination size
    int32_t dh;
    int32_t lw;  // zoom window size
    int32_t lh;
} PLAYER_ZOOM_INFO;

static_assert(sizeof(PLAYER_ZOOM_INFO) == PLAYER_ZOOM_INFO_SIZE, "PLAYER_ZOOM_INFO is 40 bytes");
static_assert(offsetof(PLAYER_ZOOM_INFO, step) == 0, "PLAYER_ZOOM_INFO.step");
static_assert(offsetof(PLAYER_ZOOM_INFO, pip) == 4, "PLAYER_ZOOM_INFO.pip");
static_assert(offsetof(PLAYER_ZOOM_INFO, x) == 8, "PLAYER_ZOOM_INFO.x");
static_assert(offsetof(PLAYER_ZOOM_INFO, y) == 12, "PLAYER_ZOOM_INFO.y");
static_assert(offsetof(PLAYER_ZOOM_INFO, sw) == 16, "PLAYER_ZOOM_INFO.sw");
static_assert(offsetof(PLAYER_ZOOM_INFO, sh) == 20, "PLAYER_ZOOM_INFO.sh");
static_assert(offsetof(PLAYER_ZOOM_INFO, dw) == 24, "PLAYER_ZOOM_INFO.dw");
static_assert(offsetof(PLAYER_ZOOM_INFO, dh) == 28, "PLAYER_ZOOM_INFO.dh");
static_assert(offsetof(PLAYER_ZOOM_INFO, lw) == 32, "PLAYER_ZOOM_INFO.lw");
static_assert(offsetof(PLAYER_ZOOM_INFO, lh) == 36, "PLAYER_ZOOM_INFO.lh");

typedef struct FENWIK_INFO {
    char version[10];                                  // "0.20" in reports
    char filePath[FENWIK_CHANNELS][FENWIK_PATH_SIZE];  // request: one file per channel; reports: zero
    uint8_t reserved266[2];
    int32_t playFileType;  // 0 video, 1 JPEG still
    int32_t playStatus;    // 0 stopped, 1 playing, 2 paused
    int32_t playTime;      // ms
    int32_t totalTime;     // ms
    int32_t playSpeed;     // 1 normal; >= 2 / <= -2 a pending jump of that many seconds
    int32_t chNum;
    int32_t chWidth[FENWIK_CHANNELS];
    int32_t chHeight[FENWIK_CHANNELS];
    int32_t pipPos;       // 0..3
    int32_t pipType;      // display layout 0..13
    int32_t errorStatus;  // 0 none, 1 a file is missing, 2 the engine failed
    int32_t reserved336;
    PLAYER_ZOOM_INFO zoom;
} FENWIK_INFO;

static_assert(sizeof(FENWIK_INFO) == FENWIK_INFO_SIZE, "FENWIK_INFO is 380 bytes");
static_assert(offsetof(FENWIK_INFO, version) == 0, "FENWIK_INFO.version");
static_assert(offsetof(FENWIK_INFO, filePath) == 10, "FENWIK_INFO.filePath");
static_assert(offsetof(FENWIK_INFO, playFileType) == 268, "FENWIK_INFO.playFileType");
static_assert(offsetof(FENWIK_INFO, playStatus) == 272, "FENWIK_INFO.playStatus");
static_assert(offsetof(FENWIK_INFO, playTime) == 276, "FENWIK_INFO.playTime");
static_assert(offsetof(FENWIK_INFO, totalTime) == 280, "FENWIK_INFO.totalTime");
static_assert(offsetof(FENWIK_INFO, playSpeed) == 284, "FENWIK_INFO.playSpeed");
static_assert(offsetof(FENWIK_INFO, chNum) == 288, "FENWIK_INFO.chNum");
static_assert(offsetof(FENWIK_INFO, chWidth) == 292, "FENWIK_INFO.chWidth");
static_assert(offsetof(FENWIK_INFO, chHeight) == 308, "FENWIK_INFO.chHeight");
static_assert(offsetof(FENWIK_INFO, pipPos) == 324, "FENWIK_INFO.pipPos");
static_assert(offsetof(FENWIK_INFO, pipType) == 328, "FENWIK_INFO.pipType");
static_assert(offsetof(FENWIK_INFO, errorStatus) == 332, "FENWIK_INFO.errorStatus");
static_assert(offsetof(FENWIK_INFO, zoom) == 340, "FENWIK_INFO.zoom");
