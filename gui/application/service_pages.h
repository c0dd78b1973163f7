// What the factory menu and the service screen draw alike: white lines of
// text written straight to the surface over a cleared screen, and a row of
// labelled buttons, green when pressed, white otherwise.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

// Clears the whole surface and writes `count` lines at x 30, line i at
// y 30 + step·i in a box `step` high and 30 narrower than the surface.
void DrawServiceLines(SDL_Surface* surface, TTF_Font* font, const char* const* lines, int count, int step);
// The buttons with their labels centred in black; `selected` is green. The
// whole surface to the display when update is non-zero.
void DrawServiceButtons(SDL_Surface* surface, TTF_Font* font, const SDL_Rect* rects, const char* const* labels,
                        int count, int selected, int update);
