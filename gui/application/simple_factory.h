// The simple factory screen (id 7, "SimpleFactory App"): the production
// line's status page of the unit's parts, refreshed every second, with three
// touch marks for the touch test, a microphone loop-back on every touch and
// a speaker test every fifth refresh. Entered by the supervisor's factory
// messages; it has no way out of its own.
#pragma once
#include <SDL.h>
#include <cstdint>

#include "gui_resource.h"
#include "screen_base.h"
#include "tarsk_info.h"

class CSimpleFactory : public CScreen {
public:
    CSimpleFactory(int id, const char* name, SDL_Surface* surface, FontTable* fonts);
    ~CSimpleFactory() override;

    void Exit() override;
    void Reload() override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;

    // The status page: colour bars, the three marks and ten rows below the
    // middle; every fifth call asks for the speaker test.
    void DrawStatus();

private:
    void TouchTest(int x, int y);
    void MicOff();

    int32_t m_touchLeft = 0;
    int32_t m_touchRight = 0;
    int32_t m_touchCenter = 0;
    int32_t m_touched = 0;
    float m_gsensorMoved = 0.0f;
    float m_gsensorLast[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_speakerCount = 0;
    TARSK_INFO* m_tarskInfo = nullptr;
    int32_t m_micOn = 0;  // the loop-back is on until timer 25
};
