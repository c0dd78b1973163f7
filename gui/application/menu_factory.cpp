/*
 * A touch-driven test page whose behaviour hangs on two shared fields: m_testKind (none, aging or
 * automatic) and m_testStep (-1 while idle). A press selects a button and its release runs it
 * through OnRelease and OnButton. The microphone step is handed over by IPC, and the end message
 * arriving in onUserEvent moves the test on; the aging timer then paces the remaining steps. The
 * aging test loops through step 2 (microphone), 5 (layouts) and 6 (colours) until a release ends
 * it, while the automatic test runs steps 2 and 3 and returns to the page.
 */
#include "menu_factory.h"

#include <cstdio>
#include <ctime>

#include "gui_api.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "gui_send.h"
#include "ipc_ids.h"
#include "screen_events.h"
#include "settings.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {

const char kModel[] = "K47-R9M_1CH";
constexpr int kLedRequest = 220;     // the LED test value; no handler in this system
constexpr int kFinishRequest = 222;  // the factory finish; no handler in this system
constexpr int kAgingLeds = 29;

// The rows must stay in FactoryButton order, because OnButton switches on the selected index. The
// grid has columns at x 10, 130, 250 and 370 and rows at y 212 and 265, with AGING alone above the
// last column.
const ServiceButton kButtons[FACTORY_BUTTON_COUNT] = {
    {"FACTORY_BUTTON_AGING", "AGING", 370, 159}, {"FACTORY_BUTTON_AUTO", "AUTO", 10, 212},
    {"FACTORY_BUTTON_MIC", "MIC", 130, 212},     {"FACTORY_BUTTON_LED", "LED", 250, 212},
    {"FACTORY_BUTTON_CALI", "CALI", 370, 212},   {"FACTORY_BUTTON_CAMERA", "CAMERA", 10, 265},
    {"FACTORY_BUTTON_COLOR", "COLOR", 130, 265}, {"FACTORY_BUTTON_FINISH", "FINISH", 250, 265},
    {"FACTORY_BUTTON_EXIT", "EXIT", 370, 265},
};
const ServiceTimers kTimers = {GUI_NAMED(GUI_TIMER_ID_MENU_FACTORY_ENABLE), 4, GUI_TIMER_ID_MENU_FACTORY_UPDATE};

// The colour test's steps: fill colour, text colour and name.
const struct {
    int fill, text;
    const char* name;
} kColorSteps[7] = {{0, 0, "WHITE"}, {0, 1, "WHITE"}, {1, 0, "BLACK"}, {4, 3, "BLUE"},
                    {3, 2, "GREEN"}, {2, 0, "RED"},   {0, 1, "WHITE"}};

}  // namespace

CMenuFactory::CMenuFactory(int id, const char* name, SDL_Surface* surface, FontTable* fonts)
    : CServiceScreen(id, name, "BB_DEBUG_MENU_FACTORY", surface, fonts, kButtons, FACTORY_BUTTON_COUNT, kTimers)
{
}

CMenuFactory::~CMenuFactory()
{
    Close();
}

void CMenuFactory::Init()
{
    CServiceScreen::Init();
    m_testKind = m_testStep = -1;
    m_colorIndex = 1;
    m_rearNum = 0;
    m_pipType = 4;
    m_ledOn = 0;
}

void CMenuFactory::Exit()
{
    CServiceScreen::Exit();
    // The aging timer is not part of kTimers, so it is stopped here separately.
    KillTimer(GUI_TIMER_ID_MENU_FACTORY_AGING);
}

void CMenuFactory::Reload()
{
    Log(0, "Reload\n");
    m_testKind = -1;
    m_ledOn = 0;
    GuiParamCommand(kLedRequest, 0);
    Enter();
}

