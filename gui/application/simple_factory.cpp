/*
 * Runs a hardware test page that shows the state of the clock, card, touch panel, sensors and
 * inputs. Reload clears the screen, takes the first sensor readings and starts a one-second timer,
 * and each tick redraws the status through DrawStatus. Releasing a touch records which mark was
 * hit and switches the microphone path on until its own timer, or Exit, switches it off. Exit must
 * run when the page is left, since it ends the refresh, and m_exited makes the event handlers drop
 * whatever still arrives.
 */
#include "simple_factory.h"

#include <cstdio>

#include "board_io.h"
#include "cmd_runner.h"
#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "screen_events.h"
#include "timer_service.h"
#include "window_draw.h"

namespace {

// Screen size in pixels. The marks drawn in DrawStatus and the touch areas in TouchTest are both
// derived from it, so they move together.
constexpr int W = 480;
constexpr int H = 320;
const char kMicOn[] = "amixer -c 0 sset 'SPXMIX Mixer Mic1',0 on";
const char kMicOff[] = "amixer -c 0 sset 'SPXMIX Mixer Mic1',0 off";
const char kCardDevice[] = "mmcblk0";

const char* OkOr(bool ok)
{
    return ok ? "OK" : "--";
}

const char* Mark(int32_t set)
{
    return set ? "O" : "X";
}

}  // namespace

