// The debug settings (id 14): the debug switches sent to the supervisor.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include <SDL_ttf.h>

#include "stub_screen.h"

class CDebugSetting : public CStubScreen {
public:
    // One font handle (font index 1) instead of the table: the screen draws
    // every text with it.
    CDebugSetting(int id, const char* name, SDL_Surface* surface, TTF_Font* font)
        : CStubScreen(id, name, "BB_DEBUG_DEBUGSETTING", surface, nullptr), m_font(font)
    {
    }
    TTF_Font* Font() const { return m_font; }

private:
    TTF_Font* m_font;
};
