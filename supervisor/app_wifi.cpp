/*
 * Switches Wi-Fi on or off after comparing the request with the power the driver reports; a
 * request for the state already in force changes nothing. A real switch moves the status bytes,
 * the LED, the link manager and the session fields in one pass.
 */
#include "app_wifi.h"

#include "app_device.h"
#include "app_drivers.h"
#include "app_ids.h"
#include "app_log.h"
#include "app_prompt.h"
#include "app_send.h"
#include "app_state.h"
#include "audio.h"
#include "ipc_ids.h"
#include "timer_service.h"
#include "wifi.h"

namespace {


// Without a driver the power reads as 0, so a switch on goes ahead and a switch off ends at once.
int WifiPower()
{
    CWifi* wifi = g_driverRefs.wifi;
    return wifi ? wifi->GetPower() : 0;
}

// The prompt of the switch, unless the same prompt is playing now: a second
// switch in a row then takes the queued Wi-Fi prompts away instead of adding
// one more.
void Announce(int sound)
{
    CAudio* audio = g_driverRefs.sound;
    if (audio && audio->GetPlayStatus() == 1 && audio->GetPlayId() == sound) {
        AppPlayDeleteAll(kSoundWifiOff);
        AppPlayDeleteAll(kSoundWifiOn);
        return;
    }
    AppPlayPrompt(sound, 0);
}

}  // namespace

int AppWifiOnOff(int on, int audio, int gui)
{
    if (on == 1) {
        if (WifiPower() != 0) {
            AppLog(0, "[WIFI ON] ON skip. already ON\n");
            return 0;
        }
        g_tarskInfo.wifiModule = 0;
        g_tarskInfo.wifiOn = 1;
        if (audio > 0) Announce(kSoundWifiOn);
        // The power is read again: the fake power becomes 1 only while the driver still reports 0.
        AppWifiSetFakePower(WifiPower() ? 0 : 1);
        AppLedSetWifiStatus(1);
        AppConnectCommand(IPC_MSG_ID_ZORAIL_CONNECT_START, 0, nullptr);
        g_app.wifiPowerOn = 0;
        g_app.networkSession = 0;
        AppLog(0, "[WIFI ON] ON. audio:%d, gui:%d\n", audio, gui);
        return 1;
    }
    if (WifiPower() == 0) return 0;
    // The same bytes are cleared again after the stop command, so gui decides when they reach 0,
    // not whether.
    if (gui > 0) {
        g_tarskInfo.wifiModule = 0;
        g_tarskInfo.wifiOn = 0;
    }
    AppConnectCommand(IPC_MSG_ID_ZORAIL_CONNECT_STOP, 0, nullptr);
    if (audio > 0) Announce(kSoundWifiOff);
    g_tarskInfo.wifiModule = 0;
    g_tarskInfo.wifiOn = 0;
    AppWifiSetFakePower(0);
    AppLedSetWifiStatus(0);
    KillTimer(APP_TIMER_ID_HTTP_NOTIFY);
    g_app.wifiPowerOn = 0;
    g_app.networkSession = 0;
    AppIpcSend(IPC_MSG_TYPE_HTTPD, IPC_MSG_ID_HTTPD_RELEASE_SESSION, 0, nullptr);
    AppLog(0, "[WIFI OFF] OFF. audio:%d, gui:%d\n", audio, gui);
    return 1;
}
