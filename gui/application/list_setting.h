// The settings menu (id 6): the table-driven categories, items and values.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CListSetting : public CStubScreen {
public:
    // The settings screen logs at level 3 whatever the environment says.
    CListSetting(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
        : CStubScreen(id, name, nullptr, surface, fonts, 3)
    {
    }
    // Back from the calibration or the integrity screen: the menu shows again.
    void ReturnFromCalibration() { Called(true, "ReturnFromCalibration"); }
    void ReturnFromKSIntegrity() { Called(true, "ReturnFromKSIntegrity"); }
    // Leaves the settings for the live view.
    void GotoLive() { Called(false, "GotoLive"); }
};
