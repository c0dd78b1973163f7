// The IPC receive thread's steps in-process, on the stub screens (which log
// what they receive): the first screen of every start mode, and what each
// inbound id does: its line, the status or player copy, the event the active
// screen gets, the switch. Then the real velmo in a panel sandbox with the
// test as the supervisor.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_context.h"
#include "gui_ipc.h"
#include "gui_msg_ids.h"
#include "gui_registry.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "play_list.h"
#include "recording.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "system_msg.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::InOrder;

// Two different fill bytes, neither of which occurs in a test payload. Fresh() writes them over
// the whole copies before a message is handled, so a byte that still holds the pattern was not
// written, and a write that runs past its payload or lands in the other copy shows up.
constexpr uint8_t kStatusFill = 0xA5;
constexpr uint8_t kPlayerFill = 0x5A;
// Must differ from -1, which GuiGetActiveAppId() returns when no screen is active and which would
// otherwise be a valid expectation.
constexpr int kSame = -2;  // the active id stays

// The payload is always filled from all the words; a length of 0 or more then overwrites only the
// length field. A message can so claim fewer bytes than its buffer holds, which lets a test check
// that the words past the length are not read. The default -1 keeps the length set by the fill.
IPC_MSG Message(int id, const std::vector<int32_t>& words, int length = -1)
{
    IPC_MSG m;
    IPCMessageFill(&m, IPC_MSG_TYPE_VELMO, id, words.data(), int(words.size() * 4));
    if (length >= 0) m.length = length;
    return m;
}

// Builds the line LiveViewTrace::onUserEvent logs, so the two formats must change together. The
// four parameters are indexed without a check: a caller that passes its own vector must give at
// least four values.
std::string Event(const char* screen, int event, std::vector<int32_t> p = {0, 0, 0, 0})
{
    return std::string("[") + screen + "] onUserEvent(" + std::to_string(event) + ", " + std::to_string(p[0]) + ", " +
           std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " + std::to_string(p[3]) + ")\n";
}

// The name may carry more text of the same log line, as in "GESTURE type-5"; the newline is added
// here.
std::string Line(const std::string& name)
{
    return "[GUI] gui ipc msg : IPC_MSG_ID_VELMO_" + name + "\n";
}

// The live view with a line for every event it is handed, in the words it
// got: the tests read which screen event each message became.
class LiveViewTrace : public CRecording {
public:
    // The name becomes the "[Recording App]" prefix that the expected lines search for, and the id
    // is the slot Fresh() puts the object in.
    LiveViewTrace() : CRecording(GUI_APP_ID_RECORDING, "Recording App", nullptr, GuiGetFontTable()) {}
    // Both overloads are overridden, because overriding one alone would hide the other in this
    // class. Their lines differ, "Reload" against "Reload(1)", which is how a plain entry is told
    // from one with a load type. The trace is written before the base runs, so it precedes
    // whatever the base logs, such as the LCD off request expected after PARK_START_SLEEP.
    void Reload() override
    {
        Log(0, "Reload\n");
        CRecording::Reload();
    }
    void Reload(int loadType) override
    {
        Log(0, "Reload(%d)\n", loadType);
        CRecording::Reload(loadType);
    }
    void onKeyEvent(int event, int key) override
    {
        // The state is tested before the base call, which might change it. An exited screen leaves
        // no trace line, but the event still goes on to the base class.
        if (!IsExited()) Log(0, "onKeyEvent(%d, %d)\n", event, key);
        CRecording::onKeyEvent(event, key);
    }
    void onTimerEvent(int timerId) override
    {
        if (!IsExited()) Log(0, "onTimerEvent(%d)\n", timerId);
        CRecording::onTimerEvent(timerId);
    }
    void onMouseEvent(GuiMouseEvent e) override
    {
        // Ten values in a fixed order: event, x, y, interval, then the six extra words. A gesture
        // has its payload in the words and zeros in front, so type 5 with 6 to 10 reads "214, 0,
        // 0, 0, 5, 6, 7, 8, 9, 10".
        if (!IsExited())
            Log(0, "onMouseEvent(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)\n", e.event, e.x, e.y, e.interval, e.word[0],
                e.word[1], e.word[2], e.word[3], e.word[4], e.word[5]);
        CRecording::onMouseEvent(e);
    }
    void onUserEvent(GuiUserEvent e) override
    {
        if (!IsExited())
            Log(0, "onUserEvent(%d, %d, %d, %d, %d)\n", e.event, e.param[0], e.param[1], e.param[2], e.param[3]);
        CRecording::onUserEvent(e);
    }
};

