/*
 * Each windowed notice is a row of kNotices: a type, the builder of its window and an optional
 * timer. Show stops the old timers, then ShowNotification swaps the window, draws the types that
 * go straight to the screen and starts the new timer. Keys and touches meet in onInputEvent, which
 * asks the window for a button id, and OnWindowEvent turns that id into a request or another
 * notice. Timer ticks either refresh the window or, for the check windows, send the same answer a
 * button would. m_type, m_window and m_cardNumber carry the state between these steps.
 */
#include "notification.h"

#include <cstdio>

#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "gui_window.h"
#include "popup_builders.h"
#include "screen_events.h"
#include "timer_service.h"
#include "window_draw.h"
#include "window_layouts.h"


namespace {

// Notification types that act beyond a window of their own.
enum {
    kPowerOn = 1,
    kFormatQuestion = 8,
    kSdSelect = 9,
    kFormatWait = 10,
    kRecordingBegins = 13,
    kUpgradePopup = 21,
    kUpgrade = 23,
    kBlack = 25,
    kEncoderFirst = 34,
    kEncoderLast = 39,
    kLastType = 54,
};

// The three card ids must stay consecutive, because the card number is the id minus
// SD_SELECT_POPUP_ID_0.
enum {
    FORMAT_POPUP_ID_YES = 400,
    FORMAT_POPUP_ID_NO = 401,
    SD_SELECT_POPUP_ID_0 = 406,
    SD_SELECT_POPUP_ID_1 = 407,
    SD_SELECT_POPUP_ID_2 = 408,
    SD_SELECT_POPUP_ID_CANCEL = 409,
    NO_1CH_RECORD_ID = 412,
    YES_1CH_RECORD_ID = 413,
    FORMATFREE_FORMAT_ID_NO = 414,
    FORMATFREE_FORMAT_ID_YES = 415,
    FIRMWARE_UPGRADE_ID_OK = 416,
    FORMAT_SUCCESS_ID_OK = 417,
    FORMAT_FAIL_ID_OK = 418,
};

constexpr int kPowerOnFrame = 3003, kUpgradeFrame = 3004, kFormatProgress = 456;

// Every timer this screen starts: the ones that only draw and the ones that
// answer for the user after their period.
const int kScreenTimers[] = {GUI_TIMER_ID_POWERONUPDATE,
                             GUI_TIMER_ID_UPGRADEUPDATE,
                             GUI_TIMER_ID_POPUP_REDRAW,
                             GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP,
                             GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP,
                             GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP,
                             GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP};

// Names for the log only. The redraw timer is left out, so its 100 ms ticks are not named there,
// while the format progress timer is listed although no kNotices row starts it.
const GuiNamedId kTimers[] = {
    GUI_NAMED(GUI_TIMER_ID_POWERONUPDATE),           GUI_NAMED(GUI_TIMER_ID_UPGRADEUPDATE),
    GUI_NAMED(GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP),  GUI_NAMED(GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP),
    GUI_NAMED(GUI_TIMER_ID_FORMAT_PROGRESS),         GUI_NAMED(GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP),
    GUI_NAMED(GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP),
};

using Builder = CWindowBase* (*)(SDL_Surface*, FontTable*, int x, int y, int width, int height);

// The wrappers from here to Upgrade give builders with extra arguments the plain Builder
// signature, so that kNotices can hold them as one pointer type.
CWindowBase* FormatQuestion(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    return BuildFormatConfirmPopup(s, f, x, y, w, h, FORMAT_POPUP_ID_YES, FORMAT_POPUP_ID_NO);
}
CWindowBase* SdSelect(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    return BuildSdSelectPopup(s, f, x, y, w, h, SD_SELECT_POPUP_ID_0, SD_SELECT_POPUP_ID_1, SD_SELECT_POPUP_ID_2,
                              SD_SELECT_POPUP_ID_CANCEL);
}
CWindowBase* FormatWait(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    return BuildFormatWaitPopup(s, f, x, y, w, h, 1);
}
CWindowBase* UpgradePopup(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    return BuildFirmwareUpgradeWindow(s, f, x, y, w, h, 0);
}
CWindowBase* Upgrade(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    return BuildFirmwareUpgradeWindow(s, f, x, y, w, h, 1);
}
// The camera notices are drawn at once; no window stays.
template <void (*SHOW)(SDL_Surface*, FontTable*, int, int, int, int)>
CWindowBase* Drawn(SDL_Surface* s, FontTable* f, int x, int y, int w, int h)
{
    // SHOW is a template argument, so each instance is an ordinary Builder function. The null
    // result leaves m_window empty, and onInputEvent then acts on no key or touch.
    SHOW(s, f, x, y, w, h);
    return nullptr;
}

// What each notification type shows and the timer it starts (-1 none).
// Types 11, 15, 25, 34 to 39 and 54 have no window; 25 and 34 to 39 draw
// straight onto the screen.
struct NoticeRow {
    int type;
    Builder build;
    int timer;
    // In milliseconds; read only when timer is not -1.
    int period;
};
// Types must be unique, as the lookup in ShowNotification keeps the last match. A type without a
// row gets neither a window nor a timer.
const NoticeRow kNotices[] = {
    {kPowerOn, BuildPowerOnWindow, GUI_TIMER_ID_POWERONUPDATE, 500},
    {2, BuildShutdownPopup, -1, 0},
    {3, BuildRebootingPopup, -1, 0},
    {4, BuildNoSdPopup, -1, 0},
    {5, BuildSdErrorPopup, -1, 0},
    {6, BuildSdReinsertPopup, -1, 0},
    {7, BuildSdNotCompatiblePopup, -1, 0},
    {kFormatQuestion, FormatQuestion, -1, 0},
    {kSdSelect, SdSelect, -1, 0},
    {kFormatWait, FormatWait, -1, 0},
    {12, BuildSdReversedPopup, -1, 0},
    {kRecordingBegins, BuildRecordingBeginsPopup, GUI_TIMER_ID_POPUP_REDRAW, 100},
    {14, BuildRecordingEndsPopup, -1, 0},
    {16, BuildBatteryShutdownPopup, -1, 0},
    {17, BuildTemperatureShutdownPopup, -1, 0},
    {18, Drawn<ShowFrontCameraErrorPopup>, -1, 0},
    {19, Drawn<ShowRearCameraErrorPopup>, -1, 0},
    {20, Drawn<ShowRearCameraCheckPopup>, -1, 0},
    {kUpgradePopup, UpgradePopup, GUI_TIMER_ID_UPGRADEUPDATE, 1000},
    {22, BuildDummyUiNotice7, -1, 0},
    {kUpgrade, Upgrade, GUI_TIMER_ID_UPGRADEUPDATE, 1000},
    {24, BuildDummyUiNotice7, -1, 0},
    {26, BuildDummyUiNotice6, -1, 0},
    {27, BuildDummyUiNotice5, -1, 0},
    {28, BuildDummyUiNotice4, -1, 0},
    {29, BuildDummyUiNotice3, -1, 0},
    {30, BuildDummyUiNotice6, -1, 0},
    {31, BuildDummyUiNotice5, -1, 0},
    {32, BuildDummyUiNotice4, -1, 0},
    {33, BuildDummyUiNotice3, -1, 0},
    {40, BuildDummyUiPopup5, -1, 0},
    {41, BuildDummyUiPopup4, -1, 0},
    {42, BuildDummyUiPopup9, GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP, 10000},
    {43, BuildDummyUiNotice8, GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP, 3000},
    {44, BuildDummyUiNotice8, GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP, 3000},
    {45, BuildDummyUiPopup8, -1, 0},
    {46, BuildDummyUiPopup7, GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP, 10000},
    {47, BuildDummyUiPopup6, GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP, 10000},
    {48, BuildDummyUiNotice1, -1, 0},
    {49, BuildDummyUiNotice1, -1, 0},
    {50, BuildDummyUiPopup3, -1, 0},
    {51, BuildDummyUiNotice2, -1, 0},
    {52, BuildDummyUiNotice2, -1, 0},
    {53, BuildDummyUiNotice2, -1, 0},
};

// The check windows' buttons: each stops the check's timer (-1 none) and
// tells the supervisor the answer (message, param; -1 for a message without
// one). A check whose timer runs out answers as its `onTimeout` button.
struct Answer {
    int button;
    const char* name;
    int timer, message, param;
    bool onTimeout;
};
// Only one row per timer may have onTimeout set, because onTimerEvent sends the first that
// matches. For example, type 42 starts its timer with 10000 ms; if nobody answers, the NO row is
// passed over, the YES row matches, and the message goes out with param 1. The two FORMATFREE rows
// have no timer, so they wait for the user.
const Answer kAnswers[] = {
    {NO_1CH_RECORD_ID, "NO_1CH_RECORD_ID", GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP, GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, 0,
     false},
    {YES_1CH_RECORD_ID, "YES_1CH_RECORD_ID", GUI_TIMER_ID_1CH_RECORD_CHECK_POPUP, GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP,
     1, true},
    {FORMATFREE_FORMAT_ID_NO, "FORMATFREE_FORMAT_ID_NO", -1, GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 0, false},
    {FORMATFREE_FORMAT_ID_YES, "FORMATFREE_FORMAT_ID_YES", -1, GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 1,
     false},
    {FIRMWARE_UPGRADE_ID_OK, "FIRMWARE_UPGRADE_ID_OK", GUI_TIMER_ID_FIRMWAREUPGRADE_CHECK_POPUP,
     GUI_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, -1, true},
    {FORMAT_SUCCESS_ID_OK, "FORMAT_SUCCESS_ID_OK", GUI_TIMER_ID_FORMAT_SUCCESS_CHECK_POPUP,
     GUI_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, -1, true},
    {FORMAT_FAIL_ID_OK, "FORMAT_FAIL_ID_OK", GUI_TIMER_ID_FORMAT_FAIL_CHECK_POPUP,
     GUI_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, -1, true},
};

void SendAnswer(const Answer& answer)
{
    // Stopping the timer first keeps a later tick from sending a second answer after a button or a
    // timeout.
    if (answer.timer >= 0) KillTimer(answer.timer);
    // 0 is a real answer (the NO rows), so a negative value marks a message without a parameter.
    if (answer.param >= 0)
        GuiParamCommand(answer.message, answer.param);
    else
        GuiCommand(answer.message);
}

}  // namespace

