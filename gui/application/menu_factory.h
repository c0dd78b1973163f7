// The factory menu: an information page refreshed every 500 ms and nine test
// buttons (aging, automatic test, microphone, LED, calibration, camera,
// colour test, finish, exit). Nothing in this system registers it; the LED
// (220) and finish (222) requests it posts have no handler in the UI request
// thread, which logs them as unknown.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "service_screen.h"

enum FactoryButton {
    FACTORY_BUTTON_AGING = 0,
    FACTORY_BUTTON_AUTO,
    FACTORY_BUTTON_MIC,
    FACTORY_BUTTON_LED,
    FACTORY_BUTTON_CALI,
    FACTORY_BUTTON_CAMERA,
    FACTORY_BUTTON_COLOR,
    FACTORY_BUTTON_FINISH,
    FACTORY_BUTTON_EXIT,
    FACTORY_BUTTON_COUNT,
};

// Test kinds and steps of the menu.
enum FactoryTest { FACTORY_TEST_NONE = -1, FACTORY_TEST_AGING = 0, FACTORY_TEST_AUTO = 1 };

class CMenuFactory : public CServiceScreen {
public:
    CMenuFactory(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CMenuFactory() override;

    void Init() override;
    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

    void DrawContents() override;
    void DrawColorTest();
    // The next layout (advance 1) or `type` (advance 0), stored and asked for.
    int ChangePip(int advance, int type);
    // Nothing calls it.
    void SetLive(int enable);

    int TestKind() const { return m_testKind; }
    int TestStep() const { return m_testStep; }
    int ColorIndex() const { return m_colorIndex; }
    int PipType() const { return m_pipType; }
    int LedOn() const { return m_ledOn; }

private:
    void OnRelease();
    void OnButton(int button);
    void EndAging();
    // A test's end: the LEDs off, nothing selected or running, the page's
    // refresh started again.
    void BackToMenu();

    int32_t m_testKind = -1;
    int32_t m_testStep = -1;
    int32_t m_colorIndex = 1;
    int32_t m_rearNum = 0;
    int32_t m_pipType = 4;
    int32_t m_ledOn = 0;
};