// Runs the dispatcher on the test's own thread, with real context and message queues but no
// receive thread. Tear-down undoes the set-up in reverse: screens first, then the queues, then the
// context.
class GuiIpc : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the context is initialised, so the level is in place for whatever reads it
        // during set-up. The status and player dumps that CopiesTakeAtMostTheirDestination looks
        // for depend on it.
        setenv("BB_DEBUG_GUI", "4", 1);
        GuiContextInit();
        SystemMessageInit(98769876, "ipc-test");
        Fresh();
    }
    void TearDown() override
    {
        DeleteAllApps();
        SystemMessageRemove();
        GuiContextDeinit();
        unsetenv("BB_DEBUG_GUI");
        // Not set by SetUp: handling SIMPLE_FACTORY puts it into this process's environment, where
        // it would carry over into later tests.
        unsetenv("TSLIB_CALIBFILE");
    }
    // Screens as created, none active, the copies filled with a pattern.
    static void Fresh()
    {
        // Called from SetUp and again for each table row, so it has to cope both with no screens
        // and with a full set left by the previous row.
        DeleteAllApps();
        CreateApps();
        auto* live = new LiveViewTrace;
        // The created live view is replaced by the tracing one. The context refers to that screen
        // twice, in the table and through Gui().recording; both must be redirected, or the second
        // would point at the deleted object.
        delete Gui().apps[GUI_APP_ID_RECORDING];
        Gui().apps[GUI_APP_ID_RECORDING] = live;
        Gui().recording = live;
        // Filled last, so anything written to the copies while screens are deleted and created is
        // covered by the pattern.
        std::memset(GetTarskInfo(), kStatusFill, sizeof(TARSK_INFO));
        std::memset(GetPlayerInfo(), kPlayerFill, sizeof(FENWIK_INFO));
    }
    // The capture opens just before the call and is read right after it, so the text holds what
    // this one message caused and nothing from preparing the case.
    static std::string Dispatch(const IPC_MSG& m)
    {
        bbtest::LogCapture log;
        GuiIpcDispatch(m);
        return log.Text();
    }
    static const uint8_t* Status() { return reinterpret_cast<const uint8_t*>(GetTarskInfo()); }
    static const uint8_t* Player() { return reinterpret_cast<const uint8_t*>(GetPlayerInfo()); }
    // Bytes [from, to) of a copy hold `fill`.
    static bool Filled(const uint8_t* p, size_t from, size_t to, uint8_t fill)
    {
        // An empty range counts as filled. A payload of zero bytes or one that covers the whole
        // copy therefore needs no special case in the callers.
        for (size_t i = from; i < to; ++i)
            if (p[i] != fill) return false;
        return true;
    }

    bbtest::Sandbox box_{false};
};

// The self-test modes 19, 20 and 22 run for many seconds on the display:
// gui_selftest_test runs them in the real velmo.
TEST_F(GuiIpc, EveryStartModeOpensItsFirstScreen)
{
    // The calibration screen's thread finds no touch device here and ends at
    // once; holding the GUI lock keeps its return out of the cases (a screen
    // left meanwhile gets none).
    GuiLockGuard hold;
    // For each mode, the log pieces expected in order and the active id afterwards, -1 for none.
    // Mode 5 is left out because it is checked against a zeroed copy further down. Modes with an
    // empty list are judged by the active id and by the absence of a switch line.
    const struct {
        int mode;
        std::vector<std::string> lines;
        int active;
    } cases[] = {
        {-1, {"-1 -> 0. loadType:1\n", "[Notification App] Show(1, 0)\n"}, 0},
        {0, {"-1 -> 0. loadType:1, param:0\n", "[Notification App] Show(1, 0)\n"}, 0},
        {1, {"[Notification App] Show(1, 1)\n"}, 0},
        {2, {"[Notification App] Show(2, 0)\n"}, 0},
        {3, {"[Notification App] Show(3, 0)\n"}, 0},
        {4, {"[Calibration App] Reload\n"}, 2},
        {6, {"[Recording App] Reload\n"}, 1},
        {7, {"[PlaylistApp] ScanSD\n", "-1 -> 4\n", "[PlaylistApp] CPlayList - Reload - "}, 4},
        {8, {"[ListSetting App] Reload\n"}, 6},
        {9, {"[Notification App] Show(4, 0)\n"}, 0},
        {10, {"[Notification App] Show(7, 0)\n"}, 0},
        {11, {"[Notification App] Show(5, 0)\n"}, 0},
        {12, {"-1 -> 0. loadType:8, param:0\n", "[Notification App] Show(8, 0)\n"}, 0},
        {13, {"[Notification App] Show(12, 0)\n"}, 0},
        {14, {"[Notification App] Show(9, 0)\n"}, 0},
        {15, {"[Notification App] Show(21, 0)\n"}, 0},
        {16, {"[Notification App] Show(23, 0)\n"}, 0},
        {17, {}, -1},
        {18, {"[Notification App] Show(25, 0)\n"}, 0},
        {21, {"[ImageViewer App] Reload\n"}, 8},
        {23,
         {"[CWindowBase] Popup Base, ID:0, Dbg:0, x:0, y:0, width:480, height:320\n", "[CWindowBase] ~Popup Base\n"},
         -1},
        {24, {}, -1},
        {25, {}, -1},
        {26, {}, -1},
        {27, {"[Notification App] Show(1, 0)\n"}, 0},
    };
    for (const auto& c : cases) {
        // The screens are rebuilt before the capture starts, so lines logged while creating them
        // cannot satisfy or spoil a row, and each mode starts from active id -1.
        Fresh();
        bbtest::LogCapture log;
        GuiIpcStartScreen(c.mode);
        const std::string out = log.Text();
        EXPECT_TRUE(InOrder(out, c.lines)) << "mode " << c.mode << ":\n" << out;
        EXPECT_EQ(GuiGetActiveAppId(), c.active) << "mode " << c.mode;
        // Ending on -1 is not enough: the log must also show no "Active App ID Changed" line,
        // which rules out a logged switch on the way.
        if (c.active < 0) {
            EXPECT_EQ(out.find("Changed"), std::string::npos) << "mode " << c.mode;
        }
        // Mode 6 is the only row that writes the status copy; its two fields are checked at the
        // end of the test.
        if (c.mode != 6) {
            EXPECT_TRUE(Filled(Status(), 0, sizeof(TARSK_INFO), kStatusFill)) << "mode " << c.mode;
        }
    }
    // Drive: the live view before any message, on a status copy of its own.
    Fresh();
    // Zeroed instead of patterned, so the whole block can be compared with an expected one in
    // which only recordStatus is 1. The expected block is cleared with memset too, which makes the
    // padding bytes equal for memcmp.
    std::memset(GetTarskInfo(), 0, sizeof(TARSK_INFO));
    GuiIpcStartScreen(5);
    EXPECT_EQ(GuiGetActiveAppId(), 1);
    EXPECT_EQ(GuiGetApp(1)->IsExited(), 0);
    TARSK_INFO expected;
    std::memset(&expected, 0, sizeof expected);
    expected.recordStatus = 1;
    EXPECT_EQ(std::memcmp(GetTarskInfo(), &expected, sizeof expected), 0);
    Fresh();
    GuiIpcStartScreen(6);
    // Here the copy started as the fill pattern, so both ones must have been written by the start
    // mode itself.
    EXPECT_EQ(GetTarskInfo()->recordMode, 1);
    EXPECT_EQ(GetTarskInfo()->recordStatus, 1);
}

