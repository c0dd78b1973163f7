// The phone's device settings: the DEVICE_CONFIGURATION record filled from
// the settings store, what kind of change a received record asks for, and
// the change applied; the factory reset of the settings with the removal of
// the link manager's two user files; the "NET ready" answer to the HTTP
// side; the posts by which the IPC thread hands a file name or a record to
// the state machine. State machine's thread, but for the two posts.
#pragma once

#include <cstdint>

#include "device_records.h"

// What AppVerifyNetDeviceConfig answers.
enum AppNetConfigChange {
    APP_NET_CONFIG_NONE = 0,     // nothing differs
    APP_NET_CONFIG_APPLY = 1,    // settings that apply at once
    APP_NET_CONFIG_HDR = 2,      // wide dynamic range: a restart
    APP_NET_CONFIG_BITRATE = 3,  // video bitrate: the card is formatted
    APP_NET_CONFIG_MEMORY = 4,   // memory assignment: the card is formatted
};

int AppGetNetDeviceConfig(DEVICE_CONFIGURATION* record);
int AppVerifyNetDeviceConfig(const DEVICE_CONFIGURATION* record);
int AppSetNetDeviceConfig(const DEVICE_CONFIGURATION* record);

// Every setting back to its default but the network time zone. 1 when the
// video bitrate or the memory assignment changed (the card must then be
// formatted), else 0.
int AppFactoryReset(void);
// The user's access-point configuration and fixed channel of the link
// manager: 1 when the file was there (removed, or tried), 0 none.
int AppRemoveNetworkApConfig(void);
int AppRemoveNetworkApChannelConfig(void);

// 7009 with the status to the HTTP side: ends the phone's pending request.
int AppSendNetReadyStatus(int status);
// Posts event `id` with a copy of the name (a path of the phone's upload);
// null posts no data.
void AppSendFirmUpMsg(int id, const char* name);
// Posts event `id` with a copy of the 164-byte record; null posts no data.
void AppSendNetConfigMsg(int id, const DEVICE_CONFIGURATION* record);

// The size of the first recorded or reserved file of a folder (type 1 INF,
// 2 EVENT, 3 PARK, 4 USER) on card 0 or 1: 1 and *out, or 0 (*out 0).
int AppGetFixedFileSize(int card, int type, int64_t* out);
