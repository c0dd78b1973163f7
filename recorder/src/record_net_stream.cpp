// The streaming thread "NetStreaming": the stream commands of IPC type 8000
// handed to the pipeline's streaming server, each start's and stop's result
// reported back to the waiting phone request as 7009.
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "named_thread.h"
#include "record_event.h"
#include "record_file_name.h"
#include "record_net.h"

namespace {

std::mutex gStartLock;
// Never destroyed: a recorder that exits without stopping the thread must
// not abort in the destructor of a running std::thread.
std::thread& StreamThread()
{
    static std::thread* t = new std::thread;
    return *t;
}
std::atomic<int> gRun{0};

// Copies a text field into a control field of `size` bytes, terminated.
void CopyText(char* out, size_t size, const char* field, size_t fieldSize)
{
    std::memset(out, 0, size);
    const size_t n = strnlen(field, fieldSize);
    std::memcpy(out, field, n < size ? n : size - 1);
}

// A stream command's result to the pipeline's ready status: -1 (the failure
// traced) when the command failed, 0 otherwise.
void Report(int result, const char* failure)
{
    if (result < 0) {
        RECORD_NET_Trace(1, "%s", failure);
        RECORD_PZR_NetReadyStatus(-1);
    } else {
        RECORD_PZR_NetReadyStatus(0);
    }
}

// The parts every start carries: mount, port, interface, protocol and the
// one client admitted.
void FillStart(const NETWORK_INFO& b, int command, ZEVBB_STREAM_CONTROL* c)
{
    std::memset(c, 0, sizeof *c);
    c->command = command;
    CopyText(c->mount, sizeof c->mount, b.mountName, sizeof b.mountName);
    c->port = b.streamPort;
    CopyText(c->interface, sizeof c->interface, b.interfaceName, sizeof b.interfaceName);
    c->protocol = RECORD_NET_GetStreamProtocol();
    CopyText(c->client, sizeof c->client, b.streamIp, sizeof b.streamIp);
}

int StartVod(ZEVBB_HANDLE handle, const IPC_MSG* msg)
{
    NETWORK_INFO b;
    RECORD_NET_StreamRequestBlock(msg, "IPC_MSG_ID_STREAMER_STARTVOD", &b);
    if (b.fileListHandle != 0) {
        // Nothing in this system hands out a file list; a handle is no pointer to follow.
        RECORD_NET_Trace(1, "VOD with a file list (%d) is not served\n", b.fileListHandle);
        return -1;
    }
    // Only a recording of a card's recording folder is streamed.
    std::string folder;
    if (!RecordFolderPathValid(b.folder, &folder) || !RecordFileNameIsFinal(b.fileName)) {
        RECORD_NET_Trace(1, "VOD of a file outside the recordings refused\n");
        return -1;
    }
    ZEVBB_STREAM_CONTROL c;
    FillStart(b, ZEVBB_STREAM_VOD, &c);
    const std::string file = folder + "/" + b.fileName;
    CopyText(c.vodFile, sizeof c.vodFile, file.c_str(), file.size() + 1);
    c.vodChannelOrTrack = b.videoChannel;
    c.vodAudio = static_cast<uint8_t>(b.audio);
    return ZEVBB_StreamingControl(handle, &c) < 0 ? -1 : 0;
}

}  // namespace

void RECORD_NET_StreamRequestBlock(const IPC_MSG* msg, const char* name, NETWORK_INFO* block)
{
    std::memset(block, 0, sizeof *block);
    int length = msg->length;
    if (length != NETWORK_INFO_SIZE)
        RECORD_NET_Trace(1, "%s: IPC size mismatch! (%d != %d)\n", name, length, NETWORK_INFO_SIZE);
    if (length < 0) length = 0;
    if (length > NETWORK_INFO_SIZE) length = NETWORK_INFO_SIZE;
    // Only what the message carries: the rest of the receive buffer holds
    // bytes of earlier messages.
    std::memcpy(block, msg->payload, static_cast<size_t>(length));
    block->streamIp[sizeof block->streamIp - 1] = 0;
    block->interfaceName[sizeof block->interfaceName - 1] = 0;
    block->mountName[sizeof block->mountName - 1] = 0;
    block->folder[sizeof block->folder - 1] = 0;
    block->fileName[sizeof block->fileName - 1] = 0;
    block->encoder[sizeof block->encoder - 1] = 0;
    block->ssid[sizeof block->ssid - 1] = 0;
    block->wpaPsk[sizeof block->wpaPsk - 1] = 0;
}

