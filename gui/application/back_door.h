// The hidden service screen: an information page (versions, model, time,
// voltage, temperature, G-sensor, GPS) refreshed twice a second, with four
// buttons: the voltage pair, the voice prompts and the voice recording
// switches, and OK. It takes no touch for 2 s after entering and none after
// OK. Nothing in this system constructs it.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "service_screen.h"

enum BackDoorButton {
    BACKDOOR_BUTTON_VOLT = 0,
    BACKDOOR_BUTTON_VOICE_MENT = 1,
    BACKDOOR_BUTTON_VOICE_REC = 2,
    BACKDOOR_BUTTON_OK = 3,
    BACKDOOR_BUTTON_COUNT = 4,
};

class CBackDoor : public CServiceScreen {
public:
    CBackDoor(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CBackDoor() override;

    void Init() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;

    void DrawContents() override;
    // The switches' labels show their settings.
    void DrawButtons(int update) override;

    int MenuState() const { return m_menuState; }

private:
    void OnButton(int button);
    // A switch: its setting turned over and saved, the change requested.
    void Toggle(int settingId, const char* what, int request);

    int32_t m_menuState = -1;
};
