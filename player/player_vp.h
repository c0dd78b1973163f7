// The player's wrapper over the playback engine: it creates and destroys the
// engine, hands it the media, lays the channels out on the 480 x 320
// display, forwards the play requests, reads length, position and media
// information, and turns the engine's events into messages to the player's
// own IPC type. Log "[PLAYER VP] ", level from BB_DEBUG_PLAYER_VP.
#pragma once
#include <cstdint>

#include "fenwik_info.h"
#include "zevplayer.h"

#define PLAYER_VP_SCREEN_WIDTH 480
#define PLAYER_VP_SCREEN_HEIGHT 320
#define PLAYER_VP_LAYOUT_ENTRIES 5
#define PLAYER_VP_THUMB_REQUEST_SIZE 184
#define PLAYER_VP_THUMB_FLAG_OFFSET 172

// One window of a layout; all zero unless set.
typedef struct PIP_LAYOUT_ENTRY {
    int32_t x, y, w, h;
    int32_t visible;  // 1 shown, 0 hidden
    int32_t reserved5;
    int32_t layer;  // higher is drawn above
    int32_t reserved7, reserved8;
} PIP_LAYOUT_ENTRY;

// The windows of `count` channels in display layout `layout` (0..13; other
// values are layout 0).
void PipLayout(int count, int layout, PIP_LAYOUT_ENTRY entries[PLAYER_VP_LAYOUT_ENTRIES]);

// 1 created, 0 failed.
int PLAYER_VP_Init(void);
void DeInit(void);
// paths: four slots (empty or null ones are absent). 0, or -1 without an engine.
int PLAYER_VP_SetMedia(const char* const paths[FENWIK_CHANNELS], int fileNum, int still);
int PLAYER_VP_SetDisplay(int chNum, int layout);
// Lays the channels out first when applyLayout > 0. The engine's result, 0 success.
int PLAYER_VP_Play(int chNum, int layout, int applyLayout);
int PLAYER_VP_Stop(void);
int PLAYER_VP_Reset(void);
int PLAYER_VP_Pause(void);
int PLAYER_VP_Resume(void);
int PLAYER_VP_Seek(int positionMs);
int PLAYER_VP_FF(int type, int durationMs, int sync);
int PLAYER_VP_Rewind(int type, int durationMs, int sync);
// 1 success, 0 failure.
int PLAYER_VP_GetLen(int* lengthMs);
// 0 success, 1 failure.
int PLAYER_VP_GetPos(int* positionMs);
int PLAYER_VP_Zoom(const PLAYER_ZOOM_INFO* zoom);
int PLAYER_VP_Capture(const char* path, int quality);
// 1 extracted, 0 otherwise.
int PLAYER_VP_GetThumbnail(const void* request, int length);
// 1, or 0 without an engine. widths and heights have four entries.
int PLAYER_VP_GetMediaInfo(int fileNum, int* chNum, int32_t* widths, int32_t* heights, int* lengthMs);
void PlayerEngineCallback(ZEVPLAYER_HANDLE handle, void* context, int64_t value, int event);
int WaitStartPlay(int expectedMs);
