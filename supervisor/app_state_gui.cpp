// State machine: the GUI's states (playback, settings, menus), the setting
// changes that act at once (microphone, voice prompts, speaker, picture in
// picture, clock, language), the settings reload and resets, the GUI's sound
// and display tests, and the GPS receiver's and the CO2 sensor's reports
// with their announcements and the clock set from GPS time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "app_clock.h"
#include "app_debug_files.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_net_config.h"
#include "app_prompt.h"
#include "app_quonta_info.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_state_gui.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "audio.h"
#include "battery.h"
#include "bb_time.h"
#include "bbclock.h"
#include "driver_manager.h"
#include "gps.h"
#include "gps_rmc.h"
#include "ipc_ids.h"
#include "lcd.h"
#include "led.h"
#include "mic.h"
#include "rtc.h"
#include "settings_access.h"
#include "speaker.h"
#include "timer_service.h"

namespace {


constexpr int kLedStatusPlay = 20;
constexpr int kLedStatusSetting = 21;
// Passed to AppUiReset as its second argument by the settings reset, the factory reset and the
// debug-mode reset. AppUiSettingInit passes 0 instead, because it has already written the defaults
// itself.
constexpr int kResetSettings = 12;
constexpr int kFactoryResetWaitMs = 1000;

// The recorder reports recording (its own status in QUONTA_INFO).
bool RecorderRecording()
{
    // This status comes from a copy of the recorder's info block and is separate from
    // g_tarskInfo.recordStatus. The GPS and CO2 connect announcements require both, so a start
    // that the recorder has not yet confirmed does not trigger them.
    return AppQuontaInfoCopy().recordStatus > 0;
}

// The mode is read when the message is posted, so leaving playback or settings resumes recording
// in the mode that holds at that moment, not the one in force when the screen was opened.
void PostRecordStart()
{
    AppSendUiMsg(AppIsDriveMode() ? APP_MSG_ID_UI_DRIVE_START : APP_MSG_ID_UI_PARK_START);
}

// A GUI setting change: "app Ui msg : NAME - value".
void SettingLine(const char* name, int value, int level = 1)
{
    AppLog(level, "app Ui msg : %s - %d\n", name, value);
}

// The prompt that plays stopped and no other let play while a screen of
// the GUI is open.
void PromptsHeld()
{
    // AppUiExitPlay and AppUiEnterSetting lift this hold with AppSoundSetPlayEnable(1). A new
    // screen that calls PromptsHeld needs a way out that does the same, or prompts stay off.
    AppPlayStopNoWait(0);
    AppSoundSetPlayEnable(0);
}

// The player or the settings opened: its LED pattern, and the Wi-Fi off.
void ScreenOpened(int led)
{
    AppLedSetStatusMode(led);
    AppWifiOnOff(0, 0, 0);
}

// The picture-in-picture changes: only while recording with a rear camera.
bool PipChangeAllowed()
{
    const int rear = DeviceDrvGetRearCamCount();
    // The status must be exactly 1, and one rear camera is enough. A refusal logs both inputs:
    // recording without a rear camera gives (1, 0), a rear camera without recording gives (0, 1).
    if (g_tarskInfo.recordStatus == 1 && rear > 0) return true;
    AppLog(-1, "[ERROR] Can't change pip.(%d, %d)\n", g_tarskInfo.recordStatus == 1 ? 1 : 0, rear);
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The GUI's states.

int AppUiEnterPlay(SYSTEM_MSG*, AppPowerCommand*)
{
    // The flag is logged before it is set, so a 1 here shows that playback was entered again
    // without an exit in between.
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENTER_PLAY(%d)\n", g_tarskInfo.playEnter);
    PromptsHeld();
    g_tarskInfo.playEnter = 1;
    AppBatterySetMonitor(0);
    ScreenOpened(kLedStatusPlay);
    return APP_UI_CONTINUE;
}

// Undoes AppUiEnterPlay: the flag is cleared, and prompts and battery monitoring are back on
// before the record start is posted. param1 tells whether a menu remains open and is narrowed to 8
// bits for menuOn.
int AppUiExitPlay(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_EXIT_PLAY(setting:%d, menuOn:%d)\n", g_tarskInfo.playEnter, int(msg->param1));
    g_tarskInfo.menuOn = uint8_t(msg->param1);
    g_tarskInfo.playEnter = 0;
    AppSoundSetPlayEnable(1);
    AppBatterySetMonitor(1);
    PostRecordStart();
    return APP_UI_CONTINUE;
}

// Playback opened from the settings counts as settings: it sets settingEnter and leaves playEnter
// alone, so AppUiExitSetting is the handler that clears its state. The battery monitor is left as
// it was.
int AppUiEnterPlayInSetting(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENTER_PLAY_IN_SETTING(%d)\n", g_tarskInfo.settingEnter);
    PromptsHeld();
    g_tarskInfo.settingEnter = 1;
    ScreenOpened(kLedStatusSetting);
    return APP_UI_CONTINUE;
}

// Unlike playback, the settings screen lets prompts play, since changes made there answer with
// one, such as voice recording on or off. Battery monitoring stops here and resumes in
// AppUiExitSetting.
int AppUiEnterSetting(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_ENTER_SETTING(%d)\n", g_tarskInfo.settingEnter);
    AppSoundSetPlayEnable(1);
    AppBatterySetMonitor(0);
    g_tarskInfo.settingEnter = 1;
    AppSettingSaveWhenCardReady();
    ScreenOpened(kLedStatusSetting);
    return APP_UI_CONTINUE;
}

// 344 posts the record start; 345 (back to the live view) only its done id.
int AppUiExitSetting(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_EXIT_SETTING(setting:%d, menuOn:%d)\n", g_tarskInfo.settingEnter,
           int(msg->param1));
    g_tarskInfo.menuOn = uint8_t(msg->param1);
    g_tarskInfo.settingEnter = 0;
    AppBatterySetMonitor(1);
    if (msg->id == APP_MSG_ID_UI_EXIT_SETTING_LIVE)
        AppSendUiMsg(APP_MSG_ID_UI_EXIT_SETTING_LIVE_DONE);
    else
        PostRecordStart();
    return APP_UI_CONTINUE;
}

// Battery monitoring is paused while the menu is open. The menu's update message asks the battery
// driver for a single refresh instead, and does nothing when no driver is registered. The last
// branch takes the decoder stop, so another id routed here would stop the decoder too.
int AppUiMenu(SYSTEM_MSG* msg, AppPowerCommand*)
{
    switch (msg->id) {
        case APP_MSG_ID_UI_ENTER_MENU:
            AppLog(3, "app Ui msg : APP_MSG_ID_UI_ENTER_MENU\n");
            AppBatterySetMonitor(0);
            break;
        case APP_MSG_ID_UI_ENTER_MENU_UPDATE:
            AppLog(3, "app Ui msg : APP_MSG_ID_UI_ENTER_MENU_UPDATE\n");
            if (CBattery* battery = g_driverRefs.battery) battery->UpdateMonitor();
            break;
        case APP_MSG_ID_UI_EXIT_MENU:
            AppLog(3, "app Ui msg : APP_MSG_ID_UI_EXIT_MENU\n");
            AppBatterySetMonitor(1);
            break;
        case APP_MSG_ID_UI_PLAY_DECODER_START:
            AppLog(3, "app Ui msg : APP_MSG_ID_UI_PLAY_DECODER_START\n");
            AppFenwikCommand(IPC_MSG_ID_FENWIK_DECODER_START);
            break;
        default:
            AppLog(3, "app Ui msg : APP_MSG_ID_UI_PLAY_DECODER_STOP\n");
            AppFenwikCommand(IPC_MSG_ID_FENWIK_DECODER_STOP);
            break;
    }
    return APP_UI_CONTINUE;
}

// ---------------------------------------------------------------------------
// Setting changes from the GUI.

int AppUiVoiceSettingChange(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    SettingLine("APP_MSG_ID_UI_VOICE_SETTING_CHANGE", v);
    // The setting is stored and marked as changed first, then applied to the microphone and its
    // LED. Either driver may be missing; the setting, the prompt and the recorder update still go
    // ahead.
    SetVoiceRecordValue(v);
    SetSettingUpdate();
    CMic* mic = g_driverRefs.mic;
    CLed* led = g_driverRefs.led;
    AppPlayPrompt(v ? kSoundVoiceOn : kSoundVoiceOff, 0);
    if (mic) {
        if (v)
            mic->Unmute();
        else
            mic->Mute();
    }
    if (led) led->SetMicStatus(v ? 1 : 0);
    // Volume and mute are read back from the microphone after the change rather than derived from
    // v, so the block holds what the driver reports. The store comes before the encoder command,
    // so that whoever acts on the command finds the new values in the block.
    QUONTA_INFO q = AppQuontaInfoCopy();
    q.micVolume = uint8_t(mic ? mic->GetVolume() : AppMicGetVolume());
    q.micMute = uint8_t(mic ? mic->IsMute() : AppMicIsMute());
    AppQuontaInfoStore(q);
    AppQuontaCommand(IPC_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET);
    return APP_UI_CONTINUE;
}

// One handler serves four settings that differ only in their setter. The value is passed on
// unchecked, and the change is marked once at the end. The default branch is the play list type,
// so a new id needs its own case or it would overwrite that setting.
int AppUiSoundSettingChange(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    switch (msg->id) {
        case APP_MSG_ID_UI_VOICE_MENT_CHANGE:
            SettingLine("APP_MSG_ID_UI_VOICE_MENT_CHANGE", v);
            SetVoiceMentValue(v);
            break;
        case APP_MSG_ID_UI_EVENT_SOUND_CHANGE:
            SettingLine("APP_MSG_ID_UI_EVENT_SOUND_CHANGE", v);
            SetEventSoundValue(v);
            break;
        case APP_MSG_ID_UI_EFFECT_SOUND_CHANGE:
            SettingLine("APP_MSG_ID_UI_EFFECT_SOUND_CHANGE", v);
            SetEffectSoundValue(v);
            break;
        default:
            SettingLine("APP_MSG_ID_UI_PLAY_LIST_TYPE_CHANGE", v);
            SetPlayListTypeValue(v);
            break;
    }
    SetSettingUpdate();
    return APP_UI_CONTINUE;
}

// The speaker key: on to the default volume, or off (its prompt first).
int AppUiSpeakerSettingChange(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    SettingLine("APP_MSG_ID_UI_SPEAKER_SETTING_CHANGE", v);
    if (v) {
        // The speaker key also carries the voice prompt setting: on stores v there, off stores 0.
        // A change to one branch has to be matched in the other.
        SetVoiceMentValue(v);
        AppSpeakerSetMute(0);
        // Two getters are used on purpose: the driver takes the volume value, while the setting
        // below takes the step. AppUiSpeakerVolumeSetTest shows the same split, storing a step and
        // reading back the volume that belongs to it.
        AppSpeakerSetVolume(GetSpeakerDefaultVolumeValue());
        SetSpeakerVolumeSettingValue(GetSpeakerDefaultVolume());
        SetSettingUpdate();
        AppPlayPrompt(kSoundSpeakerOn, 0);
    } else {
        AppPlayPrompt(kSoundSpeakerOff, 0);
        AppSpeakerSetMute(1);
        AppSpeakerSetVolume(0);
        SetSpeakerVolumeSettingValue(0);
        SetVoiceMentValue(0);
        SetSettingUpdate();
    }
    return APP_UI_CONTINUE;
}

// 317 type, 319 position, 324 start screen (not saved).
int AppUiPipChange(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    switch (msg->id) {
        case APP_MSG_ID_UI_PIP_TYPE_CHANGE:
            SettingLine("APP_MSG_ID_UI_PIP_TYPE_CHANGE", v, 0);
            break;
        case APP_MSG_ID_UI_PIP_POSITION_CHANGE:
            SettingLine("APP_MSG_ID_UI_PIP_POSITION_CHANGE", v);
            break;
        default:
            SettingLine("APP_MSG_ID_UI_START_SCREEN_CHANGE", v);
            break;
    }
    // The request is logged above even when it is refused here. After a refusal neither the
    // setting nor the picture changes.
    if (!PipChangeAllowed()) return APP_UI_CONTINUE;
    if (msg->id == APP_MSG_ID_UI_PIP_POSITION_CHANGE) {
        SetPIPPosValue(v);
        SetSettingUpdate();
        AppPipTest('^');
        return APP_UI_CONTINUE;
    }
    // The type change and the start screen share this path and both set the picture-in-picture
    // type; the mark for saving is what sets them apart.
    SetPIPTypeValue(v);
    if (msg->id == APP_MSG_ID_UI_PIP_TYPE_CHANGE) SetSettingUpdate();
    AppPipTest('b');
    return APP_UI_CONTINUE;
}

// A preview: the value goes straight to the live picture, no setting is written, and the check for
// recording and a rear camera is not made here.
int AppUiPipTypeChangeTest(SYSTEM_MSG* msg, AppPowerCommand*)
{
    SettingLine("APP_MSG_ID_UI_PIP_TYPE_CHANGE_TEST", msg->param1, 0);
    AppRecordLiveChange(msg->param1);
    return APP_UI_CONTINUE;
}

int AppUiVoltageDisplayChange(SYSTEM_MSG* msg, AppPowerCommand*)
{
    SettingLine("APP_MSG_ID_UI_VOLTAGE_DISPLAY_CHANGE", msg->param1);
    return APP_UI_CONTINUE;
}

// The parking type block is the GUI's; only the change is marked.
int AppUiParkTypeChange(SYSTEM_MSG*, AppPowerCommand*)
{
    SetSettingUpdate();
    return APP_UI_CONTINUE;
}

int AppUiLanguageSave(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_LANGUAGE_SAVE(lang:%d)\n", int(msg->param1));
    SetLanguageTypeValue(msg->param1);
    return APP_UI_CONTINUE;
}

// The GUI set the system clock: the chip follows in UTC, and GPS time may
// set it again.
int AppUiTimeChange(SYSTEM_MSG*, AppPowerCommand*)
{
    const time_t now = Clock_GetSystemTime();
    struct tm utc;
    std::memset(&utc, 0, sizeof utc);
    // gmtime_r splits the count into date and time without applying the process's time zone, so
    // the chip receives the same instant as the system clock. Without a clock driver the chip is
    // skipped, but the voltage limit and the GPS retry still follow.
    gmtime_r(&now, &utc);
    if (CRtc* rtc = g_driverRefs.rtc) {
        rtc->SetTime(&utc, 1);
        rtc->ClearRtcReset();
    }
    AppBatterySetLowVoltageLimit();
    AppLog(-1, "APP_MSG_ID_UI_TIME_CHANGE GPS Time Sync Retry. System Time is changed\n");
    AppGpsRetryTimeSync();
    return APP_UI_CONTINUE;
}

// ---------------------------------------------------------------------------
// Settings reload and resets.

int AppUiLoadSetting(SYSTEM_MSG*, AppPowerCommand*)
{
    // Both values must be read before AppRecordModeSetup, which can change them. The zone is
    // compared with its value afterwards: 3 before and 4 after asks for a new GPS synchronisation,
    // 3 and 3 does not. The old parking time is handed to AppParkTimeOutUpdate. The zone in the
    // log line is the old one.
    const int parkOffTime = GetParkOffTimeValue();
    const int zone = GetNetTimeZoneSettingValue();
    AppRecordModeSetup(0);
    if (GetNetTimeZoneSettingValue() != zone) {
        AppLog(-1, "APP_MSG_ID_UI_LOADSETTING GPS Time Sync Retry. GMT Time Zone is changed(%d)\n", zone);
        AppGpsRetryTimeSync();
    }
    AppParkTimeOutUpdate(g_tarskInfo.recordMode, parkOffTime);
    return APP_UI_CONTINUE;
}

// Every setting back to its default but the time zone; the user's network
// files go too. The unit restarts.
int AppUiSettingInit(SYSTEM_MSG*, AppPowerCommand* out)
{
    // The order matters: the zone is read before MakeDefaultSetting overwrites it, and put back
    // before the save, so the saved settings already contain it. The reset comes last, once the
    // save has been requested.
    const int zone = GetNetTimeZoneSettingValue();
    AppRemoveNetworkApConfig();
    AppRemoveNetworkApChannelConfig();
    MakeDefaultSetting();
    SetNetTimeZoneSettingValue(zone);
    AppSettingSaveWhenCardReady();
    return AppUiReset(out, 0);
}

int AppUiSettingReset(SYSTEM_MSG*, AppPowerCommand* out)
{
    return AppUiReset(out, kResetSettings);
}

// There are three ways out. A positive result from AppFactoryReset hands over to the card format
// message without a reset here. Otherwise the unit resets if AppStopDuplicateCheck agrees, and if
// it does not, the handler just logs that a stop is being waited for.
int AppUiSettingFactoryReset(SYSTEM_MSG*, AppPowerCommand* out)
{
    AppPlayPrompt(kSoundInitSystem, 0);
    // Gives the prompt one second to be heard before the reset work begins. The handler blocks for
    // that time, so its thread handles no other message meanwhile.
    usleep(kFactoryResetWaitMs * 1000);
    if (AppFactoryReset() > 0) {
        AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return APP_UI_CONTINUE;
    }
    if (AppStopDuplicateCheck(9)) return AppUiReset(out, kResetSettings);
    AppLog(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_SETTING_FACTORY_RESET) <<<<<\n");
    return APP_UI_CONTINUE;
}

// The debug options chosen on the GUI: at most the block's 24 bytes are
// taken, the rest stays zero.
int AppUiSystemResetDebugMode(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    DEBUG_MODE_PARAM block;
    std::memset(&block, 0, sizeof block);
    // The sign of param2 is tested before the cast: -1 as size_t would be huge, and min would then
    // choose the full 24 bytes whatever the sender supplied. With 8 bytes, 8 are copied and 16
    // stay zero; with 40, the first 24 are taken. Without data the whole block is zero, which
    // clears the earlier options.
    if (msg->data && msg->param2 > 0) {
        const size_t n = std::min(size_t(msg->param2), sizeof block);
        std::memcpy(&block, msg->data, n);
    }
    g_tarskInfo.debugMode = block;
    AppDebugSet();
    return AppUiReset(out, kResetSettings);
}

// ---------------------------------------------------------------------------
// The GUI's sound tests.

// The factory prompt at the speaker's volume, also at volume 0.
int AppUiSpeakerTest(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SPEAKER_TEST\n");
    if (CAudio* sound = g_driverRefs.sound) sound->Push(SoundRecord{kSoundFactory, -1, -1, AppSpeakerGetVolume()});
    return APP_UI_CONTINUE;
}

// Tries a volume on the driver without touching the stored setting. Whatever is playing is stopped
// first, so that the ring for the newest step is heard at once instead of after the previous one.
int AppUiSpeakerVolumeTest(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME_TEST(volume:%d)\n", v);
    if (CSpeaker* speaker = g_driverRefs.speaker) speaker->SetVolumeWithoutMute(v);
    if (CAudio* sound = g_driverRefs.sound) sound->PlayStop();
    AppPlayPrompt(kSoundRing, 0);
    return APP_UI_CONTINUE;
}

int AppUiSpeakerVolume(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME(volume:%d)\n", v);
    // Zero and negative values mute; 1 and above unmute. Mute is set on both paths, so raising the
    // volume from 0 brings the sound back without a separate request.
    AppSpeakerSetMute(v < 1);
    AppSpeakerSetVolume(v);
    return APP_UI_CONTINUE;
}

int AppUiSpeakerVolumeSetTest(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    SetSpeakerVolumeSettingValue(v);
    SetSettingUpdate();
    // The step just stored is read back as a volume, and that volume, not v, decides the mute. A
    // step that maps to 0 is therefore silent even if the step itself is above 0.
    const int w = GetSpeakerVolumeValue();
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_SPEAKER_VOLUME_SET_TEST(volume:%d/%d)\n", v, w);
    AppSpeakerSetMute(w < 1);
    AppSpeakerSetVolume(w);
    AppPlayPrompt(kSoundRing, 0);
    return APP_UI_CONTINUE;
}

// The phone's volume preview: the ring at the step's volume, then the
// speaker back as it was.
int AppUiNetworkVolumeTest(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int w = GetSpeakerVolumeValueParam(msg->param1);
    if (w > 0) g_app.volumePreview = 1;
    // The current volume has to be read before the preview changes it. It is restored after
    // AppPlayStopWait returns; restoring it earlier could change the volume under the ring. No
    // setting is written, and volumePreview is cleared at the end even when the preview volume was
    // 0 and never set it.
    const int kept = AppSpeakerGetVolume();
    AppSpeakerSetVolume(w);
    AppPlayPrompt(kSoundRing, 1);
    AppPlayStopWait(0);
    AppSpeakerSetVolume(kept);
    g_app.volumePreview = 0;
    return APP_UI_CONTINUE;
}

// ---------------------------------------------------------------------------
// The display.

int AppUiLcd(SYSTEM_MSG* msg, AppPowerCommand*)
{
    // Off darkens the panel and then stops the live picture; on goes the other way, starting the
    // picture before the panel lights. Switching on does neither if there is no display. The
    // screensaver messages change just the live picture and leave the panel's power alone.
    switch (msg->id) {
        case APP_MSG_ID_UI_LCD_OFF:
            AppLcdSetOn(0);
            AppLiveDisplay(0);
            break;
        case APP_MSG_ID_UI_LCD_ON:
            if (CLcd* lcd = g_driverRefs.lcd; lcd && lcd->IsPresent()) {
                AppLiveDisplay(1);
                lcd->LcdOn();
            }
            break;
        case APP_MSG_ID_UI_SCREENSAVER_OFF:
            AppLiveDisplay(1);
            break;
        default:
            AppLiveDisplay(0);
            break;
    }
    return APP_UI_CONTINUE;
}

int AppUiTempClear(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_TEMP_CLEAR(lcdOn:%d)\n", g_tarskInfo.lcdOn);
    // Lights the panel when lcdOn is 0, and then in drive mode alone; in parking mode the request
    // is logged and the panel left as it is.
    if (g_tarskInfo.lcdOn == 0 && AppIsDriveMode()) AppLcdSetOn(1);
    return APP_UI_CONTINUE;
}

int AppUiTempLcdOff(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_TEMP_LCD_OFF(lcdOn:%d)\n", g_tarskInfo.lcdOn);
    // With lcdOn other than 0 the display is left alone, so this request cannot darken a screen
    // that is meant to be on.
    if (g_tarskInfo.lcdOn == 0) {
        AppLcdSetOn(0);
        AppLiveDisplay(0);
    }
    return APP_UI_CONTINUE;
}

int AppUiBrightnessTest(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const int v = msg->param1;
    if (msg->id == APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST) {
        AppLog(1, "app Ui msg : APP_MSG_ID_UI_LIVE_BRIGHTNESS_TEST(brightness:%d)\n", v);
        // Here param1 is a setting step that is converted to a brightness. A negative result means
        // there is no brightness for the step, and the panel is then not even switched on. The
        // step test further down takes param1 as the brightness itself.
        const int b = GetLCDBrightnessValueParam(v);
        if (b >= 0) {
            AppLcdSetOn(1);
            AppLcdSetBrightness(b);
        }
        return APP_UI_CONTINUE;
    }
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_LIVE_BRIGHTNESS_STEP_TEST(brightness:%d)\n", v);
    AppLcdSetOn(1);
    AppLcdSetBrightness(v);
    return APP_UI_CONTINUE;
}

// Requests the state machine only logs, each with its line (of the first
// parameter, or of the screen's automatic switch-off), and some then pass
// another request on: the mode changes stand for the ignition, a finished
// calibration for the record start. 465 also plays its prompt.
int AppUiGuiLogOnly(SYSTEM_MSG* msg, AppPowerCommand*)
{
    // A row names the message, its log level and format, which value fills the format, and the
    // message to pass on. A format may hold one integer conversion at most, because AppLog gets a
    // single argument; lines without a conversion ignore it.
    struct LogOnly {
        int id;
        int level;
        const char* line;
        bool autoLcdOff;
        int next;  // 0: none
    };
    static const LogOnly kLines[] = {
        {APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP, 1, "app Ui msg : APP_MSG_ID_UI_TEMP_LCD_OFF_LCD_ON_SKIP\n", false, 0},
        {APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI, 1, "app Ui msg : APP_MSG_ID_UI_TEMP_LCD_OFF_NOTI(noti-type:%d)\n", false, 0},
        {APP_MSG_ID_UI_TEMP_POWER_ON, 1, "app Ui msg : APP_MSG_ID_UI_TEMP_POWER_ON\n", false, 0},
        {APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE, 1,
         "app Ui msg : APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_ENABLE(autoLcdOff:%d)\n", true, 0},
        {APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE, 1,
         "app Ui msg : APP_MSG_ID_UI_TEMP_AUTO_LCD_OFF_DISABLE(autoLcdOff:%d)\n", true, 0},
        {APP_MSG_ID_UI_LIVE_ON_TEST, 1, "app Ui msg : APP_MSG_ID_UI_LIVE_ON_TEST\n", false, 0},
        {APP_MSG_ID_UI_LIVE_OFF_TEST, 1, "app Ui msg : APP_MSG_ID_UI_LIVE_OFF_TEST\n", false, 0},
        {APP_MSG_ID_UI_LDWS_ANGLE_TEST, 1, "app Ui msg : APP_MSG_ID_UI_LDWS_ANGLE_TEST(angle:%x)\n", false, 0},
        {APP_MSG_ID_UI_GPS_COLD_START, 1, "app Ui msg : APP_MSG_ID_UI_GPS_COLD_START\n", false, 0},
        {APP_MSG_ID_UI_CLOCK_AUDIO_NOTI, 0, "app Ui msg : APP_MSG_ID_UI_CLOCK_AUDIO_NOTI. clock:%d\n", false, 0},
        {APP_MSG_ID_UI_AI_EVENT_TEST_NOTI, 0, "app Ui msg : APP_MSG_ID_UI_AI_EVENT_TEST_NOTI\n", false, 0},
        {APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI, 0, "app Ui msg : APP_MSG_ID_UI_DRIVE_TIME_AUDIO_NOTI. hour:%d\n", false,
         0},
        {APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI, 1, "app Ui msg : APP_MSG_ID_UI_GOTO_DRIVE_BY_GUI\n", false,
         APP_MSG_ID_UI_BATTERY_ACC_IN},
        {APP_MSG_ID_UI_GOTO_PARK_BY_GUI, 1, "app Ui msg : APP_MSG_ID_UI_GOTO_PARK_BY_GUI\n", false,
         APP_MSG_ID_UI_BATTERY_ACC_OUT},
        {APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START, 0, "app Ui msg : APP_MSG_ID_UI_CALIBRATION_DONE_RECORD_START\n",
         false, APP_MSG_ID_UI_RECORD_START_BY_GUI},
    };
    // The first row with the id wins and ends the handler. An id without a row falls through to
    // the battery cut-off line below and its prompt, so a message newly routed here needs a row of
    // its own.
    for (const LogOnly& l : kLines) {
        if (l.id != msg->id) continue;
        AppLog(l.level, l.line, l.autoLcdOff ? int(g_tarskInfo.autoLcdOff) : msg->param1);
        if (l.next) AppSendUiMsg(l.next);
        return APP_UI_CONTINUE;
    }
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_BAT_CUT_VOLT_UNLIMIT_NOTI\n");
    AppPlayPrompt(kSoundStopGo, 0);
    return APP_UI_CONTINUE;
}

// ---------------------------------------------------------------------------
// GPS receiver.

namespace {

// Without a GPS driver the last known position and speed stay in place; they are not cleared.
void GpsPosition()
{
    if (CGps* gps = g_driverRefs.gps)
        gps->GetPosition(&g_tarskInfo.gpsLatitude, &g_tarskInfo.gpsLongitude, &g_tarskInfo.gpsSpeed);
}

// The callers pass 0 for disconnected or powered off, 1 for connected and 2 for receiving. State,
// position and LED are updated together here, so they do not drift apart.
void GpsStatus(int status)
{
    g_tarskInfo.gpsStatus = status;
    GpsPosition();
    if (CLed* led = g_driverRefs.led) led->SetGpsStatus(status);
}

// The year in the record counts from 2000: 24 gives 2024. The driver's own conversion is
// preferred, and the calendar helper stands in when there is no driver. The result is still UTC;
// GpsTimeSet adds the zone.
void Convert(const GpsRmcRecord& rmc, struct tm* out)
{
    std::memset(out, 0, sizeof *out);
    if (CGps* gps = g_driverRefs.gps) {
        gps->ConvertRMCTime2TM(&rmc, out);
        return;
    }
    *out = BBCalendarTime(2000 + rmc.year, rmc.month, rmc.day, rmc.hour, rmc.minute, rmc.second);
}

// Steps 5 to 8 of a synchronisation that is wanted: the GPS time made
// local by the zone's offset, refused outside 2020 to 2030.
void GpsTimeSet(const GpsRmcRecord& rmc)
{
    const time_t now = Clock_GetSystemTime();
    struct tm gpsTime, old;
    std::memset(&gpsTime, 0, sizeof gpsTime);
    std::memset(&old, 0, sizeof old);
    CGps* gps = g_driverRefs.gps;
    if (gps) gps->GetGPSTime(&gpsTime);
    // The receiver's own time is used if its year is accepted, otherwise the message's record. If
    // the receiver fills in nothing, the zeroed tm_year reads as 1900, which is refused, and the
    // record is used. The old value serves only the log line.
    if (gps && AppClockYearAccepted(gpsTime.tm_year + 1900)) {
        Convert(rmc, &old);
    } else {
        Convert(rmc, &gpsTime);
        Convert(rmc, &old);
    }
    AppLog(0, "GPS Time. Old:%04d/%02d/%02d-%02d:%02d:%02d -> New:%04d/%02d/%02d-%02d:%02d:%02d\n", old.tm_year + 1900,
           old.tm_mon + 1, old.tm_mday, old.tm_hour, old.tm_min, old.tm_sec, gpsTime.tm_year + 1900, gpsTime.tm_mon + 1,
           gpsTime.tm_mday, gpsTime.tm_hour, gpsTime.tm_min, gpsTime.tm_sec);
    // The GPS time is UTC; timegm reads it so whatever the process's zone.
    struct tm utc = gpsTime;
    // timegm may normalise its argument, so it works on a copy and gpsTime stays intact for the
    // log. The offset is in seconds and is added to the count, which carries the date along: 31
    // December 2024 23:30 plus 3600 becomes 1 January 2025 00:30. gmtime_r then splits the sum
    // without adding a zone again.
    const time_t g = timegm(&utc) + GetTimeZoneValue();
    struct tm local;
    std::memset(&local, 0, sizeof local);
    gmtime_r(&g, &local);
    CRtc* rtc = g_driverRefs.rtc;
    if (rtc) {
        struct tm chip;
        std::memset(&chip, 0, sizeof chip);
        rtc->GetRTCTime(&chip);
    }
    AppLog(0, "GPS Time Sync. curr:%ld, gps:%ld, diff:%f\n", long(now), long(g), std::difftime(g, now));
    const int year = local.tm_year + 1900;
    // The year is checked after the offset, as local time can fall in a different year from UTC. A
    // refusal leaves the clock, the adjust timer and the voltage limit untouched.
    if (!AppClockYearAccepted(year)) {
        AppClockYearRefused("GPS Time Sync. but tarsk skip it.", year);
        return;
    }
    // The setters take a pointer to non-const, so they get a copy, and the log line below still
    // prints the time that was worked out here.
    struct tm set = local;
    if (rtc) {
        rtc->SetSystemRtcTime(&set, 1);
        rtc->ClearRtcReset();
    } else {
        AppRtcSetSystemTime(&set);
    }
    AppLog(0, "GPS Time Update. GMT:%04d/%02d/%02d-%02d:%02d:%02d -> LocalTime:%04d/%02d/%02d-%02d:%02d:%02d\n",
           gpsTime.tm_year + 1900, gpsTime.tm_mon + 1, gpsTime.tm_mday, gpsTime.tm_hour, gpsTime.tm_min, gpsTime.tm_sec,
           year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    StartTimer(APP_TIMER_ID_TIME_ADJUST, kAppClockAdjustMs);
    AppBatterySetLowVoltageLimit();
}

}  // namespace

int AppUiGpsState(SYSTEM_MSG* msg, AppPowerCommand*)
{
    switch (msg->id) {
        case APP_MSG_ID_UI_GPS_CONNECT:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_GPS_CONNECT\n");
            GpsStatus(1);
            break;
        case APP_MSG_ID_UI_GPS_DISCONNECT:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_GPS_DISCONNECT\n");
            // Clearing the flag lets the next reception be announced again. A power-off does not
            // clear it, so reception after a mere power-off stays silent.
            g_app.gpsAnnounced = 0;
            if (AppIsDriveMode()) AppPlayPrompt(kSoundGpsDisconnect, 0);
            GpsStatus(0);
            break;
        case APP_MSG_ID_UI_GPS_POWEROFF:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_GPS_POWEROFF\n");
            GpsStatus(0);
            break;
        default:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_GPS_RECEIVE_OK\n");
            GpsStatus(2);
            // The flag is set on the first reception while recording, whatever the mode, but the
            // prompt plays in drive mode alone. A first reception during parking recording
            // therefore uses up the announcement.
            if (g_tarskInfo.recordStatus == 1 && RecorderRecording() && g_app.gpsAnnounced == 0) {
                g_app.gpsAnnounced = 1;
                if (AppIsDriveMode()) AppPlayPrompt(kSoundGpsConnect, 0);
            }
            break;
    }
    return APP_UI_CONTINUE;
}

// The clock from GPS time, once until a time or zone change or the
// four-hour timer asks again. Only a whole record is read.
int AppUiGpsTimeSync(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC\n");
    // The length must match exactly; a shorter or longer block is refused before anything is read
    // from it. The copy into a local record also avoids relying on the alignment of the message
    // data.
    if (!msg->data || msg->param2 != int(sizeof(GpsRmcRecord))) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC - data is invalid.\n");
        return APP_UI_CONTINUE;
    }
    GpsRmcRecord rmc;
    std::memcpy(&rmc, msg->data, sizeof rmc);
    const std::string rule(85, '=');
    AppLog(0, "%s\n", rule.c_str());
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_GPS_TIME_SYNC(%d, %d)\n", GetGPSTimeSyncValue(), int(g_app.gpsTimeSynced));
    AppLog(1, "RMC %02d/%02d/%02d-%02d:%02d:%02d\n", rmc.year, rmc.month, rmc.day, rmc.hour, rmc.minute, rmc.second);
    GpsPosition();
    if (g_app.gpsTimeSynced) {
        AppLog(0, "Already GPS time is synched.\n");
    } else {
        // The mark is set before the option is looked at, so a disabled option also counts as
        // done, and later records log that the time is already synchronised. The position above is
        // refreshed in either case.
        g_app.gpsTimeSynced = 1;
        const int option = GetGPSTimeSyncValue();
        if (option < 1)
            AppLog(0, "GPS Time Sync is cancel because option is disable.(%d)\n", option);
        else
            GpsTimeSet(rmc);
    }
    AppLog(0, "%s\n", rule.c_str());
    return APP_UI_CONTINUE;
}

// ---------------------------------------------------------------------------
// CO2 sensor.

namespace {

void Co2Refresh()
{
    if (CGps* gps = g_driverRefs.gps) gps->GetCo2Info(&g_tarskInfo.co2Info);
}

void Co2Error(int level)
{
    AppLog(-1, "app Ui msg: APP_MSG_ID_UI_CO2_SENSOR_UPDATE ERR: %d\n", level);
}

// The level's announcement and the cycle of its repeats (timer 39).
void Co2Level(int level, bool rose)
{
    // A rise plays the prompt at once, while a fall just changes the pace of the repeats: 1800000
    // ms is 30 minutes at level 2, 1200000 ms is 20 at level 3 and 600000 ms is 10 at level 4.
    // Level 1 and values outside 1 to 4 stop the repeats.
    switch (level) {
        case 1:
            if (!rose) Co2Error(level);
            KillTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT);
            break;
        case 2:
            if (rose) AppPlayPrompt(kSoundCo2Level1, 0);
            StartTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT, 1800000);
            break;
        case 3:
            if (rose) AppPlayPrompt(kSoundCo2Level2, 0);
            StartTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT, 1200000);
            break;
        case 4:
            if (rose) AppPlayPrompt(kSoundCo2Level2, 0);
            StartTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT, 600000);
            break;
        default:
            Co2Error(level);
            KillTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT);
            break;
    }
}

}  // namespace

