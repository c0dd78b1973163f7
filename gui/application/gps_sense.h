// The GPS check (id 10, "GPSSense App"): a "Cold Start" button that asks the
// supervisor for a GPS cold start; other touches switch to the live preview
// and step through the picture-in-picture layouts. Registered, but no switch
// makes it active.
#pragma once
#include "pip_info_screen.h"

class CGPSSense : public CPipInfoScreen {
public:
    CGPSSense(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CGPSSense() override;

    void Exit() override;
    void Reload() override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Blue while pressed, else yellow, with "Cold Start" in red.
    void DrawColdStartButton(int update);

private:
    void OnKeyRelease() override;
    void ColdStart();
};
