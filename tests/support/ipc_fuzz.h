// Hostile records for the unit's message queues. The ids the supervisor
// (type 1000) and the recorder (types 4000 and 7000) read a payload for,
// with the size of what they read, and a generator of random records from a
// fixed seed for those types and the link manager's (9000).
//
// Some ids are commands the unit obeys by design whatever their payload
// says (restart, format, power, the recorder's start and stop, the queues'
// own end): of those with a payload only the short forms are sent, and those
// without one never. What a sender may command is no payload's fault; what a
// payload may do is what is tested.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "ipc_service.h"
#include "network_info.h"
#include "quonta_info.h"
#include "recordings.h"
#include "sandbox.h"

namespace bbtest {

struct PayloadId {
    int type;
    int id;
    int need;          // bytes its handler reads
    const char* name;  // as its refusal line names it
    bool command;      // a command whatever its payload: only short forms are sent
    bool empty;        // it may come without a payload (a report without its file or block)
};

// Every id of the supervisor and the recorder whose handler reads a payload.
inline const std::vector<PayloadId>& PayloadIds()
{
    static const std::vector<PayloadId> ids = [] {
        std::vector<PayloadId> v;
        auto tarsk = [&v](int id, int need, const char* name, bool command = false, bool empty = false) {
            v.push_back({IPC_MSG_TYPE_TARSK, id, need, name, command, empty});
        };
        // int32 parameters
        for (const auto& p : std::vector<std::pair<int, const char*>>{
                 {1005, "IPC_MSG_ID_TARSK_SD_FORMAT_NOTI"},
                 {1013, "IPC_MSG_ID_TARSK_TEMP_LCD_OFF_NOTI"},
                 {1025, "IPC_MSG_ID_TARSK_PARK_START_NOTI"},
                 {1033, "IPC_MSG_ID_TARSK_VOICE_SETTING_CHANGE"},
                 {1034, "IPC_MSG_ID_TARSK_VOICE_MENT_CHANGE"},
                 {1035, "IPC_MSG_ID_TARSK_EVENT_SOUND_CHANGE"},
                 {1036, "IPC_MSG_ID_TARSK_EFFECT_SOUND_CHANGE"},
                 {1037, "IPC_MSG_ID_TARSK_WARNING_SETTING_CHANGE"},
                 {1038, "IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE"},
                 {1039, "IPC_MSG_ID_TARSK_PIP_TYPE_CHANGE_TEST"},
                 {1040, "IPC_MSG_ID_TARSK_PIP_POSITION_CHANGE"},
                 {1041, "IPC_MSG_ID_TARSK_PLAY_LIST_TYPE_CHANGE"},
                 {1044, "IPC_MSG_ID_TARSK_PARKOFF_CHANGE"},
                 {1045, "IPC_MSG_ID_TARSK_START_LIVE_CHANGE"},
                 {1047, "IPC_MSG_ID_TARSK_EXIT_PLAY"},
                 {1050, "IPC_MSG_ID_TARSK_EXIT_SETTING"},
                 {1051, "IPC_MSG_ID_TARSK_EXIT_SETTING_LIVE"},
                 {1057, "IPC_MSG_ID_TARSK_VOLTAGE_DISPLAY_CHANGE"},
                 {1066, "IPC_MSG_ID_TARSK_SPEAKER_VOLUME_TEST"},
                 {1067, "IPC_MSG_ID_TARSK_SPEAKER_VOLUME"},
                 {1068, "IPC_MSG_ID_TARSK_SPEAKER_VOLUME_SET_TEST"},
                 {1071, "IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_TEST"},
                 {1072, "IPC_MSG_ID_TARSK_LIVE_BRIGHTNESS_STEP_TEST"},
                 {1073, "IPC_MSG_ID_TARSK_LDWS_ANGLE_TEST"},
                 {1074, "IPC_MSG_ID_TARSK_LANGUAGE_SAVE"},
                 {1091, "IPC_MSG_ID_TARSK_CLOCK_AUDIO_NOTI"},
                 {1093, "IPC_MSG_ID_TARSK_DRIVE_TIME_AUDIO_NOTI"},
                 {1125, "IPC_MSG_ID_TARSK_ENCODING_FILECOUNT"},
                 {1141, "IPC_MSG_ID_TARSK_GUI_SIG_ERROR"},
                 {1156, "IPC_MSG_ID_TARSK_ID_UI_1CH_RECORD_CHECK_POPUP"},
                 {1158, "IPC_MSG_ID_TARSK_ID_UI_NONFORMATFREE_FORMAT_CHECK_POPUP"},
                 {1185, "IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST"},
                 {1190, "IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK"},
                 {1201, "IPC_MSG_ID_TARSK_NETWORK_VOLUME_TEST"},
                 {1212, "IPC_MSG_ID_TARSK_NETWORK_SIGNAL"},
                 {4054, "IPC_MSG_ID_QUONTA_ENCODING_ISP_SET"},
             })
            tarsk(p.first, 4, p.second);
        // Commands whatever sends them: a format, a folder emptied, a stop of
        // recording, and the recorder's error reports, which restart the unit.
        for (const auto& p : std::vector<std::pair<int, const char*>>{
                 {1006, "IPC_MSG_ID_TARSK_SD_FORMAT"},
                 {1008, "IPC_MSG_ID_TARSK_FOLDER_EMPTY"},
                 {1119, "IPC_MSG_ID_TARSK_ENCODING_CALLBACK_ERROR"},
                 {1120, "IPC_MSG_ID_TARSK_ENCODING_SIGNAL_ERROR"},
                 {1129, "IPC_MSG_ID_TARSK_ENCODING_ERROR_REPORT"},
                 {1186, "IPC_MSG_ID_TARSK_NETWORK_RECORD_STOP_REQUEST"},
                 {1187, "IPC_MSG_ID_TARSK_NETWORK_SYSTEM_RESET_REQUEST"},
             })
            tarsk(p.first, 4, p.second, true);
        // two int32
        for (const auto& p : std::vector<std::pair<int, const char*>>{
                 {1016, "IPC_MSG_ID_TARSK_PARK_EVENT_NOTIFICATION"},
                 {1060, "IPC_MSG_ID_TARSK_ADAS_FRONT_REGION_VERTICAL"},
                 {1061, "APP_MSG_ID_UI_ADAS_FRONT_REGION_HORIZON"},
                 {1062, "APP_MSG_ID_UI_ADAS_REAR_REGION_VERTICAL"},
                 {1063, "APP_MSG_ID_UI_ADAS_REAR_REGION_HORIZON"},
                 {1064, "IPC_MSG_ID_TARSK_ADAS_REGION_SAVE"},
             })
            tarsk(p.first, 8, p.second);
        // file names and paths
        for (const auto& p : std::vector<std::pair<int, const char*>>{
                 {1109, "IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STOPPED"},
                 {1111, "IPC_MSG_ID_TARSK_ENCODING_MANUAL_STOPPED"},
                 {1114, "IPC_MSG_ID_TARSK_ENCODING_MOTION_STOPPED"},
                 {1116, "IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STOPPED"},
                 {1117, "IPC_MSG_ID_TARSK_ENCODING_PARK_TIMELAPSE_STOPPED"},
                 {1128, "IPC_MSG_ID_TARSK_ENCODING_INF_REC_DONE"},
                 {1132, "IPC_MSG_ID_TARSK_ENCODING_FILE_OPEN"},
                 {1193, "IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE"},
                 {1194, "IPC_MSG_ID_TARSK_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE"},
             })
            tarsk(p.first, 1, p.second, false, true);
        // the recorder's status echoes
        for (const auto& p : std::vector<std::pair<int, const char*>>{
                 {1097, "IPC_MSG_ID_TARSK_ENCODING_STARTED"},
                 {1098, "IPC_MSG_ID_TARSK_ENCODING_STOPPED"},
                 {1099, "IPC_MSG_ID_TARSK_ENCODING_DRIVE_STARTED"},
                 {1100, "IPC_MSG_ID_TARSK_ENCODING_PARK_STARTED"},
                 {1101, "IPC_MSG_ID_TARSK_ENCODING_RESTARTED"},
                 {1102, "IPC_MSG_ID_TARSK_ENCODING_PARK_TO_DRIVE_DONE"},
                 {1103, "IPC_MSG_ID_TARSK_ENCODING_DRIVE_TO_PARK_DONE"},
                 {1104, "IPC_MSG_ID_TARSK_ENCODING_DRIVE_RESTARTED"},
                 {1105, "IPC_MSG_ID_TARSK_ENCODING_PARK_RESTARTED"},
                 {1106, "IPC_MSG_ID_TARSK_ENCODING_LIVE_STARTED"},
                 {1107, "IPC_MSG_ID_TARSK_ENCODING_LIVE_STOPPED"},
                 {1108, "IPC_MSG_ID_TARSK_ENCODING_GSENSOR_STARTED"},
                 {1110, "IPC_MSG_ID_TARSK_ENCODING_MANUAL_STARTED"},
                 {1112, "IPC_MSG_ID_TARSK_ENCODING_MOTION_REQUEST"},
                 {1113, "IPC_MSG_ID_TARSK_ENCODING_MOTION_STARTED"},
                 {1115, "IPC_MSG_ID_TARSK_ENCODING_SNAPSHOT_STARTED"},
                 {1121, "IPC_MSG_ID_TARSK_ENCODING_SD1_NEED_FORMAT"},
                 {1122, "IPC_MSG_ID_TARSK_ENCODING_SD2_NEED_FORMAT"},
                 {1123, "IPC_MSG_ID_TARSK_ENCODING_SD_ALL_NEED_FORMAT"},
                 {1126, "IPC_MSG_ID_TARSK_ENCODING_ERROR_RESTARTED"},
                 {1131, "IPC_MSG_ID_TARSK_ENCODING_UPDATE"},
             })
            tarsk(p.first, QUONTA_INFO_SIZE, p.second, false, true);
        // records
        tarsk(1043, 12, "IPC_MSG_ID_TARSK_PARKTYPE_CHANGE");
        tarsk(1090, 24, "IPC_MSG_ID_TARSK_SYSTEM_RESET_DEBUG_MODE", true);
        tarsk(1118, 44, "IPC_MSG_ID_TARSK_ENCODING_RTC_UPDATE");
        tarsk(1175, 480, "IPC_MSG_ID_TARSK_NETWORK_INFO");
        tarsk(1176, 480, "IPC_MSG_ID_TARSK_NETWORK_STREAM_INFO");
        tarsk(1178, 356, "IPC_MSG_ID_TARSK_NETWORK_SET_INFORMATION");
        tarsk(1180, 164, "IPC_MSG_ID_TARSK_NETWORK_SET_CONFIGURATION");
        tarsk(1181, 96, "IPC_MSG_ID_TARSK_NETWORK_SET_NETCONFIGURATION");
        tarsk(1182, 480, "IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START");
        tarsk(1183, 324, "IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE");
        tarsk(1188, 480, "IPC_MSG_ID_TARSK_NETWORK_VOD_START");
        tarsk(1202, 144, "IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START");
        tarsk(1204, 20, "IPC_MSG_ID_TARSK_NETWORK_SET_LDWS");
        tarsk(1206, 56, "IPC_MSG_ID_TARSK_NETWORK_SET_ADAS");

        auto quonta = [&v](int id, int need, const char* name, bool command = false) {
            v.push_back({IPC_MSG_TYPE_QUONTA, id, need, name, command, false});
        };
        // The start commands carry the whole configuration.
        quonta(IPC_MSG_ID_QUONTA_ENCODING_START, QUONTA_INFO_SIZE, "ENCODING_START", true);
        quonta(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_START, QUONTA_INFO_SIZE, "ENCODING_DRIVE_START", true);
        quonta(IPC_MSG_ID_QUONTA_ENCODING_PARK_START, QUONTA_INFO_SIZE, "ENCODING_PARK_START", true);
        quonta(IPC_MSG_ID_QUONTA_ENCODING_LIVE_START, QUONTA_INFO_SIZE, "ENCODING_LIVE_START", true);
        quonta(IPC_MSG_ID_QUONTA_ENCODING_DRIVE_RESTART, QUONTA_INFO_SIZE, "ENCODING_DRIVE_RESTART", true);
        quonta(IPC_MSG_ID_QUONTA_ENCODING_PARK_RESTART, QUONTA_INFO_SIZE, "ENCODING_PARK_RESTART", true);
        quonta(IPC_MSG_ID_QUONTA_NO_ENCODING_LIVE_START, QUONTA_INFO_SIZE, "NO_ENCODING_LIVE_START", true);
        const int adas = int(offsetof(QUONTA_INFO, adasParam) + sizeof(QUONTA_ADAS_PARAM));
        quonta(IPC_MSG_ID_QUONTA_ADAS_FRONT_REGION, adas, "ADAS_FRONT_REGION");
        quonta(IPC_MSG_ID_QUONTA_ADAS_REAR_REGION, adas, "ADAS_REAR_REGION");
        const int pip = int(offsetof(QUONTA_INFO, pip) + sizeof(QUONTA_PIP));
        quonta(IPC_MSG_ID_QUONTA_ENCODING_PIP_TYPE_CHANGE, pip, "ENCODING_PIP_TYPE_CHANGE");
        quonta(IPC_MSG_ID_QUONTA_ENCODING_PIP_POSITION_CHANGE, pip, "ENCODING_PIP_POSITION_CHANGE");
        quonta(IPC_MSG_ID_QUONTA_ENCODING_AUDIO_ENCODER_SET, int(offsetof(QUONTA_INFO, micMute) + 1),
               "ENCODING_AUDIO_ENCODER_SET");
        quonta(IPC_MSG_ID_QUONTA_ENCODING_OFFREASON_UPDATE, int(offsetof(QUONTA_INFO, offReason) + 1),
               "ENCODING_OFFREASON_UPDATE");
        quonta(IPC_MSG_ID_QUONTA_ENCODING_FILE_REMOVE, 9, "ENCODING_FILE_REMOVE");
        quonta(IPC_MSG_ID_QUONTA_ENCODING_STRM_TYPE_CHANGE, 480, "ENCODING_STRM_TYPE_CHANGE");
        quonta(IPC_MSG_ID_QUONTA_NETWORK_STREAM_INFO, 480, "NETWORK_STREAM_INFO");
        quonta(IPC_MSG_ID_QUONTA_NETWORK_VOD_START, 480, "NETWORK_VOD_START");
        quonta(IPC_MSG_ID_QUONTA_NETWORK_VOD_CHANGEVTRACK, 4, "NETWORK_VOD_CHANGEVTRACK");
        quonta(IPC_MSG_ID_QUONTA_TIMER, 4, "TIMER");

        auto httpd = [&v](int id, int need, const char* name) {
            v.push_back({IPC_MSG_TYPE_HTTPD, id, need, name, false, false});
        };
        httpd(IPC_MSG_ID_HTTPD_INFORMATION, 356, "Device Information answer of");
        httpd(IPC_MSG_ID_HTTPD_CONFIGURATION, 164, "Device Config answer of");
        httpd(IPC_MSG_ID_HTTPD_STATUS, 104, "Device Status answer of");
        httpd(IPC_MSG_ID_HTTPD_ADAS_GET_DONE, 56, "Unknown Structure! (size");
        httpd(IPC_MSG_ID_HTTPD_POSTSTATUS, 4, "IPC_MSG_ID_HTTPD_POSTSTATUS without a status");
        return v;
    }();
    return ids;
}

// The line the refusal of a payload of `length` bytes for `p` carries.
inline std::string RefusalLine(const PayloadId& p, int length)
{
    switch (p.type) {
        case IPC_MSG_TYPE_TARSK:
            return std::string("app ipc msg : ") + p.name + "(" + std::to_string(p.id) + ") refused";
        case IPC_MSG_TYPE_QUONTA:
            return std::string("IPC_MSG_ID_QUONTA_") + p.name + ": payload of " + std::to_string(length) +
                   " bytes is too short";
        default:
            return p.name;
    }
}

struct FuzzRecord {
    int type;
    int id;
    std::vector<uint8_t> payload;
    int length;  // what the message says it carries; now and then a lie
};

// Random records, the same for the same seed. About half use an id the unit
// knows (those with a payload, given junk of any length, and a few harmless
// ones without), the others an id no handler knows, near the type's own or
// any int32.
class IpcFuzz {
public:
    explicit IpcFuzz(uint32_t seed) : rng_(seed) {}