CSimpleFactory::CSimpleFactory(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CScreen(id, name, "BB_DEBUG_FACTORY", surface, fonts)
{
}

CSimpleFactory::~CSimpleFactory()
{
    Log(0, "~%s\n", m_name ? m_name : "");
    Log(0, "Exit\n");
    m_exited = 1;
}

void CSimpleFactory::Exit()
{
    Log(0, "Exit\n");
    // Set before the timers are killed, so an event already on its way is dropped by
    // SkipWhenExited.
    m_exited = 1;
    // The page's refresh ends with it; a loop-back still on is switched off.
    KillTimer(GUI_TIMER_ID_FACTORY_UPDATE);
    if (m_micOn) {
        KillTimer(GUI_TIMER_ID_FACTORY_MIC_TEST);
        MicOff();
    }
}

void CSimpleFactory::MicOff()
{
    BBSystem(kMicOff);
    m_micOn = 0;
}

void CSimpleFactory::Reload()
{
    Log(0, "Reload\n");
    const SDL_Rect all = GuiMakeRect(0, 0, W, H);
    GuiDrawFillRect(m_surface, all, 0);
    GuiUpdateRect(m_surface, all);
    m_tarskInfo = GetTarskInfo();
    // Starting point for the motion check: DrawStatus reports the sensor as OK only once a reading
    // differs from the one before.
    m_gsensorLast[0] = m_tarskInfo->gsensorX;
    m_gsensorLast[1] = m_tarskInfo->gsensorY;
    m_gsensorLast[2] = m_tarskInfo->gsensorZ;
    m_gsensorMoved = 0.0f;
    // At 0 the DrawStatus call below sends the speaker test at once.
    m_speakerCount = 0;
    DrawStatus();
    StartTimer(GUI_TIMER_ID_FACTORY_UPDATE, 1000);
    KillTimer(GUI_TIMER_ID_FACTORY_MIC_TEST);
    KillTimer(GUI_TIMER_ID_POWERONUPDATE);
    KillTimer(GUI_TIMER_ID_UPGRADEUPDATE);
    m_exited = 0;
}

// Draws the whole page in one pass, from Reload and then from each update tick. Later shapes cover
// earlier ones, so the marks come after the bars and the lower half that they overlap.
void CSimpleFactory::DrawStatus()
{
    if (!m_tarskInfo) m_tarskInfo = GetTarskInfo();
    const TARSK_INFO& t = *m_tarskInfo;
    // Uses the first font size above 11, or 12 if there is none. L is also the line height: ten
    // lines starting at y 165 fit the 320 rows up to L = 15 (165 + 150 = 315).
    int L = 12;
    for (int i = 0; i < GUI_FONT_COUNT; ++i)
        if (GetFontSize(i) > 11) {
            L = GetFontSize(i);
            break;
        }
    TTF_Font* font = gui_draw::FontOf(m_fonts, L);
    const Uint32 white = gui_draw::TextColour(0);

    const SDL_Rect lower = GuiMakeRect(0, H / 2, W, H / 2);
    GuiDrawFillRect(m_surface, lower, GetColor(m_surface, 1));
    // Five bars of 30 pixels fill the upper right, x 330 to 480. Colour 1 is left out as the lower
    // half already shows it.
    const int bars[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        GuiDrawFillRect(m_surface, GuiMakeRect(W - 150 + 30 * i, 0, 30, H / 2), GetColor(m_surface, bars[i]));
    // Marks of 6 by 6 pixels centred on (50, 50), (430, 50) and (240, 160), which are also the
    // centres of the areas in TouchTest.
    const SDL_Rect marks[3] = {GuiMakeRect(47, 47, 6, 6), GuiMakeRect(W - 53, 47, 6, 6),
                               GuiMakeRect(W / 2 - 3, H / 2 - 3, 6, 6)};
    for (const SDL_Rect& m : marks) GuiDrawFillRect(m_surface, m, GetColor(m_surface, 2));

    char value[10][96];
    std::snprintf(value[0], sizeof value[0], ": %d.%d%d", 1, 1, 2);
    if (t.rtcChipType)
        std::snprintf(value[1], sizeof value[1], ": %04d/%02d/%02d %02d:%02d:%02d", int(t.rtcYear), t.rtcMonth,
                      t.rtcDay, t.rtcHour, t.rtcMinute, t.rtcSecond);
    else
        std::snprintf(value[1], sizeof value[1], ": ----/--/-- --:--:--(Ext RTC Error)");
    // The card counts as present if either the device or its first partition exists.
    const std::string dev = std::string("/dev/") + kCardDevice;
    std::snprintf(value[2], sizeof value[2], ": %s", BBFileExists(dev) || BBFileExists(dev + "p1") ? "IN" : "OUT");
    std::snprintf(value[3], sizeof value[3], ": %s(L:%s, R:%s, C:%s)", OkOr(m_touched), Mark(m_touchLeft),
                  Mark(m_touchRight), Mark(m_touchCenter));
    const float now[3] = {t.gsensorX, t.gsensorY, t.gsensorZ};
    // Latches: a single change between two passes proves that the sensor is alive, and the line
    // stays OK until the next Reload.
    if (m_gsensorMoved == 0.0f &&
        (now[0] != m_gsensorLast[0] || now[1] != m_gsensorLast[1] || now[2] != m_gsensorLast[2]))
        m_gsensorMoved = 1.0f;
    if (m_gsensorMoved == 0.0f)
        std::snprintf(value[4], sizeof value[4], ": --");
    else
        std::snprintf(value[4], sizeof value[4], ": OK(X:%+1.2fG,Y:%+1.2fG,Z:%+1.2fG)", double(m_gsensorLast[0]),
                      double(m_gsensorLast[1]), double(m_gsensorLast[2]));
    for (int i = 0; i < 3; ++i) m_gsensorLast[i] = now[i];
    std::snprintf(value[5], sizeof value[5], ": %s", OkOr(t.gpsStatus >= 1));
    std::snprintf(value[6], sizeof value[6], ": %s(%2.1fV)", OkOr(t.voltageLevel > 10.0f), double(t.voltageLevel));
    std::snprintf(value[7], sizeof value[7], ": %s(%d'C)", OkOr(t.temperature >= 1), int(t.temperature));
    std::snprintf(value[8], sizeof value[8], ": %s", t.rawAccStatus >= 1 ? "IN" : "OUT");
    std::snprintf(value[9], sizeof value[9], ": %s", t.rawRearStatus[0] >= 1 ? "IN" : "OUT");
    static const char* const kLabels[10] = {" F/W Version", " RTC",     " SD",          " TOUCH", " GSensor",
                                            " GPS",         " Voltage", " Temperature", " ACC",   " Rear"};
    for (int k = 0; k < 10; ++k) {
        const int y = H / 2 + 5 + k * L;
        GuiDrawStringAlign(m_surface, GuiMakeRect(0, y, W, L), font, kLabels[k], white, 0, 0);
        GuiDrawStringAlign(m_surface, GuiMakeRect(100, y, W, L), font, value[k], white, 0, 0);
    }
    GuiUpdateRect(m_surface, lower);
    // The bars too: only drawn, they would never reach the panel.
    GuiUpdateRect(m_surface, GuiMakeRect(W - 150, 0, 150, H / 2));
    for (const SDL_Rect& m : marks) GuiUpdateRect(m_surface, m);

    // The counter runs 0 to 4, so the sound is requested on the first pass and on each fifth one
    // after it, about every five seconds.
    if (m_speakerCount == 0) GuiCommand(GUI_MSG_ID_UI_SPEAKER_TEST);
    m_speakerCount = (m_speakerCount + 1) % 5;
}

// The areas reach 20 pixels around each mark, edges included: the right one covers x 410 to 450. A
// touch outside them still counts as touched and starts the microphone test. The result appears
// with the next DrawStatus pass.
void CSimpleFactory::TouchTest(int x, int y)
{
    if (x >= 30 && x <= 70 && y >= 30 && y <= 70)
        m_touchLeft = 1;
    else if (x >= W - 70 && x <= W - 30 && y >= 30 && y <= 70)
        m_touchRight = 1;
    else if (x >= W / 2 - 20 && x <= W / 2 + 20 && y >= H / 2 - 20 && y <= H / 2 + 20)
        m_touchCenter = 1;
    BBSystem(kMicOn);
    m_micOn = 1;
    StartTimer(GUI_TIMER_ID_FACTORY_MIC_TEST, 1000);
    m_touched = 1;
}

void CSimpleFactory::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent")) return;
    if (timerId == GUI_TIMER_ID_FACTORY_UPDATE) {
        Log(4, "TIMER event : GUI_TIMER_ID_FACTORY_UPDATE\n");
        DrawStatus();
    } else if (timerId == GUI_TIMER_ID_FACTORY_MIC_TEST) {
        Log(4, "TIMER event : GUI_TIMER_ID_FACTORY_MIC_TEST\n");
        // Killed on its first tick, which makes it a single one-second delay.
        KillTimer(GUI_TIMER_ID_FACTORY_MIC_TEST);
        MicOff();
    } else {
        Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
    }
}

void CSimpleFactory::onMouseEvent(GuiMouseEvent event)
{
    if (SkipWhenExited("onMouseEvent")) return;
    // Acts on release only, so one tap gives one test.
    if (LogMouseEvent(*this, event, 0) && event.event == GUI_MSG_ID_UI_MOUSE_UP) TouchTest(event.x, event.y);
}
