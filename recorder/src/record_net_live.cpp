// The phone's live view and recorded-video (VOD) stream: start, stop, the
// live channel and the VOD track. Each asks the supervisor, which hands the
// stream command to the streaming thread; the thread's result comes back as
// 7009. The stream is served only to the session's client.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "bbclock.h"
#include "ipc_ids.h"
#include "network_info.h"
#include "record_file_name.h"
#include "record_net.h"
#include "record_net_handlers.h"

namespace record_net {
namespace {

constexpr int kStateWaitTries = RECORD_NET_SYNC_WAIT_SECONDS * 10;  // 100 ms each

// Reads a string key into a field (at most size - 1 characters); a key that
// is missing or too long leaves it empty.
void ReadText(QOR_HTTP_CTX* ctx, const char* key, char* field, int size)
{
    if (!QOR_HttpCtxKeyValueStr(ctx, key, field, size)) std::memset(field, 0, static_cast<size_t>(size));
}

int32_t ReadInt(QOR_HTTP_CTX* ctx, const char* key)
{
    int32_t v = 0;
    return QOR_HttpCtxKeyValueInt(ctx, key, &v) ? v : 0;
}

// The stream request block from the request's keys. The stream goes to the
// session's client whatever "ipaddress" says.
void FillBlock(QOR_HTTP_CTX* ctx, bool vod, NETWORK_INFO* b)
{
    std::memset(b, 0, sizeof *b);
    const char* client = QOR_HttpCtxClientAddress(ctx);
    std::snprintf(b->streamIp, sizeof b->streamIp, "%s", client ? client : "");
    char given[sizeof b->streamIp];
    ReadText(ctx, "ipaddress", given, sizeof given);
    if (given[0] && std::strcmp(given, b->streamIp) != 0)
        RECORD_NET_Trace(1, "ipaddress %s is not the session's client %s, ignored\n", LogText(given).c_str(),
                         b->streamIp);
    b->streamPort = ReadInt(ctx, "port");
    std::snprintf(b->interfaceName, sizeof b->interfaceName, "%s", "wlan0");
    ReadText(ctx, "mount", b->mountName, sizeof b->mountName);
    if (vod) {
        ReadText(ctx, "path", b->folder, sizeof b->folder);
        ReadText(ctx, "name", b->fileName, sizeof b->fileName);
    }
    b->videoChannel = ReadInt(ctx, "video");
    b->audio = ReadInt(ctx, "audio");
}

// Sends a stream request and waits for the streaming thread's result.
// False (with the HTTP status set) on a time-out or a failure; the failure
// is traced with `errorTrace`.
bool Stream(QOR_HTTP_CTX* ctx, int id, const void* data, int len, const char* errorTrace)
{
    int status = 0;
    if (!RECORD_NET_RequestAndWait(id, data, len, &status)) {
        RECORD_NET_Trace(1, "no answer to %d within %d s\n", id, RECORD_NET_SYNC_WAIT_SECONDS);
        Fail(ctx, RECORD_NET_HTTP_GATEWAY_TIMEOUT);
        return false;
    }
    if (status != 0) {
        RECORD_NET_Trace(1, errorTrace, status);
        Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
        return false;
    }
    return true;
}

bool WaitForRecording(void)
{
    for (int i = 0; i < kStateWaitTries && RECORD_NET_GetState() != RECORD_NET_STATE_RECORDING; ++i) Sleep(100);
    return RECORD_NET_GetState() == RECORD_NET_STATE_RECORDING;
}

}  // namespace

int startliveview(QOR_HTTP_CTX* ctx)
{
    std::lock_guard<std::mutex> lock(RECORD_NET_LiveViewLock());
    // A request the stream cannot serve changes nothing, recording included.
    NETWORK_INFO b;
    FillBlock(ctx, false, &b);
    if (!b.mountName[0] || b.streamPort == 0 || b.videoChannel == 0) {
        RECORD_NET_Trace(1, "mount(%s) port(%d) video(%d) audio(%d)\n", LogText(b.mountName).c_str(), b.streamPort,
                         b.videoChannel, b.audio);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    if (RECORD_NET_GetState() == RECORD_NET_STATE_STOPPED) {
        // The phone stopped recording: live view needs it running again.
        std::lock_guard<std::recursive_mutex> supervisor(RECORD_NET_SupervisorLock());
        QOR_HttpSyncReady();
        const int32_t param = 0;
        RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, &param, sizeof param);
        RECORD_NET_SetState(RECORD_NET_STATE_STARTING);
        if (!QOR_HttpSyncWait(RECORD_NET_SYNC_WAIT_SECONDS, nullptr)) {
            RECORD_NET_Trace(1, "recording did not start within %d s\n", RECORD_NET_SYNC_WAIT_SECONDS);
            RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
            return Fail(ctx, RECORD_NET_HTTP_GATEWAY_TIMEOUT);
        }
        RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    }
    if (!WaitForRecording()) {
        RECORD_NET_Trace(1, "recording is not running, no live view\n");
        return Fail(ctx, RECORD_NET_HTTP_GATEWAY_TIMEOUT);
    }
    if (!Stream(ctx, IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_START, &b, sizeof b, "LIVE Start IPC Error(%d)\n")) return -1;
    return 0;
}

int stopliveview(QOR_HTTP_CTX* ctx)
{
    std::lock_guard<std::mutex> lock(RECORD_NET_LiveViewLock());
    if (RECORD_NET_GetState() != RECORD_NET_STATE_RECORDING) return 0;  // no live view without recording
    int status = 0;
    if (!RECORD_NET_RequestAndWait(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, nullptr, 0, &status)) {
        RECORD_NET_Trace(1, "LIVE Stop Timeout(%d)\n", RECORD_NET_SYNC_WAIT_SECONDS);
        return Fail(ctx, RECORD_NET_HTTP_GATEWAY_TIMEOUT);
    }
    if (status != 0) {
        RECORD_NET_Trace(1, "LIVE Stop IPC Error(%d)\n", status);
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    return 0;
}

int changeliveview(QOR_HTTP_CTX* ctx)
{
    int32_t video = 0;
    if (!QOR_HttpCtxKeyValueInt(ctx, "video", &video)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    NETWORK_INFO b;
    std::memset(&b, 0, sizeof b);
    b.videoChannel = video;
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_CHANGE, &b, sizeof b);
    return 0;
}

int startrecordvod(QOR_HTTP_CTX* ctx)
{
    if (RECORD_NET_GetVod()) return 0;  // one runs already
    std::lock_guard<std::mutex> lock(RECORD_NET_LiveViewLock());
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording now! Stop recording first!\n");
    NETWORK_INFO b;
    FillBlock(ctx, true, &b);
    if (!RecordFolderPathValid(b.folder) || !RecordFileNameIsFinal(b.fileName)) {
        RECORD_NET_Trace(1, "'path' or 'name' is not a recording, refused\n");
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    RECORD_NET_Print("%s - %s/%s, video:%d, audio:%d\n", "startrecordvod", b.folder, b.fileName, b.videoChannel,
                     b.audio);
    if (!Stream(ctx, IPC_MSG_ID_TARSK_NETWORK_VOD_START, &b, sizeof b, "VOD Start IPC Error(%d)\n")) return -1;
    RECORD_NET_SetVod(1);
    return 0;
}

int stoprecordvod(QOR_HTTP_CTX* ctx)
{
    if (!RECORD_NET_GetVod()) return 0;  // none runs
    std::lock_guard<std::mutex> lock(RECORD_NET_LiveViewLock());
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED)
        return RefuseWhileRecording(ctx, "Recording now! No vod is running!\n");
    if (!Stream(ctx, IPC_MSG_ID_TARSK_NETWORK_VOD_STOP, nullptr, 0, "VOD Stop IPC Error(%d)\n")) return -1;
    RECORD_NET_SetVod(0);
    return 0;
}

int changevtrack(QOR_HTTP_CTX* ctx)
{
    int32_t track = 0;
    if (!RequiredInt(ctx, "track", &track)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_VOD_CHANGEVTRACK, &track, sizeof track);
    return 0;
}

}  // namespace record_net
