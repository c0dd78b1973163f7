// The HTTP thread "NetHttp", the state the endpoints share, the session
// keep, time-out and reset, and the requests to the supervisor.
#include "record_net.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>
#include <thread>

#include "bbclock.h"
#include "ipc_ids.h"
#include "ipc_service.h"
#include "named_thread.h"

namespace {

// Connects the HTTP endpoints with the supervisor over IPC. The NetHttp thread owns the server and
// receives the supervisor's answers: it keeps a copy where the endpoints need one, then posts the
// sync that a request is waiting on. A request takes gSupervisorLock, readies the sync, sends its
// message and waits; afterwards the caller reads the copy through a getter. Session time-out and
// reset use the same lock and sync to bring recording back. The small state values are atomics
// that any thread may read.
std::atomic<int> gState{RECORD_NET_STATE_RECORDING};
std::atomic<int> gVod{0};
std::atomic<int> gFileListBusy{0};
std::atomic<int> gProtocol{RECORD_NET_PROTOCOL_RTSP};
// Taken by the setters of gState and gVod; the getters read the atomics without it.
std::mutex gStateLock;
std::mutex gLiveViewLock;
// Allows one supervisor exchange at a time, since there is a single sync to wait on. It is
// recursive so that a thread already holding it through RECORD_NET_SupervisorLock can still call
// RECORD_NET_RequestAndWait.
std::recursive_mutex gSupervisorLock;

std::mutex gCopyLock;  // the answer copies: written by NetHttp, read by the handlers
// These three start out zeroed, so a getter called before the first answer returns zeros.
DEVICE_INFORMATION gInformation;
DEVICE_CONFIGURATION gConfiguration;
DEVICE_STATUS gStatus;

std::mutex gStartLock;  // start and stop
// Never destroyed: a recorder that exits without stopping the thread must
// not abort in the destructor of a running std::thread.
std::thread& HttpThread()
{
    static std::thread* t = new std::thread;
    return *t;
}
// Cleared by RECORD_NET_HttpStop while NetHttp polls it, hence atomic.
std::atomic<int> gRun{1};
QOR_HTTP_CONFIG gConfig;
// Owns the text that gConfig.root points to, so the caller's string need not outlive the start
// call.
std::string gRoot;
std::atomic<QOR_HTTP*> gServer{nullptr};

// Only NetHttp creates and destroys the server.
void CreateServer(void)
{
    // Makes a repeated create message harmless while a server is running.
    if (gServer.load()) return;
    QOR_HTTP* s = QOR_HttpCreate(&gConfig);
    // On failure gServer stays null and the thread goes on receiving, so a later create message
    // can try again.
    if (!s) {
        RECORD_NET_Trace(1, "BBHttp daemon crate FAIL. with %d port\n", gConfig.port);
        return;
    }
    gServer.store(s);
    RECORD_NET_Trace(2, "BBHttp daemon stared with %d port\n", QOR_HttpGetPort(s));
}

void DestroyServer(void)
{
    // The pointer is taken out before the server is destroyed, so later loads of gServer find
    // null; a second destroy finds null as well and returns.
    QOR_HTTP* s = gServer.exchange(nullptr);
    if (!s) return;
    RECORD_NET_Trace(2, "BBHttp(%p) destroy.\n", static_cast<void*>(s));
    QOR_HttpDestroy(s);
}

// Takes a whole answer record; a short one is refused and nobody is woken,
// so the waiting request fails instead of reading a half-filled copy.
template <typename T>
bool KeepCopy(const IPC_MSG* msg, T* copy, const char* what)
{
    // The cast keeps the comparison signed: against a plain sizeof a negative length would turn
    // into a huge number and pass. Longer answers are accepted and their tail is ignored.
    if (msg->length < static_cast<int>(sizeof(T))) {
        RECORD_NET_Trace(1, "%s answer of %d bytes, %d expected: dropped\n", what, msg->length,
                         static_cast<int>(sizeof(T)));
        return false;
    }
    std::lock_guard<std::mutex> lock(gCopyLock);
    std::memcpy(copy, msg->payload, sizeof(T));
    return true;
}

// Stops the phone's streams and restarts recording, then state 2.
void ResumeRecording(bool aliveTimeout)
{
    // Held until the answer has come or the wait has ended, so no other request can use the sync
    // in between.
    std::lock_guard<std::recursive_mutex> lock(gSupervisorLock);
    // Called before the first send, because the answer can reach NetHttp as soon as a message is
    // out.
    QOR_HttpSyncReady();
    // This message is the only difference between a time-out and a reset.
    if (aliveTimeout) RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_ALIVE_TIMEOUT, nullptr, 0);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_LIVEVIEW_STOP, nullptr, 0);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_VOD_STOP, nullptr, 0);
    const int32_t param = 0;
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_RECORD_START_REQUEST, &param, sizeof param);
    // The result is not used: the flag and the state below are set back whether or not an answer
    // came.
    QOR_HttpSyncWait(RECORD_NET_SYNC_WAIT_SECONDS, nullptr);
    // The recorded-video stream was stopped with the rest.
    RECORD_NET_SetVod(0);
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
}

}  // namespace