// Without an active screen every message is dropped with one line.
TEST_F(GuiIpc, WithNoScreenActiveEveryMessageIsSkipped)
{
    // Mode 24 leaves no screen active. The ids are chosen for different effects: a switch, a
    // status copy, a timer event, a message that normally prints nothing and an unknown one. The
    // whole output is compared, so a second line would fail, and the status copy must stay
    // untouched even for 2030.
    GuiIpcStartScreen(24);
    for (int id : {2094, 2030, 2019, 2113, 2060}) {
        const std::string out = Dispatch(Message(id, {1, 2, 3}));
        EXPECT_EQ(out, "[GUI] [ERROR] gui ipc msg : App ID is None. Skip msg - " + std::to_string(id) + "\n");
    }
    EXPECT_EQ(GuiGetActiveAppId(), -1);
    EXPECT_TRUE(Filled(Status(), 0, sizeof(TARSK_INFO), kStatusFill));
}

// One row per message, filled by position in brace lists, so the member order matters. The copy
// named must begin with exactly the payload bytes and keep its pattern behind them; the other copy
// must keep its pattern throughout.
struct Inbound {
    int id;
    std::vector<int32_t> words;      // the payload
    std::vector<std::string> lines;  // in this order
    int copy;                        // 0 none, 1 the status copy, 2 the player copy
    int active;                      // after the message (kSame: as before)
};

