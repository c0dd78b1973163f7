#include "screen_stubs.h"

#include "gui_context.h"
#include "gui_window.h"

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
    if (!window) return;
    window->DrawAll(0);
    window->UpdateArea();
}

int DrawCautionPopup(SDL_Surface*, FontTable*, int kind)
{
    GuiLog(0, "DrawCautionPopup(%d): not built yet\n", kind);
    return 0;
}

#define BB_POPUP_STUB(NAME)                                                        \
    int NAME(SDL_Surface*, FontTable*, int x, int y, int width, int height)        \
    {                                                                              \
        GuiLog(0, #NAME "(%d, %d, %d, %d): not built yet\n", x, y, width, height); \
        return 0;                                                                  \
    }
BB_POPUP_STUB(ShowFrontCameraErrorPopup)
BB_POPUP_STUB(ShowRearCameraErrorPopup)
BB_POPUP_STUB(ShowRearCameraCheckPopup)
BB_POPUP_STUB(DrawSDErrorPopup)
#undef BB_POPUP_STUB

void ShowEmptyPopup1(SDL_Surface*, FontTable*, int x, int y)
{
    GuiLog(0, "ShowEmptyPopup1(%d, %d)\n", x, y);
}

void ShowEmptyPopup2(SDL_Surface*, FontTable*, int x, int y)
{
    GuiLog(0, "ShowEmptyPopup2(%d, %d)\n", x, y);
}

namespace {

CWindowBase* BuildDummyUiWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    return new CWindowBase(0, "dummy ui", x, y, width, height, surface, fonts);
}

}  // namespace

CWindowBase* BuildDummyUiPopup4(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    GuiLog(0, "BuildDummyUiPopup4(%d, %d, %d, %d)\n", x, y, width, height);
    return BuildDummyUiWindow(surface, fonts, x, y, width, height);
}

CWindowBase* BuildDummyUiPopup5(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height)
{
    GuiLog(0, "BuildDummyUiPopup5(%d, %d, %d, %d)\n", x, y, width, height);
    return BuildDummyUiWindow(surface, fonts, x, y, width, height);
}
