/*
 * Packs commands and copies of shared state into IPC_MSG records for the other processes. A
 * wrapper picks the message type and id, and all sending goes through one local Send, which bounds
 * and copies the payload and hands the record to IPCMessageSend. Shared blocks are copied under
 * their lock, and the lock is released before logging or sending, so a slow send does not hold up
 * other users of the block.
 */
#include "app_send.h"

#include <cstring>

#include "app_ids.h"
#include "app_log.h"
#include "app_state.h"
#include "ipc_ids.h"
#include "ipc_service.h"

namespace {

int ClampPayload(int size)
{
    if (size <= 0) return 0;
    return size > IPC_MSG_PAYLOAD_SIZE ? IPC_MSG_PAYLOAD_SIZE : size;
}

int Send(int type, int id, const void* data, int size)
{
    IPC_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.type = type;
    msg.id = id;
    // Null data gives length 0 whatever size says, and an oversized payload is cut without an
    // error; the result returned is that of IPCMessageSend alone.
    size = data ? ClampPayload(size) : 0;
    if (size > 0) std::memcpy(msg.payload, data, size_t(size));
    msg.length = size;
    return IPCMessageSend(&msg);
}

}  // namespace

void AppQuontaCommand(int command)
{
    QUONTA_INFO copy;
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        copy = g_quontaInfo;
    }
    AppLog(3, "IPC_MSG_TYPE_QUONTA - command:%d, type:%d, id:%d, size:%d\n", command, IPC_MSG_TYPE_QUONTA, command,
           int(sizeof copy));
    Send(IPC_MSG_TYPE_QUONTA, command, &copy, int(sizeof copy));
}

void AppQuontaDataCommand(int command, const void* data, int size)
{
    // The size logged is the one asked for; Send may cut it to the payload size afterwards.
    AppLog(3, "IPC_MSG_TYPE_QUONTA - user data command:%d, type:%d, id:%d, size:%d\n", command, IPC_MSG_TYPE_QUONTA,
           command, size);
    Send(IPC_MSG_TYPE_QUONTA, command, data, size);
}

void AppQuontaStreamInfo(void)
{
    NETWORK_INFO copy;
    {
        std::lock_guard<std::mutex> lock(AppNetworkInfoLock());
        copy = g_networkInfo;
    }
    Send(IPC_MSG_TYPE_QUONTA, IPC_MSG_ID_QUONTA_NETWORK_STREAM_INFO, &copy, int(sizeof copy));
}

int AppIpcSend(int type, int id, int length, const void* data)
{
    return Send(type, id, data, length);
}

void AppWifiFileSend(int command, int fileType, const char* fileName)
{
    const char* name = fileName ? fileName : "";
    AppLog(0, "IPC_MSG_TYPE_WIFI - command:%d, fileType:%d, filename:%s\n", command, fileType, name);
    uint8_t payload[IPC_MSG_PAYLOAD_SIZE];
    std::memset(payload, 0, sizeof payload);
    int32_t type = fileType;
    std::memcpy(payload, &type, sizeof type);
    size_t len = std::strlen(name);
    // The 4-byte type comes first, so the name may use the payload less 4. A name "a.mp4" gives
    // len 5 and a record length of 9; its terminating zero is not counted.
    if (len > sizeof payload - sizeof type) len = sizeof payload - sizeof type;
    std::memcpy(payload + sizeof type, name, len);
    Send(IPC_MSG_TYPE_WIFI, command, payload, int(len + sizeof type));
}

int AppWifiCommand(int command, int size, const void* data)
{
    AppLog(3, "IPC_MSG_TYPE_WIFI - command:%d, size:%d\n", command, size);
    return Send(IPC_MSG_TYPE_WIFI, command, data, size);
}

void AppConnectCommand(int command, int size, const void* data)
{
    AppLog(3, "IPC_MSG_TYPE_CONNECT - command:%d, size:%d\n", command, size);
    Send(IPC_MSG_TYPE_CONNECT, command, data, size);
}

int AppFenwikCommand(int command)
{
    AppLog(3, "IPC_MSG_TYPE_FENWIK - %d\n", command);
    return Send(IPC_MSG_TYPE_FENWIK, command, nullptr, 0);
}

int AppVelmoDebugModeCommand(int command, const DEBUG_MODE_PARAM* block)
{
    AppLog(3, "IPC_MSG_TYPE_VELMO - command:%d\n", command);
    DEBUG_MODE_PARAM copy;
    std::memset(&copy, 0, sizeof copy);
    // A null block still sends a full-sized one, all zeros, not an empty payload.
    if (block) copy = *block;
    return Send(IPC_MSG_TYPE_VELMO, command, &copy, int(sizeof copy));
}

int AppUserDataCallback(const void* data, int size)
{
    int32_t status;
    {
        std::lock_guard<std::mutex> lock(AppQuontaInfoLock());
        status = g_quontaInfo.recordStatus;
    }
    if (status == -1) return 0;
    AppQuontaDataCommand(IPC_MSG_ID_QUONTA_ENCODING_USERDATA_UPDATE, data, size);
    return 0;
}