// The rows whose effect is one status or player copy and one event, or only
// the event, or only the line, in one table each.
TEST_F(GuiIpc, EveryInboundIdGivesItsCopyEventSwitchOrLine)
{
    // The calibration screen's thread finds no touch device here and ends at
    // once; holding the GUI lock keeps its return out of the cases (a screen
    // left meanwhile gets none).
    GuiLockGuard hold;
    std::vector<Inbound> cases;
    // Some ids share a line, so the event number tells them apart: 2071 and 2072 both print
    // GPS_ACTIVATE but give 237 and 238, and 2079 and 2081 give 248 and 249.
    const struct {
        int id;
        const char* name;
        int event;
    } statusEvents[] = {
        {2031, "DRIVE_STOP", 261},
        {2034, "PARK_STOP", 267},
        {2035, "LIVE_START", 270},
        {2036, "LIVE_STOP", 271},
        {2037, "GSENSOR_START", 296},
        {2038, "GSENSOR_STOP", 298},
        {2039, "MOTION_START", 299},
        {2040, "MOTION_STOP", 301},
        {2041, "MANUAL_START", 302},
        {2042, "MANUAL_STOP", 304},
        {2043, "SNAPSHOT_START", 305},
        {2044, "SNAPSHOT_STOP", 307},
        {2045, "LDWS_LEFT", 276},
        {2046, "LDWS_RIGHT", 277},
        {2047, "LDWS_END", 278},
        {2048, "FCWS", 279},
        {2049, "FCWS_END", 280},
        {2050, "STOP_GO", 281},
        {2051, "STOP_GO_END", 282},
        {2053, "MODE_CHANGE", 272},
        {2054, "RCWS", 283},
        {2055, "RCWS_END", 286},
        {2056, "PCWS", 287},
        {2057, "PCWS_END", 288},
        {2058, "PCWS_REAR", 289},
        {2059, "PCWS_REAR_END", 290},
        {2067, "GPS_CONNECT", 233},
        {2068, "GPS_DISCONNECT", 234},
        {2069, "GPS_RECEIVE_OK", 235},
        {2070, "GPS_TIME_SYNC", 236},
        {2071, "GPS_ACTIVATE", 237},
        {2072, "GPS_ACTIVATE", 238},
        {2075, "CO2_SENSOR_DISCONNECT", 239},
        {2076, "CO2_SENSOR_READY", 240},
        {2077, "CO2_SENSOR_CONNECT", 241},
        {2079, "PARK_EVENT_GSENSOR_POPUP", 248},
        {2080, "PARK_EVENT_MOTION_POPUP", 247},
        {2081, "PARK_EVENT_GSENSOR_POPUP", 249},
        {2082, "PARK_EVENT_MENUAL_POPUP", 250},
    };
    // The eight payload bytes all differ, so a shifted or swapped copy fails the comparison. The
    // expected event has four zero parameters: the payload goes into the copy and not into the
    // event.
    for (const auto& s : statusEvents)
        cases.push_back({s.id, {0x04030201, 0x08070605}, {Line(s.name), Event("Recording App", s.event)}, 1, kSame});
    const struct {
        int id;
        const char* name;  // null: no line of its own
        int event;
    } events[] = {
        {2012, "RE_CALIBRATION", 216},
        {2014, "MOUSE_TOUCH_TIME_UPDATE", 430},
        {2062, "EXIT_PLAY", 387},
        {2065, "EXIT_SETTING", 321},
        {2066, "EXIT_SETTING_REQUEST_LIVE", 325},
        {2083, "REAR_GEAR_ON", 245},
        {2084, "REAR_GEAR_OFF", 246},
        {2085, "TEMP_CLEAR", 227},
        {2086, "TEMP_LCD_OFF", 228},
        {2087, "TEMP_POWER_OFF", 229},
        {2090, "BATTERY_LOW_VOLTAGE", 232},
        {4066, "LCD_ON_OFF_TEST", 431},
        {2110, nullptr, 407},
        {2111, nullptr, 408},
        {2112, nullptr, 409},
    };
    // The payload of two sevens must turn up nowhere: the event parameters are expected to be 0
    // and both copies to keep their pattern.
    for (const auto& e : events) {
        std::vector<std::string> lines;
        if (e.name) lines.push_back(Line(e.name));
        lines.push_back(Event("Recording App", e.event));
        cases.push_back({e.id, {7, 7}, lines, 0, kSame});
    }
    const struct {
        int id;
        const char* name;
        int event;
    } playerEvents[] = {
        {2097, "PLAYER_PLAY_START", 395}, {2098, "PLAYER_PLAY_PAUSED", 396},     {2099, "PLAYER_PLAY_RESUME", 397},
        {2100, "PLAYER_PLAY_STOP", 398},  {2101, "PLAYER_END_OF_FILE", 399},     {2102, "PLAYER_BEGINING_OF_FILE", 400},
        {2103, "PLAYER_PLAY_ERROR", 401}, {2104, "PLAYER_THUMB_OK", 402},        {2105, "PLAYER_THUMB_ERROR", 403},
        {2107, "PLAYER_CH_CHANGE", 404},  {2108, "PLAYER_CAPTURE_SUCCESS", 405}, {2109, "PLAYER_CAPTURE_FAIL", 406},
    };
    // As with the status events, but the bytes belong in the player copy and the status copy must
    // stay as filled.
    for (const auto& p : playerEvents)
        cases.push_back({p.id, {0x04030201, 0x08070605}, {Line(p.name), Event("Recording App", p.event)}, 2, kSame});
    const char* const logOnly[] = {"END",
                                   "RESET",
                                   "POWER_ON",
                                   "POWER_OFF",
                                   "SD_INSERT",
                                   "SD_REMOVE",
                                   "SD_EMPTY",
                                   "SD_ERROR",
                                   "SD_NOTSUPPORT",
                                   "SD_FORMAT_START",
                                   "SD_FORMAT_END",
                                   "SAVE_SETTING",
                                   "WIFI_ON",
                                   "WIFI_OFF",
                                   "TEMP_AUTO_LCD_OFF_ENABLE",
                                   "TEMP_AUTO_LCD_OFF_DISABLE",
                                   "SCREENSHOT_SAVE",
                                   "ENTER_SLEEP"};
    // Paired with the names by index, 18 of each, from 2001 with END to 2116 with ENTER_SLEEP. The
    // loop runs over the ids, so an id added without its name at the same position would read past
    // the names.
    const int logOnlyIds[] = {2001, 2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027,
                              2028, 2029, 2064, 2073, 2074, 2088, 2089, 2095, 2116};
    for (size_t i = 0; i < sizeof logOnlyIds / sizeof logOnlyIds[0]; ++i)
        cases.push_back({logOnlyIds[i], {1}, {Line(logOnly[i])}, 0, kSame});

    // The rows of their own.
    const std::vector<Inbound> own = {
        {2002, {9}, {Line("CALIBRATION"), "[Calibration App] SetReturnApp(1)\n", "[Calibration App] Reload\n"}, 1, 2},
        {2003, {9}, {Line("CALIBRATION_FIRST"), "SetReturnApp(-1)\n", "[Calibration App] Reload\n"}, 1, 2},
        {2004, {9}, {Line("FACTORY"), "SetReturnApp(7)\n", "[Calibration App] Reload\n"}, 1, 2},
        {2005, {9}, {Line("SIMPLE_FACTORY"), "1 -> 7\n", "7 -> 7\n", "[SimpleFactory App] Reload\n"}, 1, 7},
        {2007,
         {100, 200, 30},
         {"x:100, y:200, interval:30\n", "[Recording App] onMouseEvent(211, 100, 200, 30, 0"},
         0,
         kSame},
        {2010,
         {5, 6, 7, 8, 9, 10, 11},
         {Line("GESTURE type-5"), "onMouseEvent(214, 0, 0, 0, 5, 6, 7, 8, 9, 10)\n"},
         0,
         kSame},
        {2011, {5, 6}, {Line("GESTURE type-5"), "onMouseEvent(215, 0, 0, 0, 5, 6, 0, 0, 0, 0)\n"}, 0, kSame},
        {2019,
         {12},
         {"[GUI] gui ipc msg : IPC_MSG_ID_VELMO_TIMER - 12\n", "[Recording App] onTimerEvent(12)\n"},
         0,
         kSame},
        {2052, {9}, {Line("RECORD_MENU_ON"), "[Recording App] Exit\n", "[Recording App] Reload(1)\n"}, 1, 1},
        {2078, {1, 2, 3, 4, 5}, {Line("CO2_SENSOR_UPDATE"), Event("Recording App", 242, {1, 2, 3, 4})}, 0, kSame},
        {2091, {77}, {Line("KEY_DOWN"), "[Recording App] onKeyEvent(223, 77)\n"}, 0, kSame},
        {2092, {77}, {Line("KEY_UP"), "[Recording App] onKeyEvent(224, 77)\n"}, 0, kSame},
        {2093, {}, {Line("GOTO_PLAY"), "[PlaylistApp] ScanSD\n", "[PlaylistApp] CPlayList - Reload - "}, 0, 4},
        {2094, {}, {Line("GOTO_SETTING"), "[ListSetting App] Reload\n"}, 0, 6},
        {2096, {}, {Line("GOTO_IMAGE"), "[ImageViewer App] Reload\n"}, 0, 8},
        {2113, {}, {}, 0, kSame},
        {2114, {10, 20}, {"onMouseEvent(211, 10, 20, 0, 0", "onMouseEvent(212, 10, 20, 0, 0"}, 0, kSame},
        {2117, {}, {"[GUI] gui ipc msg : IPC_MSG_ID_VELMO_EXIT_SLEEP\n"}, 0, kSame},
        {2060, {}, {"[GUI] gui ipc msg : Unknown msg - 2060\n"}, 0, kSame},
        {2009, {}, {"[GUI] gui ipc msg : Unknown msg - 2009\n"}, 0, kSame},
    };
    // Two of these rows send more than the event can carry. 2010 has seven words, of which the
    // mouse event takes six, 5 to 10; 2078 has five, of which the user event takes four. An
    // expected piece without its closing bracket leaves the remaining values open.
    cases.insert(cases.end(), own.begin(), own.end());
    // Record starts: the line shows the copy's realParkMode and recordMode.
    std::vector<int32_t> status(17, 0);
    // The index is the byte offset divided by 4: 60 gives 15 and 64 gives 16, the last of the 17
    // words. The payload is thus 68 bytes, and the copy behind it must keep its pattern.
    status[60 / 4] = 1;  // recordMode
    status[64 / 4] = 2;  // realParkMode
    // The live view is already active here, yet it is expected to be left and entered again.
    cases.push_back(
        {2030,
         status,
         {"DRIVE_START(realParkMode:2,recordMode:1)\n", "[Recording App] Exit\n", "[Recording App] Reload\n"},
         1,
         1});
    cases.push_back({2032, status, {"PARK_START(realParkMode:2,recordMode:1)\n", "[Recording App] Reload\n"}, 1, 1});
    // Differs from PARK_START by the LCD off request, which must come after the screen has been
    // reloaded.
    cases.push_back({2033,
                     status,
                     {"PARK_START_SLEEP(realParkMode:2,recordMode:1)\n", "[Recording App] Reload\n",
                      "[Recording App] Recording App ------> LCD Off Request(1).\n"},
                     1,
                     1});

    // Each row starts with the live view active on freshly filled copies. The switch to it happens
    // outside Dispatch, so its own entry lines are not in the captured text.
    for (const auto& c : cases) {
        Fresh();
        SwitchActiveApp(1);
        const std::string out = Dispatch(Message(c.id, c.words));
        const std::string what = "id " + std::to_string(c.id);
        EXPECT_TRUE(InOrder(out, c.lines)) << what << ":\n" << out;
        // An empty list gives InOrder nothing to look for, so silence is checked separately, as
        // for 2113.
        if (c.lines.empty()) {
            EXPECT_EQ(out, "") << what;
        }
        EXPECT_EQ(GuiGetActiveAppId(), c.active == kSame ? 1 : c.active) << what;
        // Length in bytes. A row that names a copy needs at least one word, since the data pointer
        // of an empty vector may be null, and no more words than the copy holds, since memcmp
        // would read past it.
        const size_t n = c.words.size() * 4;
        const int32_t* w = c.words.data();
        if (c.copy == 1) {
            EXPECT_EQ(std::memcmp(Status(), w, n), 0) << what;
            EXPECT_TRUE(Filled(Status(), n, sizeof(TARSK_INFO), kStatusFill)) << what;
        } else {
            EXPECT_TRUE(Filled(Status(), 0, sizeof(TARSK_INFO), kStatusFill)) << what;
        }
        if (c.copy == 2) {
            EXPECT_EQ(std::memcmp(Player(), w, n), 0) << what;
            EXPECT_TRUE(Filled(Player(), n, sizeof(FENWIK_INFO), kPlayerFill)) << what;
        } else {
            EXPECT_TRUE(Filled(Player(), 0, sizeof(FENWIK_INFO), kPlayerFill)) << what;
        }
    }
    // The live view's entry clears the flag the exit from sleep sets.
    GuiSetExitSleep(0);
    // The flag was just cleared, so a 1 can only come from this message. It is cleared again
    // afterwards because it outlives the test's own variables.
    Dispatch(Message(2117, {}));
    EXPECT_EQ(GuiGetExitSleep(), 1);
    GuiSetExitSleep(0);
    // Only the touch release is reported to the supervisor, once.
    IPC_MSG m;
    // No row above sends the touch release, 2008, so the supervisor's queue must be empty. That
    // includes 2114, whose click also contains a release.
    EXPECT_EQ(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 1), 0) << m.id;
}

