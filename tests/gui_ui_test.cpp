// The UI request thread's steps in-process: each request a screen posts
// reaches the supervisor (1000), the player (3000) or the recorder (4000) as
// its IPC message with its payload and length, with its line at its level;
// the requests that carry a record; the drops; and the player's start, with
// the stand-in player of tests/support in the unit's bin directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fenwik_info.h"
#include "file_remove_info.h"
#include "gui_context.h"
#include "gui_ipc.h"
#include "gui_msg_ids.h"
#include "gui_send.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "log_capture.h"
#include "process.h"
#include "sandbox.h"
#include "settings.h"
#include "settings_access.h"
#include "system_msg.h"
#include "text_order.h"
#include "velmo_unit.h"

namespace {

using bbtest::InOrder;

// Copies the raw memory of a record, padding included, which is why the records compared through
// it are cleared with memset or filled completely first.
std::vector<uint8_t> Bytes(const void* p, size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

// Four bytes a value in the machine's own order, as the payloads hold them: Ints({3, 4}) is 8
// bytes long.
std::vector<uint8_t> Ints(std::initializer_list<int32_t> v)
{
    return Bytes(v.begin(), v.size() * 4);
}

// A newline at the end adds no empty entry: "-fA\n-s1\n" gives two lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class GuiUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the GUI context, which must exist before its binPath is filled below. The tests
        // call Level() again with their own levels, and the player's start still expects the
        // directory set here.
        Level(3);
        SystemMessageInit(98769876, "ui-test");
        SettingResetForTest();
        // The directory is derived from the path of the GUI's own program, so the player is looked
        // for beside it, inside the sandbox.
        GuiBinPathOf(box_.path("/mnt/blackbox/bin/velmo").c_str(), nullptr, Gui().binPath);
    }
    void TearDown() override
    {
        // Runs after a failed assertion too, so no player outlives its test and is taken for a
        // running one by the next. It is killed first and then reaped, as only an ended child can
        // be collected.
        KillApp("fenwik", 0);
        GuiUiReapPlayer();
        SystemMessageRemove();
        GuiContextDeinit();
        unsetenv("BB_DEBUG_GUI");
        SettingResetForTest();
    }
    static void Level(int level)
    {
        // The level comes from the environment when the context is initialised, so changing the
        // variable alone would have no effect.
        setenv("BB_DEBUG_GUI", std::to_string(level).c_str(), 1);
        GuiContextInit();
    }
    // Posts with the wrapper, then the thread's step takes the request.
    static std::string Handle(const std::function<void()>& post)
    {
        // Posting and dispatching happen one after the other on the test's own thread, so
        // everything the step logs and sends is done when this returns. The capture starts only
        // after the message is received, which keeps lines from the posting side out of the result
        // and lets callers compare the whole text.
        post();
        SYSTEM_MSG m;
        EXPECT_GT(SystemMessageReceive(&m, GUI_MSG_TYPE_UI, 1), 0);
        bbtest::LogCapture log;
        GuiUiDispatch(&m);
        return log.Text();
    }
    // Nothing more is waiting on any peer's queue.
    static void ExpectNothingSent(const std::string& what)
    {
        IPC_MSG m;
        // Sends are done when the step returns: nothing later can come.
        for (int type : {IPC_MSG_TYPE_TARSK, IPC_MSG_TYPE_FENWIK, IPC_MSG_TYPE_QUONTA})
            EXPECT_EQ(IPCMessageReceive(&m, type, 1), 0) << what << ": " << m.id << " on " << type;
    }
    static void ExpectSent(int type, int id, const std::vector<uint8_t>& payload, const std::string& what)
    {
        IPC_MSG m;
        // Allows up to 2 s for the message. The length is asserted before the bytes are compared,
        // so a short payload is reported as such and not as differing content.
        ASSERT_GT(IPCMessageReceiveTimed(&m, type, 2000), 0) << what;
        EXPECT_EQ(m.id, id) << what;
        ASSERT_EQ(m.length, int(payload.size())) << what;
        EXPECT_EQ(Bytes(m.payload, payload.size()), payload) << what;
        // One request makes one message: a second one, or a copy to another peer, fails here.
        ExpectNothingSent(what);
    }

    bbtest::Sandbox box_;
};

