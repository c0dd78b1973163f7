// The window builders of the screens: each makes a window with its fixed
// name and adds its components in a fixed order; the caller owns (deletes)
// the window. Components lie at absolute screen positions; only the
// full-window backgrounds take their size from the rectangle given.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "gui_window.h"

class CWindowBase;

// The frame of the list pages (settings, time, integrity), added first: the
// background picture over width x height, the title bar (component titleId)
// with text `title` from titleX, and LIVE and BACK at the right.
void AddListPageFrame(CWindowBase* w, int width, int height, int titleId, int titleX, int title, int liveEvent,
                      int backEvent);
// The list pages' up and down arrows below LIVE and BACK, drawn by `draw`.
void AddListPageArrows(CWindowBase* w, int upEvent, int downEvent, ComponentDrawFunc draw);

// "Live Main": the live view's menu bar (25, 194, 430, 85).
CWindowBase* BuildLiveMainWindow(SDL_Surface* surface, FontTable* fonts);
CWindowBase* BuildMainMenuWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildSettingMainWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildSystemInfoWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildPowerOnWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
// style 1: the upgrade pictures; any other: the popup ones.
CWindowBase* BuildFirmwareUpgradeWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                        int style);
CWindowBase* BuildAdasCalibrationWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
// listKind 1: deleted files; any other: tampered files.
CWindowBase* BuildIntegrityListWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                      int listKind);

// Empty "dummy ui" windows: they draw nothing and yield no event. The named
// stand-ins below return one of them where a screen asks for a window this
// system leaves empty.
CWindowBase* BuildDummyUiWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildDummyUiWindow2(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
CWindowBase* BuildDummyUiFullWindow(SDL_Surface* surface, FontTable* fonts);

#define BB_DUMMY_UI_BUILDER(NAME) \
    CWindowBase* NAME(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice1)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice2)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice3)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice4)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice5)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice6)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice7)
BB_DUMMY_UI_BUILDER(BuildDummyUiNotice8)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup1)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup2)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup3)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup4)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup5)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup6)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup7)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup8)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup9)
BB_DUMMY_UI_BUILDER(BuildDummyUiPopup10)
#undef BB_DUMMY_UI_BUILDER
