// The recorded-file integrity screen (id 9): tamper and deletion checks.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CKSIntegrity : public CStubScreen {
public:
    CKSIntegrity(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, "BB_DEBUG_KSINTEGRITY", surface, fonts)
    {
    }

    using CStubScreen::Reload;
    // Enters the screen with the kind of check to run.
    void Reload(int loadType) { Called(true, "Reload(%d)", loadType); }
    // The screen it returns to: 1 the live view, 6 the settings.
    void SetReturnApp(int id) { Called(false, "SetReturnApp(%d)", id); }
};