// One row of the table: the request with its two parameters, the line it logs, the lowest debug
// level at which that line appears, and the message expected from it.
struct Request {
    int id;
    int p1, p2;
    const char* line;  // after "gui Ui msg : "; null: none
    int level;
    int type;
    int ipcId;
    std::vector<uint8_t> payload;
};

TEST_F(GuiUi, EveryRequestGoesOutAsItsMessageWithItsLine)
{
    // Settings the requests read, away from their defaults.
    ASSERT_EQ(SaveSettingValue(SETTING_ID_VOICE_RECORD, 0), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_VOICE_MENT, 0), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_EFFECT_SOUND, 0), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PIP_POSITION, 3), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PLAY_LIST_TYPE, 1), 1);
    ASSERT_EQ(SaveSettingValue(SETTING_ID_PARK_OFF, 1), 1);
    // The three warning switches, one a byte: LDWS in the third byte, FCWS in the lowest.
    SetAdasTypeValue(SETTING_ID_ADAS_LDWS, 1);
    // Switched off between two that are on, so a mixed-up byte order shows: 1 in the third byte, 0
    // in the second and 1 in the lowest make 0x00010001, the payload of request 312.
    SetAdasTypeValue(SETTING_ID_ADAS_STOP_GO, 0);
    SetAdasTypeValue(SETTING_ID_ADAS_FCWS, 1);
    const int T = IPC_MSG_TYPE_TARSK, F = IPC_MSG_TYPE_FENWIK;
    // Parameter 9 marks requests whose payload must come from a stored setting: request 315 logs 9
    // but sends 3, the position saved above, while 313 sends its own parameter 6. A few lines
    // print in hexadecimal, such as 26 as 1a and 16 as 10. An empty payload means a message of
    // length 0.
    const Request cases[] = {
        {201, 0, 0, "GUI_MSG_ID_UI_RESET_REQUEST", 1, T, 1003, {}},
        {202, 0, 0, "GUI_MSG_ID_UI_POWEROFF_REQUEST", 1, T, 1004, {}},
        {205, 1, 0, "GUI_MSG_ID_UI_SD1_FORMAT_START", 1, T, 1005, Ints({1})},
        {206, 2, 0, "GUI_MSG_ID_UI_SD2_FORMAT_START_REQUEST", 1, T, 1006, Ints({2})},
        {208, 0, 0, "GUI_MSG_ID_UI_SD_FORMAT_CANCEL", 1, T, 1007, {}},
        {209, 3, 0, "GUI_MSG_ID_UI_SD_FOLDER_EMPTY_REQUEST(3)", 1, T, 1008, Ints({3})},
        {225, 0, 0, "GUI_MSG_ID_UI_KEY_ENABLE", 1, T, 1136, {}},
        {243, 0, 0, "GUI_MSG_ID_UI_WIFI_ON_REQUEST", 0, T, 1218, {}},
        {244, 0, 0, "GUI_MSG_ID_UI_WIFI_OFF_REQUEST", 0, T, 1219, {}},
        {251, 3, 4, "GUI_MSG_ID_UI_PARK_EVENT_NOTIFICATION", 1, T, 1016, Ints({3, 4})},
        {252, 5, 0, "GUI_MSG_ID_UI_PARK_START_NOTI(5)", 1, T, 1025, Ints({5})},
        {253, 0, 0, "GUI_MSG_ID_UI_PARK_SAVE_START", 1, T, 1026, {}},
        {256, 0, 0, "GUI_MSG_ID_UI_RECORD_START_REQUEST", 1, T, 1017, {}},
        {257, 0, 0, "GUI_MSG_ID_UI_RECORD_STOP_REQUEST", 1, T, 1018, {}},
        {259, 0, 0, "GUI_MSG_ID_UI_RECORD_DRIVE_START_REQUEST", 1, T, 1019, {}},
        {260, 0, 0, "GUI_MSG_ID_UI_GOTO_DRIVE_REQUEST", 1, T, 1020, {}},
        {262, 0, 0, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST", 1, T, 1021, {}},
        {263, 0, 0, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST_FOR_SETTING", 1, T, 1022, {}},
        {265, 0, 0, "GUI_MSG_ID_UI_RECORD_PARK_START_REQUEST", 1, T, 1023, {}},
        {266, 0, 0, "GUI_MSG_ID_UI_GOTO_PARK_REQUEST", 1, T, 1024, {}},
        {268, 0, 0, "GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST", 1, T, 1027, {}},
        {269, 0, 0, "GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST_FOR_SETTING", 1, T, 1028, {}},
        {274, 0, 0, "GUI_MSG_ID_UI_RECORD_PREVIEW_ON", 1, T, 1088, {}},
        {275, 0, 0, "GUI_MSG_ID_UI_RECORD_PREVIEW_OFF", 1, T, 1089, {}},
        {297, 0, 0, "GUI_MSG_ID_UI_EVENT_GSENSOR_START_REQUEST", 1, T, 1029, {}},
        {300, 0, 0, "GUI_MSG_ID_UI_EVENT_MOTION_START_REQUEST", 1, T, 1030, {}},
        {303, 0, 0, "GUI_MSG_ID_UI_EVENT_MANUAL_START_REQUEST", 1, T, 1031, {}},
        {306, 0, 0, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START_REQUEST", 1, T, 1032, {}},
        // Settings values: the line shows the value for 308, the parameter for the others.
        {308, 9, 0, "GUI_MSG_ID_UI_VOICE_SETTING_CHANGE - 0", 1, T, 1033, Ints({0})},
        {309, 9, 0, "GUI_MSG_ID_UI_VOICE_MENT_CHANGE - 9", 1, T, 1034, Ints({0})},
        {311, 9, 0, "GUI_MSG_ID_UI_EFFECT_SOUND_CHANGE - 9", 1, T, 1036, Ints({0})},
        {312, 9, 0, "GUI_MSG_ID_UI_WARNING_SETTING_CHANGE - 9", 1, T, 1037, Ints({0x00010001})},
        {313, 6, 0, "GUI_MSG_ID_UI_PIP_TYPE_CHANGE - 6", 1, T, 1038, Ints({6})},
        {314, 1, 0, "GUI_MSG_ID_UI_PIP_TYPE_CHANGE_TEST - 1", 1, T, 1039, Ints({1})},
        {315, 9, 0, "GUI_MSG_ID_UI_PIP_POSITION_CHANGE - 9", 1, T, 1040, Ints({3})},
        {316, 9, 0, "GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE - 9", 1, T, 1041, Ints({1})},
        {317, 0, 0, "GUI_MSG_ID_UI_TIME_CHANGE", 1, T, 1042, {}},
        {318, 9, 0, "GUI_MSG_ID_UI_PARKOFF_CHANGE - 9", 1, T, 1044, Ints({1})},
        {319, 4, 0, "GUI_MSG_ID_UI_START_LIVE_CHANGE - 4", 1, T, 1045, Ints({4})},
        {320, 0, 0, "GUI_MSG_ID_UI_ENTER_SETTING", 1, T, 1049, {}},
        {322, 0, 0, "GUI_MSG_ID_UI_SETTING_INIT_REQUEST", 1, T, 1086, {}},
        {323, 0, 0, "GUI_MSG_ID_UI_SETTING_RESET_REQUEST", 1, T, 1087, {}},
        {324, 1, 0, "GUI_MSG_ID_UI_EXIT_SETTING(menuOn:1)", 1, T, 1050, Ints({1})},
        {325, 1, 0, "GUI_MSG_ID_UI_EXIT_SETTING_REQUEST_LIVE(menuOn:1)", 1, T, 1051, Ints({1})},
        {326, 0, 0, "GUI_MSG_ID_UI_EXIT_PLAY_REQUEST(menuOn:0)", 1, T, 1047, Ints({0})},
        {327, 0, 0, "GUI_MSG_ID_UI_PLAY_DECODER_START", 3, T, 1055, {}},
        {328, 0, 0, "GUI_MSG_ID_UI_PLAY_DECODER_STOP", 3, T, 1056, {}},
        {329, 1, 0, "GUI_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE - 1", 1, T, 1057, Ints({1})},
        {332, 0, 0, "GUI_MSG_ID_UI_SPEAKER_TEST", 1, T, 1065, {}},
        {333, 4, 0, "GUI_MSG_ID_UI_SPEAKER_VOLUME_TEST(volume:4)", 1, T, 1066, Ints({4})},
        {334, 2, 0, "GUI_MSG_ID_UI_SPEAKER_VOLUME(volume:2)", 1, T, 1067, Ints({2})},
        {335, 1, 0, "GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:1)", 1, T, 1068, Ints({1})},
        {336, 0, 0, "GUI_MSG_ID_UI_LIVE_ON_TEST", 1, T, 1069, {}},
        {337, 0, 0, "GUI_MSG_ID_UI_LIVE_OFF_TEST", 1, T, 1070, {}},
        {338, 7, 0, "GUI_MSG_ID_UI_LIVE_BRIGHTNESS_TEST(brightness:7)", 1, T, 1071, Ints({7})},
        {339, 8, 0, "GUI_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST(brightness:8)", 1, T, 1072, Ints({8})},
        {341, 26, 0, "GUI_MSG_ID_UI_LDWS_ANGLE_TEST(angle:1a)", 1, T, 1073, Ints({26})},
        {342, 1, 0, "GUI_MSG_ID_UI_LANGUAGE_SAVE(lang:1)", 1, T, 1074, Ints({1})},
        {343, 0, 0, "GUI_MSG_ID_UI_ACTION_SOUND", 1, T, 1075, {}},
        {346, 0, 0, "GUI_MSG_ID_UI_FRONT_LIVE_ON", 1, T, 1078, {}},
        {347, 0, 0, "GUI_MSG_ID_UI_FRONT_LIVE_OFF", 1, T, 1079, {}},
        {351, 255, 0, "GUI_MSG_ID_UI_CLOCK_AUDIO_NOTI_REQUEST(clock:ff)", 1, T, 1091, Ints({255})},
        {352, 0, 0, "GUI_MSG_ID_UI_AI_EVENT_TEST_NOTI_REQUEST", 1, T, 1092, {}},
        {353, 16, 0, "GUI_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI_REQUEST(hour:10)", 1, T, 1093, Ints({16})},
        {354, 0, 0, "GUI_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI", 1, T, 1094, {}},
        {355, 0, 0, "GUI_MSG_ID_UI_TIME_GPS_SYNC", 1, T, 1096, {}},
        {356, 0, 0, "GUI_MSG_ID_UI_LCD_OFF_REQUEST", 1, T, 1010, {}},
        {357, 0, 0, "GUI_MSG_ID_UI_LCD_ON_REQUEST", 1, T, 1011, {}},
        {358, 0, 0, "GUI_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP_REQUEST", 1, T, 1012, {}},
        {359, 2, 0, "GUI_MSG_ID_UI_TEMP_LCD_OFF_NOTI_REQUEST(noti-type:2)", 1, T, 1013, Ints({2})},
        {360, 0, 0, "GUI_MSG_ID_UI_SCREENSAVER_OFF_REQUEST", 1, T, 1014, {}},
        {361, 0, 0, "GUI_MSG_ID_UI_SCREENSAVER_ON_REQUEST", 1, T, 1015, {}},
        {364, 0, 0, "GUI_MSG_ID_UI_LOADSETTING_REQEUST", 1, T, 1085, {}},
        {370, 0, 0, "GUI_MSG_ID_UI_PLAYER_PAUSE", 1, F, 3006, {}},
        {371, 0, 0, "GUI_MSG_ID_UI_PLAYER_RESUME", 1, F, 3007, {}},
        {372, 0, 0, "GUI_MSG_ID_UI_PLAYER_STOP", 1, F, 3008, {}},
        {373, 4, 0, "GUI_MSG_ID_UI_PLAYER_FF(4)", 1, F, 3009, Ints({4})},
        {374, 0, 0, "GUI_MSG_ID_UI_PLAYER_FF_START", 1, F, 3010, {}},
        {375, 0, 0, "GUI_MSG_ID_UI_PLAYER_FF_STOP", 1, F, 3011, {}},
        {376, -2, 0, "GUI_MSG_ID_UI_PLAYER_REW(-2)", 1, F, 3012, Ints({-2})},
        {377, 0, 0, "GUI_MSG_ID_UI_PLAYER_REW_START", 1, F, 3013, {}},
        {378, 0, 0, "GUI_MSG_vvvID_UI_PLAYER_REW_STOP", 1, F, 3014, {}},
        {379, 61000, 0, "GUI_MSG_ID_UI_PLAYER_SEEK(61000)", 1, F, 3015, Ints({61000})},
        {382, 5, 0, "GUI_MSG_ID_UI_PLAYER_PIP_TYPE(5)", 1, F, 3018, Ints({5})},
        {386, 0, 0, "GUI_MSG_ID_UI_ENTER_PLAY", 1, T, 1046, {}},
        {388, 0, 0, "GUI_MSG_ID_UI_ENTER_MENU", 3, T, 1052, {}},
        {389, 0, 0, "GUI_MSG_ID_UI_EXIT_MENU", 3, T, 1054, {}},
        {390, 10, 20, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL - ver(10) hori(20)", 1, T, 1060, Ints({10, 20})},
        {391, 10, 20, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(10) hori(20)", 1, T, 1061, Ints({10, 20})},
        {392, 10, 20, "GUI_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL - ver(10) hori(20)", 1, T, 1062, Ints({10, 20})},
        {393, 10, 20, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(10) hori(20)", 1, T, 1063, Ints({10, 20})},
        {394, 10, 20, "GUI_MSG_ID_UI_ADAS_REGION_SAVE - ver(10) hori(20)", 1, T, 1064, Ints({10, 20})},
        {415, 1, 0, "GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP(1)", 1, T, 1156, Ints({1})},
        {416, 0, 0, nullptr, 0, T, 1157, {}},
        {417, 0, 0, "GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP(0)", 1, T, 1158, Ints({0})},
        {418, 0, 0, nullptr, 0, T, 1159, {}},
        {419, 0, 0, nullptr, 0, T, 1160, {}},
        {420, 0, 0, nullptr, 0, T, 1161, {}},
        {421, 0, 0, nullptr, 0, T, 1162, {}},
        {425, 0, 0, "GUI_MSG_ID_UI_GPS_COLD_START", 0, T, 1222, {}},
    };
    for (const auto& c : cases) {
        const std::string what = "request " + std::to_string(c.id);
        // At its level the line is there; one below, only the message goes.
        for (int level : {c.line ? c.level : 9, c.line ? c.level - 1 : -9}) {
            // Rows with a line run at their level and at one below, for example 3 and then 2 for
            // request 327. Rows without one run at 9 and -9, to show that no level brings a line
            // out.
            Level(level);
            // Both parameters are posted for every request, so the payload check also shows that
            // an unused one is not passed on.
            const std::string out = Handle([&] { GuiParam2Command(c.id, c.p1, c.p2); });
            if (c.line && level >= c.level) {
                // Position 0 means that the line is the first thing logged; further lines may
                // follow it at higher levels.
                EXPECT_EQ(out.find(std::string("[GUI] gui Ui msg : ") + c.line + "\n"), 0u) << what << ":\n" << out;
            } else {
                EXPECT_EQ(out.find("gui Ui msg"), std::string::npos) << what << " at " << level << ":\n" << out;
            }
            // Outside the level check on purpose: the message must go out whether or not its line
            // is printed.
            ExpectSent(c.type, c.ipcId, c.payload, what);
        }
    }
    Level(1);
    // This request only logs. The whole output is compared, and none of the three peers may
    // receive anything.
    EXPECT_EQ(Handle([] { GuiCommand(GUI_MSG_ID_UI_LIVE_PARKTYPE); }),
              "[GUI] gui Ui msg : GUI_MSG_ID_UI_LIVE_PARKTYPE\n");
    ExpectNothingSent("340");
}

TEST_F(GuiUi, RequestsWithARecordSendTheRecord)
{
    DEBUG_MODE_PARAM debug;
    // Clears the padding as well, because all 24 bytes of the record are compared with the
    // payload.
    std::memset(&debug, 0, sizeof debug);
    debug.enable = 1;
    debug.autoduration = 60;
    EXPECT_EQ(Handle([&] { GuiDebugModeParamCommand(255, debug); }),
              "[GUI] gui Ui msg : GUI_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE\n[GUI] IPC_MSG_TYPE_TARSK param - 1090\n");
    // The sizes are written as numbers here and below, so a record whose layout grows or shrinks
    // is noticed even if sender and test are built from the same header.
    ExpectSent(IPC_MSG_TYPE_TARSK, 1090, Bytes(&debug, 24), "255");

    PLAYER_ZOOM_INFO zoom;
    // The ten values run from 1 to 10, a different one in each field, so swapped fields show. The
    // log line prints the first eight; the last two are checked by the payload alone.
    for (int i = 0; i < 10; ++i) (&zoom.step)[i] = i + 1;
    for (int id : {380, 381}) {
        const std::string out = Handle([&] { GuiZoomCommand(id, zoom); });
        const std::string name = id == 380 ? "GUI_MSG_ID_UI_PLAYER_ZOOM" : "GUI_MSG_ID_UI_PLAYER_ZOOM_EXIT";
        EXPECT_NE(out.find("gui Ui msg : " + name + "(step:1,pip:2,x:3,y:4,sw:5,sh:6,dw:7,dh:8)\n"), std::string::npos)
            << out;
        ExpectSent(IPC_MSG_TYPE_FENWIK, id == 380 ? 3016 : 3017, Bytes(&zoom, 40), name);
    }

    FENWIK_INFO thumb;
    std::memset(&thumb, 0, sizeof thumb);
    std::strcpy(thumb.filePath[0], "/mnt/mmc/INF/20240102_030405_INF_1.avi");
    const std::string out = Handle([&] { GuiPlayCommand(384, thumb); });
    EXPECT_NE(out.find("gui Ui msg : GUI_MSG_ID_UI_PLAYER_THUMB\n"), std::string::npos) << out;
    // Sends the whole record of 380 bytes, not just the path that was filled in.
    ExpectSent(IPC_MSG_TYPE_FENWIK, 3020, Bytes(&thumb, 380), "384");

    GuiCaptureBlock capture;
    std::memset(&capture, 0, sizeof capture);
    std::strcpy(capture.path, "/mnt/mmc/shot.jpg");
    EXPECT_NE(Handle([&] {
                  GuiDataCommand(385, capture);
              }).find("gui Ui msg : GUI_MSG_ID_UI_PLAYER_CAPTURE(/mnt/mmc/shot.jpg)\n"),
              std::string::npos);
    ExpectSent(IPC_MSG_TYPE_FENWIK, 3024, Bytes(&capture, 256), "385");

    FILE_REMOVE_INFO remove;
    std::memset(&remove, 0, sizeof remove);
    remove.fileType = 1;
    std::strcpy(remove.path, "/mnt/mmc/EVENT/20240102_030405_EVT_1.avi");
    // Level 0 is enough for the removal's line and keeps quieter ones out, so the output can be
    // compared as a whole.
    Level(0);
    EXPECT_EQ(Handle([&] { GuiFileRemoveCommand(427, remove); }),
              "[GUI] gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE:/mnt/mmc/EVENT/20240102_030405_EVT_1.avi\n");
    ExpectSent(IPC_MSG_TYPE_QUONTA, 4056, Bytes(&remove, 136), "427");
    // A path filling its field is printed within it.
    std::memset(remove.path, 'P', sizeof remove.path);
    EXPECT_EQ(Handle([&] { GuiFileRemoveCommand(427, remove); }),
              "[GUI] gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE:" + std::string(128, 'P') + "\n");
    ExpectSent(IPC_MSG_TYPE_QUONTA, 4056, Bytes(&remove, 136), "427 unended");
}

TEST_F(GuiUi, RequestsWithoutTheirRecordOrRowSendNothing)
{
    // Below level 0 the ordinary request lines are silent, so an empty result really means nothing
    // was reported, while the error and unknown lines still appear.
    Level(-1);
    // Without data: nothing, or the error line of the removal.
    for (int id : {255, 380, 381, 385}) {
        EXPECT_EQ(Handle([&] { GuiCommand(id); }), "") << id;
        ExpectNothingSent(std::to_string(id));
    }
    EXPECT_EQ(Handle([] { GuiCommand(427); }), "[GUI] gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE err\n");
    // A block of length 0 counts as none (and is freed).
    EXPECT_EQ(Handle([] { SystemMessagePost(GUI_MSG_TYPE_UI, 427, 0, 0, bbMemAlloc(136)); }),
              "[GUI] gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE err\n");
    // Covers both removals above, the one without a block and the one whose block has length 0.
    ExpectNothingSent("427");
    // Dropped silently, or with the unknown line; their blocks are freed
    // (the leak check of the sanitizer build sees one that is not).
    for (int id : {310, 365, 366, 367, 422}) {
        // The block is handed over with the post, so the test must not free it, even though the
        // request is dropped.
        EXPECT_EQ(Handle([&] { SystemMessagePost(GUI_MSG_TYPE_UI, id, 1, 16, bbMemAlloc(16)); }), "") << id;
    }
    for (int id : {220, 222, 273, 999}) {
        EXPECT_EQ(Handle([&] { SystemMessagePost(GUI_MSG_TYPE_UI, id, 1, 16, bbMemAlloc(16)); }),
                  "[GUI] gui Ui msg : Unknown msg - " + std::to_string(id) + "\n");
    }
    // Checked once for both loops: what any of these requests had sent would still be waiting on a
    // queue.
    ExpectNothingSent("drops");
}

// Builds a play request with up to one path per slot; an empty string leaves its slot empty. A
// path as long as the field is copied without a terminating zero, which the length tests below
// make use of.
FENWIK_INFO PlayRequest(const std::vector<std::string>& paths)
{
    FENWIK_INFO p;
    std::memset(&p, 0, sizeof p);
    for (size_t i = 0; i < paths.size(); ++i)
        std::memcpy(p.filePath[i], paths[i].data(), std::min(paths[i].size(), size_t(FENWIK_PATH_SIZE)));
    // These values come back as options of the player's command: speed 2 as -s2, the zoom's step 0
    // as -z0, its 1 to 6 as -x1 -y2 -w3 -h4 -d5 -e6, and the pip type as -c3.
    p.playSpeed = 2;
    p.zoom = PLAYER_ZOOM_INFO{0, 0, 1, 2, 3, 4, 5, 6, 0, 0};
    p.pipType = 3;
    return p;
}

TEST_F(GuiUi, PlayStartsThePlayerWithItsOptionsWhenNoneRuns)
{
    bbtest::InstallFenwikStandIn(box_);
    Level(1);
    // Slots two and four are empty and must be skipped, so the list is A,C without doubled or
    // trailing commas.
    const std::string out = Handle([] { GuiPlayCommand(369, PlayRequest({"A", "", "C", ""})); });
    const std::string bin = box_.path("/mnt/blackbox/bin");
    EXPECT_TRUE(InOrder(out, {"[GUI] gui Ui msg : GUI_MSG_ID_UI_PLAYER_PLAY:380\n",
                              "[GUI] " + bin + "/fenwik -fA,C -s2 -z0 -x1 -y2 -w3 -h4 -d5 -e6 -c3 &\n"}))
        << out;
    // The command ends in & and runs in the background, so the file can appear some time after the
    // request has been handled.
    ASSERT_TRUE(bbtest::WaitFor([&] { return box_.exists("/sim/fenwik.argv"); })) << out;
    EXPECT_EQ(Lines(box_.read("/sim/fenwik.argv")),
              (std::vector<std::string>{"-fA,C", "-s2", "-z0", "-x1", "-y2", "-w3", "-h4", "-d5", "-e6", "-c3"}));
    ExpectNothingSent("a start sends no play request");

    // Running now: the request goes to it, the whole record.
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("fenwik") > 0; }));
    const FENWIK_INFO second = PlayRequest({"/mnt/mmc/EVENT/20240102_030500_EVT_1.avi"});
    const std::string out2 = Handle([&] { GuiPlayCommand(369, second); });
    EXPECT_EQ(out2.find("fenwik -f"), std::string::npos) << out2;
    // Each log line is the message's id, its length and its payload in hexadecimal; here 3005 and
    // 380 bytes.
    ASSERT_TRUE(bbtest::WaitFor([&] { return box_.read("/sim/fenwik.log").find("3005 380 ") == 0; }))
        << box_.read("/sim/fenwik.log");
    // One line only: the first request became command-line options and never reached the player as
    // a message.
    EXPECT_EQ(Lines(box_.read("/sim/fenwik.log")).size(), 1u);
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    // Appends two digits a byte, the high half first, so 0x2f becomes "2f" and the 380 bytes make
    // 760 digits.
    for (uint8_t b : Bytes(&second, 380)) (hex += digits[b >> 4]) += digits[b & 15];
    EXPECT_EQ(box_.read("/sim/fenwik.log"), "3005 380 " + hex + "\n");
}

TEST_F(GuiUi, PlayReadsEachPathWithinItsFieldAndRefusesWhatDoesNotFit)
{
    bbtest::InstallFenwikStandIn(box_);
    Level(0);
    // A path filling its 64 bytes ends there, whatever follows it.
    const std::string full(64, 'a');
    // The second path's field starts right behind the full one, so reading past 64 bytes would put
    // its B into the first name.
    std::string out = Handle([&] { GuiPlayCommand(369, PlayRequest({full, "B"})); });
    ASSERT_TRUE(bbtest::WaitFor([&] { return box_.exists("/sim/fenwik.argv"); })) << out;
    const std::vector<std::string> argv = Lines(box_.read("/sim/fenwik.argv"));
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "-f" + full + ",B");
    // With the player gone the next request takes the starting path again, and with its file
    // removed the check at the end can tell that no new one was started.
    KillApp("fenwik", 0);
    GuiUiReapPlayer();
    unlink(box_.path("/sim/fenwik.argv").c_str());

    Level(-1);
    // Four full paths and their commas: 259 characters, over the file list's 255.
    out = Handle([&] { GuiPlayCommand(369, PlayRequest({full, full, full, full})); });
    // Four paths of 64 characters and three commas make 4 * 64 + 3 = 259. The refusal is logged
    // even at level -1.
    EXPECT_EQ(out, "[GUI] player not started: its file list of 259 characters is over 255\n");
    // A list that fits, from a long program directory: the command is over 383.
    const std::string longBin = "/" + std::string(120, 'd');
    std::snprintf(Gui().binPath, sizeof Gui().binPath, "%s", longBin.c_str());
    out = Handle([&] { GuiPlayCommand(369, PlayRequest({full, full, full, std::string(60, 'b')})); });
    EXPECT_NE(out.find("[GUI] player not started: its command of "), std::string::npos) << out;
    EXPECT_NE(out.find(" characters is over 383\n"), std::string::npos) << out;
    // Refused means not started at all, rather than started with a shortened list or command.
    EXPECT_FALSE(box_.exists("/sim/fenwik.argv"));
    EXPECT_LE(AppIsRunning("fenwik"), 0);
}

// The stand-in player that screen tests start: its start report, its
// answers, its silent takes, and its log of every request.
TEST_F(GuiUi, TheStandInPlayerAnswersAsItsScriptSays)
{
    bbtest::InstallFenwikStandIn(box_);
    // Each script line names an event, the message to answer with, and int values to place at byte
    // offsets of a play record. The checks below find offset 272 as playStatus and 276 as
    // playTime. A dash means that the request is taken without an answer.
    box_.write("/sim/fenwik.script", "start 2097 272:1\n3006 2098 272:2 276:1500\n3008 -\n");
    const pid_t pid = box_.start(box_.path("/mnt/blackbox/bin/fenwik"), {"-fA", "-s1"});
    IPC_MSG m;
    // The start report comes without any request having been sent, and it carries a full 380-byte
    // record.
    ASSERT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_VELMO, 10000), 0);
    EXPECT_EQ(m.id, 2097);
    EXPECT_EQ(m.length, 380);
    EXPECT_EQ(reinterpret_cast<const FENWIK_INFO*>(m.payload)->playStatus, 1);
    ASSERT_TRUE(bbtest::WaitFor([] { return AppIsRunning("fenwik") > 0; }));
    EXPECT_EQ(Lines(box_.read("/sim/fenwik.argv")), (std::vector<std::string>{"-fA", "-s1"}));
    // The silent request goes first, so if it were answered, that answer would arrive ahead of
    // 2098 and fail the next check.
    IpcFenwikCommand(3008);
    IpcFenwikParamCommand(3006, 7);
    ASSERT_GT(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_VELMO, 10000), 0);
    EXPECT_EQ(m.id, 2098);
    // Points into m, so its fields have to be read before m is used for another receive.
    const auto* info = reinterpret_cast<const FENWIK_INFO*>(m.payload);
    EXPECT_EQ(info->playStatus, 2);
    EXPECT_EQ(info->playTime, 1500);
    // Waits a further 300 ms, to catch an answer to 3008 that comes late.
    EXPECT_EQ(IPCMessageReceiveTimed(&m, IPC_MSG_TYPE_VELMO, 300), 0) << "3008 is taken silently: " << m.id;
    // Both requests are logged in the order sent, the silent one included. It has length 0 and so
    // no digits, while the parameter 7 appears as 07000000, lowest byte first.
    EXPECT_EQ(box_.read("/sim/fenwik.log"), "3008 0 \n3006 4 07000000\n");
    EXPECT_EQ(WEXITSTATUS(box_.stop(pid)), 0);
}

}  // namespace
