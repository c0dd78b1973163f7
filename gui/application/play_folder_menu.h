// The playback folder menu (id 3, "PlayFolderMenuApp"): the choice of the
// recording type to list (all, drive, event, park, manual, snapshot), the
// way to the settings and back to the live view, which it also takes after
// 60 s without a touch. Its window is empty and nothing opens the screen;
// its controls exist as event handling only.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "screen_base.h"
#include "tarsk_info.h"

class CWindowBase;

class CPlayFolderMenu : public CWindowScreen {
public:
    CPlayFolderMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CPlayFolderMenu() override;

    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // A folder control (2302-2307): the play list of its type, then the file list.
    void GotoList(int id);
    void GotoLive();
    void GotoSetting();
    // A control's event as a touch on it raises it.
    void OnWindowEvent(int id);

private:
    TARSK_INFO* m_tarskInfo = nullptr;
};