int AppUiCo2Sensor(SYSTEM_MSG* msg, AppPowerCommand*)
{
    switch (msg->id) {
        case APP_MSG_ID_UI_CO2_SENSOR_DISCONNECT:
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_CO2_SENSOR_DISCONNECT\n");
            // The loss is announced only if the connection was, so a sensor that never got its
            // connect prompt disappears silently.
            if (g_app.co2Announced == 1) {
                g_app.co2Announced = 0;
                AppPlayPrompt(kSoundCo2Disconnect, 0);
            }
            Co2Refresh();
            break;
        case APP_MSG_ID_UI_CO2_SENSOR_READY:
            Co2Refresh();
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_CO2_SENSOR_READY\n");
            // All four conditions must hold before the flag is set. If the sensor becomes ready
            // while parked or before recording runs, the flag stays 0 and a later ready message
            // can still announce it.
            if (g_tarskInfo.recordStatus == 1 && RecorderRecording() && AppIsDriveMode() && g_app.co2Announced == 0) {
                g_app.co2Announced = 1;
                AppPlayPrompt(kSoundCo2Connect, 0);
            }
            break;
        case APP_MSG_ID_UI_CO2_SENSOR_CONNECT:
            Co2Refresh();
            AppLog(1, "app Ui msg : APP_MSG_ID_UI_CO2_SENSOR_CONNECT\n");
            break;
        case APP_MSG_ID_UI_CO2_SENSOR_POWEROFF:
            Co2Refresh();
            break;
        default:
            // The refresh has to come first, because the level is taken from the refreshed block
            // and not from the message, which carries just the direction. Until AppCo2StartTimeout
            // has set co2Sensor_time_out to 1, changes are recorded and logged but not announced.
            Co2Refresh();
            AppLog(1, "app Ui msg: APP_MSG_ID_UI_CO2_SENSOR_UPDATE level: %d, param: %d\n", g_tarskInfo.co2Info.level,
                   int(msg->param1));
            // param1 0: the level rose, 1: it fell.
            if (g_app.co2Sensor_time_out == 1) Co2Level(g_tarskInfo.co2Info.level, msg->param1 == 0);
            break;
    }
    return APP_UI_CONTINUE;
}