TEST_F(GuiIpc, NotificationsOpenWithOrWithoutTheirParameter)
{
    // Starting from the settings screen makes the first switch read "6 -> 0" and shows the order:
    // the switch line, the old screen's exit, then the notification. The later messages arrive
    // with the notification already active.
    SwitchActiveApp(6);
    std::string out = Dispatch(Message(2006, {8, 3}));
    EXPECT_TRUE(InOrder(out, {"[GUI] gui ipc msg : IPC_MSG_ID_VELMO_NOTIFICATION. type:8, param:3\n",
                              "[GUI] Active App ID Changed. 6 -> 0. loadType:8, param:3\n", "[ListSetting App] Exit\n",
                              "[Notification App] Show(8, 3)\n"}))
        << out;
    for (int type : {34, 36, 37, 38, 39}) {
        out = Dispatch(Message(2006, {type, 4}));
        EXPECT_NE(out.find("Show(" + std::to_string(type) + ", 4)\n"), std::string::npos) << out;
    }
    // Type 9 is opened without its parameter: the 3 is dropped, the switch line has no param part
    // and Show gets 0.
    out = Dispatch(Message(2006, {9, 3}));
    EXPECT_TRUE(InOrder(out, {"0 -> 0. loadType:9\n", "[Notification App] Show(9, 0)\n"})) << out;
    EXPECT_EQ(GuiGetActiveAppId(), 0);
}