CNotification::CNotification(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CWindowScreen(id, name, "BB_DEBUG_NOTIFICATION", surface, fonts)
{
}

CNotification::~CNotification()
{
    Close();
}

void CNotification::Exit()
{
    Log(0, "Exit\n");
    // With the flag set, the event handlers return at once; Reload and Show clear it.
    m_exited = 1;
    DeleteWindow();
    KillTimers();
}

void CNotification::Update()
{
    // 0 means that no notice has been shown yet.
    if (m_type != 0) RedrawWindow();
}

// Entering builds no window; it only lets events in again, and Show supplies the notice.
void CNotification::Reload()
{
    KillTimers();
    m_exited = 0;
}

void CNotification::Show(int type, int param)
{
    Log(0, "Show(%d, %d)\n", type, param);
    // This runs before the range check, so Show(55, 0) also cancels a pending automatic answer
    // while the window stays.
    KillTimers();
    if (type < 1 || type > kLastType) return;
    ShowNotification(type, param);
    m_exited = 0;
}

// A notice replaced or left takes its timers along: the ones that answer
// for the user too, so a question no longer shown is never answered.
void CNotification::KillTimers()
{
    for (int id : kScreenTimers) KillTimer(id);
}

// OnWindowEvent also calls this directly, without Show, so it stops the timers itself. The old
// window has to go before m_window is overwritten with the new one.
void CNotification::ShowNotification(int type, int param)
{
    KillTimers();
    m_type = type;
    DeleteWindow();
    const NoticeRow* row = nullptr;
    for (const NoticeRow& r : kNotices)
        if (r.type == type) row = &r;
    // Only the question stores the card. By the time YES arrives param is gone, and the wait
    // notice that replaces the question passes 0, which must not overwrite the number.
    if (type == kFormatQuestion) m_cardNumber = param;
    if (type == 22) Log(0, "GUI_NOTIFICATION_UPGRADE_COMPLETE\n");
    if (type == 24) Log(0, "GUI_NOTIFICATION_UPGRADE_MODE_COMPLETE\n");
    if (type >= kEncoderFirst && type <= kEncoderLast) DrawEncoderError(type, param);
    if (type == kBlack) {
        const SDL_Rect screen = GuiMakeRect(m_rect.x, m_rect.y, m_rect.w, m_rect.h);
        GuiDrawFillRect(m_surface, screen, GetColor(m_surface, 1));
        GuiUpdateRect(m_surface, screen);
    }
    if (row) {
        m_window = row->build(m_surface, m_fonts, m_rect.x, m_rect.y, m_rect.w, m_rect.h);
        if (row->timer >= 0) StartTimer(row->timer, row->period);
    }
    Update();
}

// Types 34 to 38 have a text of their own, and 39 keeps the defaults. With code 5, type 34 gives
// "Encoder Start Error. Code:5", type 35 just "Encoder Stop Error", and type 39 "Encoder Error
// Report. Code:5".
void CNotification::DrawEncoderError(int type, int code)
{
    // The recorder's error bands; the ones with a code show it.
    static const struct {
        int type;
        const char* text;
        bool withCode;
    } kBands[] = {{34, "Encoder Start Error", true},
                  {35, "Encoder Stop Error", false},
                  {36, "Encoder Signal Error", true},
                  {37, "Encoder Callback Error", true},
                  {38, "Encoder Dead", false}};
    const char* what = "Encoder Error Report";
    bool withCode = true;
    for (const auto& band : kBands)
        if (band.type == type) {
            what = band.text;
            withCode = band.withCode;
        }
    // The longest case, the callback text with an 11-character negative code, needs 41 bytes with
    // its terminator.
    char text[64];
    if (withCode)
        std::snprintf(text, sizeof text, "%s. Code:%d", what, code);
    else
        std::snprintf(text, sizeof text, "%s", what);
    const SDL_Rect screen = GuiMakeRect(m_rect.x, m_rect.y, m_rect.w, m_rect.h);
    GuiDrawFillRect(m_surface, screen, 0);
    GuiUpdateRect(m_surface, screen);
    // The 50-pixel band sits at mid-height: with a height of 320 it starts at 135.
    const SDL_Rect band = GuiMakeRect(m_rect.x, (m_rect.h - 50) / 2, m_rect.w, 50);
    GuiDrawFillRect(m_surface, band, GetColor(m_surface, 2));
    GuiDrawStringAlign(m_surface, band, gui_draw::FontOf(m_fonts, 24), text, gui_draw::TextColour(1), 1, 1);
    GuiUpdateRect(m_surface, screen);
}

void CNotification::onKeyEvent(int event, int key)
{
    if (SkipWhenExited("onKeyEvent")) return;
    onInputEvent(1, event, key, 0);
}

void CNotification::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    onInputEvent(0, event.event, event.x, event.y);
}

