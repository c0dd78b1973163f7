// Draw functions the window builders put into component records whose
// picture follows live state (an animation frame, a setting, a shared row
// buffer), and the small records they read. Each is called by the window
// as fn(surface, fonts, record, look, update) in place of the kind's own
// drawing; it draws its component only and, when update is non-zero, hands
// the record's rectangle to the display. Looks above 9 are focused.
//
// Pictures are read from their files at each draw and freed at once, except
// the two load animations: their eight frames are decoded once, on the first
// draw, and kept for the life of the process.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"

// The load animations' frames: slots 0-7 the popup style (images 332-339),
// 8-15 the upgrade style (348-355). Null until a group's first draw.
struct PopupAnimationCache {
    SDL_Surface* frame[16];
};
const PopupAnimationCache& GetPopupAnimationCache(void);

// Popup-style load animation on an ImageInfo: frame = focus image - 332; the
// record's focus image then moves on to the next frame (332 after 339).
int DrawPopupLoadAnimation(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
// The same for the upgrade style: 348 to 355.
int DrawUpgradeLoadAnimation(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
// The power-on picture: 330 and 331 alternate at every draw.
int DrawPowerOnAnimation(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The live view's menu buttons (ButtonInfo): the look's image and text, no background.
int DrawLiveMenuButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
// The microphone button: with audio recording off (setting 118 is 0) the
// "on" pictures and text (ids + 1) and event 107, else the record's and 106.
int DrawLiveMicButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The system information lines (a StringInfo): model, version and six settings.
int DrawSystemInfoText(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The ADAS calibration window's line positions, each current with the one
// drawn last (to erase it). Nothing moves them yet: all start at 0.
struct AdasLineState {
    int32_t x, prevX;
    int32_t bonnetY, prevBonnetY;
    int32_t horizonY, prevHorizonY;
};
void SetAdasVerticalLine(int previous, int current);
void SetAdasBonnetLine(int previous, int current);
void SetAdasHorizonLine(int previous, int current);
void GetAdasLineState(int* horizonY, int* bonnetY, int* x);

int DrawAdasGuideBackground(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawAdasBonnetLine(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawAdasHorizonLine(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The integrity list's five rows: a file name (empty: no row) and its status
// (1 deleted, 2 error, any other OK).
constexpr int INTEGRITY_ROW_COUNT = 5;
constexpr int INTEGRITY_ROW_NAME = 128;
struct IntegrityRowEntry {
    char name[INTEGRITY_ROW_NAME];
    int32_t status;
};
static_assert(sizeof(IntegrityRowEntry) == 132, "a row is a name and a status word");
IntegrityRowEntry* GetIntegrityRowBuffer(void);

// Rows 3015 to 3019 of "KS Integrity" (ButtonInfo) and its page buttons (ImageInfo).
int DrawIntegrityRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawIntegrityPageButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The whole screen black, with the "pgl" picture when flag > 0. No caller.
int DrawPglScreen(SDL_Surface* surface, int unused1, int unused2, int unused3, int flag);
