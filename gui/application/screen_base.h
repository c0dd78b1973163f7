// The common part of the GUI's full-screen screens: the id and name asked
// for by the registry, the "Init" and "Reset" steps that only log (Reset
// takes the new surface and fonts), an Update that does nothing; and, for
// the screens that draw one window of components, that window.
#pragma once
#include <SDL.h>

#include "gui_app_base.h"
#include "gui_resource.h"
#include "screen_events.h"

class CWindowBase;

// Draws every component of the window and updates its area; null: nothing.
void DrawWindow(CWindowBase* window);

class CScreen : public CApplicationBase {
public:
    int GetID() override;
    const char* GetName() override;
    void Init() override;
    void Reset(SDL_Surface* surface, FontTable* fonts) override;
    void Update() override;
    // A screen that only logs what it does not take: keys as LogKeyEventOnly,
    // timers as not used, user events as LogUserEventOnly; while exited only
    // the skip line.
    void onKeyEvent(int event, int key) override;
    void onTimerEvent(int timerId) override;
    void onUserEvent(GuiUserEvent event) override;

protected:
    // The screen opened (OpenScreen) with its level from `variable`.
    CScreen(int id, const char* name, const char* variable, SDL_Surface* surface, FontTable* fonts);
    // A screen that opens itself.
    CScreen() = default;
    // True when `timerId` is `timer`, with the line "TIMER event : <name>"
    // at `level`; any other timer gets the not-used line (false).
    bool OwnTimer(int timerId, const GuiNamedId& timer, int level = 0);
    // The whole 480 x 320 screen in colour `fill` with `text` centred on it
    // (colour `textColour`, the font of `fontSize`), shown.
    void ShowScreenText(int fill, const char* text, int textColour, int fontSize);
    // The end of a screen's destructor: "~<name>", then its Exit (the
    // destructor's own class's, as called from there).
    void Close();
};

class CWindowScreen : public CScreen {
public:
    // Also forgets the window (drawn for the old surface).
    void Reset(SDL_Surface* surface, FontTable* fonts) override;

protected:
    using CScreen::CScreen;
    ~CWindowScreen() override;

    void DeleteWindow();
    // The window replaced by `window` and drawn whole, when there is one.
    void ShowWindow(CWindowBase* window);
    // The window drawn again whole, when there is one.
    void RedrawWindow();
    // A touch on the window, skipped while exited and logged as LogMouseEvent
    // does: a press only shows what it falls on (-1, as for a skipped or an
    // invalid event); a release gives the id of what it falls on, 0 for
    // nothing or no window.
    int TouchWindow(const GuiMouseEvent& event);

    CWindowBase* m_window = nullptr;
};
