/*
 * Carries the unit's settings to and from a flat DEVICE_CONFIGURATION record, and keeps a few
 * related jobs beside that: factory reset, UI and HTTP daemon messages, and a file size lookup.
 * Get fills the record from the settings, Verify names the first kind of change a record would
 * bring, and Set stores it. Verify compares with the settings still in force, so it has to run
 * before Set to see a difference. In Verify and Set a negative number means the field is left
 * alone, and values pass the same range check before they count.
 */
#include "app_net_config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app_card_files.h"
#include "app_clock.h"
#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_send.h"
#include "app_state.h"
#include "bbclock.h"
#include "bbroot.h"
#include "card_fs.h"
#include "ipc_ids.h"
#include "settings_access.h"
#include "system_msg.h"
#include "timer_service.h"

namespace {

constexpr const char* kApConfig = "/mnt/userdata/network_ap.cfg";
constexpr const char* kApChannelConfig = "/mnt/userdata/network_ap_channel.cfg";
constexpr const char* kDashes = "-----------------------------\n";

// The time field as text: at most 31 characters, whether or not the phone
// ended it.
struct TimeText {
    char text[sizeof(DEVICE_CONFIGURATION::time)];
    explicit TimeText(const DEVICE_CONFIGURATION& c)
    {
        // The scan stops one byte short of the field, which leaves room for the terminator in a
        // buffer of the same size.
        const size_t n = strnlen(c.time, sizeof c.time - 1);
        std::memcpy(text, c.time, n);
        text[n] = '\0';
    }
};

// Only the first byte decides: 0 is an empty field and 255 is what a field filled with -1 bytes
// holds, so both mean no time was sent. Text such as "2024-..." starts with '2', which is 50, and
// counts as given. The cast to unsigned keeps the range test the same whether or not plain char is
// signed.
bool TimeGiven(const DEVICE_CONFIGURATION& c)
{
    const unsigned char first = static_cast<unsigned char>(c.time[0]);
    return first >= 1 && first <= 254;
}

// Night vision is the last of the four bytes that GetSensorSettingValue writes for index 0. Get
// and Verify both read it through here, so the value sent out and the value compared come from the
// same place.
int NightVisionValue()
{
    uint8_t sensor[4];
    GetSensorSettingValue(0, sensor);
    return sensor[3];
}

// The field logs of the three operations, in their fixed order.
void LogFields(const char* word, const DEVICE_CONFIGURATION& c, bool set)
{
    const bool own = std::strcmp(word, "Get") != 0;  // Set and Verify
    // The record's time may lack a terminator, so the %s below must print this copy and not
    // c.time.
    const TimeText time(c);
    AppLog(0, "%s", kDashes);
    AppLog(0, "%s NetDevice videoBitrate :%d\n", word, c.videobitrate);
    AppLog(0, "%s NetDevice voltagelimit :%d\n", word, c.voltagelimit);
    AppLog(0, "%s NetDevice parkrectime  :%d\n", word, c.parkrectime);
    AppLog(0, "%s NetDevice infsensorsen :%d\n", word, c.infsensorsen);
    AppLog(0, "%s NetDevice parksensorsen:%d\n", word, c.parksensorsen);
    AppLog(0, "%s NetDevice frontmotionsensoren:%d\n", word, c.frontmotionsensoren);
    AppLog(0, "%s NetDevice rearmotionsensoren:%d\n", word, c.rearmotionsensoren);
    AppLog(0, "%s NetDevice audiorec     :%d\n", word, c.audiorec);
    AppLog(0, "%s NetDevice speakerVolume:%d\n", word, c.speakervolume);
    AppLog(0, "%s NetDevice timeregion   :%d\n", word, c.timeregion);
    AppLog(0, "%s NetDevice time         :%s\n", word, time.text);
    AppLog(0, "%s NetDevice memoryAssign :%d\n", word, c.memoryassign);
    AppLog(0, "%s NetDevice language     :%d\n", word, c.language);
    AppLog(0, "%s NetDevice secureled    :%d\n", word, c.secureled);
    AppLog(0, "%s NetDevice speedunit    :%d\n", word, c.speedunit);
    // Get's layout differs from that of Set and Verify: other spacing on this line and on
    // sleepmode, and no second row of dashes.
    if (own) {
        AppLog(0, "%s NetDevice wifionauto    :%d\n", word, c.wifionauto);
        AppLog(0, "%s", kDashes);
    } else {
        AppLog(0, "%s NetDevice wifionauto   :%d\n", word, c.wifionauto);
    }
    AppLog(0, "%s NetDevice audioguide   :%d\n", word, c.audioguide);
    AppLog(0, "%s NetDevice parkmode     :%d\n", word, c.parkmode);
    AppLog(0, "%s NetDevice timelapse    :%d\n", word, c.timelapse);
    AppLog(0, "%s NetDevice drvtimelapse :%d\n", word, c.drvtimelapse);
    AppLog(0, "%s NetDevice alertevent   :%d\n", word, c.alertevent);
    AppLog(0, "%s NetDevice ldws         :%d\n", word, c.ldws);
    AppLog(0, "%s NetDevice stopngo      :%d\n", word, c.stopngo);
    AppLog(0, "%s NetDevice summertime   :%d\n", word, c.summertime);
    AppLog(0, "%s NetDevice hdr          :%d\n", word, c.hdr);
    if (set) AppLog(0, "%s NetDevice nightvision  :%d\n", word, c.nightvision);
    if (own)
        AppLog(0, "%s NetDevice sleepmode :%d\n", word, c.sleepmode);
    else
        AppLog(0, "%s NetDevice sleepmode\t:%d\n", word, c.sleepmode);
}

// A field is given when it is not negative and its setting can take it; a
// value the store would refuse counts as not given (logged), so that it can
// neither ask for a change nor, for the bitrate, a card format.
bool Given(const char* word, const char* label, int value, int settingId)
{
    // A negative value is the ordinary way to leave a field out, so it is dropped without a log
    // line; only a value the setting refuses is logged. For example, -1 returns here in silence.
    if (value < 0) return false;
    if (SettingValueAllowed(settingId, value)) return true;
    AppLog(-1, "%s NetDevice %s:%d is outside the setting's range: not given\n", word, label, value);
    return false;
}

// A given time zone or summer time that differs from the setting: the GPS
// time is taken again.
void RetryWhenChanged(const char* label, int value, int settingId, int current, const char* what)
{
    // Verify tests these two fields again in its table, so a refused value can be logged twice for
    // one record.
    if (!Given("Verify", label, value, settingId) || value == current) return;
    AppLog(-1, "AppVerifyNetDeviceConfig GPS Time Sync Retry. %s is changed(%d)\n", what, value);
    AppGpsRetryTimeSync();
}

// The GPS retry is asked for only when the clock accepts the text; otherwise nothing happens. The
// caller has already checked with TimeGiven that there is a time.
void SetTime(const DEVICE_CONFIGURATION& c)
{
    const TimeText time(c);
    if (!AppClockSetFromText(time.text)) return;
    AppLog(-1, "AppSetNetDeviceConfig GPS Time Sync Retry. System Time is changed\n");
    AppGpsRetryTimeSync();
}

// Returns 1 when the file was there and its removal was asked for, and 0 when there was nothing to
// remove; a 1 does not prove that the removal succeeded. The existence check needs the path mapped
// by BBPath, while the removal call is given the unit path.
int RemoveUserFile(const char* unitPath)
{
    if (access(BBPath(unitPath).c_str(), F_OK) != 0) return 0;
    AppRemoveFileLogged(unitPath, "clear file");
    return 1;
}

// Posts a UI message with its own copy of the data, so the caller may reuse or free its buffer on
// return. The message goes out in every case: with null data, or when the allocation fails, it
// carries a null pointer and length 0. The block is not freed here; it leaves with the message.
void PostCopy(int id, const void* data, int length)
{
    if (!data) {
        SystemMessagePost(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
        return;
    }
    // The extra byte is not counted in the posted length: the name "a.bin" gives length 5 in a
    // block of 6, whose last byte stays zero.
    void* block = bbMemAlloc(length + 1);  // zeroed: a name stays terminated
    if (block) std::memcpy(block, data, size_t(length));
    SystemMessagePost(APP_MSG_TYPE_UI, id, 0, block ? length : 0, block);
}

}  // namespace

// Fills the whole record and returns 1, or returns 0 for a null record. The getters must stay the
// same as those Verify compares with, arguments included; otherwise a record sent back unchanged
// would look like a change.
int AppGetNetDeviceConfig(DEVICE_CONFIGURATION* record)
{
    if (!record) return 0;
    DEVICE_CONFIGURATION& c = *record;
    c.videobitrate = GetNetRecordVideoBitrateSettingValue();
    c.audiorec = GetVoiceRecordValue();
    c.audioguide = GetVoiceMentValue();
    c.memoryassign = GetNetMemorySpaceAssignRatioSettingValue();
    c.speakervolume = GetSpeakerVolumeSettingValue();
    c.alertevent = GetEventSoundValue(1, 1);
    c.voltagelimit = GetNetLowBatteryVoltageSettingValue(12);
    c.infsensorsen = GetNetGSesorSensitivitySettingValue(0);
    c.parksensorsen = GetNetGSesorSensitivitySettingValue(1);
    c.language = GetLanguageTypeValue();
    c.parkrectime = GetNetParkOffTimeSettingValue();
    c.parkmode = GetNetAutoParkValue();
    c.frontmotionsensoren = GetNetMotionThresoldSettingValue(0);
    c.rearmotionsensoren = GetNetMotionThresoldSettingValue(1);
    c.timelapse = GetParkTypeValueNoLcdModel();
    c.drvtimelapse = GetDriveTypeValue();
    c.ldws = GetAdasTypeValue(SETTING_ID_ADAS_LDWS);
    c.stopngo = GetAdasTypeValue(SETTING_ID_ADAS_STOP_GO);
    c.secureled = GetSecurityLedValue(0);
    c.speedunit = GetGpsSpeedTypeValue();
    c.timeregion = GetNetTimeZoneSettingValue();
    c.wifionauto = GetWifiOnOffValue();
    c.summertime = GetSummerTimeValue();
    c.hdr = GetFrontWDRValue();
    c.nightvision = NightVisionValue();
    c.speedcam = GetSpeedcamSettingValue();
    struct tm now;
    // Cleared first so that a field the clock call leaves alone still prints a fixed value; an
    // untouched struct would give 1900-01-00 00:00:00.
    std::memset(&now, 0, sizeof now);
    Clock_GetSystemTimeTM(&now);
    // Formatted in a buffer any field values fit; the record keeps 31 characters.
    char time[80];
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
    // 2024-01.
    const int n = snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                           now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    std::memset(c.time, 0, sizeof c.time);
    // An ordinary time is 19 characters and is copied whole. The clamp turns a negative snprintf
    // result into 0 and limits a long one to one byte less than the field, so the last byte stays
    // zero from the memset.
    std::memcpy(c.time, time, size_t(std::min(std::max(n, 0), int(sizeof c.time) - 1)));
    c.sleepmode = GetSleepMode();
    // Overwrites whatever the caller's buffer held, so that no stale bytes go out with the record.
    for (int32_t& w : c.reserved140) w = -1;
    LogFields("Get", c, false);
    return 1;
}

// Stores no settings, but is not free of effects: it logs the record and may ask for a new GPS
// time sync. The result is the answer of the first field that differs, or APP_NET_CONFIG_NONE for
// a null record or when nothing differs.
int AppVerifyNetDeviceConfig(const DEVICE_CONFIGURATION* record)
{
    if (!record) return APP_NET_CONFIG_NONE;
    const DEVICE_CONFIGURATION& c = *record;
    LogFields("Verify", c, false);
    const char* w = "Verify";

    // These two run ahead of the tables because the search below stops at its first difference; a
    // changed bitrate would otherwise keep a changed time zone from asking for the retry.
    RetryWhenChanged("timeregion", c.timeregion, SETTING_ID_NET_TIME_ZONE, GetNetTimeZoneSettingValue(),
                     "GMT Time Zone");
    RetryWhenChanged("summertime", c.summertime, SETTING_ID_SUMMER_TIME, GetSummerTimeValue(), "Summer Time");

    // The first difference decides, in this order.
    struct Check {
        const char* label;
        int value;
        int settingId;
        // The setting's value at the moment the table is built, before any row is tested.
        int current;
        // What Verify returns when this row is the first to differ.
        int answer;
    };
    // Bitrate, memory and HDR have answers of their own, so they must stay ahead of the rows that
    // answer APPLY, or a lesser change would hide them. When bitrate and language both differ the
    // answer is BITRATE; when memory and HDR both differ it is MEMORY.
    const Check before[] = {
        {"videoBitrate", c.videobitrate, SETTING_ID_REC_DEFINITION, GetNetRecordVideoBitrateSettingValue(),
         APP_NET_CONFIG_BITRATE},
        {"memoryAssign", c.memoryassign, SETTING_ID_SD_ALLOCATION, GetNetMemorySpaceAssignRatioSettingValue(),
         APP_NET_CONFIG_MEMORY},
        {"hdr", c.hdr, SETTING_ID_FRONT_WDR, GetFrontWDRValue(), APP_NET_CONFIG_HDR},
        {"nightvision", c.nightvision, SETTING_ID_NIGHT_VISION, NightVisionValue(), APP_NET_CONFIG_APPLY},
        {"speakerVolume", c.speakervolume, SETTING_ID_SPEAKER_VOLUME, GetSpeakerVolumeSettingValue(),
         APP_NET_CONFIG_APPLY},
        {"audiorec", c.audiorec, SETTING_ID_VOICE_RECORD, GetVoiceRecordValue(), APP_NET_CONFIG_APPLY},
        {"audioguide", c.audioguide, SETTING_ID_VOICE_MENT, GetVoiceMentValue(), APP_NET_CONFIG_APPLY},
        {"voltagelimit", c.voltagelimit, SETTING_ID_CUTOFF_VOLT, GetNetLowBatteryVoltageSettingValue(12),
         APP_NET_CONFIG_APPLY},
        {"infsensorsen", c.infsensorsen, SETTING_ID_GSENSOR_DRIVE, GetNetGSesorSensitivitySettingValue(0),
         APP_NET_CONFIG_APPLY},
        {"parksensorsen", c.parksensorsen, SETTING_ID_GSENSOR_PARK, GetNetGSesorSensitivitySettingValue(1),
         APP_NET_CONFIG_APPLY},
        {"language", c.language, SETTING_ID_LANGUAGE, GetLanguageTypeValue(), APP_NET_CONFIG_APPLY},
        {"parkrectime", c.parkrectime, SETTING_ID_PARK_OFF_TIME, GetNetParkOffTimeSettingValue(), APP_NET_CONFIG_APPLY},
        {"parkmode", c.parkmode, SETTING_ID_AUTO_PARK, GetNetAutoParkValue(), APP_NET_CONFIG_APPLY},
        {"frontmotionsensoren", c.frontmotionsensoren, SETTING_ID_FRONT_MOTION, GetNetMotionThresoldSettingValue(0),
         APP_NET_CONFIG_APPLY},
        {"rearmotionsensoren", c.rearmotionsensoren, SETTING_ID_REAR_MOTION, GetNetMotionThresoldSettingValue(1),
         APP_NET_CONFIG_APPLY},
        {"timelapse", c.timelapse, SETTING_ID_PARK_TIMELAPSE, GetParkTypeValueNoLcdModel(), APP_NET_CONFIG_APPLY},
        {"alertevent", c.alertevent, SETTING_ID_EVENT_SOUND, GetEventSoundValue(1, 1), APP_NET_CONFIG_APPLY},
        {"ldws", c.ldws, SETTING_ID_ADAS_LDWS, GetAdasTypeValue(SETTING_ID_ADAS_LDWS), APP_NET_CONFIG_APPLY},
        {"stopngo", c.stopngo, SETTING_ID_ADAS_STOP_GO, GetAdasTypeValue(SETTING_ID_ADAS_STOP_GO),
         APP_NET_CONFIG_APPLY},
        {"timeregion", c.timeregion, SETTING_ID_NET_TIME_ZONE, GetNetTimeZoneSettingValue(), APP_NET_CONFIG_APPLY},
        {"summertime", c.summertime, SETTING_ID_SUMMER_TIME, GetSummerTimeValue(), APP_NET_CONFIG_APPLY},
    };
    // These rows are tested after the time. Since they all answer APPLY, as a given time does, the
    // time can only spare them the test, not alter the result.
    const Check after[] = {
        {"secureled", c.secureled, SETTING_ID_SECURITY_LED_DRIVE, GetSecurityLedValue(0), APP_NET_CONFIG_APPLY},
        {"speedunit", c.speedunit, SETTING_ID_SPEED_UNIT, GetGpsSpeedTypeValue(), APP_NET_CONFIG_APPLY},
        {"wifionauto", c.wifionauto, SETTING_ID_WIFI_AUTO_ON, GetWifiOnOffValue(), APP_NET_CONFIG_APPLY},
        {"drvtimelapse", c.drvtimelapse, SETTING_ID_DRIVE_TIMELAPSE, GetDriveTypeValue(), APP_NET_CONFIG_APPLY},
        {"speedcam", c.speedcam, SETTING_ID_SPEED_CAMERA, GetSpeedcamSettingValue(), APP_NET_CONFIG_APPLY},
        {"sleepmode", c.sleepmode, SETTING_ID_SLEEP_MODE, GetSleepMode(), APP_NET_CONFIG_APPLY},
    };
    int answer = APP_NET_CONFIG_NONE;
    // The test of answer comes first, so once a row has decided, later rows are neither compared
    // nor logged as refused. The capture is by reference because the loops below change answer
    // between calls.
    auto differs = [&](const Check& k) {
        return answer == APP_NET_CONFIG_NONE && Given(w, k.label, k.value, k.settingId) && k.value != k.current;
    };
    for (const Check& k : before)
        if (differs(k)) answer = k.answer;
    // The time is not compared with the clock: being given is enough. A record just filled by Get,
    // whose time is set, therefore answers APPLY even when no setting differs.
    if (answer == APP_NET_CONFIG_NONE && TimeGiven(c)) answer = APP_NET_CONFIG_APPLY;
    for (const Check& k : after)
        if (differs(k)) answer = k.answer;
    return answer;
}

// Returns 0 only for a null record. A 1 does not say that every field was taken: a refused value
// appears in the log and its setting keeps the old value.
int AppSetNetDeviceConfig(const DEVICE_CONFIGURATION* record)
{
    if (!record) return 0;
    const DEVICE_CONFIGURATION& c = *record;
    LogFields("Set", c, true);
    // Each given field is stored in its setting, in this order; the
    // security LED's value serves DRIVE and PARK.
    struct Field {
        const char* label;
        int value;
        int settingId;
    };
    // A new record field needs a row here to be stored, a row in Verify to be noticed, and a
    // getter in Get to be reported.
    const Field fields[] = {
        {"videoBitrate", c.videobitrate, SETTING_ID_REC_DEFINITION},
        {"memoryAssign", c.memoryassign, SETTING_ID_SD_ALLOCATION},
        {"speakerVolume", c.speakervolume, SETTING_ID_SPEAKER_VOLUME},
        {"audiorec", c.audiorec, SETTING_ID_VOICE_RECORD},
        {"audioguide", c.audioguide, SETTING_ID_VOICE_MENT},
        {"infsensorsen", c.infsensorsen, SETTING_ID_GSENSOR_DRIVE},
        {"parksensorsen", c.parksensorsen, SETTING_ID_GSENSOR_PARK},
        {"language", c.language, SETTING_ID_LANGUAGE},
        {"parkrectime", c.parkrectime, SETTING_ID_PARK_OFF_TIME},
        {"voltagelimit", c.voltagelimit, SETTING_ID_CUTOFF_VOLT},
        {"parkmode", c.parkmode, SETTING_ID_AUTO_PARK},
        {"frontmotionsensoren", c.frontmotionsensoren, SETTING_ID_FRONT_MOTION},
        {"rearmotionsensoren", c.rearmotionsensoren, SETTING_ID_REAR_MOTION},
        {"timelapse", c.timelapse, SETTING_ID_PARK_TIMELAPSE},
        {"drvtimelapse", c.drvtimelapse, SETTING_ID_DRIVE_TIMELAPSE},
        {"alertevent", c.alertevent, SETTING_ID_EVENT_SOUND},
        {"ldws", c.ldws, SETTING_ID_ADAS_LDWS},
        {"stopngo", c.stopngo, SETTING_ID_ADAS_STOP_GO},
        {"secureled", c.secureled, SETTING_ID_SECURITY_LED_DRIVE},
        {"speedunit", c.speedunit, SETTING_ID_SPEED_UNIT},
        {"wifionauto", c.wifionauto, SETTING_ID_WIFI_AUTO_ON},
        {"timeregion", c.timeregion, SETTING_ID_NET_TIME_ZONE},
        {"summertime", c.summertime, SETTING_ID_SUMMER_TIME},
        {"sleepmode", c.sleepmode, SETTING_ID_SLEEP_MODE},
        {"hdr", c.hdr, SETTING_ID_FRONT_WDR},
        {"nightvision", c.nightvision, SETTING_ID_NIGHT_VISION},
        {"speedcam", c.speedcam, SETTING_ID_SPEED_CAMERA},
    };
    for (const Field& f : fields) {
        // A partial record is fine: if speakervolume is the only number not negative, only that
        // setting is written.
        if (!Given("Set", f.label, f.value, f.settingId)) continue;
        (void)SaveSettingValue(f.settingId, f.value);
        // PARK has no row of its own, so it is written here, and only when the LED field was
        // given.
        if (f.settingId == SETTING_ID_SECURITY_LED_DRIVE) (void)SaveSettingValue(SETTING_ID_SECURITY_LED_PARK, f.value);
    }
    // Runs after the loop, so a time zone or summer time from the same record has been handed to
    // the store before the clock is set and the GPS retry asked for.
    if (TimeGiven(c)) SetTime(c);
    // This and the save below run even when the record gave no field at all.
    SetSettingUpdate();
    AppSettingSaveWhenCardReady();
    return 1;
}

// Restores the defaults but carries the time zone over, and removes both access point files.
// Returns 1 when the reset changed the bitrate or the memory assignment, and 0 when both already
// had their default values.
int AppFactoryReset(void)
{
    // Both must be read before MakeDefaultSetting overwrites them, since the result compares them
    // with the new values.
    const int bitrate = GetSettingValue(SETTING_ID_REC_DEFINITION);
    const int memory = GetSettingValue(SETTING_ID_SD_ALLOCATION);
    AppLog(0, "FACTORY RESET(videoBitrate:%d, memoryAssign:%d)\n", bitrate, memory);
    AppRemoveNetworkApConfig();
    AppRemoveNetworkApChannelConfig();
    // Read before the defaults are made and put back before the save, so the saved settings hold
    // the user's zone.
    const int zone = GetNetTimeZoneSettingValue();
    MakeDefaultSetting();
    SetNetTimeZoneSettingValue(zone);
    AppSettingSaveWhenCardReady();
    return GetSettingValue(SETTING_ID_REC_DEFINITION) != bitrate || GetSettingValue(SETTING_ID_SD_ALLOCATION) != memory
               ? 1
               : 0;
}

int AppRemoveNetworkApConfig(void)
{
    return RemoveUserFile(kApConfig);
}

int AppRemoveNetworkApChannelConfig(void)
{
    return RemoveUserFile(kApChannelConfig);
}

int AppSendNetReadyStatus(int status)
{
    AppLog(0, "NET ready status (%d)\n", status);
    // A fixed 32-bit copy keeps the payload at four bytes whatever the width of int.
    const int32_t v = status;
    return AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_POSTSTATUS, int(sizeof v), &v);
}

