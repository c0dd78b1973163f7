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

constexpr SDL_Rect kScreen = {0, 0, 480, 320};

void ShowWindow(CWindowBase* window)
{
    window->DrawAll(0);
    window->UpdateArea();
}

}  // namespace

void ImageSelfTest(void)
{
    SDL_Surface* surface = GuiGetDrawingSurface();
    GuiPrint("Img Test Start\n");
    for (int id = 0; id < GUI_IMAGE_COUNT; ++id) {
        GuiDrawFillRect(surface, kScreen, GetColor(surface, 1));
        GuiUpdateRect(surface, kScreen);
        GuiPrint("Img path:%s\n", GetImagePath(id));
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
    if (capture > 0) {
        BBSystem("mkdir /mnt/mmc/SCREENSHOT");
        Sleep(1000);
    }
    CWindowBase* first = BuildDummyUiPopup5(surface, fonts, 0, 0, 480, 320);
    ShowWindow(first);
    if (capture > 0) {
        Sleep(1000);
        ScreenShot();
        Sleep(1000);
    } else {
        Sleep(2000);
    }
    delete first;
    CWindowBase* second = BuildDummyUiPopup4(surface, fonts, 0, 0, 480, 320);
    ShowWindow(second);
    Sleep(1000);
    if (capture > 0) ScreenShot();
    Sleep(1000);
    delete second;

    for (int step = 0; step < 7; ++step) {
        GuiDrawFillRect(surface, kScreen, 0);
        GuiUpdateRectNoCopy(surface, kScreen);
        GuiDrawFillRect(surface, kScreen, GetColor(surface, GUI_COLOR_KEY));
        GuiUpdateRect(surface, kScreen);
        switch (step) {
            case 0:
                DrawCautionPopup(surface, fonts, 2);
                break;
            case 1:
                ShowFrontCameraErrorPopup(surface, fonts, 0, 0, 480, 320);
                break;
            case 2:
                ShowRearCameraErrorPopup(surface, fonts, 0, 0, 480, 320);
                break;
            case 3:
                ShowRearCameraCheckPopup(surface, fonts, 0, 0, 480, 320);
                break;
            case 4:
                DrawSDErrorPopup(surface, fonts, 0, 0, 480, 320);
                break;
            case 5:
                ShowEmptyPopup1(surface, fonts, 0, 0);
                break;
            default:
                ShowEmptyPopup2(surface, fonts, 0, 0);
                break;
        }
        GuiUpdateRect(surface, kScreen);
        Sleep(1000);
        if (capture > 0) ScreenShot();
        Sleep(1000);
    }
    GuiPrint("Popup Display End\n");
}
