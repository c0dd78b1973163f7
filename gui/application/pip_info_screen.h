// What the GPS check and the system information share: a page of their own
// with a button in the top-right corner (360, 0, 120 x 60), an 18-point
// font of their own, and touches that leave the page for the live preview
// and then step through the picture-in-picture layouts until the cycle
// comes back to type 2 and the page shows again.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>

#include "gui_resource.h"
#include "screen_base.h"

class CPipInfoScreen : public CScreen {
public:
    CPipInfoScreen(int id, const char* name, SDL_Surface* surface, FontTable* fonts, const char* debugVariable);
    ~CPipInfoScreen() override;

    void onKeyEvent(int event, int key) override;

    // The next layout for the rear cameras in use, stored and asked for:
    // 2 → 3 → 7 → 10 → 11 → 12 as far as the cameras go, else 0, 4 or 9,
    // and any other type back to 2 (the page shows again).
    int ChangePip();
    // Leaves the page: the live preview on, the screen transparent.
    void ShowLive();

    int InfoScreen() const { return m_infoScreen; }
    int PipType() const { return m_pipType; }

protected:
    // The rear cameras and the layout from the status record and the settings.
    void TakeLayout();
    bool InButton(int x, int y) const;
    // A key release counts as a release on the button (the GPS check).
    virtual void OnKeyRelease() {}

    TTF_Font* m_font = nullptr;
    int32_t m_rearNum = 0;
    int32_t m_pipType = 0;
    int32_t m_infoScreen = 0;
    int32_t m_buttonPressed = 0;
    SDL_Rect m_buttonRect{360, 0, 120, 60};
};
