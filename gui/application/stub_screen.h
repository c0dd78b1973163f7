// A screen whose own issue has not landed yet: every operation logs its name
// and arguments at level 0 under the screen's name and keeps the exited flag
// as the screens do (set by the constructor and Exit, cleared by Reload and
// the entries that open the screen). Tests read these lines to see what a
// screen was told. A screen's own implementation replaces its stub class.
#pragma once
#include <SDL.h>

#include "gui_resource.h"
#include "screen_base.h"

class CStubScreen : public CScreen {
public:
    // debugVariable: the screen's BB_DEBUG_ variable; null for a screen with
    // a fixed level (fixedLevel).
    CStubScreen(int id, const char* name, const char* debugVariable, SDL_Surface* surface, FontTable* fonts,
                int fixedLevel = 0);
    ~CStubScreen() override;

    void Exit() override;
    void Update() override;
    void Reload() override;
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onMouseEvent(GuiMouseEvent event) override;
    void onUserEvent(GuiUserEvent event) override;

protected:
    // A call of an operation only this screen has: logged, and `enters`
    // clears the exited flag as the screen's entry does.
    void Called(bool enters, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
};