// Timer 38: the first announcement of the level once driving has begun;
// timer 39: its repeats.
void AppCo2StartTimeout(void)
{
    AppLog(0, ">>>>> APP_TIMER_ID_CO2_START_TIMEOUT recordMode: %d, co2Sensor_time_out: %d <<<<<\n",
           g_tarskInfo.recordMode, g_app.co2Sensor_time_out);
    // The timer is stopped before the mode is checked, so it fires once even if the unit is no
    // longer driving. In that case co2Sensor_time_out is left as it was.
    KillTimer(APP_TIMER_ID_CO2_START_TIMEOUT);
    if (!AppIsDriveMode()) return;
    g_app.co2Sensor_time_out = 1;
    const int level = g_tarskInfo.co2Info.level;
    if (level >= 2 && level <= 4) {
        // Passing true treats the level as a rise, so a level reached before driving began still
        // gets its prompt, and its repeat cycle starts here.
        Co2Level(level, true);
    } else {
        KillTimer(APP_TIMER_ID_CO2_CYCLE_TIMEOUT);
        Co2Error(level);
    }
}

void AppCo2CycleTimeout(void)
{
    AppLog(0, ">>>>> APP_TIMER_ID_CO2_CYCLE_TIMEOUT recordMode: %d, co2Sensor_time_out: %d <<<<<\n",
           g_tarskInfo.recordMode, g_app.co2Sensor_time_out);
    // The prompt follows the level stored at the moment the timer fires, not the one that started
    // the cycle. The timer itself is neither restarted nor stopped here; its period remains the
    // one Co2Level set.
    if (!AppIsDriveMode() || g_app.co2Sensor_time_out != 1) return;
    switch (g_tarskInfo.co2Info.level) {
        case 1:
            break;
        case 2:
            AppPlayPrompt(kSoundCo2Level1, 0);
            break;
        case 3:
        case 4:
            AppPlayPrompt(kSoundCo2Level2, 0);
            break;
        default:
            Co2Error(g_tarskInfo.co2Info.level);
            break;
    }
}
