// What the start modes EVENT and KS show without a screen: the parking-event
// notice of the live view's drawing and the integrity report popup, and the
// window layer's showing of a built window. Stubs until the live view's
// drawing, the popup builders and the window layer are built: they only log
// and build no window.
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
