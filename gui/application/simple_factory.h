// The simple factory screen (id 7): the factory status page and its tests.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CSimpleFactory : public CStubScreen {
public:
    CSimpleFactory(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_FACTORY", surface, fonts)
    {
    }
};