// A live view that notes whether the supervisor already had the touch
// release report when the release reached it.
class ProbeLiveView : public CRecording {
public:
    ProbeLiveView() : CRecording(GUI_APP_ID_RECORDING, "Probe", nullptr, nullptr) {}
    void onMouseEvent(GuiMouseEvent e) override
    {
        // Read before the base handles the release, so the count is the one at the moment the
        // event arrived.
        if (e.event == GUI_MSG_ID_UI_MOUSE_UP) reportedBefore = IPCMessageCount(IPC_MSG_TYPE_TARSK);
        CRecording::onMouseEvent(e);
    }
    // -1 means no release has arrived, 0 that one arrived with no report queued, 1 that the report
    // was already waiting.
    int reportedBefore = -1;
};

TEST_F(GuiIpc, ATouchReleaseReachesTheSupervisorBeforeTheScreen)
{
    // The variable exists only while the probe is constructed, yet the probe's MOUSE line is
    // expected later, so the debug level has to be picked up by then.
    setenv("BB_DEBUG_RECORDING", "2", 1);
    auto* probe = new ProbeLiveView;
    unsetenv("BB_DEBUG_RECORDING");
    delete Gui().apps[GUI_APP_ID_RECORDING];
    Gui().apps[GUI_APP_ID_RECORDING] = probe;
    Gui().recording = probe;
    // Made active only after both references point to the probe, so that the probe is the screen
    // entered.
    SwitchActiveApp(GUI_APP_ID_RECORDING);
    const std::string out = Dispatch(Message(2008, {100, 200, 0}));
    EXPECT_EQ(probe->reportedBefore, 1);
    EXPECT_TRUE(InOrder(out, {"[GUI] gui ipc msg : IPC_MSG_ID_VELMO_MOUSE_UP x:100, y:200, interval:0\n",
                              "[Probe] MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(100, 200). status:2\n"}))
        << out;
    IPC_MSG m;
    ASSERT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 2000), 0);
    EXPECT_EQ(m.id, IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 1), 0);
    // A click is a press and a release without a report.
    probe->reportedBefore = -1;
    // The queue was emptied above and the marker reset, so 0 proves both that the click's release
    // reached the screen and that no report was queued before it.
    Dispatch(Message(2114, {10, 20}));
    EXPECT_EQ(probe->reportedBefore, 0);
    EXPECT_EQ(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_TARSK, 1), 0);
}

