// The IPC receive thread: the supervisor's only reader of IPC type 1000.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>

#include "device_records.h"
#include "ipc_msg.h"

// How long one receive waits before the thread looks at its run flag again,
// so that the teardown never waits for a message that does not come.
#define APP_IPC_RECEIVE_WAIT_MS 200

// A text field of a record as a string: up to its terminator, or the whole
// field when it is full.
template <size_t N>
std::string AppFieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// Thread entry (pthread form): runs while AppIpcThreadRunning() is set.
void* AppIpcInterfaceThread(void* arg);
void AppIpcThreadSetRun(int run);
int AppIpcThreadRunning(void);

// Handles one message of type 1000: an event for the state machine, a copy
// into the shared blocks or an answer to the recorder's HTTP thread.
void AppIpcDispatch(const IPC_MSG* msg);
// The id's name for the log ("IPC_MSG_ID_TARSK_RECORD_START"), null for an
// id the supervisor does not know.
const char* AppIpcName(int id);

// The answers and requests that the thread serves itself (app_ipc_answers.cpp).
void AppIpcGetInformation(void);                // 1177 -> 7001
void AppIpcSetInformation(const IPC_MSG* msg);  // 1178: the phone's clock
void AppIpcGetStatus(void);                     // 1198 -> 7003
void AppIpcGetLdws(void);                       // 1203 -> 7004
void AppIpcSetLdws(const IPC_MSG* msg);         // 1204 -> 7005
void AppIpcGetAdas(void);                       // 1205 -> 7006
void AppIpcSetAdas(const IPC_MSG* msg);         // 1206 -> 7007
void AppIpcRtcUpdate(const IPC_MSG* msg);       // 1118: the newest file's time

// The records as answered.
void AppBuildDeviceInformation(DEVICE_INFORMATION* out);
void AppBuildDeviceStatus(DEVICE_STATUS* out);
// The phone's time field ("YYYYMMDDhhmmss", 16 bytes, not necessarily
// terminated): 1 and *out filled (local time, isdst -1) when it holds six
// valid fields with the year in 2020..2030; 0 otherwise.
int AppParsePhoneTime(const char field[16], struct tm* out);
// MAC address of a network interface from /sys/class/net/NAME/address; the
// buffer is left empty when the name is not a plain interface name or the
// file does not open. Returns buffer.
char* AppWifiGetMacAddress(char* buffer, int size, const char* interfaceName);
