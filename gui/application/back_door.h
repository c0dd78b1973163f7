// The hidden service screen: an information page (versions, model, time,
// voltage, temperature, G-sensor, GPS) refreshed twice a second, with four
// buttons: the voltage pair, the voice prompts and the voice recording
// switches, and OK. It takes no touch for 2 s after entering and none after
// OK. Nothing in this system constructs it.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>

#include "gui_app_base.h"
#include "gui_resource.h"
#include "tarsk_info.h"

enum BackDoorButton {
    BACKDOOR_BUTTON_VOLT = 0,
    BACKDOOR_BUTTON_VOICE_MENT = 1,
    BACKDOOR_BUTTON_VOICE_REC = 2,
    BACKDOOR_BUTTON_OK = 3,
    BACKDOOR_BUTTON_COUNT = 4,
};

class CBackDoor : public CApplicationBase {
public:
    CBackDoor(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CBackDoor() override;

    int GetID() override;
    const char* GetName() override;
    void Init() override;
    void Reset(SDL_Surface* surface, FontTable* fonts) override;
    void Exit() override;
    void Update() override;
    void Reload() override;
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void DrawContents();
    void DrawButtons(int update);

    int Selected() const { return m_selected; }
    int MenuState() const { return m_menuState; }
    int Enabled() const { return m_enabled; }

private:
    // While not taking events: logs the skip line of `op` and returns true.
    bool Skip(const char* op, int userEvent = -1);
    void OnButton(int button);

    TTF_Font* m_font = nullptr;
    int32_t m_selected = -1;
    int32_t m_menuState = -1;
    TARSK_INFO* m_tarskInfo = nullptr;
    SDL_Rect m_buttons[BACKDOOR_BUTTON_COUNT]{};
    int32_t m_enabled = 0;
};
