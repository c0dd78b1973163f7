// State machine: the Wi-Fi switch, the link manager's module and link
// reports, the phone's session, the file transfers, streaming and the
// phone's remote requests (record start and stop, resets, settings, card
// format, firmware download). Requests that cannot be served answer the HTTP
// side with AppSendNetReadyStatus(0), so that the phone's request ends.
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_net_config.h"
#include "app_power_off.h"
#include "app_prompt.h"
#include "app_record.h"
#include "app_send.h"
#include "app_state.h"
#include "app_transfer_queue.h"
#include "app_ui.h"
#include "app_wifi.h"
#include "bbroot.h"
#include "firmware_name.h"
#include "ipc_ids.h"
#include "log_driver.h"
#include "settings_access.h"
#include "timer_service.h"

namespace {


// Milliseconds, so 41 s. The wait is armed when the link comes up and ends early when a session
// starts or when the alive time-out switches the Wi-Fi off.
constexpr int kHttpNotifyMs = 41000;
constexpr int kLedRemoteStop = 21;
// Passed to AppUiReset for the resets requested here: the phone's reset requests, a new Wi-Fi
// configuration, a downloaded firmware and a changed HDR setting.
constexpr int kResetRemote = 12;
// Characters without the terminator; UploadPath reserves one byte more for it.
constexpr size_t kPathShown = 127;

bool IsRecording()
{
    // Any non-zero status counts as recording, not just 1.
    return g_tarskInfo.recordStatus != 0;
}
bool IsPark()
{
    // 1 is PARK; any other value is handled as DRIVE by the code below.
    return g_tarskInfo.recordMode == 1;
}
bool LinksUp()
{
    // The two flags come from separate reports, the network one from the link and the server one
    // from the server connection, and they may arrive in either order.
    return g_tarskInfo.network == 1 && g_tarskInfo.server == 1;
}

// The next file goes when a transfer is possible.
void SendNext()
{
    // Both conditions are needed: with the links up but the recorder stopped, the files stay in
    // the queue.
    if (IsRecording() && LinksUp()) TransferQueueSendNext();
}

NETWORK_INFO NetworkInfo()
{
    // The copy is made under the lock and the lock ends with this function, so callers send a
    // consistent snapshot without holding the lock during the IPC call.
    std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
    return g_networkInfo;
}

void LogLinks(const char* name)
{
    // Handlers call this before they change the flags, so the line shows the state before the
    // report: a first connection logs network:0.
    AppLog(1, "app Ui msg : %s(network:%d,server:%d)\n", name, g_tarskInfo.network, g_tarskInfo.server);
}

// The Wi-Fi module bytes, the driver's recorded power and the LED; the
// boot-log entry now, or kept for the card-ready sequence.
void ModuleReport(const char* name, int present, int bootLogType)
{
    AppLog(1, "app Ui msg : %s\n", name);
    g_tarskInfo.wifiModule = uint8_t(present);
    // A present module also counts as switched on. SessionRequest tests wifiOn, so after a removal
    // the phone's session messages are dropped.
    g_tarskInfo.wifiOn = uint8_t(present);
    AppWifiSetFakePower(present);
    AppLedSetWifiStatus(present);
    // Insert and remove pass -1: they write no boot-log entry and leave a pending one as it is.
    if (bootLogType < 0) return;
    if (AppLogDriverBootReady() > 0) {
        AppLogDriverBootPush(0, bootLogType, 0);
        // -1 means nothing is pending, so an entry kept by an earlier report is not written again
        // once this one has been pushed.
        g_app.pendingBootLogType = -1;
    } else {
        g_app.pendingBootLogType = bootLogType;
    }
}

// Reset by the phone: through a stop with type 9 while recording, at once
// when stopped, unless a stop that must not be replaced is pending.
int ResetStep(const char* name, AppPowerCommand* out)
{
    if (IsRecording()) {
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        // The cycle goes on because the recorder still has to stop; the stop type carries the
        // reset request.
        return APP_UI_CONTINUE;
    }
    // A true result lets the reset go now, with its command written to `out`. Otherwise the
    // pending stop runs to its own end and this request is just logged, under `name`.
    if (AppStopDuplicateCheck(APP_STOP_RESET)) return AppUiReset(out, kResetRemote);
    AppLog(-1, ">>>>> wait for stopping(%s) <<<<<\n", name);
    return APP_UI_CONTINUE;
}

// The path of an upload, cut to what the log shows.
struct UploadPath {
    char text[kPathShown + 1];
    explicit UploadPath(const SYSTEM_MSG* msg)
    {
        // At most 127 of the 128 bytes are copied below, so the zeroed last byte terminates the
        // text.
        std::memset(text, 0, sizeof text);
        const char* data = static_cast<const char*>(msg->data);
        // A missing or empty path leaves the text empty, which FirmwareOnCard refuses. The sign
        // must be tested before the cast below, as a negative length would turn into a huge
        // size_t.
        if (!data || msg->param2 <= 0) return;
        // The data need not be terminated: the length ends at the first zero byte, at param2 or at
        // 127, whichever comes first. With param2 = 200 and no zero byte, 127 characters are kept.
        const size_t n = strnlen(data, std::min(size_t(msg->param2), kPathShown));
        std::memcpy(text, data, n);
    }
};

// A firmware file at the first card's root under one of the upgrade's names.
bool FirmwareOnCard(const char* path)
{
    constexpr char kRoot[] = "/mnt/mmc/";
    // sizeof counts the terminator, so sizeof kRoot - 1 is the 9 characters of the prefix.
    if (std::strncmp(path, kRoot, sizeof kRoot - 1) != 0) return false;
    const char* name = path + sizeof kRoot - 1;
    struct stat st;
    // The name is checked before the card is touched. For "/mnt/mmc/sub/x" the rest is "sub/x",
    // and its slash refuses it, so no file in a subfolder passes. The last test refuses a
    // directory that carries a valid name.
    return std::strchr(name, '/') == nullptr && FirmwareFileNameForm(name) && stat(BBPath(path).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

}  // namespace

// ------------------------------------------------------------ Wi-Fi switch

namespace {

// The driver's Wi-Fi switch: refused with the error prompt while recording
// is stopped; the choice is kept once the module has been switched.
int UserWifiSwitch(const char* id, int on)
{
    AppLog(0, "app Ui msg : %s\n", id);
    if (!IsRecording()) {
        AppPlayPrompt(kSoundError, 0);
        return APP_UI_CONTINUE;
    }
    // A switch that returns 0 leaves the former choice in place. The automatic switch-offs, at the
    // session's time-out and at ignition off, do not write wifiUserOn, so those handlers leave the
    // driver's choice alone.
    if (AppWifiOnOff(on, 1, on ? 0 : 1)) g_tarskInfo.wifiUserOn = uint8_t(on);
    return APP_UI_CONTINUE;
}

}  // namespace

int AppUiWifiOn(SYSTEM_MSG*, AppPowerCommand*)
{
    return UserWifiSwitch("APP_MSG_ID_UI_WIFI_ON", 1);
}

int AppUiWifiOff(SYSTEM_MSG*, AppPowerCommand*)
{
    return UserWifiSwitch("APP_MSG_ID_UI_WIFI_OFF", 0);
}

// ------------------------------------------------------------ module reports

int AppUiNetworkModule(SYSTEM_MSG* msg, AppPowerCommand*)
{
    // Insert and detect both report a present module, remove and none an absent one; the
    // difference is that detect and none also make a boot-log entry.
    switch (msg->id) {
        case APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT:
            ModuleReport("APP_MSG_ID_UI_NETWORK_WIFI_MODULE_INSERT", 1, -1);
            break;
        case APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE:
            ModuleReport("APP_MSG_ID_UI_NETWORK_WIFI_MODULE_REMOVE", 0, -1);
            break;
        case APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT:
            ModuleReport("APP_MSG_ID_UI_NETWORK_WIFI_MODULE_DETECT", 1, BOOT_LOG_WIFI_DETECT);
            break;
        // Every other id is taken as "no module", so the dispatcher must route no id here beyond
        // these four.
        default:
            ModuleReport("APP_MSG_ID_UI_NETWORK_WIFI_MODULE_NONE", 0, BOOT_LOG_NO_WIFI);
            break;
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ link and session

int AppUiNetworkConnectSuccess(SYSTEM_MSG*, AppPowerCommand*)
{
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_KEEP_SESSION, 0, nullptr);
    StartTimer(APP_TIMER_ID_HTTP_NOTIFY, kHttpNotifyMs);
    LogLinks("APP_MSG_ID_UI_NETWORK_CONNECT_SUCCESS");
    // Must be set before SendNext, which reads it through LinksUp.
    g_tarskInfo.network = 1;
    // A retry left from an earlier failure is dropped, since SendNext below makes its own attempt.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    if (IsRecording()) {
        AppPlayPrompt(kSoundConnectSuccess, 0);
        // If the server is not connected yet this does nothing, and the server's own report calls
        // SendNext later. Whichever of the two reports comes second starts the transfer.
        SendNext();
    }
    return APP_UI_CONTINUE;
}

int AppUiNetworkServerConnectSuccess(SYSTEM_MSG*, AppPowerCommand*)
{
    LogLinks("APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_SUCCESS");
    g_tarskInfo.server = 1;
    SendNext();
    return APP_UI_CONTINUE;
}

int AppUiNetworkServerConnectFail(SYSTEM_MSG*, AppPowerCommand*)
{
    LogLinks("APP_MSG_ID_UI_NETWORK_SERVER_CONNECT_FAIL");
    // With this flag at 0, LinksUp is false, so a transfer that fails afterwards does not start
    // the retry timer again.
    g_tarskInfo.server = 0;
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    return APP_UI_CONTINUE;
}

int AppUiNetworkWifiConfigUpdate(SYSTEM_MSG*, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE\n");
    // The settings are dealt with before a stop or reset is requested, because the reset below can
    // end the cycle at once.
    SettingSetWifiPassword();
    CloseSetting(1);
    // Marks the link as down, so TransferEnded neither sends the next file nor arms the retry
    // while the recorder is stopping.
    g_tarskInfo.network = 0;
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    // The same two-way choice as in ResetStep: stop with the reset type while recording, otherwise
    // reset now unless a pending stop has to finish first.
    if (IsRecording()) {
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        return APP_UI_CONTINUE;
    }
    if (AppStopDuplicateCheck(APP_STOP_RESET)) return AppUiReset(out, kResetRemote);
    AppLog(-1, ">>>>> wait for stopping(APP_MSG_ID_UI_NETWORK_WIFI_CONFIG_UPDATE) <<<<<\n");
    return APP_UI_CONTINUE;
}

namespace {

// The line of a request about the phone's session; false (logged) when the
// Wi-Fi is off already.
bool SessionRequest(const char* id)
{
    AppLog(1, "app Ui msg : %s\n", id);
    // A session message handled after the switch-off is dropped here, so no prompt is played for
    // it.
    if (g_tarskInfo.wifiOn != 0) return true;
    AppLog(-1, "app Ui msg : %s. But WIFI is already OFF. What???\n", id);
    return false;
}

}  // namespace

int AppUiNetworkAliveTimeout(SYSTEM_MSG*, AppPowerCommand*)
{
    if (!SessionRequest("APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT")) return APP_UI_CONTINUE;
    // With the time-out disabled the Wi-Fi stays on and the HTTP notify timer is not touched.
    if (g_app.wifiTimeoutDisable) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_ALIVE_TIMEOUT. skip. timeout disable\n");
    } else {
        AppPlayPrompt(kSoundAppTimeout, 0);
        AppWifiOnOff(0, 0, 0);
        KillTimer(APP_TIMER_ID_HTTP_NOTIFY);
    }
    return APP_UI_CONTINUE;
}

int AppUiNetworkSessionStart(SYSTEM_MSG*, AppPowerCommand*)
{
    if (!SessionRequest("APP_MSG_ID_UI_NETWORK_SESSION_START")) return APP_UI_CONTINUE;
    // The prompt plays on the change from no session to a session. The sequence start, start, end,
    // start plays connect, nothing, disconnect, connect.
    if (g_app.networkSession == 0) AppPlayPrompt(kSoundAppConnect, 0);
    g_app.networkSession = 1;
    // The phone has come, so the wait begun at the link's connection is over.
    KillTimer(APP_TIMER_ID_HTTP_NOTIFY);
    return APP_UI_CONTINUE;
}

int AppUiNetworkSessionEnd(SYSTEM_MSG*, AppPowerCommand*)
{
    if (!SessionRequest("APP_MSG_ID_UI_NETWORK_SESSION_END")) return APP_UI_CONTINUE;
    g_app.networkSession = 0;
    AppPlayPrompt(kSoundAppDisconnect, 0);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ file transfers

int AppUiNetworkFileSendStart(SYSTEM_MSG*, AppPowerCommand*)
{
    LogLinks("APP_MSG_ID_UI_NETWORK_FILE_SEND_START");
    AppPlayPrompt(kSoundSendStart, 0);
    // A running transfer needs no retry; TransferEnded arms the timer again if this one fails.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    return APP_UI_CONTINUE;
}

namespace {

// A transfer's end: the queue takes the result. While recording its prompt
// plays and, with both links up, the next file goes (sent) or the retry
// timer runs (failed); otherwise the retry timer stops.
int TransferEnded(const char* name, bool sent)
{
    LogLinks(name);
    // The queue is given the result in every state, and before the next send, so that it chooses
    // the next file knowing how this one ended.
    TransferQueueResult(sent ? 1 : 0);
    if (IsRecording()) {
        AppPlayPrompt(sent ? kSoundSendSuccess : kSoundSendFail, 0);
        if (LinksUp()) {
            if (sent)
                TransferQueueSendNext();
            else
                StartTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY, kTransferRetryMs);
            // Returning here matters after a failure: the KillTimer below would cancel the retry
            // that was just started.
            return APP_UI_CONTINUE;
        }
    }
    // Reached when recording is stopped or a link is down. A failure with network 1 and server 0
    // plays its prompt and then stops the timer; sending resumes through SendNext when the server
    // reports again.
    KillTimer(APP_TIMER_ID_WIFI_TRANSFER_RETRY);
    return APP_UI_CONTINUE;
}

}  // namespace

int AppUiNetworkFileSendSuccess(SYSTEM_MSG*, AppPowerCommand*)
{
    return TransferEnded("APP_MSG_ID_UI_NETWORK_FILE_SEND_SUCCESS", true);
}

int AppUiNetworkFileSendFail(SYSTEM_MSG*, AppPowerCommand*)
{
    return TransferEnded("APP_MSG_ID_UI_NETWORK_FILE_SEND_FAIL", false);
}

// ------------------------------------------------------------ streaming

namespace {

// The line of a live-view request; false (logged, and with `notReady` the
// phone told the stream is not ready) while recording is stopped.
bool LiveRequest(const char* id, bool notReady)
{
    AppLog(1, "app Ui msg : %s\n", id);
    if (IsRecording()) return true;
    AppLog(-1, "app Ui msg : %s cancel. recording is stopped.\n", id);
    // The HTTP side waits for an answer to a start or a stop; a refused change of stream sends
    // none.
    if (notReady) AppSendNetReadyStatus(0);
    return false;
}

}  // namespace

int AppUiNetworkLiveStart(SYSTEM_MSG*, AppPowerCommand*)
{
    if (LiveRequest("APP_MSG_ID_UI_NETWORK_LIVE_START", true)) {
        const NETWORK_INFO n = NetworkInfo();
        // The live start carries the whole network record to the streamer, while a change of the
        // running stream goes to the recorder process with the same record.
        AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STARTLIVE, int(sizeof n), &n);
    }
    return APP_UI_CONTINUE;
}

