// The main menu on the "Main Main" window: play, format, display, setting
// and return entries, with a 60-second inactivity exit back to recording.
// Abstract (Reset is left to a subclass): the live view builds its own main
// menu on the same window, and nothing constructs this one.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "screen_base.h"
#include "tarsk_info.h"

class CWindowBase;

enum MainMenuEvent {
    MAINMENU_ID_PLAY = 200,
    MAINMENU_ID_FORMAT = 203,
    MAINMENU_ID_DISPLAY = 204,
    MAINMENU_ID_SETTING = 205,
    MAINMENU_ID_RETURN = 206,
};

class CMainMenu : public CWindowScreen {
public:
    CMainMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CMainMenu() override;

    void Init() override;
    void Reset(SDL_Surface* surface, FontTable* fonts) override = 0;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;

    void BuildWindow();
    void RecordStartRequest();
    const CWindowBase* Window() const { return m_window; }

protected:
    TARSK_INFO* m_tarskInfo = nullptr;
};