    FuzzRecord Next()
    {
        static const int kTypes[] = {IPC_MSG_TYPE_TARSK, IPC_MSG_TYPE_QUONTA, IPC_MSG_TYPE_HTTPD, IPC_MSG_TYPE_CONNECT};
        FuzzRecord r;
        r.type = kTypes[Below(4)];
        int need = -1;
        bool command = false;
        const unsigned pick = Below(100);
        if (pick < 50) {
            const std::vector<PayloadId> known = Known(r.type);
            const PayloadId& p = known[Below(unsigned(known.size()))];
            r.id = p.id;
            need = p.need;
            command = p.command;
        } else if (pick < 90) {
            r.id = r.type + 300 + int(Below(700));  // past every id of the type
        } else {
            r.id = int(rng_());
            if (r.id > -1000 && r.id < 10000) r.id = r.type + 999;
        }
        // Short, any, or exactly the record's size; commands only short.
        unsigned length;
        const unsigned form = Below(100);
        if (command && need > 0)
            length = Below(unsigned(need));
        else if (form < 35)
            length = Below(4);
        else if (form < 70 || need < 0)
            length = Below(IPC_MSG_PAYLOAD_SIZE + 1);
        else
            length = unsigned(need);
        r.payload.resize(length);
        const bool text = Below(5) == 0;  // now and then printable, as a name would be
        for (uint8_t& b : r.payload) b = uint8_t(text ? 0x20 + Below(95) : Below(256));
        static const int kLies[] = {-1, -800, IPC_MSG_PAYLOAD_SIZE + 1, 1 << 20, INT32_MIN, INT32_MAX};
        // A command's length never lies upwards: the queue would take it as a whole record.
        const int lie = kLies[Below(6)];
        r.length = Below(20) == 0 && !(command && lie > 0) ? lie : int(length);
        // A new access point the link manager takes restarts the unit, as it
        // must: the link manager's requests keep a name without its end,
        // whatever length they claim.
        if (r.type == IPC_MSG_TYPE_CONNECT && r.id == IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG) {
            if (r.payload.size() < sizeof(NET_CONFIG::ssid)) r.payload.resize(sizeof(NET_CONFIG::ssid), 'x');
            for (size_t i = 0; i < sizeof(NET_CONFIG::ssid); ++i)
                if (r.payload[i] == 0) r.payload[i] = 'x';
        }
        return r;
    }

private:
    static std::vector<PayloadId> Known(int type)
    {
        std::vector<PayloadId> out;
        for (const PayloadId& p : PayloadIds())
            if (p.type == type) out.push_back(p);
        // Ids without a payload that the unit may be sent at any time.
        if (type == IPC_MSG_TYPE_TARSK)
            for (int id : {IPC_MSG_ID_TARSK_FORMAT_SUCCESS_CHECK_POPUP, IPC_MSG_ID_TARSK_FORMAT_FAIL_CHECK_POPUP,
                           IPC_MSG_ID_TARSK_FIRMWAREUPGRADE_CHECK_POPUP, IPC_MSG_ID_TARSK_NETWORK_GET_INFORMATION,
                           IPC_MSG_ID_TARSK_NETWORK_GET_STATUS})
                out.push_back({type, id, 0, "", false, false});
        if (type == IPC_MSG_TYPE_HTTPD)
            for (int id = IPC_MSG_ID_HTTPD_LDWS_GET_DONE; id <= IPC_MSG_ID_HTTPD_RECORD_STOPPED; ++id)
                out.push_back({type, id, 0, "", false, false});
        if (type == IPC_MSG_TYPE_CONNECT) {
            out.push_back({type, IPC_MSG_ID_ZORAIL_CONNECT_START, 0, "", false, false});
            out.push_back({type, IPC_MSG_ID_ZORAIL_CONNECT_RECONFIG, 96, "", false, false});
        }
        return out;
    }
    unsigned Below(unsigned n) { return unsigned(rng_() % n); }

