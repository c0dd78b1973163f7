// The image viewer (id 8): the JPEG snapshots on the card.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CImageViewer : public CStubScreen {
public:
    CImageViewer(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_IMAGEVIEWER", surface, fonts)
    {
    }
};
