/*
 * Turns a language block and a sound id into the path of a WAV file. All the paths are built
 * together on the first valid lookup and kept for the life of the process, so callers can hold the
 * returned pointer. The directory depends on the id range as well as on the language, which makes
 * the position of a name in the list significant.
 */
#include "sound_table.h"

#include <string>

namespace {

const char kWavDir[] = "/mnt/blackbox/res/orbelin_wifi_no_lcd/wav/";
const char kUpgradeDir[] = "/mnt/blackbox/upgrade/";
// Indexed by block, so the order must follow the SOUND_BLOCK_ values.
const char* const kLanguageDir[kSoundBlockCount] = {"eng", "chi", "jap", "kor"};

const char* const kSoundNames[kSoundIdCount] = {
    "start_system",
    "turn_off",
    "system_reset",
    "init_system",
    "start_drive",  // 0
    "start_park",
    "stop_record",
    "park_event",
    "no_sd",
    "not_support",  // 5
    "sd_error",
    "need_format",
    "need_format2",
    "sd_format",
    "primary_error",  // 10
    "secondary_error",
    "format_alarm",
    "upgrade",
    "fcws",
    "ldws",  // 15
    "stop_go",
    "high_temp",
    "battary_cut",
    "gps_connect",
    "gps_disconnect",  // 20
    "rear_connect",
    "rear_disconnect",
    "reset_for_park",
    "reset_for_drive",
    "lcd_protect",  // 25
    "sd_reverse",
    "voice_on",
    "voice_off",
    "system_error",
    "front_error",  // 30
    "rear_error",
    "sd_format_request",
    "sd_format_complete",
    "speaker_on",
    "speaker_off",  // 35
    "wifi_on",
    "wifi_off",
    "upgrade_fail",
    "upgrade_ok",
    "upgrade_progress",  // 40
    "sd_format_fail",
    "factory",
    "factory_kor",
    "ring",
    "shutter",  // 45
    "power_off_ring",
    "alive",
    "error",
    "touch",
    "touch",  // 50
    "WAV_BCSND",
    "1KHz",
    "start_record",
    "start_manual",
    "end_manual",  // 55
    "during_manual",
    "no_rear",
    "popup",
    "rtc_check",
    "gps_activate",  // 60
    "adas_stop",
    "check_rear",
    "no_rear",
    "safe_drive",
    "start_record",  // 65
    "setting_change",
    "wifi_app_connect",
    "wifi_app_disconnect",
    "play_mode",
    "wifi_app_timeout",  // 70
    "wifi_init",
    "with_rear",
    "spk_0",
    "spk_1",
    "spk_2",  // 75
    "spk_3",
    "spk_4",
    "clock_01",
    "clock_02",
    "clock_03",  // 80
    "clock_04",
    "clock_05",
    "clock_06",
    "clock_07",
    "clock_08",  // 85
    "clock_09",
    "clock_10",
    "clock_11",
    "clock_12",
    "hour_02",  // 90
    "hour_04",
    "hour_06",
    "co2_connect",
    "co2_disconnect",
    "co2_1",  // 95
    "co2_2",
    "network_connect_success",
    "network_connect_fail",
    "network_send_start",
    "network_send_success",  // 100
    "network_send_fail",
    "start_system",
    "touch",
    "popup",
    "upgrade",  // 105
    "complete_reboot",
    "system_reset",
    "park_motion",
    "park_timelapse",
    "motion_event",  // 110
    "timelapse_event",
    "sd_folder_full",
    "on_autopark",
    "off_autopark",
    "traffic",  // 115
    "rcws",
    "fcws_effect",
    "rcws_effect",
    "fvsa_effect",
    "ldws_effect",  // 120
    "pd_effect",    // 125
};

std::string BuildPath(int block, int id)
{
    // The driving-assistance effect sounds exist in Korean only.
    if (id >= 121 && block != SOUND_BLOCK_KOR) return std::string();
    const std::string name = std::string(kSoundNames[id]) + ".wav";
    // Ids 106 to 111 run from the second "start_system" to the second "system_reset". They repeat
    // names used earlier, and the directory tells them apart: id 0 in English is
    // wav/eng/start_system.wav, id 106 is upgrade/eng/start_system.wav.
    if (id >= 106 && id <= 111) return std::string(kUpgradeDir) + kLanguageDir[block] + "/" + name;
    // These are "on_autopark" and "off_autopark", whose Korean files lie directly in the wav
    // directory, not in kor/.
    if (block == SOUND_BLOCK_KOR && (id == 117 || id == 118)) return kWavDir + name;
    return std::string(kWavDir) + kLanguageDir[block] + "/" + name;
}

struct SoundTable {
    std::string path[kSoundBlockCount][kSoundIdCount];
    SoundTable()
    {
        for (int b = 0; b < kSoundBlockCount; ++b)
            for (int id = 0; id < kSoundIdCount; ++id) path[b][id] = BuildPath(b, id);
    }
};

const SoundTable& Table()
{
    // A function-local static is built once even when several threads make the first call
    // together.
    static const SoundTable table;
    return table;
}

}  // namespace

int SoundBlockOfLanguage(int language)
{
    switch (language) {
        case 1:
            return SOUND_BLOCK_ENG;
        case 2:
            return SOUND_BLOCK_CHI;
        case 3:
            return SOUND_BLOCK_JAP;
        default:
            return SOUND_BLOCK_KOR;
    }
}

// An empty string means either an index out of range or a sound that the language does not have,
// such as id 121 in English.
const char* SoundTablePath(int block, int soundId)
{
    if (block < 0 || block >= kSoundBlockCount || soundId < 0 || soundId >= kSoundIdCount) return "";
    return Table().path[block][soundId].c_str();
}
