// The notification screen (id 0, "Notification App"): one full-screen
// notice at a time by type 1 to 54 and a parameter: the power-on picture,
// the firmware-upgrade window, card and camera notices, the card-format
// question and card selection, the recorder's error bands, and the empty
// windows whose timers answer for the user. Entered through Show; its
// answers go to the UI request thread. Runs on the IPC receive thread.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "screen_base.h"

class CWindowBase;

class CNotification : public CWindowScreen {
public:
    CNotification(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CNotification() override;

    void Exit() override;
    void Update() override;
    void Reload() override;
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    // Shows notification `type` (1 to 54) with its parameter; another type
    // changes nothing but the stopped timers.
    virtual void Show(int type, int param);

    int CurrentType() const { return m_type; }
    const CWindowBase* CurrentWindow() const { return m_window; }

private:
    // kind 1 a key (a: the key), 0 a touch (a, b: the point).
    void onInputEvent(int kind, int event, int a, int b);
    void ShowNotification(int type, int param);
    void OnWindowEvent(int eventId);
    void KillTimers();
    void DrawEncoderError(int type, int code);

    int32_t m_cardNumber = 0;
    int32_t m_type = 0;
};