void CNotification::onInputEvent(int kind, int event, int a, int b)
{
    if (SkipWhenExited("onInputEvent")) return;
    int eventId = 0;
    if (kind == 1) {
        const bool release = LogKeyEventOnly(*this, event, a);
        const bool press = event == GUI_MSG_ID_UI_KEY_DOWN;
        if (m_window && (press || release)) {
            // Press and release both reach the window, but only the release's result is kept, so a
            // button acts when it is let go.
            const int r = m_window->onKeyEvent(event, a);
            if (release) eventId = r;
        }
    } else if (kind == 0 && LogMouseEvent(*this, GuiMouseEvent{event, a, b, 0, {}})) {
        const int r = m_window ? m_window->HitTest(event, a, b) : 0;
        if (event == GUI_MSG_ID_UI_MOUSE_UP) eventId = r;
    }
    // Ids of 0 or below trigger nothing. The window's own call has already returned here, which
    // matters because OnWindowEvent may delete that window.
    if (!m_window || eventId <= 0) return;
    OnWindowEvent(eventId);
}

void CNotification::OnWindowEvent(int eventId)
{
    // Buttons that only send one answer are covered by kAnswers; the card selection and format
    // question, which may change the notice, are left to the switch.
    for (const Answer& answer : kAnswers)
        if (answer.button == eventId) {
            Log(1, "Event : %s\n", answer.name);
            SendAnswer(answer);
            return;
        }
    switch (eventId) {
        case FORMAT_POPUP_ID_YES:
            Log(1, "Event : FORMAT_POPUP_ID_YES\n");
            // The wait window goes up before the request is posted, and m_cardNumber still holds
            // the card the question was about.
            ShowNotification(kFormatWait, 0);
            Log(0, "%s ------> SD%d Format Request.\n", m_name, m_cardNumber);
            GuiParamCommand(GUI_MSG_ID_UI_SD_FORMAT_START_REQUEST, m_cardNumber);
            break;
        case FORMAT_POPUP_ID_NO:
            Log(1, "Event : FORMAT_POPUP_ID_NO\n");
            Log(0, "%s ------> Format Cancel Request.\n", m_name);
            GuiCommand(GUI_MSG_ID_UI_SD_FORMAT_CANCEL);
            break;
        case SD_SELECT_POPUP_ID_0:
        case SD_SELECT_POPUP_ID_1:  // as the settings menu's card selection
        case SD_SELECT_POPUP_ID_2:
            // Button 407 gives 407 - 406 = 1, so the question for card 1 replaces the selection
            // and stores that number.
            ShowNotification(kFormatQuestion, eventId - SD_SELECT_POPUP_ID_0);
            break;
        case SD_SELECT_POPUP_ID_CANCEL:
            GuiCommand(GUI_MSG_ID_UI_SD_FORMAT_CANCEL);
            break;
        default:
            std::printf("%s Event ID Error - %d event\n", m_name, eventId);
            std::fflush(stdout);
            break;
    }
}