    std::mt19937 rng_;
};

// Sends one record, waiting while its queue is full. False when the queue
// is not read any more (its reader is gone or stuck).
inline bool SendRecord(int type, int id, const std::vector<uint8_t>& payload, int length)
{
    IPC_MSG m;
    IPCMessageFill(&m, type, id, payload.data(), int(payload.size()));
    m.length = length;
    int r;
    while ((r = IPCMessageSend(&m)) == -2)
        if (!WaitFor([&] { return IPCMessageCount(type) < 8; }, std::chrono::seconds(120))) return false;
    return r == 1;
}

// What harmed the running unit of `box` (its supervisor `tarsk`), "" when
// nothing did: every queue read to its end, both programs up, no restart or
// power-off, no format, the recording `kept` as it was, and recording goes on.
inline std::string UnitHarm(Sandbox& box, pid_t tarsk, const std::string& kept, const std::string& keptData)
{
    for (int type : {IPC_MSG_TYPE_TARSK, IPC_MSG_TYPE_QUONTA, IPC_MSG_TYPE_HTTPD, IPC_MSG_TYPE_CONNECT})
        if (!WaitFor([&] { return IPCMessageCount(type) <= 0; }, std::chrono::seconds(120)))
            return "queue " + std::to_string(type) + " is not read to its end";
    const std::string log = box.log("tarsk");
    if (!box.running(tarsk)) return "the supervisor ended";
    if (log.find("AppSystemPowerOff") != std::string::npos) return "the unit restarted or went off";
    if (box.read("/sim/calls.log").find("mkfs") != std::string::npos) return "the card was formatted";
    if (box.read(kept) != keptData) return kept + " is gone";
    bool recorder = false;
    for (pid_t p : UnitProcesses(box.root())) {
        std::ifstream f("/proc/" + std::to_string(p) + "/comm");
        std::string name;
        std::getline(f, name);
        recorder = recorder || name == "quonta";
    }
    if (!recorder) return "the recorder ended";
    const size_t before = Names(box.path("/mnt/mmc/INF"), ".avi").size();
    if (!WaitFor([&] { return Names(box.path("/mnt/mmc/INF"), ".avi").size() > before; }, std::chrono::seconds(60)))
        return "recording stopped";
    return "";
}

}  // namespace bbtest