// Copies take what came, never more than their destination.
TEST_F(GuiIpc, CopiesTakeAtMostTheirDestination)
{
    SwitchActiveApp(1);
    // The whole status block: its dump at level 4.
    std::vector<int32_t> block(IPC_MSG_PAYLOAD_SIZE / 4, 0x01010101);
    float volts = 12.5f;
    // Byte 256 is word 64. Copying the float's bytes keeps its bit pattern, where assigning it to
    // the integer word would store 12.
    std::memcpy(&block[256 / 4], &volts, 4);
    std::string out = Dispatch(Message(2115, block));
    EXPECT_TRUE(InOrder(out, {"APPUPDATE - 800\n", "[GUI] app voltageLevel - 12.5\n", "[GUI] app rawDcStatus  - "}))
        << out;
    // The block update is copied and dumped, but the active screen gets no user event for it.
    EXPECT_EQ(out.find("onUserEvent"), std::string::npos);
    EXPECT_EQ(GetTarskInfo()->voltageLevel, 12.5f);
    // 100 bytes change bytes 0-99 only.
    std::memset(GetTarskInfo(), kStatusFill, sizeof(TARSK_INFO));
    // 25 words are 100 bytes. The message's length sets the limit here, not the size of the
    // destination.
    Dispatch(Message(2115, std::vector<int32_t>(25, 0x11111111)));
    EXPECT_TRUE(Filled(Status(), 0, 100, 0x11));
    EXPECT_TRUE(Filled(Status(), 100, sizeof(TARSK_INFO), kStatusFill));
    // The debug-mode block: bytes 332-355 only.
    std::memset(GetTarskInfo(), kStatusFill, sizeof(TARSK_INFO));
    // The opposite case: 800 bytes arrive, and the window they are written to is the 24 bytes from
    // 332 up to, not including, 356.
    out = Dispatch(Message(2118, std::vector<int32_t>(200, 0x22222222)));
    EXPECT_NE(out.find(Line("INIT_DEBUG_MODE")), std::string::npos);
    EXPECT_TRUE(Filled(Status(), 0, 332, kStatusFill));
    EXPECT_TRUE(Filled(Status(), 332, 356, 0x22));
    // The player's record and its dump.
    std::vector<int32_t> player(IPC_MSG_PAYLOAD_SIZE / 4, 0);
    // Only the four characters are copied; the zeros already in the block end the string.
    // playStatus lies at byte 272, word 68. Unlike in the tables above, the screen's event is
    // expected before the message's own line.
    std::memcpy(player.data(), "0.20", 4);
    player[272 / 4] = 1;
    out = Dispatch(Message(2106, player));
    EXPECT_TRUE(InOrder(out, {Event("Recording App", 383), Line("PLAYER_UPDATE"), "[GUI] player version    - 0.20\n",
                              "[GUI] player playStatus - 1\n", "[GUI] player errorStatus- 0\n"}))
        << out;
    EXPECT_EQ(GetPlayerInfo()->playStatus, 1);
    // A short key or touch leaves the words it lacks 0.
    out = Dispatch(Message(2091, {}, 0));
    EXPECT_NE(out.find("onKeyEvent(223, 0)\n"), std::string::npos) << out;
    // Five bytes hold all of x and the lowest byte of y, so y still reads 6. The 7 is in the
    // buffer but past the length, so interval must be 0.
    out = Dispatch(Message(2007, {5, 6, 7}, 5));
    EXPECT_NE(out.find("x:5, y:6, interval:0\n"), std::string::npos) << out;
}

TEST_F(GuiIpc, SimpleFactoryUsesTheFactoryCalibrationAndLoadSettingReloads)
{
    SwitchActiveApp(1);
    // Any non-null pointer would do to show that the slot gets emptied. It borrows the live view,
    // so there is no extra object to free.
    Gui().apps[GUI_APP_ID_SPARE] = GuiGetApp(1);
    Dispatch(Message(2005, {}));
    EXPECT_EQ(Gui().apps[GUI_APP_ID_SPARE], nullptr);
    ASSERT_NE(std::getenv("TSLIB_CALIBFILE"), nullptr);
    EXPECT_STREQ(std::getenv("TSLIB_CALIBFILE"), "/mnt/blackbox/bin/default_pointercal");
    // A reload of the store sees what another program saved.
    SettingResetForTest();
    box_.write("/mnt/userdata/setting.cfg", "");
    // 0 is saved to the file, then the value in memory is changed to 1 without a SettingSave.
    // Reading 0 after the message therefore proves that the file was read again.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_VOICE_MENT, 0), 1);
    ASSERT_EQ(SettingSave(1), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_VOICE_MENT, 1), 1);
    Dispatch(Message(2063, {}));
    EXPECT_EQ(GetVoiceMentValue(), 0);
    SettingResetForTest();
}

