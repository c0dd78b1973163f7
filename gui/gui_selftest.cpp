/*
 * Puts images, windows and popups on the panel one after another so that someone can look at them,
 * or so that ScreenShot can save them. Both tests draw on the shared surface from
 * GuiGetDrawingSurface and then push the area out with an update call. ImageSelfTest goes through
 * the image table without waiting, while PopupSelfTest gives each picture to Hold, which blocks
 * the calling thread.
 */
#include "gui_selftest.h"

#include "bbclock.h"
#include "cmd_runner.h"
#include "gui_api.h"
#include "gui_context.h"
#include "gui_registry.h"
#include "gui_resource.h"
#include "gui_screenshot.h"
#include "gui_window.h"
#include "screen_stubs.h"

namespace {

// The window and popup calls repeat 480 and 320 as plain numbers, so another panel size means
// changing those too.
constexpr SDL_Rect kScreen = {0, 0, 480, 320};

using DummyBuilder = CWindowBase* (*)(SDL_Surface*, FontTable*, int, int, int, int);
using PopupDraw = void (*)(SDL_Surface*, FontTable*);

// The popups shown one after another on a cleared screen.
const PopupDraw kPopups[] = {
    [](SDL_Surface* s, FontTable* f) { DrawCautionPopup(s, f, 2); },
    [](SDL_Surface* s, FontTable* f) { ShowFrontCameraErrorPopup(s, f, 0, 0, 480, 320); },
    [](SDL_Surface* s, FontTable* f) { ShowRearCameraErrorPopup(s, f, 0, 0, 480, 320); },
    [](SDL_Surface* s, FontTable* f) { ShowRearCameraCheckPopup(s, f, 0, 0, 480, 320); },
    [](SDL_Surface* s, FontTable* f) { DrawSDErrorPopup(s, f, 0, 0, 480, 320); },
    [](SDL_Surface* s, FontTable* f) { ShowEmptyPopup1(s, f, 0, 0); },
    [](SDL_Surface* s, FontTable* f) { ShowEmptyPopup2(s, f, 0, 0); },
};

// Two seconds on the screen; when capturing, a screenshot half way.
void Hold(int capture)
{
    // The shot falls between the two waits, so the picture is up for a second before it is read.
    // The time ScreenShot takes adds to the hold.
    Sleep(1000);
    if (capture > 0) ScreenShot();
    Sleep(1000);
}

// A full-screen window drawn, held and freed.
void ShowWindow(DummyBuilder build, SDL_Surface* surface, FontTable* fonts, int capture)
{
    // The builder hands over ownership, hence the delete once the hold is over.
    CWindowBase* window = build(surface, fonts, 0, 0, 480, 320);
    window->DrawAll(0);
    window->UpdateArea();
    Hold(capture);
    delete window;
}

}  // namespace

void ImageSelfTest(void)
{
    SDL_Surface* surface = GuiGetDrawingSurface();
    GuiPrint("Img Test Start\n");
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        // The fill removes the previous image, which would otherwise show around a smaller one.
        GuiDrawFillRect(surface, kScreen, GetColor(surface, 1));
        GuiUpdateRect(surface, kScreen);
        GuiPrint("Img path:%s\n", GetImagePath(id));
        // Starting at null lets the check below skip the free if the load sets nothing.
        SDL_Surface* image = nullptr;
        GuiLoadImage(&image, GetImagePath(id));
        GuiDrawImage(surface, SDL_Rect{0, 0, 0, 0}, image);
        if (image) GuiFreeSurface(image);
        GuiUpdateRect(surface, kScreen);
    }
    GuiPrint("Img Test End\n");
}

void PopupSelfTest(int capture)
{
    SDL_Surface* surface = GuiGetDrawingSurface();
    FontTable* fonts = GuiGetFontTable();
    GuiPrint("Popup Display Start\n");
    // ScreenShot gives up when its folder is missing, so this must precede the first Hold. Without
    // capturing, the card is left untouched.
    if (capture > 0) {
        BBSystem("mkdir /mnt/mmc/SCREENSHOT");
        Sleep(1000);
    }
    ShowWindow(BuildDummyUiPopup5, surface, fonts, capture);
    ShowWindow(BuildDummyUiPopup4, surface, fonts, capture);
    for (PopupDraw draw : kPopups) {
        // The screen is cleared twice, by pixel value 0 through the no-copy update and then by the
        // colour key through the normal one, so nothing of the previous popup remains under the
        // next.
        GuiDrawFillRect(surface, kScreen, 0);
        GuiUpdateRectNoCopy(surface, kScreen);
        GuiDrawFillRect(surface, kScreen, GetColor(surface, GUI_COLOR_KEY));
        GuiUpdateRect(surface, kScreen);
        draw(surface, fonts);
        GuiUpdateRect(surface, kScreen);
        Hold(capture);
    }
    GuiPrint("Popup Display End\n");
}
