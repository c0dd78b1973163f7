// The translation of the supervisor's IPC messages (type 1000): most ids
// become one event of the state machine, in one of a few forms; the rest are
// copies into the shared blocks, answers to the HTTP side and forwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app_ids.h"
#include "app_ipc.h"
#include "app_log.h"
#include "app_net_config.h"
#include "app_quonta_info.h"
#include "app_send.h"
#include "app_state.h"
#include "bb_time.h"
#include "debug_mode.h"
#include "device_records.h"
#include "ipc_ids.h"
#include "network_info.h"

namespace {

// How a message becomes an event.
enum Form : uint8_t {
    // Used for pure commands and notices. MinLength asks for no bytes here, so whatever payload
    // comes along is ignored.
    F_NONE,        // the event without parameters
    F_ZERO,        // the event with param1 0; the payload is not read
    F_INT,         // param1: the payload's first int32 as far as `length` covers it
    // Refused demands four bytes for this form as well as for F_INT, so by the time the event is
    // posted both forms give the same value.
    F_FIRST,       // param1: the payload's first int32 whatever `length` says
    F_TWO,         // param1, param2: the payload's first two int32
    F_STRING,      // a heap copy of the payload as a string (file name, path)
    // The order matters: the status block is taken over first, so that it is already in place when
    // the event is handled.
    F_ECHO,        // the recorder's QUONTA_INFO over ours, then the event
    F_ECHO_QUIET,  // the echo without an event
    F_BLOCK16,     // three int32 of the payload and a zero, as a 16-byte block
    F_DEBUG,       // DEBUG_MODE_PARAM as a 24-byte block
    F_CONFIG,      // DEVICE_CONFIGURATION as a 164-byte block
    // Zero bytes and four or more are both valid; one to three bytes are a cut-off number and
    // Refused turns them away.
    F_COUNT,       // the int form, 7777 when the payload is empty
    F_GPS_SYNC,    // the GPS-synchronised flag cleared, then the event
    F_LOG,         // logged only
    F_QUIET,       // dropped without a line
    // These rows carry event 0. Own picks the handler by id, and OwnMinLength states how many
    // bytes that handler needs.
    F_OWN,         // handled by its own code below
};

// How the parameter is appended to the log line.
enum Suffix : uint8_t { S_NONE, S_PAREN, S_COLON, S_MENU, S_ERROR, S_COUNT, S_TEXT, S_TWO };

// LogRow compares with this value and returns, so it never reaches AppLog as a level. It silences
// only the normal line: a refused message of such a row is still logged, at level -1.
constexpr int kNotLogged = 99;

// One row describes everything the dispatcher needs for an id: how to check the payload, how to
// log it and what to post. Event 0 goes with the forms that post nothing from the table: F_LOG,
// F_QUIET, F_OWN and F_ECHO_QUIET.
struct Row {
    int id;
    // Printed in the log and handed out by AppIpcName. The empty string marks ids that are
    // dropped, for which AppIpcName answers null.
    const char* name;
    int event;  // APP_MSG_ID_*, 0 none
    Form form;
    int level;  // kNotLogged: no line
    Suffix suffix;
    // The default lets nearly all rows leave the prefix out; the few that log under another
    // heading give it as their last value.
    const char* prefix = "app ipc msg : ";
};

// The id is also turned into its own text, so the logged name cannot drift from the constant.
// Suffix and optional prefix travel together in the variable arguments. Rows that need a different
// name, or have only a number for an id, are written out as Row instead.
#define R(NAME, EVENT, FORM, LEVEL, ...)               \
    Row                                                \
    {                                                  \
        NAME, #NAME, EVENT, FORM, LEVEL, ##__VA_ARGS__ \
    }

// Find returns the first match, so an id must appear once; otherwise the order is free. A new row
// may need more than its line: a limited value goes in kRanges, an F_OWN id needs a case in Own
// and usually one in OwnMinLength, and an event that carries a block belongs in NeedsData.
// Example: SD_FORMAT with the int32 1 passes the four-byte check and the range 0 to 2, is logged
// with "(1)" at level 2 and posts its event with param1 1.
const Row kRows[] = {
    R(IPC_MSG_ID_TARSK_END, 0, F_LOG, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_IPC_TESTER, 0, F_OWN, -1, S_NONE),
    R(IPC_MSG_ID_TARSK_RESET, APP_MSG_ID_SYSTEM_RESET, F_ZERO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_POWER_OFF, 0, F_LOG, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_SD_FORMAT_NOTI, APP_MSG_ID_UI_SD_FORMAT_NOTI_BY_GUI, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SD_FORMAT, APP_MSG_ID_UI_SD_FORMAT_BY_GUI, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SD_FORMAT_CANCEL, APP_MSG_ID_UI_SD_FORMAT_CANCEL, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_FOLDER_EMPTY, APP_MSG_ID_UI_FOLDER_EMPTY_BY_GUI, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SD_FILE_INDEX_FULL, APP_MSG_ID_UI_SD_ERROR, F_ZERO, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_LCD_OFF, APP_MSG_ID_UI_LCD_OFF, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_LCD_ON, APP_MSG_ID_UI_LCD_ON, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_TEMP_LCD_OFF_LCD_ON_SKIP, APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_TEMP_LCD_OFF_NOTI, APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SCREENSAVER_OFF, APP_MSG_ID_UI_SCREENSAVER_OFF, F_NONE, 1, S_NONE, "gui Ui msg : "),
    R(IPC_MSG_ID_TARSK_SCREENSAVER_ON, APP_MSG_ID_UI_SCREENSAVER_ON, F_NONE, 1, S_NONE, "gui Ui msg : "),
    R(IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION, APP_MSG_ID_UI_PARK_EVENT_NOTIFICATION, F_TWO, 1, S_TWO,
      "app Ui msg : "),
    R(IPC_MSG_ID_TARSK_RECORD_START, APP_MSG_ID_UI_RECORD_START_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_RECORD_STOP, APP_MSG_ID_UI_RECORD_STOP_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_DRIVE_START, APP_MSG_ID_UI_DRIVE_START_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_GOTO_DRIVE, APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_DRIVE_STOP, APP_MSG_ID_UI_DRIVE_STOP, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_DRIVE_STOP_FOR_SETTING, APP_MSG_ID_UI_DRIVE_STOP_FOR_SETTING, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARK_START, APP_MSG_ID_UI_PARK_START_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_GOTO_PARK, APP_MSG_ID_UI_GOTO_PARK_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARK_START_NOTI, APP_MSG_ID_UI_PARK_START_NOTI, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_PARK_SAVE_START, APP_MSG_ID_UI_PARK_SAVE_START, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARK_STOP, APP_MSG_ID_UI_PARK_STOP, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARK_STOP_FOR_SETTING, APP_MSG_ID_UI_PARK_STOP_FOR_SETTING, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_GSENSOR, APP_MSG_ID_UI_GSENSOR_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_MOTION, APP_MSG_ID_UI_MOTION_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_MANUAL, APP_MSG_ID_UI_MANUAL_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_SNAPSHOT, APP_MSG_ID_UI_SNAPSHOT_BY_GUI, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_VOICE_SETTING_CHANGE, APP_MSG_ID_UI_VOICE_SETTING_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_VOICE_MENT_CHANGE, APP_MSG_ID_UI_VOICE_MENT_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_EVENT_SOUND_CHANGE, APP_MSG_ID_UI_EVENT_SOUND_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_EFFECT_SOUND_CHANGE, APP_MSG_ID_UI_EFFECT_SOUND_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_WARNING_SETTING_CHANGE, APP_MSG_ID_UI_WARNING_SETTING_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE, APP_MSG_ID_UI_PIP_TYPE_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE_TEST, APP_MSG_ID_UI_PIP_TYPE_CHANGE_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_PIP_POSITION_CHANGE, APP_MSG_ID_UI_PIP_POSITION_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_PLAY_LIST_TYPE_CHANGE, APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_TIME_CHANGE, APP_MSG_ID_UI_TIME_CHANGE, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARKTYPE_CHANGE, APP_MSG_ID_UI_PARKTYPE_CHANGE, F_BLOCK16, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_PARKOFF_CHANGE, APP_MSG_ID_UI_PARKOFF_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_START_LIVE_CHANGE, APP_MSG_ID_UI_START_SCREEN_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_ENTER_PLAY, APP_MSG_ID_UI_ENTER_PLAY, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_EXIT_PLAY, APP_MSG_ID_UI_EXIT_PLAY, F_INT, 2, S_MENU),
    R(IPC_MSG_ID_TARSK_ENTER_PLAY_IN_SETTING, APP_MSG_ID_UI_ENTER_PLAY_IN_SETTING, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENTER_SETTING, APP_MSG_ID_UI_ENTER_SETTING, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_EXIT_SETTING, APP_MSG_ID_UI_EXIT_SETTING, F_INT, 2, S_MENU),
    R(IPC_MSG_ID_TARSK_EXIT_SETTING_LIVE, APP_MSG_ID_UI_EXIT_SETTING_LIVE, F_INT, 2, S_MENU),
    R(IPC_MSG_ID_TARSK_ENTER_MENU, APP_MSG_ID_UI_ENTER_MENU, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE, APP_MSG_ID_UI_ENTER_MENU_UPDATE, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_EXIT_MENU, APP_MSG_ID_UI_EXIT_MENU, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_PLAY_DECODER_START, APP_MSG_ID_UI_PLAY_DECODER_START, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_PLAY_DECODER_STOP, APP_MSG_ID_UI_PLAY_DECODER_STOP, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_VOLTAGE_DISPLAY_CHANGE, APP_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_VERTICAL, APP_MSG_ID_UI_ADAS_FRONT_REGION_VERTICAL, F_TWO, 1, S_TWO),
    // Logged under the names of the events they post.
    Row{IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_HORIZON, "APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON",
        APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON, F_TWO, 1, S_TWO},
    Row{IPC_MSG_ID_TARSK_ADAS_REAR_REGION_VERTICAL, "APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL",
        APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL, F_TWO, 1, S_TWO},
    Row{IPC_MSG_ID_TARSK_ADAS_REAR_REGION_HORIZON, "APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON",
        APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON, F_TWO, 1, S_TWO},
    R(IPC_MSG_ID_TARSK_ADAS_REGION_SAVE, APP_MSG_ID_UI_ADAS_REGION_SAVE, F_TWO, 1, S_TWO),
    R(IPC_MSG_ID_TARSK_SPEAKER_TEST, APP_MSG_ID_UI_SPEAKER_TEST, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_SPEAKER_VOLUME_TEST, APP_MSG_ID_UI_SPEAKER_VOLUME_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SPEAKER_VOLUME, APP_MSG_ID_UI_SPEAKER_VOLUME, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_SPEAKER_VOLUME_SET_TEST, APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_LIVE_ON_TEST, APP_MSG_ID_UI_LIVE_ON_TEST, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_LIVE_OFF_TEST, APP_MSG_ID_UI_LIVE_OFF_TEST, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_TEST, APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_STEP_TEST, APP_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_LDWS_ANGLE_TEST, APP_MSG_ID_UI_LDWS_ANGLE_TEST, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_LANGUAGE_SAVE, APP_MSG_ID_UI_LANGUAGE_SAVE, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_ACTION_SOUND, APP_MSG_ID_UI_ACTION_SOUND, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_FRONT_LIVE_ON, APP_MSG_ID_UI_FRONT_LIVE_ON, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_FRONT_LIVE_OFF, APP_MSG_ID_UI_FRONT_LIVE_OFF, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_LOADSETTING, APP_MSG_ID_UI_LOADSETTING, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_SETTING_INIT, APP_MSG_ID_UI_SETTING_INIT, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_SETTING_RESET, APP_MSG_ID_UI_SETTING_RESET, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_RECORD_PREVIEW_ON, APP_MSG_ID_UI_RECORD_PREVIEW_ON, F_NONE, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_RECORD_PREVIEW_OFF, APP_MSG_ID_UI_RECORD_PREVIEW_OFF, F_NONE, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_SYSTEM_RESET_DEBUG_MODE, APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE, F_DEBUG, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_CLOCK_AUDIO_NOTI, APP_MSG_ID_UI_CLOCK_AUDIO_NOTI, F_FIRST, 0, S_COLON),
    R(IPC_MSG_ID_TARSK_AI_EVENT_TEST_NOTI, APP_MSG_ID_UI_AI_EVENT_TEST_NOTI, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_DRIVE_TIME_AUDIO_NOTI, APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI, F_FIRST, 0, S_COLON),
    R(IPC_MSG_ID_TARSK_BAT_CUT_VOLT_UNLIMIT_NOTI, APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_GPS_TIME_SYNC, APP_MSG_ID_UI_GPS_TIME_SYNC, F_GPS_SYNC, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_STARTED, APP_MSG_ID_UI_ENCODING_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_STOPPED, APP_MSG_ID_UI_ENCODING_STOPPED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED, APP_MSG_ID_UI_ENCODING_DRIVE_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_PARK_STARTED, APP_MSG_ID_UI_ENCODING_PARK_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_RESTARTED, APP_MSG_ID_UI_ENCODING_RESTARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_PARK_TO_DRIVE_DONE, APP_MSG_ID_UI_ENCODING_PARK_TO_DRIVE_DONE, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_DRIVE_TO_PARK_DONE, APP_MSG_ID_UI_ENCODING_DRIVE_TO_PARK_DONE, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED, APP_MSG_ID_UI_ENCODING_DRIVE_RESTARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_PARK_RESTARTED, APP_MSG_ID_UI_ENCODING_PARK_RESTARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED, APP_MSG_ID_UI_ENCODING_LIVE_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_LIVE_STOPPED, APP_MSG_ID_UI_ENCODING_LIVE_STOPPED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED, APP_MSG_ID_UI_ENCODING_GSENSOR_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED, APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED, APP_MSG_ID_UI_ENCODING_MANUAL_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED, APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST, APP_MSG_ID_UI_ENCODING_MOTION_REQUEST, F_ECHO, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED, APP_MSG_ID_UI_ENCODING_MOTION_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED, APP_MSG_ID_UI_ENCODING_MOTION_STOPPED, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED, APP_MSG_ID_UI_ENCODING_SNAPSHOT_STARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED, APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_PARK_TIMELAPSE_STOPPED, APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED, F_STRING, 2,
      S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE, 0, F_OWN, kNotLogged, S_NONE),  // logs its own line
    R(IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR, APP_MSG_ID_UI_ENCODING_CALLBACK_ERROR, F_INT, 2, S_ERROR),
    R(IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR, APP_MSG_ID_UI_ENCODING_SIGNAL_ERROR, F_INT, 2, S_ERROR),
    R(IPC_MSG_ID_TARSK_ENCODING_SD1_NEED_FORMAT, APP_MSG_ID_UI_ENCODING_SD1_NEED_FORMAT, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_SD2_NEED_FORMAT, APP_MSG_ID_UI_ENCODING_SD2_NEED_FORMAT, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_SD_ALL_NEED_FORMAT, APP_MSG_ID_UI_ENCODING_SD_ALL_NEED_FORMAT, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_ALIVE, APP_MSG_ID_UI_ENCODING_ALIVE, F_NONE, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_FILECOUNT, APP_MSG_ID_UI_ENCODING_FILECOUNT, F_COUNT, 2, S_COUNT),
    R(IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED, APP_MSG_ID_UI_ENCODING_ERROR_RESTARTED, F_ECHO, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE, APP_MSG_ID_UI_ENCODING_INF_REC_DONE, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT, APP_MSG_ID_UI_ENCODING_ERROR_REPORT, F_INT, 2, S_ERROR),
    R(IPC_MSG_ID_TARSK_ENCODING_RUNNING, APP_MSG_ID_UI_ENCODING_RUNNING, F_NONE, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_UPDATE, 0, F_ECHO_QUIET, 1, S_NONE),
    R(IPC_MSG_ID_TARSK_ENCODING_FILE_OPEN, APP_MSG_ID_UI_ENCODING_FILE_OPEN, F_STRING, 2, S_TEXT),
    R(IPC_MSG_ID_TARSK_ENCODING_FILEMAN_REINIT_DONE, APP_MSG_ID_UI_ENCODING_FILEMAN_REINIT_DONE, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_KEY_ENABLE, APP_MSG_ID_UI_KEY_ENABLE, F_NONE, 2, S_NONE),
    R(IPC_MSG_ID_TARSK_GUI_SIG_ERROR, APP_MSG_ID_UI_GUI_SIG_ERROR, F_INT, 2, S_ERROR),
    R(IPC_MSG_ID_TARSK_ENCODING_ADAS_UPDATE, 0, F_LOG, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_DECODING_ADAS_UPDATE, 0, F_LOG, 4, S_NONE),  // the result is read and dropped
    R(IPC_MSG_ID_TARSK_DECODING_ADAS_START, 0, F_LOG, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_DECODING_ADAS_STOP, 0, F_LOG, 4, S_NONE),
    R(IPC_MSG_ID_TARSK_ID_UI_1CH_RECORD_CHECK_POPUP, APP_MSG_ID_UI_1CH_RECORD_CHECK_POPUP, F_INT, 2, S_PAREN),
    R(IPC_MSG_ID_TARSK_FIRMWAREUPGRADE_CHECK_POPUP, APP_MSG_ID_UI_FIRMWAREUPGRADE_CHECK_POPUP, F_NONE, kNotLogged,
      S_NONE),
    R(IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, APP_MSG_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, F_INT, 2,
      S_PAREN),
    R(IPC_MSG_ID_TARSK_FORMAT_SUCCESS_CHECK_POPUP, APP_MSG_ID_UI_FORMAT_SUCCESS_CHECK_POPUP, F_NONE, kNotLogged,
      S_NONE),
    R(IPC_MSG_ID_TARSK_FORMAT_FAIL_CHECK_POPUP, APP_MSG_ID_UI_FORMAT_FAIL_CHECK_POPUP, F_NONE, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_CALIBRATION_DONE, APP_MSG_ID_UI_CALIBRATION_DONE, F_NONE, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_CALIBRATION_DONE_RECORD_START, APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START, F_NONE, kNotLogged,
      S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_CONNECT_SUCCESS, APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_CONNECT_FAIL, APP_MSG_ID_UI_NETWORK_CONNECT_FAIL, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SERVER_CONNECT_SUCCESS, APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SERVER_CONNECT_FAIL, APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_WIFI_CONFIG_UPDATE, APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_INSERT, APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_REMOVE, APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_DETECT, APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_WIFI_MODULE_NONE, APP_MSG_ID_UI_NETWORK_WIFI_MODULE_NONE, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_START, APP_MSG_ID_UI_NETWORK_FILE_SEND_START, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_SUCCESS, APP_MSG_ID_UI_NETWORK_FILE_SEND_SUCCESS, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_FILE_SEND_FAIL, APP_MSG_ID_UI_NETWORK_FILE_SEND_FAIL, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_INFO, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_GET_CONFIGURATION, APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION, APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP, F_CONFIG, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, APP_MSG_ID_UI_NETWORK_REMOTE_REC_START, F_FIRST, 0, S_COLON),
    R(IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST, APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP, F_FIRST, 0, S_COLON),
    R(IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST, APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET, F_FIRST, 0, S_COLON),
    R(IPC_MSG_ID_TARSK_NETWORK_VOD_START, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_VOD_STOP, APP_MSG_ID_UI_NETWORK_VOD_STOP, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK, 0, F_OWN, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE, APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE,
      F_STRING, 0, S_TEXT),
    R(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE, APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE, F_STRING,
      0, S_TEXT),
    R(IPC_MSG_ID_TARSK_NETWORK_REMOTE_SETTING_INNITIALIZATION, APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION,
      F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_REMOTE_SD_FORMAT, APP_MSG_ID_UI_NETWORK_REMOTE_SD_FORMAT, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_REMOTE_NETWORK_CONFIG_DONE, APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE, F_NONE, 0,
      S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_GET_STATUS, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_FILEDOWNLOAD_START, APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_FILEDOWNLOAD_STOP, APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST, APP_MSG_ID_UI_NETWORK_VOLUME_TEST, F_INT, 0, S_PAREN),
    R(IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_GET_LDWS, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SET_LDWS, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_GET_ADAS, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SET_ADAS, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT, APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SESSION_START, APP_MSG_ID_UI_NETWORK_SESSION_START, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SESSION_END, APP_MSG_ID_UI_NETWORK_SESSION_END, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_SIGNAL, 0, F_OWN, 0, S_PAREN),
    R(IPC_MSG_ID_TARSK_NETWORK_BITRATE_MODE_ON, 0, F_OWN, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_NETWORK_BITRATE_MODE_OFF, 0, F_OWN, kNotLogged, S_NONE),
    R(IPC_MSG_ID_TARSK_WIFI_ON, APP_MSG_ID_UI_WIFI_ON, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_WIFI_OFF, APP_MSG_ID_UI_WIFI_OFF, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_GPS_COLD_START, APP_MSG_ID_UI_GPS_COLD_START, F_NONE, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_BACKDOOR_ENTER, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_TARSK_BACKDOOR_EXIT, 0, F_OWN, 0, S_NONE),
    R(IPC_MSG_ID_QUONTA_ENCODING_ISP_SET, APP_MSG_ID_UI_ENCODING_ISP_SET, F_INT, 4, S_PAREN),
    // Known ids without a handler: dropped without a line.
    Row{1127, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1137, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1138, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1139, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1140, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1142, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1143, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1207, "", 0, F_QUIET, kNotLogged, S_NONE},
    Row{1208, "", 0, F_QUIET, kNotLogged, S_NONE},
};

#undef R

// Events whose handlers take a data block: the tester cannot post them,
// having none to give.
bool NeedsData(int event)
{
    // The list matches the events that the table posts in the forms F_STRING, F_BLOCK16, F_DEBUG
    // and F_CONFIG, plus the SD status event, which no row posts. It is kept by hand, so an event
    // that gains a data block has to be added here too.
    switch (event) {
        case APP_MSG_ID_UI_SD_STATUS:
        case APP_MSG_ID_UI_PARKTYPE_CHANGE:
        case APP_MSG_ID_UI_SYSTEM_RESET_DEBUG_MODE:
        case APP_MSG_ID_UI_ENCODING_GSENSOR_STOPPED:
        case APP_MSG_ID_UI_ENCODING_MANUAL_STOPPED:
        case APP_MSG_ID_UI_ENCODING_MOTION_STOPPED:
        case APP_MSG_ID_UI_ENCODING_SNAPSHOT_STOPPED:
        case APP_MSG_ID_UI_ENCODING_PARK_TIMELAPSE_STOPPED:
        case APP_MSG_ID_UI_ENCODING_INF_REC_DONE:
        case APP_MSG_ID_UI_ENCODING_FILE_OPEN:
        case APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP:
        case APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:
        case APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE:
            return true;
        default:
            // Plain events and events with one or two integers end here; the tester can supply
            // those parameters itself.
            return false;
    }
}

// The pointer refers to the constant table, so it stays valid for the life of the program and is
// never freed.
const Row* Find(int id)
{
    // A linear walk is enough for a table of this size and needs no sorted order from whoever adds
    // a row.
    for (const Row& r : kRows)
        if (r.id == id) return &r;
    // The two callers treat null differently: the dispatcher logs an unknown message, AppIpcName
    // passes the null on.
    return nullptr;
}

// The length limited to what the message can really hold: -5 becomes 0, and anything above the
// payload size becomes the payload size. Refused looks at the raw field instead, because a clamped
// value would hide the very error it has to report.
int Length(const IPC_MSG* msg)
{
    return std::min(std::max(msg->length, 0), IPC_MSG_PAYLOAD_SIZE);
}

// The first int32 as far as `length` covers it (a shorter payload reads 0).
int32_t IntParam(const IPC_MSG* msg)
{
    // Starting from zero gives the bytes that are not copied a defined value. With length 2 only
    // the first two bytes of v are filled and the other two stay 0.
    int32_t v = 0;
    // Copying bytes avoids reading an int32 through a pointer that may not be aligned for it. The
    // sizeof is cast to int because std::min needs both arguments of the same type.
    std::memcpy(&v, msg->payload, size_t(std::min(Length(msg), int(sizeof v))));
    return v;
}

// This read does not look at the length, so the caller must know that the payload reaches 4 *
// (index + 1) bytes. In the dispatcher MinLength gives that promise: 4 bytes for word 0, 8 for
// word 1 and 12 for word 2.
int32_t Word(const IPC_MSG* msg, int index)
{
    int32_t v = 0;
    // The index counts int32 values, not bytes: index 2 copies bytes 8 to 11.
    std::memcpy(&v, msg->payload + 4 * index, sizeof v);
    return v;
}

// The payload as a string, ended inside the message whatever it holds.
std::string PayloadText(const IPC_MSG* msg)
{
    const char* p = reinterpret_cast<const char*>(msg->payload);
    // strnlen stops at the first NUL or at the clamped length, whichever comes first, so a sender
    // need not terminate its text. A length of 0 gives an empty string.
    return std::string(p, strnlen(p, size_t(Length(msg))));
}

// ---------------------------------------------------------------- payload checks
//
// A handler reads only a payload it can read whole, with its value in the
// range its sender gives it. Anything else is refused with one line naming
// the id, and nothing is posted, copied or forwarded: a short error report
// must not restart the unit, a stray button must not format the card.

struct Range {
    // One limit for the first int32 of a message, looked up by id and not by form. Refused
    // consults it for F_INT and F_FIRST rows only, so an entry for an id of another form would
    // have no effect.
    int id;
    // Both ends are allowed values: with 0 and 2 the numbers 0, 1 and 2 pass, while -1 and 3 are
    // refused.
    int32_t lo, hi;
};

// An id that is not listed accepts any int32; for it only the length is checked. Each id has one
// entry here.
const Range kRanges[] = {
    {IPC_MSG_ID_TARSK_SD_FORMAT_NOTI, 0, 2},  // card number (2: the first card, as chosen on the screen)
    {IPC_MSG_ID_TARSK_SD_FORMAT, 0, 2},
    {IPC_MSG_ID_TARSK_FOLDER_EMPTY, 0, 4},                // INF, EVENT, USER, PARK, none
    {IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR, 0, 255},   // the low byte of the pipeline's code
    {IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR, -255, 255},  // the pipeline's error codes are small
    {IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT, -255, 255},
    {IPC_MSG_ID_TARSK_ID_UI_1CH_RECORD_CHECK_POPUP, 0, 1},  // the button: no, yes
    {IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP, 0, 1},
    {IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST, 0, 5},
};

// What the handlers of their own read.
int OwnMinLength(int id)
{
    // These numbers are what allows the handlers to copy whole structures or read a word without
    // testing the length again. If a handler starts to read more of its payload, the number here
    // has to grow with it.
    switch (id) {
        case IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE:
            return int(sizeof(BB_TM));
        case IPC_MSG_ID_TARSK_NETWORK_INFO:
        case IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO:
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START:
        case IPC_MSG_ID_TARSK_NETWORK_VOD_START:
            // Three of these four handlers do nothing with the block but store it and log it or
            // post an event, so a part of one would leave a mixture of new and old fields in the
            // shared copy.
            return NETWORK_INFO_SIZE;
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE:
            // The change message may stop right behind frameRate, since LiveviewChange takes over
            // three fields only. The sum covers videoChannel and bitrate as long as both lie
            // before frameRate in the structure.
            return int(offsetof(NETWORK_INFO, frameRate) + sizeof(int32_t));
        case IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION:
            return DEVICE_INFORMATION_SIZE;
        case IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION:
            return NET_CONFIG_SIZE;
        case IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK:
        case IPC_MSG_ID_TARSK_NETWORK_SIGNAL:
            // One int32: the track handler forwards exactly these four bytes, and the signal
            // handler compares them with 1.
            return 4;
        case IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START:
            return BOOKMARK_INFO_SIZE;
        case IPC_MSG_ID_TARSK_NETWORK_SET_LDWS:
            return LDWS_INFO_SIZE;
        case IPC_MSG_ID_TARSK_NETWORK_SET_ADAS:
            return ADAS_INFO_SHORT_SIZE;
        default:
            // The requests that only ask for an answer and the simple switches read no payload.
            // The tester is here as well, because it accepts several lengths and sorts them out
            // itself.
            return 0;
    }
}

// The smallest payload a row can work with. More bytes than this are accepted and the surplus is
// ignored by the fixed-size forms, so a sender may pad its message.
int MinLength(const Row& r)
{
    switch (r.form) {
        case F_INT:
        case F_FIRST:
            return 4;
        case F_TWO:
            return 8;
        case F_STRING:
            // Together with EmptyAllowed this means that a string passes at any length within the
            // message; its content is judged by PlainText.
            return 1;
        case F_ECHO:
        case F_ECHO_QUIET:
            // An echo replaces our copy of the recorder's status, so it must bring the whole
            // block. The two exceptions, no payload and the bare stopped report, are made in
            // Refused and not here.
            return QUONTA_INFO_SIZE;
        case F_BLOCK16:
            // Twelve and not sixteen: the dispatcher adds the fourth word of the block itself, as
            // zero.
            return 12;
        case F_DEBUG:
            return int(sizeof(DEBUG_MODE_PARAM));
        case F_CONFIG:
            return DEVICE_CONFIGURATION_SIZE;
        case F_OWN:
            // The form says nothing about the payload of these messages, so the id has to decide.
            return OwnMinLength(r.id);
        // F_COUNT arrives here too although it can carry a number, because an empty one is valid.
        // Refused has a separate test for its one to three bytes.
        default:
            return 0;  // the payload is not read
    }
}

// A report that may come without its payload: a status echo without its
// block copies nothing, a stopped report without a file name is an event
// whose start failed. Only a part of one is refused.
bool EmptyAllowed(const Row& r)
{
    // This only lifts the lower limit for a length of exactly 0. The handling must then cope with
    // nothing: PayloadText returns an empty string, and the echo is called with length 0.
    return r.form == F_ECHO || r.form == F_ECHO_QUIET || r.form == F_STRING;
}

// The recorder's stopped report after a power-off stop: one int32 (0) in
// place of its block, which is then copied from nowhere.
bool BareStoppedReport(const Row& r, const IPC_MSG* msg)
{
    // The test needs exactly four bytes and this one id; the value in them is not looked at. The
    // same four bytes under any other echo id are measured against the full status block. Refused
    // uses the answer to let the message through, and the dispatcher uses it to skip the echo
    // while still posting the event.
    return r.id == IPC_MSG_ID_TARSK_ENCODING_STOPPED && msg->length == 4;
}

// A file name or path: printable ASCII up to its end (a NUL or the payload's);
// empty when the report has none.
bool PlainText(const IPC_MSG* msg)
{
    const char* p = reinterpret_cast<const char*>(msg->payload);
    // Bytes behind the first NUL are not examined, since PayloadText would not pass them on
    // either.
    const size_t n = strnlen(p, size_t(Length(msg)));
    // The cast makes bytes from 0x80 upward compare as 128 and more whether or not char is signed.
    // Accepted are 0x20 to 0x7e, so a tab, a line break, DEL and any UTF-8 multi-byte letter cause
    // a refusal.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) < 0x20 || static_cast<unsigned char>(p[i]) > 0x7e) return false;
    return true;
}

// Runs only after the length checks have passed, because the cases below copy whole structures out
// of the payload.
bool TextsValid(const Row& r, const IPC_MSG* msg)
{
    switch (r.id) {
        case IPC_MSG_ID_TARSK_NETWORK_INFO:
        case IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO:
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START:
        case IPC_MSG_ID_TARSK_NETWORK_VOD_START: {
            NETWORK_INFO n;
            // The check works on a local copy, so the shared block is still untouched if a text
            // turns out to be bad.
            std::memcpy(&n, msg->payload, sizeof n);
            return NetworkInfoTextsValid(n);
        }
        case IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION: {
            // The phone's time, or the "none" marks (an empty field, 0xff).
            DEVICE_INFORMATION d;
            std::memcpy(&d, msg->payload, sizeof d);
            // Read as unsigned, because with a signed char the byte 0xff would be -1 and never
            // equal 255.
            const unsigned char first = static_cast<unsigned char>(d.time[0]);
            // The two marks are accepted by their first byte alone and end the test early; only a
            // field that holds a real time has its text checked.
            return first == 0 || first == 255 || NetFieldTextValid(d.time);
        }
        default:
            // For the remaining rows only the string form has a text to check; numbers and blocks
            // pass.
            return r.form != F_STRING || PlainText(msg);
    }
}

// True when the message is refused (and logged).
bool Refused(const Row& r, const IPC_MSG* msg)
{
    // Doubles as the result: each failed check writes its reason here, and an empty string at the
    // end means the message is accepted.
    std::string why;
    const int need = MinLength(r);
    // This has to be the first test, since it uses the raw length and the ones after it rely on a
    // value between 0 and the payload size. The chain stops at the first reason found, so one
    // message gives one line.
    if (msg->length < 0 || msg->length > IPC_MSG_PAYLOAD_SIZE) {
        why = "length " + std::to_string(msg->length) + " outside the message";
    } else if (r.form == F_COUNT && msg->length > 0 && msg->length < 4) {
        // Three bytes give "3 bytes, 0 or 4 expected". Without this test IntParam would fill the
        // missing byte with zero and report a wrong count as if it were real.
        why = std::to_string(msg->length) + " bytes, 0 or 4 expected";
    } else if (EmptyAllowed(r) && msg->length > 0 && msg->length < need && !BareStoppedReport(r, msg)) {
        // Separate from the next branch only for the wording: here the sender could also have sent
        // nothing at all, and the line says so.
        why = std::to_string(msg->length) + " bytes, 0 or " + std::to_string(need) + " expected";
    } else if (msg->length < need && !(EmptyAllowed(r) && msg->length == 0) && !BareStoppedReport(r, msg)) {
        // The strict case for forms that must have their payload: an F_TWO message with 4 bytes
        // gives "4 bytes, 8 needed". The two exceptions are repeated in the condition because a
        // length of 0, or the bare 4, is also below the need and would otherwise be caught here.
        why = std::to_string(msg->length) + " bytes, " + std::to_string(need) + " needed";
    } else if (!TextsValid(r, msg)) {
        // The reason does not quote the text, so unprintable bytes do not get into the log.
        why = "a text that is not printable";
    } else if (r.form == F_INT || r.form == F_FIRST) {
        // Word may be used here because a payload below four bytes was already caught by an
        // earlier branch.
        const int32_t v = Word(msg, 0);
        // The range is looked up last, when length and text are in order. SD_FORMAT with 3 gives
        // "value 3 outside 0..2"; an id without an entry falls through the loop and is accepted.
        for (const Range& range : kRanges)
            if (range.id == r.id && (v < range.lo || v > range.hi))
                why = "value " + std::to_string(v) + " outside " + std::to_string(range.lo) + ".." +
                      std::to_string(range.hi);
    }
    if (why.empty()) return false;
    // Logged at -1 whatever level the row has, so that a refusal also shows for rows whose normal
    // line is switched off.
    AppLog(-1, "app ipc msg : %s(%d) refused: %s\n", r.name, r.id, why.c_str());
    return true;
}

// Called after Refused, which is why the words and texts can be read here without another length
// test. The suffix is chosen separately from the form, so a row must pair them sensibly: S_TWO
// reads eight bytes, S_COLON four.
void LogRow(const Row& r, const IPC_MSG* msg)
{
    // Tested before the text is put together, so frequent unlogged messages cost no string work.
    if (r.level == kNotLogged) return;
    const std::string head = std::string(r.prefix) + r.name;
    switch (r.suffix) {
        case S_PAREN:
            // NETWORK_SIGNAL also uses this suffix although it is an F_OWN row: its value appears
            // in the log even when the handler does nothing with it.
            AppLog(r.level, "%s(%d)\n", head.c_str(), r.form == F_FIRST ? Word(msg, 0) : IntParam(msg));
            break;
        case S_COLON:
            AppLog(r.level, "%s:%d\n", head.c_str(), Word(msg, 0));
            break;
        case S_MENU:
            AppLog(r.level, "%s(menuOn:%d)\n", head.c_str(), IntParam(msg));
            break;
        case S_ERROR:
            AppLog(r.level, "%s. error_type:%d\n", head.c_str(), IntParam(msg));
            break;
        case S_COUNT:
            // The same rule for an empty payload as in the dispatcher, so the line shows the
            // number that is really posted. The two places must change together.
            AppLog(r.level, "%s. fileCount:%d\n", head.c_str(), Length(msg) == 0 ? 7777 : IntParam(msg));
            break;
        case S_TEXT:
            // The text goes in as an argument and not as part of the format, so a percent sign in
            // a file name is printed as it is.
            AppLog(r.level, "%s(%s)\n", head.c_str(), PayloadText(msg).c_str());
            break;
        case S_TWO:
            AppLog(r.level, "%s(%d, %d)\n", head.c_str(), Word(msg, 0), Word(msg, 1));
            break;
        // S_NONE: the name alone.
        default:
            AppLog(r.level, "%s\n", head.c_str());
            break;
    }
}

// Posts an event given by number, for trying out the state machine from outside. The payload is
// one to three int32 (event, param1, param2), and its length alone decides which send function is
// used: 4, 8 or 12 bytes.
void Tester(const IPC_MSG* msg)
{
    // Zeros first, so that words not sent have a defined value; the event number is read from here
    // before the number of parameters is considered.
    int32_t block[3] = {0, 0, 0};
    const int length = msg->length;
    // At most the 12 bytes of the block are copied, however long the payload is.
    const int n = std::min(std::max(length, 0), int(sizeof block));
    std::memcpy(block, msg->payload, size_t(n));
    AppLog(-1, "size : %d\n", length);
    // The size is logged before this return, so an attempt with, say, 6 bytes leaves a trace of
    // why nothing happened.
    if (length != 4 && length != 8 && length != 12) return;
    // Must come before the three sends below, as each of them would deliver the event without a
    // block.
    if (NeedsData(block[0])) {
        AppLog(-1, "command(%d) needs a data block: not posted\n", block[0]);
        return;
    }
    if (length == 12) {
        AppLog(-1, "command(%d), param1(%d), param2(%d)\n", block[0], block[1], block[2]);
        // The payload {event, 5, 6} ends up as param1 5 and param2 6.
        AppSendUiMsgParam2(block[0], block[1], block[2]);
    } else if (length == 8) {
        AppLog(-1, "command(%d), param(%d)\n", block[0], block[1]);
        AppSendUiMsgParam(block[0], block[1]);
    } else {
        AppLog(-1, "command(%d)\n", block[0]);
        AppSendUiMsg(block[0]);
    }
}

// Copies the payload over NETWORK_INFO; the new block.
NETWORK_INFO TakeNetworkInfo(const IPC_MSG* msg)
{
    // NETWORK_INFO is shared, so the copy in and the copy out happen under one lock. A reader that
    // takes the same lock sees either the old block or the new one, never half of each.
    std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
    // The minimum limits the write to the size of the shared block. The ids that lead here have
    // already shown a full NETWORK_INFO in Refused.
    std::memcpy(&g_networkInfo, msg->payload, size_t(std::min(Length(msg), int(sizeof g_networkInfo))));
    // The returned copy is made before the lock is released. Callers can then log and post from
    // their own copy without holding the lock.
    return g_networkInfo;
}

void NetworkInfo(const IPC_MSG* msg)
{
    // Work goes on with the snapshot, so the log line and the network configuration below come
    // from the same message even if another one replaces the shared block meanwhile.
    const NETWORK_INFO n = TakeNetworkInfo(msg);
    // Never the pass phrase.
    AppLog(0, "NETWORK_INFO ip:%s, port:%d, mount:%s, ssid:%s\n", AppFieldText(n.streamIp).c_str(), n.streamPort,
           AppFieldText(n.mountName).c_str(), AppFieldText(n.ssid).c_str());
    // Called once the shared block holds the new values and with the lock free again; std::mutex
    // is not recursive, so a function that takes this lock must not be called while holding it.
    AppQuontaStreamInfo();
    // NET_CONFIG keeps its texts terminated: a full 48-character field is cut to 47.
    const std::string ssid = AppFieldText(n.ssid), pw = AppFieldText(n.wpaPsk);
    // A second, separate lock: the same mutex also guards g_netConfig. The strings were prepared
    // before it, which keeps the locked part to plain copies.
    std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
    // Clearing the whole block provides the final NUL of both texts and removes the tail of a
    // longer earlier name. Fields other than ssid and pw are reset to zero as well.
    std::memset(&g_netConfig, 0, sizeof g_netConfig);
    // One byte is always left for the terminator. A name of 10 characters is copied in full; one
    // that fills the field loses its last character.
    std::memcpy(g_netConfig.ssid, ssid.data(), std::min(ssid.size(), sizeof g_netConfig.ssid - 1));
    std::memcpy(g_netConfig.pw, pw.data(), std::min(pw.size(), sizeof g_netConfig.pw - 1));
}

// Only stores and logs: no event is posted, the new stream data simply waits in the shared block.
void StreamInfo(const IPC_MSG* msg)
{
    const NETWORK_INFO n = TakeNetworkInfo(msg);
    AppLog(0, "STREAM_INFO ip:%s, port:%d, mount:%s, channel:%d, %dx%d\n", AppFieldText(n.streamIp).c_str(),
           n.streamPort, AppFieldText(n.mountName).c_str(), n.videoChannel, n.width, n.height);
}

void LiveviewStart(const IPC_MSG* msg)
{
    // The block is stored before the event is posted, so that the handler of the event finds the
    // address of this request and not of the last one.
    const NETWORK_INFO n = TakeNetworkInfo(msg);
    AppLog(0, "LIVEVIEW ip:%s, port:%d, audio:%d\n", AppFieldText(n.streamIp).c_str(), n.streamPort, n.audio);
    AppSendUiMsg(APP_MSG_ID_UI_NETWORK_LIVE_START);
    // The counterpart is in the LIVEVIEW_STOP case of Own, which switches the mode off again. A
    // change of start or stop has to keep the two in step.
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_ON);
}

