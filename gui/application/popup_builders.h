// The popups: full-screen message windows ("Popup Base") of a background,
// a title, an icon, up to four centred lines and, for questions, a row of
// buttons whose ids are the events the caller acts on. Every builder makes
// a new window the caller draws, feeds touches and deletes; the one-shot
// Show* functions draw theirs, show it and delete it at once.
#pragma once
#include <SDL.h>

#include "gui_resource.h"

class CWindowBase;

// buttons: 1 when the caller adds buttons after the call (the icon and lines
// move up). lines: how many of the four text ids are used. A title, icon or
// text id of 0 or less is left out; a left-out line keeps its place.
CWindowBase* BuildPopupBaseWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int icon,
                                  int buttons, int title, int lines, int text1, int text2, int text3, int text4);

// The answers added after BuildPopupBaseWindow: Yes and No; the card
// selection's four buttons (Drive, Park, All, Cancel); one OK button.
void AddPopupYesNoButtons(CWindowBase* window, int yesEvent, int noEvent);
void AddPopupSdSelectButtons(CWindowBase* window, int event1, int event2, int event3, int event4);
void AddPopupOkButton(CWindowBase* window, int event);

#define BB_POPUP_BUILDER(NAME) \
    CWindowBase* NAME(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
BB_POPUP_BUILDER(BuildNoSdPopup)
BB_POPUP_BUILDER(BuildSdErrorPopup)
BB_POPUP_BUILDER(BuildSdReinsertPopup)
BB_POPUP_BUILDER(BuildSdNotCompatiblePopup)
BB_POPUP_BUILDER(BuildSdReversedPopup)
BB_POPUP_BUILDER(BuildDeleteConfirmPopup)
BB_POPUP_BUILDER(BuildDeletedPopup)
BB_POPUP_BUILDER(BuildFolderInitWaitPopup)
BB_POPUP_BUILDER(BuildSystemInitConfirmPopup)
BB_POPUP_BUILDER(BuildSystemInitWaitPopup)
BB_POPUP_BUILDER(BuildRebootingPopup)
BB_POPUP_BUILDER(BuildMemoryAllocChangedPopup)
BB_POPUP_BUILDER(BuildRecDefinitionChangedPopup)
BB_POPUP_BUILDER(BuildShutdownPopup)
BB_POPUP_BUILDER(BuildBatteryShutdownPopup)
BB_POPUP_BUILDER(BuildTemperatureShutdownPopup)
BB_POPUP_BUILDER(BuildRecordingEndsPopup)
BB_POPUP_BUILDER(BuildRecordingBeginsPopup)
BB_POPUP_BUILDER(BuildPreparationPopup)
#undef BB_POPUP_BUILDER

CWindowBase* BuildFormatConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                     int yesEvent, int noEvent);
// The seventh word is not used (callers pass 1 or 0).
CWindowBase* BuildFormatWaitPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                  int unused = 0);
CWindowBase* BuildSdSelectPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height, int event1,
                                int event2, int event3, int event4);
// folder 1 event, 2 manual, 3 parking, 4 photo, any other the driving folder.
CWindowBase* BuildFolderInitConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                         int folder);
CWindowBase* BuildMemoryAllocConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                          int yesEvent, int noEvent);
CWindowBase* BuildRecDefinitionConfirmPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                            int unused, int yesEvent, int noEvent);
// reportKind 1: deleted files; any other: tampered files.
CWindowBase* BuildDetectionProgressPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                         int reportKind);

// One-shot: built, drawn, shown and deleted; the picture stays on the screen.
void ShowFrontCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
void ShowRearCameraErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
void ShowRearCameraCheckPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);

// The integrity check's result report: reportKind 1 deleted files, any
// other tampered ones; the count line shows the count that kind reports.
CWindowBase* BuildPopupBaseTextWindow(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height,
                                      int reportKind, int tamperCount, int deletedCount);
// The count the last result report was built with; its count line reads it at each draw.
extern int PopupCountValue;
// The count line's draw function (a StringInfo): "N" and the text centred
// together in the box, or the text alone for a count below 1.
int DrawPopupCountText(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// The card-error caution box drawn straight onto the screen (no window);
// the rectangle is not used. The result of the last update.
int DrawSDErrorPopup(SDL_Surface* surface, FontTable* fonts, int x, int y, int width, int height);
// Places of the popup self-test's sequence that show nothing.
void ShowEmptyPopup1(SDL_Surface* surface, FontTable* fonts, int x, int y);
void ShowEmptyPopup2(SDL_Surface* surface, FontTable* fonts, int x, int y);
