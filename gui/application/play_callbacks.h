// Draw functions of the file-list and playback windows. Each reads the
// shared play-list record (play_list.h) and draws its own component only;
// see window_callbacks.h for the calling form.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "gui_window.h"

// Adds to the window an image component whose picture stands at the
// component's own corner (both windows place every picture so).
void AddPlayImage(CWindowBase* window, int id, int x, int y, int width, int height, int image, int focusImage,
                  int event, ComponentDrawFunc draw);

// "Play List": the title (Button 2000), the list rows (Buttons 2002-2005),
// the thumbnail cells (Images 2009-2014), the scroll bar (Image 2015), the
// page buttons (Images 2018, 2019, 2022, 2023) and the folder tabs (Buttons
// 2026-2031).
int DrawPlayListTitle(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayListRow(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayListThumbCell(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayListScrollBar(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayListMoveButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayListFolderTab(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);

// "Play Video": the picture area and the control band (transparent once the
// player answered, black before), the information line (String 2100), the
// play/pause control (Image 2106) and the progress bar (Image 2102).
int DrawPlayBackgroundFill(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayInfoLine(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayPauseButton(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
int DrawPlayProgressBar(SDL_Surface* surface, FontTable* fonts, void* record, int look, int update);