void RECORD_NET_Print(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    BBLogV(0, 0, nullptr, fmt, ap);
    va_end(ap);
}

// ---------------------------------------------------------------------------
// Thread and server.

void RECORD_NET_HttpDefaultConfig(QOR_HTTP_CONFIG* config, int port, const char* root, int sessionMs)
{
    // Fields not assigned below stay zero or null.
    std::memset(config, 0, sizeof *config);
    config->port = port;
    config->sessionTimeoutMs = sessionMs;
    config->root = root;
    config->request = RECORD_NET_HttpContextProc;
    config->sessionTimeout = RECORD_NET_HttpSessionTimeout;
    // Only these two keep an uploaded file.
    static const char* const kUploadPaths[] = {"/newfirmware", "/newbinaryfile", nullptr};
    // The list is static because the configuration keeps only a pointer to it; the null entry
    // marks its end.
    config->uploadPaths = kUploadPaths;
}

int RECORD_NET_HttpStart(const QOR_HTTP_CONFIG* config)
{
    std::lock_guard<std::mutex> lock(gStartLock);
    // A thread that was started and not yet joined counts as success, and the new configuration is
    // ignored. To change it, call RECORD_NET_HttpStop first.
    if (HttpThread().joinable()) return 0;
    if (!config) return -1;
    gConfig = *config;
    gRoot = config->root ? config->root : "/mnt/mmc";
    gConfig.root = gRoot.c_str();
    // Has to precede the thread start: a previous stop leaves 0 here, and the new thread would
    // then destroy its server and end at once.
    gRun.store(1);
    if (BBStartNamedThread(HttpThread(), "NetHttp", [] { bbHttpMsgProc(nullptr); }) != 0) {
        RECORD_NET_Trace(1, "bbHttpMsgProc QOR_ThreadCreate error\n");
        return -1;
    }
    return 0;
}

int RECORD_NET_HttpStart(int port, const char* root, int sessionMs)
{
    QOR_HTTP_CONFIG config;
    RECORD_NET_HttpDefaultConfig(&config, port, root, sessionMs);
    // The local configuration may go out of scope because the other overload copies it, including
    // the root text.
    return RECORD_NET_HttpStart(&config);
}

void RECORD_NET_HttpStop(void)
{
    // Held during the join, so neither start nor stop may be called from NetHttp: the stopping
    // thread would be waiting for it to end.
    std::lock_guard<std::mutex> lock(gStartLock);
    gRun.store(0);
    if (HttpThread().joinable()) HttpThread().join();
}

QOR_HTTP* RECORD_NET_HttpServer(void)
{
    // Null before creation, after a destroy message and when creation failed, so callers have to
    // check it.
    return gServer.load();
}

void* bbHttpMsgProc(void*)
{
    CreateServer();
    if (!gRun.load()) {
        DestroyServer();
        return nullptr;
    }
    // Returns only once gRun is 0; the server is then destroyed on the thread that created it.
    RECORD_NET_ReceiveWhile(gRun, IPC_MSG_TYPE_HTTPD, RECORD_NET_HttpHandleMessage);
    DestroyServer();
    return nullptr;
}