void CMenuFactory::DrawContents()
{
    if (!m_tarskInfo) m_tarskInfo = GetTarskInfo();
    const TARSK_INFO& t = *m_tarskInfo;
    const struct tm utc = Now();
    char line[6][128];
    std::snprintf(line[0], sizeof line[0], "S/W ver: %d.%d.%d(%d%d%d)     MODEL: %s", 1, 1, 2, 0, 0, 0, kModel);
    std::snprintf(line[1], sizeof line[1], "Time: %04d/%02d/%02d %02d:%02d:%02d OK     Volume: %d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, GetSpeakerVolumeSettingValue() + 1);
    std::snprintf(line[2], sizeof line[2], "Temp: %d.0'C     Gsens: X:%1.2f Y:%1.2f Z:%1.2f", int(t.temperature),
                  double(t.gsensorX), double(t.gsensorY), double(t.gsensorZ));
    std::snprintf(line[3], sizeof line[3], "%s", GpsStatusLine(t.gpsStatus));
    std::snprintf(line[4], sizeof line[4], "Clk: %02d, LongClk: %02d", 0, 0);
    std::snprintf(line[5], sizeof line[5], "Vol: %2.2fV", double(t.voltageLevel));
    const char* lines[6];
    for (int i = 0; i < 6; ++i) lines[i] = line[i];
    DrawPage(lines, 6, 50);
}

void CMenuFactory::DrawColorTest()
{
    const int step = m_colorIndex;
    if (step < 0 || step > 6) return;
    // Steps 0 and 1 also post the LCD requests. Both test paths begin drawing at step 2, so they
    // show black, blue, green, red and white.
    if (step == 0) {
        Log(0, "%s ------> LCD Off Request(%d).\n", m_name, step);
        GuiCommand(GUI_MSG_ID_UI_LCD_OFF_REQUEST);
    } else if (step == 1) {
        Log(0, "%s ------> LCD On Request(%d).\n", m_name, step);
        GuiCommand(GUI_MSG_ID_UI_LCD_ON_REQUEST);
    }
    Log(0, "[LCD_TEST] %d %s\n", step, kColorSteps[step].name);
    ShowScreenText(kColorSteps[step].fill, kColorSteps[step].name, kColorSteps[step].text, 30);
}

// Advancing walks 4, 3, 7, 2 and back to 4, and a value outside that ring also goes to 4. The new
// type is returned so that the aging test can tell when the ring has closed.
int CMenuFactory::ChangePip(int advance, int type)
{
    m_rearNum = (m_tarskInfo ? m_tarskInfo : GetTarskInfo())->rearNum;
    if (!advance) {
        m_pipType = type;
    } else {
        switch (m_pipType) {
            case 4:
                m_pipType = 3;
                break;
            case 3:
                m_pipType = 7;
                break;
            case 7:
                m_pipType = 2;
                break;
            default:
                m_pipType = 4;
                break;
        }
    }
    SetPIPTypeValue(m_pipType);
    SetSettingUpdate();
    Log(0, "%s ------> PIP Type Change Request(rearNum:%d) : %d/%d\n", m_name, m_rearNum, m_pipType,
        GetPIPTypeValue(m_rearNum));
    // The request carries the type read back from the settings for the current rear camera count,
    // not m_pipType itself.
    GuiParamCommand(GUI_MSG_ID_UI_PIP_TYPE_CHANGE, GetPIPTypeValue(m_rearNum));
    return m_pipType;
}

void CMenuFactory::SetLive(int enable)
{
    Log(0, "%s ------> Live %s Request\n", m_name, enable ? "ENABLE" : "DISABLE");
    if (enable)
        ClearScreen();
    else
        FillScreen(GetColor(m_surface, GUI_COLOR_KEY));
}

// The step decides what has to be undone, so it is read before BackToMenu resets it: the layout
// step puts layout 4 back, the colour step clears the last fill.
void CMenuFactory::EndAging()
{
    KillTimer(GUI_TIMER_ID_MENU_FACTORY_AGING);
    if (m_testStep == 5) ChangePip(0, 4);
    if (m_testStep == 6) ClearScreen();
    BackToMenu();
}

void CMenuFactory::BackToMenu()
{
    m_ledOn = 0;
    GuiParamCommand(kLedRequest, m_ledOn);
    // The step must be back at -1 before the page timer ticks, since onTimerEvent draws the page
    // only then.
    m_selected = m_testKind = m_testStep = -1;
    StartTimer(GUI_TIMER_ID_MENU_FACTORY_UPDATE, 500);
}

void CMenuFactory::onMouseEvent(GuiMouseEvent event)
{
    if (Skip("onMouseEvent")) return;
    if (!LogMouseEvent(*this, event)) return;
    if (event.event == GUI_MSG_ID_UI_MOUSE_DOWN) {
        // During a test a press is ignored, but its release still goes to OnRelease, where it
        // moves the colour test on or ends the aging test.
        if (m_testStep == -1) Press(event.x, event.y);
        return;
    }
    OnRelease();
}

void CMenuFactory::OnRelease()
{
    if (m_testKind == FACTORY_TEST_NONE && m_testStep == -1) {
        const int button = m_selected;
        // The first three buttons keep their selection while their test runs, and the end of the
        // test drops it. The others are deselected and redrawn before they act.
        if (button > FACTORY_BUTTON_MIC) {
            m_selected = -1;
            DrawButtons(1);
        }
        OnButton(button);
    } else if (m_testKind == FACTORY_TEST_NONE && m_testStep == 6) {
        // The COLOR button drew index 2, so four releases show 3 to 6 and the fifth takes the
        // index to 7, which ends the test. The page timer kept running, and its next tick redraws
        // the contents.
        ++m_colorIndex;
        if (m_colorIndex <= 6)
            DrawColorTest();
        else
            m_testStep = -1;
    } else if (m_testKind == FACTORY_TEST_AGING) {
        EndAging();
    }
}

void CMenuFactory::OnButton(int button)
{
    if (!LogButton(button)) return;
    switch (button) {
        case FACTORY_BUTTON_AGING:
            // The page timer rests during the test; BackToMenu starts it again.
            KillTimer(GUI_TIMER_ID_MENU_FACTORY_UPDATE);
            ClearScreen();
            m_testKind = FACTORY_TEST_AGING;
            m_testStep = 2;
            IpcTarskCommand(IPC_MSG_ID_TARSK_FACTORY_MENU_TEST);
            m_ledOn = kAgingLeds;
            GuiParamCommand(kLedRequest, m_ledOn);
            StartTimer(GUI_TIMER_ID_MENU_FACTORY_AGING, 2000);
            break;
        case FACTORY_BUTTON_AUTO:
            KillTimer(GUI_TIMER_ID_MENU_FACTORY_UPDATE);
            m_testKind = FACTORY_TEST_AUTO;
            m_testStep = 2;
            IpcTarskCommand(IPC_MSG_ID_TARSK_FACTORY_MENU_TEST);
            break;
        case FACTORY_BUTTON_MIC:
            m_testStep = 2;
            IpcTarskCommand(IPC_MSG_ID_TARSK_FACTORY_MENU_TEST);
            break;
        case FACTORY_BUTTON_LED:
            m_ledOn = m_ledOn ? 0 : 1;
            GuiParamCommand(kLedRequest, m_ledOn);
            break;
        case FACTORY_BUTTON_CALI:
            break;
        case FACTORY_BUTTON_CAMERA:
            ChangePip(1, 0);
            break;
        case FACTORY_BUTTON_COLOR:
            m_testStep = 6;
            m_colorIndex = 2;
            DrawColorTest();
            break;
        case FACTORY_BUTTON_FINISH:
            Exit();
            FillScreen(GetColor(m_surface, 1));
            m_testStep = 7;
            GuiCommand(kFinishRequest);
            break;
        case FACTORY_BUTTON_EXIT:
            Exit();
            ClearScreen();
            m_testStep = 8;
            break;
        default:
            break;
    }
}

void CMenuFactory::onTimerEvent(int timerId)
{
    if (SkipWhenExited("onTimerEvent") || TakeEnableTimer(timerId)) return;
    switch (timerId) {
        case GUI_TIMER_ID_MENU_FACTORY_UPDATE:
            // The colour and microphone tests leave this timer running, so the step check keeps
            // the page from being drawn over them.
            if (m_testStep == -1)
                DrawContents();
            else
                Log(0, "TIMER event : factory contents update type error(%d)\n", m_testStep);
            return;
        case GUI_TIMER_ID_MENU_FACTORY_AGING:
            break;
        default:
            Log(-1, "TIMER event : Not used TIMER event - %ld\n", long(timerId));
            return;
    }
    if (m_testKind == FACTORY_TEST_AGING) {
        if (m_testStep == 5) {
            // Starting at layout 4, the ring closes on the fourth tick (3, 7, 2, 4), about 8
            // seconds at 2000 ms a tick.
            if (ChangePip(1, 0) == 4) {
                m_testStep = 6;
                // The next tick increments before drawing, so the first colour shown is step 2.
                m_colorIndex = 1;
            }
        } else if (m_testStep == 6) {
            // Five ticks draw steps 2 to 6; the sixth finds 7, clears the screen and asks for
            // another microphone test, which restarts the loop.
            if (++m_colorIndex < 7) {
                DrawColorTest();
            } else {
                Log(0, "TIMER event : FACTORY_STATUS_COLOR:%d\n", m_colorIndex);
                ClearScreen();
                m_testStep = 2;
                IpcTarskCommand(IPC_MSG_ID_TARSK_FACTORY_MENU_TEST);
            }
        } else if (m_testStep != 2) {
            Log(0, "TIMER event : factory aging_auto type error(%d)\n", m_testStep);
        }
    } else if (m_testKind == FACTORY_TEST_AUTO) {
        if (m_testStep == 3) {
            KillTimer(GUI_TIMER_ID_MENU_FACTORY_AGING);
            BackToMenu();
        }
    }
}

void CMenuFactory::onUserEvent(GuiUserEvent event)
{
    if (Skip("onUserEvent", event.event)) return;
    if (event.event == GUI_MSG_ID_UI_FACTORY_MIC_TEST_END) {
        Log(0, "USER event : GUI_MSG_ID_UI_FACTORY_MIC_TEST_END\n");
        if (m_testKind == FACTORY_TEST_AGING) {
            m_testStep = 5;
            StartTimer(GUI_TIMER_ID_MENU_FACTORY_AGING, 2000);
        } else if (m_testKind == FACTORY_TEST_AUTO) {
            m_ledOn = 1;
            GuiParamCommand(kLedRequest, m_ledOn);
            m_testStep = 3;
            StartTimer(GUI_TIMER_ID_MENU_FACTORY_AGING, 2000);
        } else {
            // A microphone test started by its own button ends here: selection and step go idle,
            // and the page timer, which was not stopped, draws the page again.
            m_selected = m_testKind = m_testStep = -1;
        }
    } else {
        LogUserEvent(event);
    }
}