// ------------------------------------------------------------ the real velmo

TEST(GuiIpcUnit, TheRealGuiHandsMessagesToTheActiveScreen)
{
    bbtest::VelmoUnit unit;
    unit.Start("SETTING", {"BB_DEBUG_GUI=4", "BB_DEBUG_NOTIFICATION=2"});
    // The messages must not be sent before the settings screen is up, since the first switch is
    // expected to start from 6.
    ASSERT_TRUE(unit.WaitLog("[ListSetting App] Reload\n", std::chrono::seconds(20))) << unit.Log();
    unit.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {8, 3});
    unit.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {9, 3});
    unit.Send(2060);
    unit.SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {100, 200, 0});
    std::vector<int32_t> status(TARSK_INFO_SIZE / 4, 0);
    // Word 64 as raw IEEE 754 bits: exponent 130 gives 2 to the 3rd, the fraction gives 1.5625,
    // and 8 times 1.5625 is 12.5.
    status[256 / 4] = 0x41480000;  // 12.5 V
    unit.SendInts(IPC_MSG_ID_VELMO_APPUPDATE, status);
    // This dump belongs to the last message sent. Once it is in the log, the earlier messages have
    // been handled as well, and the log can be checked in one go.
    ASSERT_TRUE(unit.WaitLog("app rawDcStatus")) << unit.Log();
    IPC_MSG m;
    ASSERT_TRUE(unit.Receive(IPC_MSG_TYPE_TARSK, &m));
    EXPECT_EQ(m.id, IPC_MSG_ID_TARSK_ENTER_SETTING);  // the settings screen's entry
    ASSERT_TRUE(unit.Receive(IPC_MSG_TYPE_TARSK, &m));
    EXPECT_EQ(m.id, IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE);
    EXPECT_EQ(m.length, 0);
    EXPECT_TRUE(
        InOrder(unit.Log(),
                {"Active App ID Changed. 6 -> 0. loadType:8, param:3\n", "[Notification App] Show(8, 3)\n",
                 "Active App ID Changed. 0 -> 0. loadType:9\n", "[Notification App] Show(9, 0)\n",
                 "gui ipc msg : Unknown msg - 2060\n", "IPC_MSG_ID_VELMO_MOUSE_UP x:100, y:200, interval:0\n",
                 "[Notification App] MOUSE event : GUI_MSG_ID_UI_MOUSE_UP(100, 200)\n", "app voltageLevel - 12.5\n"}))
        << unit.Log();
    EXPECT_EQ(unit.Stop(), 1);
    // Read after the stop, because both threads write their last lines while the program shuts
    // down.
    EXPECT_TRUE(InOrder(unit.Log(), {"stop Gui Ui Thread\n", "stop IPC Gui Thread\n"})) << unit.Log();
}

TEST(GuiIpcUnit, StartModesOfTheRealGui)
{
    bbtest::VelmoUnit unit;
    // No -s at all and POWERON open the same notification.
    for (const std::string mode : {"", "POWERON"}) {
        unit.Start(mode);
        ASSERT_TRUE(unit.WaitLog("[Notification App] Show(1, 0)\n")) << mode << ":\n" << unit.Log();
        EXPECT_EQ(unit.Stop(), 1);
    }
    // Drive: the live view is active before any message, on recordMode 0 and recordStatus 1.
    unit.Start("DRIVE", {"BB_DEBUG_GUI=4"});
    ASSERT_TRUE(unit.WaitLog("[Recording App] Start. menuOn:0\n")) << unit.Log();
    // Sent without a payload, so it copies nothing and only triggers the dump. The values printed
    // are therefore those the start mode left: recordMode 0 and recordStatus 1.
    unit.Send(IPC_MSG_ID_VELMO_APPUPDATE);
    ASSERT_TRUE(unit.WaitLog("app rawDcStatus")) << unit.Log();
    EXPECT_TRUE(InOrder(unit.Log(), {"APPUPDATE - 0\n", "app recordMode   - 0\n", "app recordStatus - 1\n",
                                     "app eventStatus  - 0\n", "app voltageLevel - 0.0\n"}))
        << unit.Log();
    EXPECT_EQ(unit.Stop(), 1);
    // FBTEST: no screen, every message skipped.
    unit.Start("FBTEST");
    // No screen opens in this mode, so there is no screen line to wait for before sending.
    ASSERT_TRUE(unit.WaitReady()) << unit.Log();
    unit.Send(IPC_MSG_ID_VELMO_GOTO_SETTING);
    EXPECT_TRUE(unit.WaitLog("[ERROR] gui ipc msg : App ID is None. Skip msg - 2094\n")) << unit.Log();
    // Checked after the skip line has appeared, so the message is known to have been handled when
    // the settings screen is found missing.
    EXPECT_EQ(unit.Log().find("[ListSetting App] Reload"), std::string::npos);
    EXPECT_EQ(unit.Stop(), 1);
}

}  // namespace