// A null name posts a message without data. An empty name also has length 0 but, if the allocation
// succeeds, comes with a block holding just the terminator.
void AppSendFirmUpMsg(int id, const char* name)
{
    AppLog(3, "APP_MSG_TYPE_UI Firm Up:%d, filename:%s\n", id, name ? name : "");
    PostCopy(id, name, name ? int(std::strlen(name)) : 0);
}

// Copies DEVICE_CONFIGURATION_SIZE bytes, so a record that is not null must be at least that long;
// a null one posts the id alone.
void AppSendNetConfigMsg(int id, const DEVICE_CONFIGURATION* record)
{
    AppLog(3, "APP_MSG_TYPE_UI Net Config:%d\n", id);
    PostCopy(id, record, DEVICE_CONFIGURATION_SIZE);
}

// Reports the size of the first file ending in .SYS or .avi directly inside one recording folder,
// and returns 1 if there is one. readdir promises no order, so with files of different sizes any
// of them may be the one reported. The out pointer may be null when only the presence of such a
// file matters.
int AppGetFixedFileSize(int card, int type, int64_t* out)
{
    static const char* const kFolders[] = {"INF", "EVENT", "PARK", "USER"};
    // Set before the first check so that each return of 0 leaves a size of 0 behind.
    if (out) *out = 0;
    if (type < 1 || type > 4) {
        AppLog(-1, "type error - %d\n", type);
        return 0;
    }
    // Type counts from 1 and the folder table from 0: card 0 with type 2 gives /mnt/mmc/EVENT,
    // card 1 with type 1 gives /mnt/mmc1/INF.
    const std::string folder = std::string(card > 0 ? "/mnt/mmc1" : "/mnt/mmc") + "/" + kFolders[type - 1];
    const std::string host = BBPath(folder);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        AppLog(-1, "folder  - %s is not exist.\n", folder.c_str());
        return 0;
    }
    DIR* dir = opendir(host.c_str());
    if (!dir) {
        AppLog(-1, "folder open error - %s\n", folder.c_str());
        return 0;
    }
    AppLog(1, "folder  - %s\n", folder.c_str());
    int found = 0;
    while (struct dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const std::string path = host + "/" + e->d_name;
        struct stat fs;
        // lstat describes the entry itself and does not follow a symbolic link. An entry that
        // cannot be read is still logged below and then passed over.
        const bool statable = lstat(path.c_str(), &fs) == 0;
        if (statable && S_ISDIR(fs.st_mode)) {
            AppLog(3, "%s/%s subfolder skip\n", folder.c_str(), e->d_name);
            continue;
        }
        AppLog(3, "insert - %s\n", e->d_name);
        // Only the text after the last dot counts, and case matters: a.b.avi matches, a.AVI does
        // not. A name without a dot gives null, which must be tested before dot + 1 is used.
        const char* dot = std::strrchr(e->d_name, '.');
        if (!dot || !statable || (std::strcmp(dot + 1, "SYS") != 0 && std::strcmp(dot + 1, "avi") != 0)) continue;
        if (out) *out = int64_t(fs.st_size);
        AppLog(1, "fixed size = %d bytes\n", int(fs.st_size));
        found = 1;
        break;
    }
    // Both a match and the end of the listing lead here, so the directory is closed either way.
    closedir(dir);
    return found;
}
