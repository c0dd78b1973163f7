// What the start modes EVENT and KS show without a screen: the parking-event
// notice of the live view's drawing and the integrity report popup, and the
// showing of a built window; and the popups of the popup self-test. Stubs
// until the live view's drawing and the popup builders are built.
#pragma once
#include <SDL.h>

#include "gui_resource.h"

class CWindowBase;

// Draws the parking-event notice straight onto the surface; no window.
CWindowBase* DrawParkEventPopup(SDL_Surface* surface, FontTable* fonts, int gsensorCount, int motionCount,
                                const char* startText, const char* endText);
// The integrity check's report: kind 1 deleted files, any other tampered ones.
CWindowBase* BuildPopupBaseTextWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                      int reportKind, int tamperCount, int deletedCount);
// Draws every component of the window and updates its area; null: nothing.
void ShowStartWindow(CWindowBase* window);

// The popups the popup self-test shows, stubs until the screens' popups are
// built: each logs its call and draws nothing.
int DrawCautionPopup(SDL_Surface* surface, FontTable* fonts, int kind);
int ShowFrontCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
int ShowRearCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
int ShowRearCameraCheckPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
int DrawSDErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
void ShowEmptyPopup1(SDL_Surface* surface, FontTable* fonts, int x, int y);
void ShowEmptyPopup2(SDL_Surface* surface, FontTable* fonts, int x, int y);
// Placeholders: an empty "dummy ui" window over the rectangle, the caller's
// to delete.
CWindowBase* BuildDummyUiPopup4(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildDummyUiPopup5(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
