// The notification screen (id 0): start-up, card, format and upgrade notices.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CNotification : public CStubScreen {
public:
    CNotification(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_NOTIFICATION", surface, fonts)
    {
    }

    // Opens notification `loadType` with its parameter.
    void Show(int loadType, int param) { Called(true, "Show(%d, %d)", loadType, param); }
};
