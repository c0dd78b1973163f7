#include "screen_stubs.h"

#include "gui_context.h"
#include "gui_window.h"

CWindowBase* DrawParkEventPopup(SDL_Surface*, FontTable*, int gsensorCount, int motionCount, const char* startText,
                                const char* endText)
{
    GuiLog(0, "DrawParkEventPopup(%d, %d, %s, %s): not built yet\n", gsensorCount, motionCount, startText, endText);
    return nullptr;
}

void ShowStartWindow(CWindowBase* window)
{
    if (!window) return;
    window->DrawAll(0);
    window->UpdateArea();
    delete window;
}

int DrawCautionPopup(SDL_Surface*, FontTable*, int kind)
{
    GuiLog(0, "DrawCautionPopup(%d): not built yet\n", kind);
    return 0;
}
