// The live view's drawing that the start mode EVENT and the popup self-test
// show, and the showing of a built window.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "popup_builders.h"
#include "window_layouts.h"

class CWindowBase;

// Draws the parking-event notice straight onto the surface; no window.
CWindowBase* DrawParkEventPopup(SDL_Surface* surface, FontTable* fonts, int gsensorCount, int motionCount,
                                const char* startText, const char* endText);
// Draws every component of the window, updates its area and deletes it (the
// picture stays); null: nothing.
void ShowStartWindow(CWindowBase* window);

// The live view's caution box: "Indoor ventilation is required." for kind 2
// (the CO2 warning), "Caution!, drowsy" for any other kind. Not updated: the
// caller updates the screen.
void DrawCautionPopup(SDL_Surface* surface, FontTable* fonts, int kind);