void LiveviewChange(const IPC_MSG* msg)
{
    // The message is unpacked into a zeroed local structure because it may be shorter than
    // NETWORK_INFO; anything not sent then reads as 0 instead of stack content.
    NETWORK_INFO in;
    std::memset(&in, 0, sizeof in);
    std::memcpy(&in, msg->payload, size_t(std::min(Length(msg), int(sizeof in))));
    {
        // Three fields are merged into the shared block. Copying the whole structure would
        // overwrite the address, port and other data of the running view with zeros or with values
        // the sender never meant. The braces end the lock before the log line and the post.
        std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
        g_networkInfo.videoChannel = in.videoChannel;
        g_networkInfo.bitrate = in.bitrate;
        g_networkInfo.frameRate = in.frameRate;
    }
    AppLog(0, "LIVEVIEW change channel:%d, bitrate:%d, fps:%d\n", in.videoChannel, in.bitrate, in.frameRate);
    // Posted after the merge, so the event finds the new channel, bitrate and frame rate in place.
    AppSendUiMsg(APP_MSG_ID_UI_NETWORK_LIVE_CHANGE);
}

void VodStart(const IPC_MSG* msg)
{
    // Uses the same shared block as the live view, so starting a playback replaces the stored live
    // view data.
    const NETWORK_INFO n = TakeNetworkInfo(msg);
    AppLog(0, "VOD ip:%s, port:%d, encoder:%s, %dx%d, bitrate:%d, fps:%d, path:%s, file:%s\n",
           AppFieldText(n.streamIp).c_str(), n.streamPort, AppFieldText(n.encoder).c_str(), n.width, n.height,
           n.bitrate, n.frameRate, AppFieldText(n.folder).c_str(), AppFieldText(n.fileName).c_str());
    // Unlike the live view start, no bitrate command goes to the recorder here.
    AppSendUiMsg(APP_MSG_ID_UI_NETWORK_VOD_START);
}

