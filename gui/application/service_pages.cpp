/*
 * Paints text lines and buttons directly into a surface, with the drawing bracketed by
 * GuiLockSurface calls of 1 and 0. A null surface is ignored. The lines are left for the caller to
 * bring to the display, while the buttons can do that themselves, after the unlocking call.
 */
#include "service_pages.h"

#include "gui_api.h"
#include "gui_resource.h"
#include "window_draw.h"

void DrawServiceLines(SDL_Surface* surface, TTF_Font* font, const char* const* lines, int count, int step)
{
    if (!surface) return;
    GuiLockSurface(surface, 1);
    GuiDirectDrawClear(surface, GuiMakeRect(0, 0, surface->w, surface->h), 0);
    for (int i = 0; i < count; ++i)
        GuiDirectDrawStringAlign(surface, GuiMakeRect(30, 30 + step * i, surface->w - 30, step), font, lines[i],
                                 gui_draw::TextColour(0), 0, 0);
    GuiLockSurface(surface, 0);
}

void DrawServiceButtons(SDL_Surface* surface, TTF_Font* font, const SDL_Rect* rects, const char* const* labels,
                        int count, int selected, int update)
{
    if (!surface) return;
    GuiLockSurface(surface, 1);
    for (int i = 0; i < count; ++i) {
        // A `selected` of -1 equals no index, so every button is drawn white.
        GuiDirectDrawFillRect(surface, rects[i], GetColor(surface, i == selected ? 3 : 0), 0);
        GuiDirectDrawStringAlign(surface, rects[i], font, labels[i], gui_draw::TextColour(1), 1, 1);
    }
    GuiLockSurface(surface, 0);
    if (update) GuiUpdateRect(surface, GuiMakeRect(0, 0, surface->w, surface->h));
}
