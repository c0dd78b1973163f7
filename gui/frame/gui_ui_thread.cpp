// The UI request thread ("Gui Ui Thread"): the screens' requests (type 200)
// in the order posted, each sent on as one IPC message to the supervisor,
// the player or the recorder, and the player started when a file is to be
// played and none runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "bbroot.h"
#include "debug_mode.h"
#include "fenwik_info.h"
#include "file_remove_info.h"
#include "gui_context.h"
#include "gui_ipc.h"
#include "gui_msg_ids.h"
#include "gui_process.h"
#include "gui_send.h"
#include "ipc_ids.h"
#include "play_list.h"
#include "process.h"
#include "settings_access.h"
#include "system_msg.h"

namespace {

// Also the pace of the idle loop: without requests, the run flag is looked at and ended players
// are reaped about every 10 ms.
constexpr int kReceiveWaitMs = 10;
// A marker outside the levels -1 to 3 used for real lines. Line compares against it and returns
// before any formatting.
constexpr int kNoLog = 100;
constexpr size_t kFileListMax = 255;  // four paths of 64 and three commas do not always fit
// Counted over the command as it is logged, with the path, every option and the closing " &".
constexpr size_t kCommandMax = 383;
// Serves twice: as the process name asked for in AppIsRunning and as the file name below the bin
// path, so the two have to stay the same.
const char kPlayer[] = "fenwik";

// The settings value the supervisor is told of a warning change: the three
// driving-assistance switches in one word, LDWS in bits 16-23, Stop&Go in
// 8-15, FCWS in 0-7.
int AdasWarningValue()
{
    // With LDWS 1, Stop&Go 0 and FCWS 1 the word is 0x010001, or 65537. Each value has to stay
    // within 0 to 255, or it would run into the bits of its neighbour.
    return (GetAdasTypeValue(SETTING_ID_ADAS_LDWS) << 16) | (GetAdasTypeValue(SETTING_ID_ADAS_STOP_GO) << 8) |
           GetAdasTypeValue(SETTING_ID_ADAS_FCWS);
}

// Tells SendRow what to put into the IPC message and which number to show in the log line. A new
// kind needs a case in the switch there.
enum Payload {
    NONE,       // no payload
    P1,         // the request's parameter
    P1P2,       // both parameters
    VALUE,      // a settings value; the line shows the parameter
    VALUE_LOG,  // a settings value, shown in the line too
    LOG_ONLY,   // the line and nothing sent
};

// One request that is passed on without a record. The receiver is not stored: it follows from
// ipcId, which ToPlayer sorts into player or supervisor. A row of kind VALUE or VALUE_LOG needs
// its getter, because SendRow sends 0 when there is none.
struct Row {
    int id;
    // Used as a printf format with exactly two int arguments, so it may hold at most two
    // placeholders, both for an int. Unused arguments are ignored, which lets plain texts share
    // the same call.
    const char* text;  // after "gui Ui msg : "; its placeholders take p1 and p2
    int level;         // kNoLog: no line
    Payload payload;
    int ipcId;
    // Called when the request is handled, not when it was posted, so the receiver is told the
    // setting as it stands at that moment. Null for rows that take their payload from the request.
    int (*value)();
};

// The requests that need no code of their own; adding one means adding a row. For example, a seek
// request with parameter 30 logs "GUI_MSG_ID_UI_PLAYER_SEEK(30)" and sends IPC_MSG_ID_FENWIK_SEEK
// with the value 30 to the player. Ids of the player may only be used with NONE or P1, since
// SendRow sends the other payloads to the supervisor without asking ToPlayer. Ids handled by a
// case in GuiUiDispatch never get as far as this table.
const Row kRows[] = {
    {GUI_MSG_ID_UI_RESET_REQUEST, "GUI_MSG_ID_UI_RESET_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_RESET, nullptr},
    {GUI_MSG_ID_UI_POWEROFF_REQUEST, "GUI_MSG_ID_UI_POWEROFF_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_POWER_OFF, nullptr},
    {GUI_MSG_ID_UI_SD_FORMAT_START, "GUI_MSG_ID_UI_SD%d_FORMAT_START", 1, P1, IPC_MSG_ID_TARSK_SD_FORMAT_NOTI, nullptr},
    {GUI_MSG_ID_UI_SD_FORMAT_START_REQUEST, "GUI_MSG_ID_UI_SD%d_FORMAT_START_REQUEST", 1, P1,
     IPC_MSG_ID_TARSK_SD_FORMAT, nullptr},
    {GUI_MSG_ID_UI_SD_FORMAT_CANCEL, "GUI_MSG_ID_UI_SD_FORMAT_CANCEL", 1, NONE, IPC_MSG_ID_TARSK_SD_FORMAT_CANCEL,
     nullptr},
    {GUI_MSG_ID_UI_SD_FOLDER_EMPTY_REQUEST, "GUI_MSG_ID_UI_SD_FOLDER_EMPTY_REQUEST(%d)", 1, P1,
     IPC_MSG_ID_TARSK_FOLDER_EMPTY, nullptr},
    {GUI_MSG_ID_UI_KEY_ENABLE, "GUI_MSG_ID_UI_KEY_ENABLE", 1, NONE, IPC_MSG_ID_TARSK_KEY_ENABLE, nullptr},
    {GUI_MSG_ID_UI_WIFI_ON_REQUEST, "GUI_MSG_ID_UI_WIFI_ON_REQUEST", 0, NONE, IPC_MSG_ID_TARSK_WIFI_ON, nullptr},
    {GUI_MSG_ID_UI_WIFI_OFF_REQUEST, "GUI_MSG_ID_UI_WIFI_OFF_REQUEST", 0, NONE, IPC_MSG_ID_TARSK_WIFI_OFF, nullptr},
    {GUI_MSG_ID_UI_PARK_EVENT_NOTIFICATION, "GUI_MSG_ID_UI_PARK_EVENT_NOTIFICATION", 1, P1P2,
     IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION, nullptr},
    {GUI_MSG_ID_UI_PARK_START_NOTI, "GUI_MSG_ID_UI_PARK_START_NOTI(%d)", 1, P1, IPC_MSG_ID_TARSK_PARK_START_NOTI,
     nullptr},
    {GUI_MSG_ID_UI_PARK_SAVE_START, "GUI_MSG_ID_UI_PARK_SAVE_START", 1, NONE, IPC_MSG_ID_TARSK_PARK_SAVE_START,
     nullptr},
    {GUI_MSG_ID_UI_RECORD_START_REQUEST, "GUI_MSG_ID_UI_RECORD_START_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_RECORD_START,
     nullptr},
    {GUI_MSG_ID_UI_RECORD_STOP_REQUEST, "GUI_MSG_ID_UI_RECORD_STOP_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_RECORD_STOP,
     nullptr},
    {GUI_MSG_ID_UI_RECORD_DRIVE_START_REQUEST, "GUI_MSG_ID_UI_RECORD_DRIVE_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_DRIVE_START, nullptr},
    {GUI_MSG_ID_UI_GOTO_DRIVE_REQUEST, "GUI_MSG_ID_UI_GOTO_DRIVE_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_GOTO_DRIVE,
     nullptr},
    {GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_DRIVE_STOP, nullptr},
    {GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST_FOR_SETTING, "GUI_MSG_ID_UI_RECORD_DRIVE_STOP_REQUEST_FOR_SETTING", 1,
     NONE, IPC_MSG_ID_TARSK_DRIVE_STOP_FOR_SETTING, nullptr},
    {GUI_MSG_ID_UI_RECORD_PARK_START_REQUEST, "GUI_MSG_ID_UI_RECORD_PARK_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_PARK_START, nullptr},
    {GUI_MSG_ID_UI_GOTO_PARK_REQUEST, "GUI_MSG_ID_UI_GOTO_PARK_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_GOTO_PARK, nullptr},
    {GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST, "GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_PARK_STOP, nullptr},
    {GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST_FOR_SETTING, "GUI_MSG_ID_UI_RECORD_PARK_STOP_REQUEST_FOR_SETTING", 1, NONE,
     IPC_MSG_ID_TARSK_PARK_STOP_FOR_SETTING, nullptr},
    {GUI_MSG_ID_UI_RECORD_PREVIEW_ON, "GUI_MSG_ID_UI_RECORD_PREVIEW_ON", 1, NONE, IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON,
     nullptr},
    {GUI_MSG_ID_UI_RECORD_PREVIEW_OFF, "GUI_MSG_ID_UI_RECORD_PREVIEW_OFF", 1, NONE, IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF,
     nullptr},
    {GUI_MSG_ID_UI_EVENT_GSENSOR_START_REQUEST, "GUI_MSG_ID_UI_EVENT_GSENSOR_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_GSENSOR, nullptr},
    {GUI_MSG_ID_UI_EVENT_MOTION_START_REQUEST, "GUI_MSG_ID_UI_EVENT_MOTION_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_MOTION, nullptr},
    {GUI_MSG_ID_UI_EVENT_MANUAL_START_REQUEST, "GUI_MSG_ID_UI_EVENT_MANUAL_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_MANUAL, nullptr},
    {GUI_MSG_ID_UI_EVENT_SNAPSHOT_START_REQUEST, "GUI_MSG_ID_UI_EVENT_SNAPSHOT_START_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_SNAPSHOT, nullptr},
    {GUI_MSG_ID_UI_VOICE_SETTING_CHANGE, "GUI_MSG_ID_UI_VOICE_SETTING_CHANGE - %d", 1, VALUE_LOG,
     IPC_MSG_ID_TARSK_VOICE_SETTING_CHANGE, GetVoiceRecordValue},
    {GUI_MSG_ID_UI_VOICE_MENT_CHANGE, "GUI_MSG_ID_UI_VOICE_MENT_CHANGE - %d", 1, VALUE,
     IPC_MSG_ID_TARSK_VOICE_MENT_CHANGE, GetVoiceMentValue},
    {GUI_MSG_ID_UI_EFFECT_SOUND_CHANGE, "GUI_MSG_ID_UI_EFFECT_SOUND_CHANGE - %d", 1, VALUE,
     IPC_MSG_ID_TARSK_EFFECT_SOUND_CHANGE, GetEffectSoundValue},
    {GUI_MSG_ID_UI_WARNING_SETTING_CHANGE, "GUI_MSG_ID_UI_WARNING_SETTING_CHANGE - %d", 1, VALUE,
     IPC_MSG_ID_TARSK_WARNING_SETTING_CHANGE, AdasWarningValue},
    {GUI_MSG_ID_UI_PIP_TYPE_CHANGE, "GUI_MSG_ID_UI_PIP_TYPE_CHANGE - %d", 1, P1, IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE,
     nullptr},
    {GUI_MSG_ID_UI_PIP_TYPE_CHANGE_TEST, "GUI_MSG_ID_UI_PIP_TYPE_CHANGE_TEST - %d", 1, P1,
     IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE_TEST, nullptr},
    {GUI_MSG_ID_UI_PIP_POSITION_CHANGE, "GUI_MSG_ID_UI_PIP_POSITION_CHANGE - %d", 1, VALUE,
     IPC_MSG_ID_TARSK_PIP_POSITION_CHANGE, GetPIPPosValue},
    {GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE, "GUI_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE - %d", 1, VALUE,
     IPC_MSG_ID_TARSK_PLAY_LIST_TYPE_CHANGE, GetPlayListTypeValue},
    {GUI_MSG_ID_UI_TIME_CHANGE, "GUI_MSG_ID_UI_TIME_CHANGE", 1, NONE, IPC_MSG_ID_TARSK_TIME_CHANGE, nullptr},
    {GUI_MSG_ID_UI_PARKOFF_CHANGE, "GUI_MSG_ID_UI_PARKOFF_CHANGE - %d", 1, VALUE, IPC_MSG_ID_TARSK_PARKOFF_CHANGE,
     GetParkOffValue},
    {GUI_MSG_ID_UI_START_LIVE_CHANGE, "GUI_MSG_ID_UI_START_LIVE_CHANGE - %d", 1, P1, IPC_MSG_ID_TARSK_START_LIVE_CHANGE,
     nullptr},
    {GUI_MSG_ID_UI_ENTER_SETTING, "GUI_MSG_ID_UI_ENTER_SETTING", 1, NONE, IPC_MSG_ID_TARSK_ENTER_SETTING, nullptr},
    {GUI_MSG_ID_UI_SETTING_INIT_REQUEST, "GUI_MSG_ID_UI_SETTING_INIT_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_SETTING_INIT,
     nullptr},
    {GUI_MSG_ID_UI_SETTING_RESET_REQUEST, "GUI_MSG_ID_UI_SETTING_RESET_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_SETTING_RESET, nullptr},
    {GUI_MSG_ID_UI_EXIT_SETTING_REQUEST, "GUI_MSG_ID_UI_EXIT_SETTING(menuOn:%d)", 1, P1, IPC_MSG_ID_TARSK_EXIT_SETTING,
     nullptr},
    {GUI_MSG_ID_UI_EXIT_SETTING_REQUEST_LIVE, "GUI_MSG_ID_UI_EXIT_SETTING_REQUEST_LIVE(menuOn:%d)", 1, P1,
     IPC_MSG_ID_TARSK_EXIT_SETTING_LIVE, nullptr},
    {GUI_MSG_ID_UI_EXIT_PLAY_REQUEST, "GUI_MSG_ID_UI_EXIT_PLAY_REQUEST(menuOn:%d)", 1, P1, IPC_MSG_ID_TARSK_EXIT_PLAY,
     nullptr},
    {GUI_MSG_ID_UI_PLAY_DECODER_START, "GUI_MSG_ID_UI_PLAY_DECODER_START", 3, NONE, IPC_MSG_ID_TARSK_PLAY_DECODER_START,
     nullptr},
    {GUI_MSG_ID_UI_PLAY_DECODER_STOP, "GUI_MSG_ID_UI_PLAY_DECODER_STOP", 3, NONE, IPC_MSG_ID_TARSK_PLAY_DECODER_STOP,
     nullptr},
    {GUI_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE, "GUI_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE - %d", 1, P1,
     IPC_MSG_ID_TARSK_VOLTAGE_DISPLAY_CHANGE, nullptr},
    {GUI_MSG_ID_UI_SPEAKER_TEST, "GUI_MSG_ID_UI_SPEAKER_TEST", 1, NONE, IPC_MSG_ID_TARSK_SPEAKER_TEST, nullptr},
    {GUI_MSG_ID_UI_SPEAKER_VOLUME_TEST, "GUI_MSG_ID_UI_SPEAKER_VOLUME_TEST(volume:%d)", 1, P1,
     IPC_MSG_ID_TARSK_SPEAKER_VOLUME_TEST, nullptr},
    {GUI_MSG_ID_UI_SPEAKER_VOLUME, "GUI_MSG_ID_UI_SPEAKER_VOLUME(volume:%d)", 1, P1, IPC_MSG_ID_TARSK_SPEAKER_VOLUME,
     nullptr},
    {GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, "GUI_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:%d)", 1, P1,
     IPC_MSG_ID_TARSK_SPEAKER_VOLUME_SET_TEST, nullptr},
    {GUI_MSG_ID_UI_LIVE_ON_TEST, "GUI_MSG_ID_UI_LIVE_ON_TEST", 1, NONE, IPC_MSG_ID_TARSK_LIVE_ON_TEST, nullptr},
    {GUI_MSG_ID_UI_LIVE_OFF_TEST, "GUI_MSG_ID_UI_LIVE_OFF_TEST", 1, NONE, IPC_MSG_ID_TARSK_LIVE_OFF_TEST, nullptr},
    {GUI_MSG_ID_UI_LIVE_BRIGHTNESS_TEST, "GUI_MSG_ID_UI_LIVE_BRIGHTNESS_TEST(brightness:%d)", 1, P1,
     IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_TEST, nullptr},
    {GUI_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST, "GUI_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST(brightness:%d)", 1, P1,
     IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_STEP_TEST, nullptr},
    {GUI_MSG_ID_UI_LIVE_PARKTYPE, "GUI_MSG_ID_UI_LIVE_PARKTYPE", 1, LOG_ONLY, 0, nullptr},
    {GUI_MSG_ID_UI_LDWS_ANGLE_TEST, "GUI_MSG_ID_UI_LDWS_ANGLE_TEST(angle:%x)", 1, P1, IPC_MSG_ID_TARSK_LDWS_ANGLE_TEST,
     nullptr},
    {GUI_MSG_ID_UI_LANGUAGE_SAVE, "GUI_MSG_ID_UI_LANGUAGE_SAVE(lang:%d)", 1, P1, IPC_MSG_ID_TARSK_LANGUAGE_SAVE,
     nullptr},
    {GUI_MSG_ID_UI_ACTION_SOUND, "GUI_MSG_ID_UI_ACTION_SOUND", 1, NONE, IPC_MSG_ID_TARSK_ACTION_SOUND, nullptr},
    {GUI_MSG_ID_UI_FRONT_LIVE_ON, "GUI_MSG_ID_UI_FRONT_LIVE_ON", 1, NONE, IPC_MSG_ID_TARSK_FRONT_LIVE_ON, nullptr},
    {GUI_MSG_ID_UI_FRONT_LIVE_OFF, "GUI_MSG_ID_UI_FRONT_LIVE_OFF", 1, NONE, IPC_MSG_ID_TARSK_FRONT_LIVE_OFF, nullptr},
    {GUI_MSG_ID_UI_CLOCK_AUDIO_NOTI_REQUEST, "GUI_MSG_ID_UI_CLOCK_AUDIO_NOTI_REQUEST(clock:%x)", 1, P1,
     IPC_MSG_ID_TARSK_CLOCK_AUDIO_NOTI, nullptr},
    {GUI_MSG_ID_UI_AI_EVENT_TEST_NOTI_REQUEST, "GUI_MSG_ID_UI_AI_EVENT_TEST_NOTI_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_AI_EVENT_TEST_NOTI, nullptr},
    {GUI_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI_REQUEST, "GUI_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI_REQUEST(hour:%x)", 1, P1,
     IPC_MSG_ID_TARSK_DRIVE_TIME_AUDIO_NOTI, nullptr},
    {GUI_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI, "GUI_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI", 1, NONE,
     IPC_MSG_ID_TARSK_BAT_CUT_VOLT_UNLIMIT_NOTI, nullptr},
    {GUI_MSG_ID_UI_TIME_GPS_SYNC, "GUI_MSG_ID_UI_TIME_GPS_SYNC", 1, NONE, IPC_MSG_ID_TARSK_GPS_TIME_SYNC, nullptr},
    {GUI_MSG_ID_UI_LCD_OFF_REQUEST, "GUI_MSG_ID_UI_LCD_OFF_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_LCD_OFF, nullptr},
    {GUI_MSG_ID_UI_LCD_ON_REQUEST, "GUI_MSG_ID_UI_LCD_ON_REQUEST", 1, NONE, IPC_MSG_ID_TARSK_LCD_ON, nullptr},
    {GUI_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP_REQUEST, "GUI_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_TEMP_LCD_OFF_LCD_ON_SKIP, nullptr},
    {GUI_MSG_ID_UI_TEMP_LCD_OFF_NOTI_REQUEST, "GUI_MSG_ID_UI_TEMP_LCD_OFF_NOTI_REQUEST(noti-type:%d)", 1, P1,
     IPC_MSG_ID_TARSK_TEMP_LCD_OFF_NOTI, nullptr},
    {GUI_MSG_ID_UI_SCREENSAVER_OFF_REQUEST, "GUI_MSG_ID_UI_SCREENSAVER_OFF_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_SCREENSAVER_OFF, nullptr},
    {GUI_MSG_ID_UI_SCREENSAVER_ON_REQUEST, "GUI_MSG_ID_UI_SCREENSAVER_ON_REQUEST", 1, NONE,
     IPC_MSG_ID_TARSK_SCREENSAVER_ON, nullptr},
    {GUI_MSG_ID_UI_LOADSETTING_REQEUST, "GUI_MSG_ID_UI_LOADSETTING_REQEUST", 1, NONE, IPC_MSG_ID_TARSK_LOADSETTING,
     nullptr},
    {GUI_MSG_ID_UI_PLAYER_PAUSE, "GUI_MSG_ID_UI_PLAYER_PAUSE", 1, NONE, IPC_MSG_ID_FENWIK_PAUSE, nullptr},
    {GUI_MSG_ID_UI_PLAYER_RESUME, "GUI_MSG_ID_UI_PLAYER_RESUME", 1, NONE, IPC_MSG_ID_FENWIK_RESUME, nullptr},
    {GUI_MSG_ID_UI_PLAYER_STOP, "GUI_MSG_ID_UI_PLAYER_STOP", 1, NONE, IPC_MSG_ID_FENWIK_STOP, nullptr},
    {GUI_MSG_ID_UI_PLAYER_FF, "GUI_MSG_ID_UI_PLAYER_FF(%d)", 1, P1, IPC_MSG_ID_FENWIK_FF, nullptr},
    {GUI_MSG_ID_UI_PLAYER_FF_START, "GUI_MSG_ID_UI_PLAYER_FF_START", 1, NONE, IPC_MSG_ID_FENWIK_FF_START, nullptr},
    {GUI_MSG_ID_UI_PLAYER_FF_STOP, "GUI_MSG_ID_UI_PLAYER_FF_STOP", 1, NONE, IPC_MSG_ID_FENWIK_FF_STOP, nullptr},
    {GUI_MSG_ID_UI_PLAYER_REW, "GUI_MSG_ID_UI_PLAYER_REW(%d)", 1, P1, IPC_MSG_ID_FENWIK_REW, nullptr},
    {GUI_MSG_ID_UI_PLAYER_REW_START, "GUI_MSG_ID_UI_PLAYER_REW_START", 1, NONE, IPC_MSG_ID_FENWIK_REW_START, nullptr},
    {GUI_MSG_ID_UI_PLAYER_REW_STOP, "GUI_MSG_vvvID_UI_PLAYER_REW_STOP", 1, NONE, IPC_MSG_ID_FENWIK_REW_STOP, nullptr},
    {GUI_MSG_ID_UI_PLAYER_SEEK, "GUI_MSG_ID_UI_PLAYER_SEEK(%d)", 1, P1, IPC_MSG_ID_FENWIK_SEEK, nullptr},
    {GUI_MSG_ID_UI_PLAYER_PIP_TYPE, "GUI_MSG_ID_UI_PLAYER_PIP_TYPE(%d)", 1, P1, IPC_MSG_ID_FENWIK_PIP_TYPE, nullptr},
    {GUI_MSG_ID_UI_ENTER_PLAY, "GUI_MSG_ID_UI_ENTER_PLAY", 1, NONE, IPC_MSG_ID_TARSK_ENTER_PLAY, nullptr},
    {GUI_MSG_ID_UI_ENTER_MENU, "GUI_MSG_ID_UI_ENTER_MENU", 3, NONE, IPC_MSG_ID_TARSK_ENTER_MENU, nullptr},
    {GUI_MSG_ID_UI_EXIT_MENU, "GUI_MSG_ID_UI_EXIT_MENU", 3, NONE, IPC_MSG_ID_TARSK_EXIT_MENU, nullptr},
    {GUI_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL - ver(%d) hori(%d)", 1, P1P2,
     IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_VERTICAL, nullptr},
    {GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(%d) hori(%d)", 1, P1P2,
     IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_HORIZON, nullptr},
    {GUI_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL, "GUI_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL - ver(%d) hori(%d)", 1, P1P2,
     IPC_MSG_ID_TARSK_ADAS_REAR_REGION_VERTICAL, nullptr},
    {GUI_MSG_ID_UI_ADAS_REAR_REGION_HORIZON, "GUI_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON - ver(%d) hori(%d)", 1, P1P2,
     IPC_MSG_ID_TARSK_ADAS_REAR_REGION_HORIZON, nullptr},
    {GUI_MSG_ID_UI_ADAS_REGION_SAVE, "GUI_MSG_ID_UI_ADAS_REGION_SAVE - ver(%d) hori(%d)", 1, P1P2,
     IPC_MSG_ID_TARSK_ADAS_REGION_SAVE, nullptr},
    {GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, "GUI_MSG_ID_UI_1CH_RECORD_CHECK_POPUP(%d)", 1, P1,
     IPC_MSG_ID_TARSK_ID_UI_1CH_RECORD_CHECK_POPUP, nullptr},
    {GUI_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, "", kNoLog, NONE, IPC_MSG_ID_TARSK_FIRMWAREUPGRADE_CHECK_POPUP,
     nullptr},
    {GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, "GUI_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP(%d)", 1, P1,
     IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, nullptr},
    {GUI_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, "", kNoLog, NONE, IPC_MSG_ID_TARSK_FORMAT_SUCCESS_CHECK_POPUP, nullptr},
    {GUI_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, "", kNoLog, NONE, IPC_MSG_ID_TARSK_FORMAT_FAIL_CHECK_POPUP, nullptr},
    {GUI_MSG_ID_UI_CALIBRATION_DONE, "", kNoLog, NONE, IPC_MSG_ID_TARSK_CALIBRATION_DONE, nullptr},
    {GUI_MSG_ID_UI_CALIBRATION_DONE_RECORD_START, "", kNoLog, NONE, IPC_MSG_ID_TARSK_CALIBRATION_DONE_RECORD_START,
     nullptr},
    {GUI_MSG_ID_UI_GPS_COLD_START, "GUI_MSG_ID_UI_GPS_COLD_START", 0, NONE, IPC_MSG_ID_TARSK_GPS_COLD_START, nullptr},
};

// Taken and dropped without a line.
const int kSilent[] = {310, 365, 366, 367, 422};

// Searches in table order, so the first of two rows with the same id would win. Null means that
// the id has no row; a pointer returned stays good, as the table is static.
const Row* Find(int id)
{
    for (const Row& r : kRows)
        if (r.id == id) return &r;
    return nullptr;
}

// Formats the text first and hands the result to GuiLog as an argument, so that the common prefix
// and the line end are added in one place. Both numbers are passed every time, whether the text
// uses them or not.
void Line(int level, const char* text, int a, int b)
{
    if (level == kNoLog) return;
    char line[256];
    // Cuts a longer text at 255 characters and terminates it.
    std::snprintf(line, sizeof line, text, a, b);
    GuiLog(level, "gui Ui msg : %s\n", line);
}

// The ids of a receiver share its thousand: with the player's type at 3000, an id of 3012 gives 3
// and belongs to it, while 1140 gives 1 and goes to the supervisor.
bool ToPlayer(int ipcId)
{
    return ipcId / 1000 == IPC_MSG_TYPE_FENWIK / 1000;
}

// Carries out one table row: writes its line, then sends the payload that the row asks for. The
// settings value comes from the getter and the parameters come from the request; a row uses one
// source or the other for its payload.
void SendRow(const Row& r, const SYSTEM_MSG& m)
{
    // Read once, so that for VALUE_LOG the line and the message carry the same number even if the
    // setting changes in between.
    const int value = r.value ? r.value() : 0;
    // A VALUE row shows the request's parameter while it sends the setting, so the number in its
    // line may differ from the one sent. With parameter 0 and a setting of 2, the line shows 0 and
    // the message carries 2.
    Line(r.level, r.text, r.payload == VALUE_LOG ? value : m.param1, m.param2);
    switch (r.payload) {
        case NONE:
            ToPlayer(r.ipcId) ? IpcFenwikCommand(r.ipcId) : IpcTarskCommand(r.ipcId);
            break;
        case P1:
            ToPlayer(r.ipcId) ? IpcFenwikParamCommand(r.ipcId, m.param1) : IpcTarskParamCommand(r.ipcId, m.param1);
            break;
        case P1P2:
            // No ToPlayer here or in the settings cases below: these payloads are for the
            // supervisor.
            IpcTarskParam2Command(r.ipcId, m.param1, m.param2);
            break;
        case VALUE:
        case VALUE_LOG:
            IpcTarskParamCommand(r.ipcId, value);
            break;
        // The row's ipcId is 0 and is not used.
        case LOG_ONLY:
            break;
    }
}

// The request's block, at most `size` bytes of it (a record of the
// receiver's own, zero beyond what came).
template <class T>
bool TakeData(SYSTEM_MSG* m, T* out)
{
    // Cleared before the check, so the record is defined even when false is returned, and the
    // fields behind a short block read as zero.
    std::memset(out, 0, sizeof *out);
    // The block is only read here. It stays with the message, and GuiUiDispatch frees it after the
    // handler has returned.
    if (!m->data) return false;
    // param2 is the block's length. For a 256-byte record, a length of 100 copies 100 bytes and
    // leaves 156 zero, and a length of 300 copies 256. A negative length is raised to 0 first;
    // cast straight to size_t it would become huge, and the full record size would be copied.
    std::memcpy(out, m->data, std::min(sizeof *out, size_t(std::max(m->param2, 0))));
    return true;
}

std::string Field(const char* text, size_t size)
{
    // A path that fills its field has no terminating zero, so the search for the end stops at the
    // field's size.
    return std::string(text, strnlen(text, size));
}

// --- the player ----------------------------------------------------------------

std::mutex g_playerLock;
// Guarded by g_playerLock. StartPlayer adds the pid of each player it starts, and GuiUiReapPlayer
// takes it out once the process has ended.
std::vector<pid_t> g_players;  // started here, not yet reaped

// Gets a file played in one of two ways: a player that is already running receives the whole
// record by IPC, otherwise a new one is started with the same choices as command-line options. A
// request that cannot be carried out ends with a level -1 line; nothing is sent back to the screen
// that asked.
void StartPlayer(const FENWIK_INFO& p)
{
    // Asked by name, so a player counts as running even when it is not in g_players.
    if (AppIsRunning(kPlayer) > 0) {
        IpcFenwikPlayCommand(IPC_MSG_ID_FENWIK_PLAY, p);
        return;
    }
    std::string files = Field(p.filePath[0], FENWIK_PATH_SIZE);
    for (int i = 1; i < FENWIK_CHANNELS; ++i) {
        const std::string f = Field(p.filePath[i], FENWIK_PATH_SIZE);
        // An empty channel is left out together with its comma: "a.mp4", "" and "c.mp4" become
        // "a.mp4,c.mp4". The position in the list therefore does not tell the channel number.
        if (!f.empty()) files += "," + f;
    }
    // Exactly 255 characters still pass. Four full paths come to 4 x 64 + 3 = 259 and are refused,
    // while three come to 194 and fit.
    if (files.size() > kFileListMax) {
        GuiLog(-1, "player not started: its file list of %zu characters is over %zu\n", files.size(), kFileListMax);
        return;
    }
    const PLAYER_ZOOM_INFO& z = p.zoom;
    // Paired by index with the options below, so an entry added, removed or moved in one array
    // needs the same change in the other. As they stand, -s gets the play speed, -d and -e get dw
    // and dh, and -c gets the picture-in-picture type.
    const int values[] = {p.playSpeed, z.step, z.x, z.y, z.sw, z.sh, z.dw, z.dh, p.pipType};
    const char* const options[] = {"-s", "-z", "-x", "-y", "-w", "-h", "-d", "-e", "-c"};
    const std::string path = std::string(GuiGetBinPath()) + "/" + kPlayer;
    // The option letter and its value form a single argument, so files "a.mp4,b.mp4" become
    // "-fa.mp4,b.mp4" and a play speed of 1 becomes "-s1". The first entry is the program's own
    // path, as usual for argv.
    std::vector<std::string> argv{path, "-f" + files};
    // Text for the log and the length check only. The process is started from argv, so the quoting
    // rules of a shell play no part in how this string is put together.
    std::string command = path + " " + argv[1];
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        argv.push_back(options[i] + std::to_string(values[i]));
        // Takes the argument just added, which keeps the logged command in step with argv.
        command += " " + argv.back();
    }
    command += " &";
    // The " &" counts too, so the path and the options together may have at most 381 characters.
    if (command.size() > kCommandMax) {
        GuiLog(-1, "player not started: its command of %zu characters is over %zu\n", command.size(), kCommandMax);
        return;
    }
    GuiLog(0, "%s\n", command.c_str());
    // BBPath is applied only to the file that is run; argv and the log keep the plain path. The
    // new player has its files and options from the command line, so no play message follows.
    const pid_t pid = BBSpawn(BBPath(path), argv);
    if (pid < 0) {
        GuiLog(-1, "player not started: %s cannot be run\n", path.c_str());
        return;
    }
    // Held only for the change to the list and not while the process is being started, so a reap
    // in another thread would not wait for the start.
    std::lock_guard<std::mutex> lock(g_playerLock);
    g_players.push_back(pid);
}

// --- the requests that carry a record -------------------------------------------

void DebugModeRequest(SYSTEM_MSG* m)
{
    DEBUG_MODE_PARAM block;
    // Without a block there is nothing to pass on, and the request ends here without a line.
    if (!TakeData(m, &block)) return;
    Line(1, "GUI_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE", 0, 0);
    IpcTarskDebugModeCommand(IPC_MSG_ID_TARSK_SYSTEM_RESET_DEBUG_MODE, block);
}

// Serves both the zoom and the end of the zoom, which carry the same record and differ only in the
// logged name and the id sent. A request without a block is dropped silently.
void ZoomRequest(SYSTEM_MSG* m, const char* name, int ipcId)
{
    PLAYER_ZOOM_INFO z;
    if (!TakeData(m, &z)) return;
    GuiLog(1, "gui Ui msg : %s(step:%d,pip:%d,x:%d,y:%d,sw:%d,sh:%d,dw:%d,dh:%d)\n", name, z.step, z.pip, z.x, z.y,
           z.sw, z.sh, z.dw, z.dh);
    IpcFenwikZoomCommand(ipcId, z);
}

void ThumbRequest(SYSTEM_MSG* m)
{
    // Written before the block is looked at, so this line alone does not prove that a message went
    // to the player.
    Line(1, "GUI_MSG_ID_UI_PLAYER_THUMB", 0, 0);
    FENWIK_INFO record;
    if (TakeData(m, &record)) IpcFenwikPlayCommand(IPC_MSG_ID_FENWIK_THUMB, record);
}

void CaptureRequest(SYSTEM_MSG* m)
{
    GuiCaptureBlock block;
    if (!TakeData(m, &block)) return;
    // Bounded by the field's size, as the text may fill the block without a terminating zero.
    GuiLog(1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_CAPTURE(%.*s)\n", int(sizeof block.path), block.path);
    IpcFenwikDataCommand(IPC_MSG_ID_FENWIK_CAPTURE, block);
}

void FileRemoveRequest(SYSTEM_MSG* m)
{
    FILE_REMOVE_INFO record;
    // The length is tested on its own because TakeData accepts a block of length 0 and returns a
    // zeroed record, which would send a removal with an empty path. When the length test fails,
    // TakeData is not called and the record stays unset, so the branch must not read it.
    if (m->param2 <= 0 || !TakeData(m, &record)) {
        GuiLog(-1, "gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE err\n");
        return;
    }
    GuiLog(0, "gui Ui msg : GUI_MSG_ID_UI_PLAY_FILE_REMOVE:%.*s\n", int(sizeof record.path), record.path);
    // The one request here that goes to neither the player nor the supervisor.
    IpcQuontaFileCommand(IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE, record);
}

void PlayRequest(SYSTEM_MSG* m)
{
    // The number shown is the length of the request's block in bytes, not a parameter of the
    // playback.
    GuiLog(1, "gui Ui msg : GUI_MSG_ID_UI_PLAYER_PLAY:%ld\n", long(m->param2));
    FENWIK_INFO request;
    TakeData(m, &request);
    StartPlayer(request);
}

}  // namespace

// Handles one request and uses up its block. Requests that carry a record have a case each; all
// others are looked up in kRows, and an id found neither there nor in kSilent is logged as
// unknown. The message has to be one the caller owns, since its data pointer is changed.
void GuiUiDispatch(SYSTEM_MSG* m)
{
    switch (m->id) {
        case GUI_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE:
            DebugModeRequest(m);
            break;
        case GUI_MSG_ID_UI_PLAYER_PLAY:
            PlayRequest(m);
            break;
        case GUI_MSG_ID_UI_PLAYER_ZOOM:
            ZoomRequest(m, "GUI_MSG_ID_UI_PLAYER_ZOOM", IPC_MSG_ID_FENWIK_ZOOM);
            break;
        case GUI_MSG_ID_UI_PLAYER_ZOOM_EXIT:
            ZoomRequest(m, "GUI_MSG_ID_UI_PLAYER_ZOOM_EXIT", IPC_MSG_ID_FENWIK_ZOOM_EXIT);
            break;
        case GUI_MSG_ID_UI_PLAYER_THUMB:
            ThumbRequest(m);
            break;
        case GUI_MSG_ID_UI_PLAYER_CAPTURE:
            CaptureRequest(m);
            break;
        case GUI_MSG_ID_UI_PLAY_FILE_REMOVE:
            FileRemoveRequest(m);
            break;
        default:
            // The row has to be looked up before kSilent: an id entered in both would be sent on,
            // not dropped.
            if (const Row* r = Find(m->id)) {
                SendRow(*r, *m);
            } else if (std::find(std::begin(kSilent), std::end(kSilent), m->id) == std::end(kSilent)) {
                // The message is otherwise ignored, and the thread goes on with the next one.
                GuiLog(-1, "gui Ui msg : Unknown msg - %ld\n", long(m->id));
            }
            break;
    }
    // Every block is this thread's once taken, whatever the request made of it.
    if (m->data) bbMemFree(m->data);
    // The caller still holds the message. With the pointer cleared, a second look at it finds no
    // block instead of freed memory.
    m->data = nullptr;
}

// Collects the exit status of players that have ended, so that they do not stay behind as zombie
// processes. It never waits for one that is still running, which lets the thread call it on each
// pass of its loop.
void GuiUiReapPlayer(void)
{
    std::lock_guard<std::mutex> lock(g_playerLock);
    // The step is left out of the loop head because erase already returns the next entry. With 10,
    // 11 and 12 in the list and 11 ended, erasing 11 leaves the iterator on 12; a further step
    // would skip it.
    for (auto it = g_players.begin(); it != g_players.end();) {
        int status = 0;
        // WNOHANG gives 0 while the process runs, and the entry stays. The pid means that it has
        // ended and is now reaped. A negative result means that it cannot be waited for, for
        // instance because it was already collected elsewhere, and keeping the entry would only
        // repeat the failure.
        const pid_t r = waitpid(*it, &status, WNOHANG);
        if (r == *it || r < 0)
            it = g_players.erase(it);
        else
            ++it;
    }
}

// Has the signature of a pthread start routine; the argument is not used and the result is null.
// Requests are handled one after another on this thread, which is what keeps them in the order
// posted.
void* GuiUiThread(void*)
{
    GuiLog(0, "run Gui Ui Thread\n");
    // Looked at once per pass, so a stop takes effect after the request in hand or the current
    // wait. Requests still queued at that point are not handled by this loop.
    while (Gui().uiRun) {
        SYSTEM_MSG m;
        // Only a result above 0 means that m was filled. On a time-out it is unset and must not
        // reach GuiUiDispatch, which would read its data pointer and try to free it.
        if (SystemMessageReceiveTimed(&m, GUI_MSG_TYPE_UI, kReceiveWaitMs) > 0) GuiUiDispatch(&m);
        // Runs after a time-out as well as after a request, so a player that ends while the
        // screens are quiet is still collected soon.
        GuiUiReapPlayer();
    }
    GuiLog(0, "stop Gui Ui Thread\n");
    return nullptr;
}
