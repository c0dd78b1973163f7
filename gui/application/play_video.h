// The playback screen (id 5): plays the chosen recording through the player.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CPlayVideo : public CStubScreen {
public:
    CPlayVideo(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_PLAYVIDEO", surface, fonts)
    {
    }
};
