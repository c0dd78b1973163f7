// The main menu on the "Main Main" window: play, format, display, setting
// and return entries, with a 60-second inactivity exit back to recording.
// Abstract (Reset is left to a subclass): the live view builds its own main
// menu on the same window, and nothing constructs this one.
#pragma once
#include <SDL.h>

#include "gui_app_base.h"
#include "gui_resource.h"
#include "tarsk_info.h"

class CWindowBase;

enum MainMenuEvent {
    MAINMENU_ID_PLAY = 200,
    MAINMENU_ID_FORMAT = 203,
    MAINMENU_ID_DISPLAY = 204,
    MAINMENU_ID_SETTING = 205,
    MAINMENU_ID_RETURN = 206,
};

class CMainMenu : public CApplicationBase {
public:
    CMainMenu(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CMainMenu() override;

    int GetID() override;
    const char* GetName() override;
    void Init() override;
    void Reset(SDL_Surface* surface, FontTable* fonts) override = 0;
    void Exit() override;
    void Update() override;
    void Reload() override;
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void BuildWindow();
    void RecordStartRequest();
    const CWindowBase* Window() const { return m_window; }

protected:
    CWindowBase* m_window = nullptr;
    TARSK_INFO* m_tarskInfo = nullptr;
};