void RECORD_NET_StreamLiveControl(const NETWORK_INFO& block, ZEVBB_STREAM_CONTROL* control)
{
    FillStart(block, ZEVBB_STREAM_LIVE, control);
    control->liveChannel = static_cast<uint8_t>(block.videoChannel);
    control->liveIndex = block.videoChannel > 0 ? block.videoChannel - 1 : 0;
    control->liveAudio = static_cast<uint8_t>(block.audio);
}

void RECORD_NET_StreamHandleMessage(ZEVBB_HANDLE handle, const IPC_MSG* msg)
{
    switch (msg->id) {
        case IPC_MSG_ID_STREAMER_STARTLIVE: {
            NETWORK_INFO b;
            RECORD_NET_StreamRequestBlock(msg, "IPC_MSG_ID_STREAMER_STARTLIVE", &b);
            ZEVBB_STREAM_CONTROL c;
            RECORD_NET_StreamLiveControl(b, &c);
            Report(ZEVBB_StreamingControl(handle, &c), "LIVE start fail\n");
            break;
        }
        case IPC_MSG_ID_STREAMER_STARTVOD:
            Report(StartVod(handle, msg), "VOD start fail\n");
            break;
        case IPC_MSG_ID_STREAMER_CHANGEVODTRACK: {
            if (msg->length != 4)
                RECORD_NET_Trace(1, "IPC_MSG_ID_STREAMER_CHANGEVODTRACK: IPC size mismatch! (%d != %d)\n", msg->length,
                                 4);
            int32_t track = 0;
            if (msg->length >= 4) std::memcpy(&track, msg->payload, sizeof track);
            ZEVBB_STREAM_CONTROL c;
            std::memset(&c, 0, sizeof c);
            c.command = ZEVBB_STREAM_CHANGE;
            c.vodChannelOrTrack = track;
            ZEVBB_StreamingControl(handle, &c);
            break;
        }
        case IPC_MSG_ID_STREAMER_STOPLIVE:
        case IPC_MSG_ID_STREAMER_STOPVOD: {
            ZEVBB_STREAM_CONTROL c;
            std::memset(&c, 0, sizeof c);
            c.command = ZEVBB_STREAM_STOP;
            Report(ZEVBB_StreamingControl(handle, &c), "Streamer stop error\n");
            break;
        }
        default:
            RECORD_NET_Trace(1, "%s: Unknown IPC msg(%X) received.\n", "bbStreamingMsgProc", msg->id);
            break;
    }
}

void* bbStreamingMsgProc(void* arg)
{
    ZEVBB_HANDLE handle = arg;
    RECORD_NET_ReceiveWhile(gRun, IPC_MSG_TYPE_STREAMER,
                            [handle](const IPC_MSG* msg) { RECORD_NET_StreamHandleMessage(handle, msg); });
    return nullptr;
}

int RECORD_NET_StreamStart(ZEVBB_HANDLE handle)
{
    std::lock_guard<std::mutex> lock(gStartLock);
    if (StreamThread().joinable()) return 0;
    gRun.store(1);
    if (BBStartNamedThread(StreamThread(), "NetStreaming", [handle] { bbStreamingMsgProc(handle); }) != 0) {
        RECORD_NET_Trace(1, "bbStreamingMsgProc QOR_ThreadCreate error\n");
        return -1;
    }
    return 0;
}

void RECORD_NET_StreamStop(void)
{
    std::lock_guard<std::mutex> lock(gStartLock);
    gRun.store(0);
    if (StreamThread().joinable()) StreamThread().join();
}
