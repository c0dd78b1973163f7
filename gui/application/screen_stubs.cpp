#include "screen_stubs.h"

#include "gui_context.h"

CWindowBase* DrawParkEventPopup(SDL_Surface*, FontTable*, int gsensorCount, int motionCount, const char* startText,
                                const char* endText)
{
    GuiLog(0, "DrawParkEventPopup(%d, %d, %s, %s): not built yet\n", gsensorCount, motionCount, startText, endText);
    return nullptr;
}

CWindowBase* BuildPopupBaseTextWindow(SDL_Surface*, FontTable*, int x, int y, int width, int height, int reportKind,
                                      int tamperCount, int deletedCount)
{
    GuiLog(0, "BuildPopupBaseTextWindow(%d, %d, %d, %d, %d, %d, %d): not built yet\n", x, y, width, height, reportKind,
           tamperCount, deletedCount);
    return nullptr;
}

void ShowStartWindow(CWindowBase* window)
{
    if (window) GuiLog(0, "ShowStartWindow: not built yet\n");
}