void RECORD_NET_ReceiveWhile(const std::atomic<int>& run, int type, const std::function<void(const IPC_MSG*)>& handle)
{
    while (run.load()) {
        IPC_MSG msg;
        // The receive is timed so that run is looked at again even when no message arrives; a
        // blocking one could hold up a stop indefinitely.
        const int r = IPCMessageReceiveTimed(&msg, type, 200);
        if (r < 1) {
            // Pauses only on an error, so a failing queue does not keep the processor busy; after
            // a plain time-out the loop continues at once.
            if (r < 0) Sleep(50);
            continue;
        }
        handle(&msg);
    }
}

void RECORD_NET_HttpHandleMessage(const IPC_MSG* msg)
{
    if (msg->id < IPC_MSG_ID_HTTPD_INFORMATION || msg->id > IPC_MSG_ID_HTTPD_RECORD_STOPPED) return;
    switch (msg->id) {
        case IPC_MSG_ID_HTTPD_INFORMATION:
            // Leaves the switch without posting, so a short answer does not wake the request.
            if (!KeepCopy(msg, &gInformation, "Device Information")) break;
            {
                const auto* d = reinterpret_cast<const DEVICE_INFORMATION*>(msg->payload);
                // The precision limits each print to the size of its field, so a name that fills
                // it without a terminating zero is not read past its end.
                RECORD_NET_Trace(2, "Get Device Information name(%.*s) ver(%.*s)\n", static_cast<int>(sizeof d->name),
                                 d->name, static_cast<int>(sizeof d->version), d->version);
            }
            QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_CONFIGURATION:
            RECORD_NET_Trace(2, "Get Device Config\n");
            if (KeepCopy(msg, &gConfiguration, "Device Config")) QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_STATUS:
            RECORD_NET_Trace(2, "Get Device Status\n");
            if (KeepCopy(msg, &gStatus, "Device Status")) QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_LDWS_GET_DONE:
            RECORD_NET_Trace(2, "Get Device LDWS\n");
            QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_LDWS_SET_DONE:
            RECORD_NET_Trace(2, "Set Device LDWS DONE\n");
            QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_ADAS_GET_DONE:
            // Two record sizes are accepted. Any other size is only logged, and the waiting
            // request is not woken.
            if (msg->length == ADAS_INFO_SHORT_SIZE || msg->length == ADAS_INFO_SIZE)
                QOR_HttpSyncPost(0);
            else
                RECORD_NET_Trace(1, "Unknown Structure! (size %d)\n", msg->length);
            break;
        case IPC_MSG_ID_HTTPD_ADAS_SET_DONE:
            RECORD_NET_Trace(2, "Set Device ADAS DONE\n");
            QOR_HttpSyncPost(0);
            break;
        case IPC_MSG_ID_HTTPD_CREATE:
            // Done here, on NetHttp, so that creating and destroying the server never run at the
            // same time.
            CreateServer();
            break;
        case IPC_MSG_ID_HTTPD_POSTSTATUS: {
            if (msg->length < 4) {
                RECORD_NET_Trace(1, "IPC_MSG_ID_HTTPD_POSTSTATUS without a status (%d bytes): dropped\n", msg->length);
                break;
            }
            int32_t status;
            // Copied instead of read through a cast pointer, so the payload needs no particular
            // alignment.
            std::memcpy(&status, msg->payload, sizeof status);
            RECORD_NET_Trace(2, "IPC_MSG_ID_HTTPD_POSTSTATUS status (%d)\n", status);
            // The only case that passes on a received status; the other answers post 0.
            QOR_HttpSyncPost(status);
            break;
        }
        case IPC_MSG_ID_HTTPD_DESTROY:
            DestroyServer();
            break;
        case IPC_MSG_ID_HTTPD_KEEP_SESSION:
            RECORD_NET_HttpKeepSession(RECORD_NET_SESSION_SECONDS);
            break;
        case IPC_MSG_ID_HTTPD_RELEASE_SESSION:
            RECORD_NET_HttpKeepSession(0);
            break;
        case IPC_MSG_ID_HTTPD_RECORD_STARTED:
        case IPC_MSG_ID_HTTPD_RECORD_STOPPED:
            // Started and stopped post the same value, so the waiting side cannot tell them apart
            // by status.
            QOR_HttpSyncPost(0);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Session.

void RECORD_NET_HttpKeepSession(int seconds)
{
    // Loaded once, so the pointer that is checked is also the one used below.
    QOR_HTTP* s = gServer.load();
    if (!s || seconds < 0) return;
    // Affects only the wording of the log; 0 and 1 are both passed on unchanged.
    if (seconds <= 1)
        RECORD_NET_Print("\33[33m[HTTP] Session finished\33[0m\n");
    else
        RECORD_NET_Print("\33[33m[HTTP] Session extended (%d s)\33[0m\n", seconds);
    QOR_HttpKeepSession(s, seconds);
}

void RECORD_NET_HttpSessionTimeout(void)
{
    // Entered through the sessionTimeout callback set in RECORD_NET_HttpDefaultConfig.
    RECORD_NET_Print("\33[33m[HTTP] Session timeout! Resume recording..\33[0m\n");
    ResumeRecording(true);
}

void RECORD_NET_HttpSessionReset(void)
{
    ResumeRecording(false);
}

// ---------------------------------------------------------------------------
// Shared state.

int RECORD_NET_GetState(void)
{
    return gState.load();
}

void RECORD_NET_SetState(int state)
{
    std::lock_guard<std::mutex> lock(gStateLock);
    gState.store(state);
}

int RECORD_NET_GetVod(void)
{
    return gVod.load();
}

void RECORD_NET_SetVod(int on)
{
    std::lock_guard<std::mutex> lock(gStateLock);
    gVod.store(on);
}

int RECORD_NET_GetFileListBusy(void)
{
    return gFileListBusy.load();
}
void RECORD_NET_SetFileListBusy(int busy)
{
    gFileListBusy.store(busy);
}
int RECORD_NET_GetStreamProtocol(void)
{
    return gProtocol.load();
}
void RECORD_NET_SetStreamProtocol(int protocol)
{
    gProtocol.store(protocol);
}
std::mutex& RECORD_NET_LiveViewLock(void)
{
    return gLiveViewLock;
}

void RECORD_NET_GetDeviceInformation(DEVICE_INFORMATION* out)
{
    // The whole record is copied under the lock NetHttp writes with, so the caller never gets a
    // mix of two answers. The other two getters work the same way.
    std::lock_guard<std::mutex> lock(gCopyLock);
    *out = gInformation;
}

void RECORD_NET_GetDeviceConfiguration(DEVICE_CONFIGURATION* out)
{
    std::lock_guard<std::mutex> lock(gCopyLock);
    *out = gConfiguration;
}

void RECORD_NET_GetDeviceStatus(DEVICE_STATUS* out)
{
    std::lock_guard<std::mutex> lock(gCopyLock);
    *out = gStatus;
}

// ---------------------------------------------------------------------------
// Supervisor.

void RECORD_NET_SendTarsk(int id, const void* data, int len)
{
    IPC_MSG msg;
    // With a length of 0 or less the message goes out without a payload, whatever data points to.
    IPCMessageFill(&msg, IPC_MSG_TYPE_TARSK, id, len > 0 ? data : nullptr, len > 0 ? len : 0);
    // A failed send is only logged. RECORD_NET_RequestAndWait does not learn of it here and goes
    // on to wait.
    if (IPCMessageSend(&msg) < 1) RECORD_NET_Trace(1, "send %d to the supervisor failed\n", id);
}

int RECORD_NET_RequestAndWait(int id, const void* data, int len, int* status)
{
    // Keeps the lock across send and wait, so an answer is matched with the request that is
    // waiting. Do not call this on NetHttp: that thread posts the answers and would hold up its
    // own.
    std::lock_guard<std::recursive_mutex> lock(gSupervisorLock);
    QOR_HttpSyncReady();
    RECORD_NET_SendTarsk(id, data, len);
    return QOR_HttpSyncWait(RECORD_NET_SYNC_WAIT_SECONDS, status);
}

std::recursive_mutex& RECORD_NET_SupervisorLock(void)
{
    // Holding this across a request and the getter that follows keeps another request from coming
    // in between.
    return gSupervisorLock;
}