int AppUiNetworkLiveChange(SYSTEM_MSG*, AppPowerCommand*)
{
    if (LiveRequest("APP_MSG_ID_UI_NETWORK_LIVE_CHANGE", false)) {
        const NETWORK_INFO n = NetworkInfo();
        AppQuontaDataCommand(IPC_MSG_ID_QUONTA_ENCODING_STRM_TYPE_CHANGE, &n, int(sizeof n));
    }
    return APP_UI_CONTINUE;
}

int AppUiNetworkLiveStop(SYSTEM_MSG*, AppPowerCommand*)
{
    // While recording is stopped the streamer gets no message, and the phone is answered with
    // status 0 instead.
    if (LiveRequest("APP_MSG_ID_UI_NETWORK_LIVE_STOP", true))
        AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPLIVE, 0, nullptr);
    return APP_UI_CONTINUE;
}

int AppUiNetworkVodStart(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_VOD_START\n");
    // Unlike the live requests, playback of files is not tied to recording, so the command goes
    // out in either state.
    const NETWORK_INFO n = NetworkInfo();
    AppQuontaDataCommand(IPC_MSG_ID_QUONTA_NETWORK_VOD_START, &n, int(sizeof n));
    return APP_UI_CONTINUE;
}

int AppUiNetworkVodStop(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_VOD_STOP\n");
    // The stop goes to the streamer, although the start went through AppQuontaDataCommand.
    AppIpcSend(IPC_MSG_TYPE_STREAMER, IPC_MSG_ID_STREAMER_STOPVOD, 0, nullptr);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ remote record start and stop

int AppUiNetworkRemoteRecStart(SYSTEM_MSG* msg, AppPowerCommand*)
{
    if (IsPark() && IsRecording()) {
        AppLog(0, "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (parking record mode)\n");
        AppSendNetReadyStatus(0);
        return APP_UI_CONTINUE;
    }
    // The ignition-off handler sets parkChangeRequest while the mode may still be DRIVE; a start
    // in between would begin recording in the mode being left. Its own start request passes this
    // test, because it sets recordMode to 1 before posting it.
    if (!IsPark() && g_tarskInfo.parkChangeRequest == 1) {
        AppLog(0, "APP_MSG_ID_UI_NETWORK_REMOTE_REC_START is ignored. (between drive to park mode change)\n");
        AppSendNetReadyStatus(0);
        return APP_UI_CONTINUE;
    }
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_START:%d\n", msg->param1);
    // Can be true in DRIVE alone, since recording in PARK has returned above.
    if (IsRecording()) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_START cancel. Recording is already started.\n");
        AppSendNetReadyStatus(0);
    } else if (AppIsStopNone()) {
        // Nothing is stopping, so the start can be posted at once, provided that neither the
        // player nor the settings are open.
        if (g_tarskInfo.playEnter <= 0 && g_tarskInfo.settingEnter <= 0)
            AppSendUiMsg(IsPark() ? APP_MSG_ID_UI_PARK_START : APP_MSG_ID_UI_DRIVE_START);
    } else {
        // A stop is still under way: instead of starting now, its type is changed so that
        // recording starts again, in the current mode, after it.
        AppStopRequestTypeChange(IsPark() ? APP_STOP_REMOTE_START_PARK : APP_STOP_REMOTE_START_DRIVE);
    }
    return APP_UI_CONTINUE;
}

