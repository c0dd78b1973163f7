// What the factory menu and the service screen share: an information page
// in the service font over a cleared screen, refreshed every 500 ms, a row of
// 180 x 60 buttons below it, and touches taken only once the screen is
// enabled (by its timer 2 s after entering). A press selects the button
// under it; the release acts on the selected one.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>
#include <cstdint>
#include <ctime>

#include "gui_resource.h"
#include "screen_base.h"
#include "screen_events.h"
#include "tarsk_info.h"

// A button: the name its event line gives it, its label (empty for one the
// screen writes itself) and its top left corner.
struct ServiceButton {
    const char* name;
    const char* label;
    int x, y;
};

// A screen's two timers: the one that enables its touches (its line logged
// at `enableLevel`) and the page's refresh.
struct ServiceTimers {
    GuiNamedId enable;
    int enableLevel;
    int update;
};

class CServiceScreen : public CScreen {
public:
    // "Init": the font and the buttons' places, none selected.
    void Init() override;
    void Update() override;
    // "Exit": touches off, both timers ended.
    void Exit() override;
    void onKeyEvent(int event, int key) override;
    // Once enabled, logged as LogUserEvent does.
    void onUserEvent(GuiUserEvent event) override;

    // The information page with the buttons.
    virtual void DrawContents() = 0;

    // The buttons with the table's labels; the selected one green.
    virtual void DrawButtons(int update);

    int Selected() const { return m_selected; }
    int Enabled() const { return m_enabled; }

protected:
    // Opens the screen (its level from `variable`) and lays out the buttons.
    CServiceScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts,
                   const ServiceButton* buttons, int count, const ServiceTimers& timers);
    ~CServiceScreen() override;

    // The font (opened once), the screen's rectangle and the buttons' places.
    void Layout();
    // Entering: the status record taken, touches off until the enable timer
    // (2 s), the page drawn over a cleared screen and its refresh started.
    void Enter();
    // The enable timer: its line, the timer ended and touches taken from now
    // on; false for any other timer.
    bool TakeEnableTimer(int timerId);
    // While exited or not enabled: logs the skip line of `op`; true then.
    bool Skip(const char* op, int userEvent = -1);
    // The whole screen filled with `pixel` and shown; ClearScreen with 0.
    void FillScreen(Uint32 pixel);
    void ClearScreen();
    // The page's lines, `step` apart, the buttons, and the whole screen to the display.
    void DrawPage(const char* const* lines, int count, int step);
    void DrawButtonLabels(const char* const* labels, int update);
    // A press: the button under it selected and drawn.
    void Press(int x, int y);
    // "Event : <name>" for a button, the event id error line (false) for none.
    bool LogButton(int button);
    // The GPS page's refresh logged by name, any other event as LogUserEventOnly.
    void LogUserEvent(const GuiUserEvent& event);
    // The unit's time now, in UTC.
    static struct tm Now();

    static constexpr int kMaxButtons = 9;
    TTF_Font* m_font = nullptr;
    int32_t m_selected = -1;
    TARSK_INFO* m_tarskInfo = nullptr;
    SDL_Rect m_buttons[kMaxButtons]{};
    int32_t m_enabled = 0;

private:
    const ServiceButton* m_table;
    int m_count;
    ServiceTimers m_timers;
};
