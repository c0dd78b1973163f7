// The playback folder menu (id 3): the choice of the recording type to list.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CPlayFolderMenu : public CStubScreen {
public:
    CPlayFolderMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_PLAYFOLDERMENU", surface, fonts)
    {
    }
};