int AppUiNetworkRemoteRecStop(SYSTEM_MSG* msg, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP:%d\n", msg->param1);
    if (IsRecording()) {
        AppLedRecordMode();
        // The parameter selects the stop type and with it what follows the stop. Just 1 announces
        // the play mode, and a value outside 1 to 3 is treated as a card stop.
        switch (msg->param1) {
            case 1:
                AppPlayPrompt(kSoundPlayMode, 0);
                AppRecordStop(1, 1, 1, APP_STOP_REMOTE_STOP_1);
                break;
            case 2:
                AppRecordStop(1, 1, 1, APP_STOP_REMOTE_STOP_2);
                break;
            case 3:
                AppRecordStop(1, 1, 1, APP_STOP_REMOTE_STOP_3);
                break;
            default:
                AppRecordStop(1, 1, 1, APP_STOP_CARD);
                break;
        }
        return APP_UI_CONTINUE;
    }
    AppLog(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_REC_STOP cancel. recording is stopped.\n");
    // With recording stopped already, this request closes what the phone had opened: first the
    // player, then the settings. Both branches switch the battery monitor on again.
    if (g_tarskInfo.playEnter > 0) {
        AppLog(0, "Player Run.\n");
        g_tarskInfo.playEnter = 0;
        AppFenwikCommand(IPC_MSG_ID_FENWIK_STOP);
        AppFenwikCommand(IPC_MSG_ID_FENWIK_DECODER_STOP);
        AppSoundSetPlayEnable(1);
        AppBatterySetMonitor(1);
    }
    if (g_tarskInfo.settingEnter > 0) {
        AppLog(0, "Setting Run.\n");
        g_tarskInfo.settingEnter = 0;
        AppBatterySetMonitor(1);
        if (IsSettingUpdate()) ClearSettingUpdate();
    }
    AppLedSetStatusMode(kLedRemoteStop);
    // No recorder stop will follow that could answer the phone, so the answer is sent from here.
    AppSendNetReadyStatus(0);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ remote resets, format, downloads

int AppUiNetworkRemoteSystemReset(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET:%d\n", msg->param1);
    return ResetStep("APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET", out);
}

int AppUiNetworkRemoteNetworkConfigDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NETWORK_CONFIG_DONE:%d\n", msg->param1);
    return ResetStep("APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET", out);
}

int AppUiNetworkRemoteSettingInit(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_INNITIALIZATION (%d)\n", msg->param1);
    AppLog(-1, "REBOOT!\n");
    AppPlayPrompt(kSoundInitSystem, 0);
    // Blocks this handler for one second, which gives the prompt time to play.
    sleep(1);
    // A positive result leads to a card format request and no reset from this handler; otherwise
    // the unit is reset below.
    if (AppFactoryReset() > 0) {
        AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
        return APP_UI_CONTINUE;
    }
    // Tested ahead of ResetStep, so that a running recorder is stopped without the second wait.
    if (IsRecording()) {
        AppRecordStop(1, 1, 1, APP_STOP_RESET);
        return APP_UI_CONTINUE;
    }
    sleep(1);
    return ResetStep("APP_MSG_ID_UI_NETWORK_REMOTE_SYSTEM_RESET", out);
}

int AppUiNetworkRemoteFirmwareDone(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    const UploadPath path(msg);
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE:%s\n", path.text);
    // The restart installs the firmware from the card's root: without such a
    // file there, it would only restart the unit.
    if (!FirmwareOnCard(path.text)) {
        AppLog(-1,
               "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_FIRMWARE_DOWN_DONE: no firmware file at %s, no reset\n",
               path.text);
        return APP_UI_CONTINUE;
    }
    // This reset does not pass through ResetStep: it is requested whatever the recording state is.
    return AppUiReset(out, kResetRemote);
}

int AppUiNetworkRemoteBinaryDone(SYSTEM_MSG* msg, AppPowerCommand*)
{
    const UploadPath path(msg);
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_NEW_BINARY_DOWN_DONE:%s\n", path.text);
    return APP_UI_CONTINUE;
}

int AppUiNetworkRemoteSdFormat(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SD_FORMATd\n");
    AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ remote settings

int AppUiNetworkRemoteSettingStart(SYSTEM_MSG*, AppPowerCommand*)
{
    AppLog(1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_START\n");
    DEVICE_CONFIGURATION c;
    // The record is sent to another process as raw bytes, so padding and fields left unfilled must
    // not carry stack contents.
    std::memset(&c, 0, sizeof c);
    AppGetNetDeviceConfig(&c);
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_CONFIGURATION, int(sizeof c), &c);
    return APP_UI_CONTINUE;
}

int AppUiNetworkRemoteSettingStop(SYSTEM_MSG* msg, AppPowerCommand* out)
{
    // The copy below reads a full record, so a shorter message is refused before it. A longer one
    // is accepted and its first sizeof(DEVICE_CONFIGURATION) bytes are used.
    if (!msg->data || msg->param2 < int(sizeof(DEVICE_CONFIGURATION))) {
        AppLog(-1, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP without its record (%d bytes)\n",
               msg->param2);
        return APP_UI_CONTINUE;
    }
    DEVICE_CONFIGURATION c;
    std::memcpy(&c, msg->data, sizeof c);
    // The result decides how the new settings take effect: at once, by a reset, or by a card
    // format. Any other result stores nothing.
    const int r = AppVerifyNetDeviceConfig(&c);
    AppLog(0, "app Ui msg : APP_MSG_ID_UI_NETWORK_REMOTE_SETTING_STOP(%d)\n", r);
    switch (r) {
        case APP_NET_CONFIG_APPLY: {
            AppSetNetDeviceConfig(&c);
            // The settings are applied at once; recording goes on as it was.
            const int32_t recordStatus = g_tarskInfo.recordStatus, recordMode = g_tarskInfo.recordMode;
            const int32_t eventStatus = g_tarskInfo.eventStatus, parkChange = g_tarskInfo.parkChangeRequest;
            // The setup call can rewrite the state saved above. While recording, the four values
            // are put back, so the recorder and the state still agree; while stopped, the setup's
            // values stay.
            AppRecordModeSetup(0);
            if (recordStatus != 0) {
                g_tarskInfo.recordStatus = recordStatus;
                g_tarskInfo.recordMode = recordMode;
                g_tarskInfo.eventStatus = eventStatus;
                g_tarskInfo.parkChangeRequest = parkChange;
            }
            // Must follow the restore, as it reads the restored mode and status. If the new
            // settings no longer allow parking (auto park 0, or a park mode above 1) while the
            // unit is in PARK, it powers off; 3 is the "park disabled" reason of the power
            // handlers.
            if (IsPark() && (GetAutoParkValue() == 0 || GetParkModeValue() > 1)) {
                SetRecordOffReason(3);
                // Non-zero means that `out` holds a power command and the cycle ends with it. On 0
                // the handler goes on as usual.
                if (AppQuickPowerOff(1, g_tarskInfo.recordStatus, APP_STOP_ACC_POWER_OFF, out) != 0)
                    return APP_UI_RETURN;
            }
            break;
        }
        case APP_NET_CONFIG_HDR:
            // Stored before the reset, because AppUiReset ends this handler.
            AppSetNetDeviceConfig(&c);
            return AppUiReset(out, kResetRemote);
        case APP_NET_CONFIG_BITRATE:
        case APP_NET_CONFIG_MEMORY:
            // These changes are stored first and then a card format is requested as a message of
            // its own, handled after this one.
            AppSetNetDeviceConfig(&c);
            AppSendUiMsgParam(APP_MSG_ID_UI_SD_FORMAT_BY_GUI, 0);
            break;
        default:
            break;
    }
    return APP_UI_CONTINUE;
}

// ------------------------------------------------------------ logged only

int AppUiNetworkLogOnly(SYSTEM_MSG* msg, AppPowerCommand*)
{
    // Any id other than the two file download ones is logged as the ADAS update.
    const char* name = msg->id == APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START  ? "APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_START"
                       : msg->id == APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP ? "APP_MSG_ID_UI_NETWORK_FILEDOWNLOAD_STOP"
                                                                            : "APP_MSG_ID_UI_NETWORK_ADAS_SET_UPDATE";
    AppLog(1, "app Ui msg : %s\n", name);
    return APP_UI_CONTINUE;
}
