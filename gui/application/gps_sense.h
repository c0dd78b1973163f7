// The GPS check (id 10): the receiver's state and position.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CGPSSense : public CStubScreen {
public:
    CGPSSense(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_GPSSENSE", surface, fonts)
    {
    }
};
