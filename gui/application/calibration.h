// The touch calibration (id 2): five targets, the fitted calibration file,
// then back to the screen that asked for it.
// Stub until the screen is built: see stub_screen.h.
#pragma once
#include "stub_screen.h"

class CCalibration : public CStubScreen {
public:
    // The rectangle carries the panel's geometry: panel width and height
    // (portrait), screen width and height (landscape).
    CCalibration(int id, const char* name, SDL_Surface* surface, FontTable* fonts, int panelWidth, int panelHeight,
                 int screenWidth, int screenHeight)
        : CStubScreen(id, name, "BB_DEBUG_CALIBRATION", surface, fonts)
    {
        m_rect = GuiRect{panelWidth, panelHeight, screenWidth, screenHeight};
        Log(0, "geometry %d, %d, %d, %d\n", panelWidth, panelHeight, screenWidth, screenHeight);
    }
    // The screen to return to: -1 none, 1 live view, 6 settings, 7 factory.
    void SetReturnApp(int id) { Called(false, "SetReturnApp(%d)", id); }
};