void Bookmark(const IPC_MSG* msg)
{
    BOOKMARK_INFO b;
    // Zeroed first, so the forwarded block has no undefined bytes, not even if the payload were
    // shorter than the structure.
    std::memset(&b, 0, sizeof b);
    std::memcpy(&b, msg->payload, size_t(std::min(Length(msg), int(sizeof b))));
    AppLog(0, "Bookmark channel:%d, index:%d, offset:%d\n", b.channel, b.index, b.offset);
    // The bookmark goes straight on to the recorder; it is kept in no shared block and produces no
    // event.
    AppQuontaDataCommand(IPC_MSG_ID_QUONTA_NETWORK_BOOKMARK_START, &b, int(sizeof b));
}

// Reached only for F_OWN rows that passed Refused, so the lengths in OwnMinLength hold for each
// handler called here. A new F_OWN row needs its case in this switch, or the message is logged and
// then has no effect.
void Own(const Row& r, const IPC_MSG* msg)
{
    switch (r.id) {
        case IPC_MSG_ID_TARSK_IPC_TESTER:
            Tester(msg);
            break;
        case IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE:
            AppIpcRtcUpdate(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_INFO:
            NetworkInfo(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO:
            StreamInfo(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION:
            AppIpcGetInformation();
            break;
        case IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION:
            AppIpcSetInformation(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION:
            // The new pass phrase goes on to the link manager unread and unlogged.
            AppConnectCommand(IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, Length(msg), msg->payload);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START:
            LiveviewStart(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE:
            LiveviewChange(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP:
            // Stopping reads no payload: the event ends the view, and the command takes back the
            // bitrate mode that LiveviewStart switched on.
            AppSendUiMsg(APP_MSG_ID_UI_NETWORK_LIVE_STOP);
            AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_OFF);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_VOD_START:
            VodStart(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK:
            // The four bytes go on as received, without being interpreted or logged; the row is
            // marked kNotLogged as well.
            AppQuontaDataCommand(IPC_MSG_ID_QUONTA_NETWORK_VOD_CHANGEVTRACK, msg->payload, 4);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_GET_STATUS:
            AppIpcGetStatus();
            break;
        case IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START:
            Bookmark(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_GET_LDWS:
            AppIpcGetLdws();
            break;
        case IPC_MSG_ID_TARSK_NETWORK_SET_LDWS:
            AppIpcSetLdws(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_GET_ADAS:
            AppIpcGetAdas();
            break;
        case IPC_MSG_ID_TARSK_NETWORK_SET_ADAS:
            AppIpcSetAdas(msg);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_SIGNAL:
            // Only the value 1 ends the session. Any other number has no effect beyond the line
            // that LogRow wrote.
            if (Word(msg, 0) == 1) AppSendUiMsg(APP_MSG_ID_UI_NETWORK_SESSION_END);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_BITRATE_MODE_ON:
            // Switches the same mode as the live view start, but without storing a block or
            // posting an event.
            AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_ON);
            break;
        case IPC_MSG_ID_TARSK_NETWORK_BITRATE_MODE_OFF:
            AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_BITRATE_MODE_OFF);
            break;
        case IPC_MSG_ID_TARSK_BACKDOOR_ENTER:
            // An atomic store, so that other threads can read the flag without a lock. Relaxed is
            // enough for a lone flag, but it gives no order with other data: a reader must not
            // conclude from it that anything else has been written.
            __atomic_store_n(&g_tarskInfo.backDoor, 1, __ATOMIC_RELAXED);
            break;
        case IPC_MSG_ID_TARSK_BACKDOOR_EXIT:
            __atomic_store_n(&g_tarskInfo.backDoor, 0, __ATOMIC_RELAXED);
            break;
        // Do nothing for an F_OWN id without a case; Refused and LogRow have already treated it
        // like the others.
        default:
            break;
    }
}

}  // namespace

// Null comes back in two cases, an id that is not in the table and a dropped id with an empty
// name, such as 1127. Otherwise the text is a string literal that the caller must not free. For
// three of the ADAS region ids it is the name of the event and not of the message.
const char* AppIpcName(int id)
{
    const Row* r = Find(id);
    return r && r->name[0] ? r->name : nullptr;
}

// The steps depend on their order: find the row, drop the quiet ids, refuse bad payloads, log,
// then act. Both LogRow and the switch read the payload on the strength of the check before them.
// The message itself is only read and must stay valid until the call returns.
void AppIpcDispatch(const IPC_MSG* msg)
{
    const Row* r = Find(msg->id);
    if (!r) {
        // An id without a row is reported at -1, in contrast to the ids that the table lists as
        // known and drops in silence. The cast matches the %ld.
        AppLog(-1, "app ipc msg : Unknown msg - %ld\n", long(msg->id));
        return;
    }
    // Ahead of the check, so that even a damaged message of such an id writes no line.
    if (r->form == F_QUIET) return;
    if (Refused(*r, msg)) return;
    LogRow(*r, msg);
    switch (r->form) {
        case F_NONE:
            AppSendUiMsg(r->event);
            break;
        case F_ZERO:
            AppSendUiMsgParam(r->event, 0);
            break;
        case F_INT:
            // With at least four bytes guaranteed, IntParam reads the complete number.
            AppSendUiMsgParam(r->event, IntParam(msg));
            break;
        case F_FIRST:
            AppSendUiMsgParam(r->event, Word(msg, 0));
            break;
        case F_TWO:
            AppSendUiMsgParam2(r->event, Word(msg, 0), Word(msg, 1));
            break;
        case F_COUNT:
            // 7777 stands in for a count that was not sent, so that it differs from a real count
            // of 0. No payload gives 7777; four bytes holding 12 give 12.
            AppSendUiMsgParam(r->event, Length(msg) == 0 ? 7777 : IntParam(msg));
            break;
        case F_STRING:
            // The two download reports go through a sender of their own; the remaining string
            // events share the one for finished recordings. The temporary string lives only until
            // the call returns, so the senders have to work with a copy.
            if (r->event == APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE ||
                r->event == APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE)
                AppSendFirmUpMsg(r->event, PayloadText(msg).c_str());
            else
                AppSendRecDone(r->event, PayloadText(msg).c_str());
            break;
        case F_ECHO:
            // The bare stopped report has no status block, and its four bytes must not be taken
            // for one, so it skips the echo. An empty report does call the echo, with length 0.
            // The event follows in either case.
            if (!BareStoppedReport(*r, msg)) AppQuontaInfoEcho(msg->payload, Length(msg));
            AppSendUiMsg(r->event);
            break;
        case F_ECHO_QUIET:
            // Refreshes the stored status without waking the state machine.
            AppQuontaInfoEcho(msg->payload, Length(msg));
            break;
        case F_BLOCK16: {
            // The last word is not taken from the payload, which needs to hold only twelve bytes.
            // The block lives on the stack, so its size is passed along and the pointer is good
            // for this call only.
            int32_t block[4] = {Word(msg, 0), Word(msg, 1), Word(msg, 2), 0};
            AppSendUiBlock(r->event, block, int(sizeof block));
            break;
        }
        case F_DEBUG: {
            DEBUG_MODE_PARAM d;
            // Cleared before the copy, so that no field is left undefined should the copied length
            // be smaller than the structure.
            std::memset(&d, 0, sizeof d);
            std::memcpy(&d, msg->payload, size_t(std::min(Length(msg), int(sizeof d))));
            AppSendDebugMode(r->event, &d);
            break;
        }
        case F_CONFIG: {
            DEVICE_CONFIGURATION c;
            std::memset(&c, 0, sizeof c);
            std::memcpy(&c, msg->payload, size_t(std::min(Length(msg), int(sizeof c))));
            // Sends a cleared and refilled local copy, as in the debug case; the structure is gone
            // once this block ends.
            AppSendNetConfigMsg(r->event, &c);
            break;
        }
        case F_GPS_SYNC:
            // Cleared before the event is posted, so the handler cannot still see the flag from an
            // earlier synchronisation.
            g_app.gpsTimeSynced = 0;
            AppSendUiMsg(r->event);
            break;
        case F_OWN:
            Own(*r, msg);
            break;
        // F_LOG ends here: the line from LogRow was all it had to do. F_QUIET has already returned
        // further up.
        default:
            break;
    }
}
