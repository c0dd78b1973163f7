#include "screen_stubs.h"

#include "gui_context.h"
#include "gui_window.h"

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
