// Small drawing steps the draw functions and popups share.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include "gui_api.h"
#include "gui_resource.h"

namespace gui_draw {

// The image of an id with its top left at (x, y), read from its file and
// freed at once; a picture that does not load is left out.
int DrawImageAt(SDL_Surface* surface, int imageId, int x, int y);
TTF_Font* FontOf(FontTable* fonts, int fontSize);
Uint32 TextColour(int colourId);
// The box to the display when update is non-zero; else `result`.
int UpdateIf(SDL_Surface* surface, int update, const SDL_Rect& box, int result);
// Looks above 9 are focused.
bool FocusedLook(int look);
// The rectangle of a component record (ImageInfo, StringInfo, ButtonInfo, ...).
template <typename Record>
SDL_Rect ComponentBox(const Record* record)
{
    return GuiMakeRect(record->x, record->y, record->w, record->h);
}

}  // namespace gui_draw
