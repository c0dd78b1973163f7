#include "app_send.h"

#include <cstring>

#include "app_ids.h"
#include "app_log.h"
#include "app_state.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "system_msg.h"

namespace {

constexpr int kSdStatusSize = 16;
constexpr int kTboxInfoSize = 16;
constexpr int kGpsRmcSize = 65;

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
    size = data ? ClampPayload(size) : 0;
    if (size > 0) std::memcpy(msg.payload, data, size_t(size));
    msg.length = size;
    return IPCMessageSend(&msg);
}

void Post(int type, int id, int param1, int param2, void* data)
{
    SYSTEM_MSG msg;
    std::memset(&msg, 0, sizeof msg);
    msg.type = type;
    msg.id = id;
    msg.param1 = param1;
    msg.param2 = param2;
    msg.data = data;
    // The queue owns the block from here on, also when it drops the message.
    SystemMessageSend(&msg);
}

void PostBlock(int id, const void* block, int size)
{
    void* copy = nullptr;
    if (block && size > 0) {
        copy = bbMemAlloc(size);
        if (copy) std::memcpy(copy, block, size_t(size));
    }
    Post(APP_MSG_TYPE_UI, id, 0, copy ? size : 0, copy);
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
    if (block) copy = *block;
    return Send(IPC_MSG_TYPE_VELMO, command, &copy, int(sizeof copy));
}

void AppSendUiMsg(int id)
{
    AppLog(3, "APP_MSG_TYPE_UI - %d\n", id);
    Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
}

void AppSendUiMsgParam(int id, int param)
{
    AppLog(3, "APP_MSG_TYPE_UI param - %d, %d\n", id, param);
    Post(APP_MSG_TYPE_UI, id, param, 0, nullptr);
}

void AppSendUiMsgParam2(int id, int param1, int param2)
{
    AppLog(3, "APP_MSG_TYPE_UI param - %d, %d, %d\n", id, param1, param2);
    Post(APP_MSG_TYPE_UI, id, param1, param2, nullptr);
}

void AppSendTboxInfo(int id, const void* block16)
{
    AppLog(3, "APP_MSG_TYPE_UI TBOX INFO UPDATE - %d\n", id);
    PostBlock(id, block16, kTboxInfoSize);
}

void AppSendSdStatus(int id, const void* status16)
{
    int32_t words[4] = {0, 0, 0, 0};
    if (status16) std::memcpy(words, status16, sizeof words);
    AppLog(3, "APP_MSG_TYPE_UI sd status - %d, sd1:%x, sd2:%x\n", id, unsigned(words[0]), unsigned(words[2]));
    PostBlock(id, status16, kSdStatusSize);
}

void AppSendGpsRmc(int id, const void* rmc65)
{
    AppLog(3, "APP_MSG_TYPE_UI GPS RMC - %d\n", id);
    PostBlock(id, rmc65, kGpsRmcSize);
}

void AppSendRecDone(int id, const char* name)
{
    AppLog(3, "APP_MSG_TYPE_UI RecDone:%d, filename:%s\n", id, name ? name : "");
    if (!name) {
        Post(APP_MSG_TYPE_UI, id, 0, 0, nullptr);
        return;
    }
    const size_t len = std::strlen(name);
    char* copy = static_cast<char*>(bbMemAlloc(int(len + 1)));
    if (copy) std::memcpy(copy, name, len + 1);
    Post(APP_MSG_TYPE_UI, id, 0, copy ? int(len) : 0, copy);
}

void AppSendDebugMode(int id, const DEBUG_MODE_PARAM* block)
{
    AppLog(3, "APP_MSG_TYPE_UI Debug Mode - %d\n", id);
    PostBlock(id, block, int(sizeof(DEBUG_MODE_PARAM)));
}

void AppSendUiBlock(int id, const void* block, int size)
{
    AppLog(3, "APP_MSG_TYPE_UI block - %d, size:%d\n", id, size);
    PostBlock(id, block, size);
}

void AppSendAdasMsg(int id)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d\n", id);
    Post(APP_MSG_TYPE_ADAS, id, 0, 0, nullptr);
}

void AppSendAdasMsgParam(int id, int param)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d, parameter:%d\n", id, param);
    Post(APP_MSG_TYPE_ADAS, id, param, 0, nullptr);
}

void AppSendAdasMsgParam2(int id, int param1, int param2)
{
    AppLog(3, "APP_MSG_TYPE_ADAS - %d, parameter1:%d, parameter2:%d\n", id, param1, param2);
    Post(APP_MSG_TYPE_ADAS, id, param1, param2, nullptr);
}

void AppTimerCallback(int timerId)
{
    AppLog(3, "APP_MSG_TYPE_UI - APP_MSG_ID_UI_TIMER : %d\n", timerId);
    Post(APP_MSG_TYPE_UI, APP_MSG_ID_UI_TIMER, timerId, 0, nullptr);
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
