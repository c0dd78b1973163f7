// The live view (id 1): the overlay over the camera picture, its menus and notices.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CRecording : public CStubScreen {
public:
    CRecording(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_RECORDING", surface, fonts)
    {
    }

    using CStubScreen::Reload;
    // Enters the live view in one of its start variants.
    void Reload(int loadType) { Called(true, "Reload(%d)", loadType); }
    // 1: the next entry starts with the display off.
    void SetStartLcdOff(int value) { Called(false, "SetStartLcdOff(%d)", value); }
    void MainMenuOn() { Called(false, "MainMenuOn"); }
};