void CNotification::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (const char* name = GuiNameOf(kTimers, timerId)) Log(4, "TIMER event : %s\n", name);
    // Automatic answers go first and return; the timers left for the switch only refresh the
    // window.
    for (const Answer& answer : kAnswers)
        if (answer.onTimeout && answer.timer == timerId) {
            SendAnswer(answer);
            return;
        }
    switch (timerId) {
        case GUI_TIMER_ID_POWERONUPDATE:
            // The type check keeps a tick from addressing this frame in another notice's window.
            if (m_type == kPowerOn && m_window) m_window->Update(GUI_COMPONENT_IMAGE, kPowerOnFrame, 1);
            break;
        case GUI_TIMER_ID_UPGRADEUPDATE:
            if ((m_type == kUpgradePopup || m_type == kUpgrade) && m_window)
                m_window->Update(GUI_COMPONENT_IMAGE, kUpgradeFrame, 1);
            break;
        case GUI_TIMER_ID_FORMAT_PROGRESS:
            // This timer is not in kScreenTimers, so KillTimers leaves it alone; a tick that finds
            // no window stops it here.
            if (m_window)
                m_window->Update(GUI_COMPONENT_IMAGE, kFormatProgress, 1);
            else
                KillTimer(timerId);
            break;
        case GUI_TIMER_ID_POPUP_REDRAW:
            if (m_window) m_window->UpdateArea();
            break;
        default:
            Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
            break;
    }
}

void CNotification::onUserEvent(GuiUserEvent event)
{
    if (SkipWhenExited("onUserEvent")) return;
    LogScreenNotice(this, event.event);
}
