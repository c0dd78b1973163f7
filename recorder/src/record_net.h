// The recorder's side of the phone's HTTP API (module "record_net"): the
// thread "NetHttp" that owns the server and takes the supervisor's answers
// (IPC type 7000), the dispatcher with its path table, the session, the
// record/live state shared by the endpoints, and the request to the
// supervisor that waits for its answer.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "device_records.h"
#include "ipc_msg.h"
#include "network_info.h"
#include "qor_http.h"
#include "trace.h"
#include "zevbb.h"

#define RECORD_NET_MODULE "record_net"
#define RECORD_NET_SESSION_SECONDS 60
#define RECORD_NET_KEEPALIVE_MAX_SECONDS 600  // the longest time a /keepalive may ask for
#define RECORD_NET_SYNC_WAIT_SECONDS 10

// Record/live state.
#define RECORD_NET_STATE_STOPPED 0    // the phone stopped recording: file access allowed
#define RECORD_NET_STATE_STARTING 1   // a start asked for by the HTTP side is in progress
#define RECORD_NET_STATE_RECORDING 2  // recording: file access refused

// Streaming protocol selector.
#define RECORD_NET_PROTOCOL_RTSP 1
#define RECORD_NET_PROTOCOL_HLS 2
#define RECORD_NET_PROTOCOL_WEBRTC 4

// ---------------------------------------------------------------------------
// Thread and server.

// The configuration the pipeline start hands over: port 80, root "/mnt/mmc",
// session time 60000 ms, the dispatcher and the session time-out below.
void RECORD_NET_HttpDefaultConfig(QOR_HTTP_CONFIG* config, int port, const char* root, int sessionMs);
// Starts "NetHttp" with a copy of the configuration. 0 when started or already
// there, -1 when the thread cannot be made (logged).
int RECORD_NET_HttpStart(const QOR_HTTP_CONFIG* config);
// The same with the configuration of RECORD_NET_HttpDefaultConfig, as the
// pipeline start calls it.
int RECORD_NET_HttpStart(int port, const char* root, int sessionMs);
// Ends the thread (which destroys the server) and waits for it.
void RECORD_NET_HttpStop(void);
// The server while it exists (else null).
QOR_HTTP* RECORD_NET_HttpServer(void);
// The thread's body.
void* bbHttpMsgProc(void* arg);
// The loop of the HTTP and streaming threads: each message of `type` to
// `handle` while `run` holds, waiting at most 200 ms for one so that a stop is
// seen quickly.
void RECORD_NET_ReceiveWhile(const std::atomic<int>& run, int type, const std::function<void(const IPC_MSG*)>& handle);
// One message of type 7000, as the thread handles it.
void RECORD_NET_HttpHandleMessage(const IPC_MSG* msg);

// The server's request callback: dispatch of one request.
int RECORD_NET_HttpContextProc(QOR_HTTP_CTX* ctx, const char* path);
// The server's session time-out callback: stop live view and recorded-video
// streaming, restart recording, state 2.
void RECORD_NET_HttpSessionTimeout(void);
// The session reset (record message 261): as the time-out, without 1209.
void RECORD_NET_HttpSessionReset(void);
// Session keep from the supervisor's side (7011: 60 s, 7012: 0 = finished);
// on the NetHttp thread, which alone creates and destroys the server.
void RECORD_NET_HttpKeepSession(int seconds);

// ---------------------------------------------------------------------------
// Streaming thread "NetStreaming": the stream commands of IPC type 8000 to
// the pipeline's streaming server; every start's and stop's result goes back
// as 7009 (0 or -1).

// Starts the thread with the pipeline handle. 0 when started or already
// there, -1 when the thread cannot be made (traced).
int RECORD_NET_StreamStart(ZEVBB_HANDLE handle);
// Ends the thread and waits for it.
void RECORD_NET_StreamStop(void);
// The thread's body; arg is the pipeline handle.
void* bbStreamingMsgProc(void* arg);
// One message of type 8000, as the thread handles it.
void RECORD_NET_StreamHandleMessage(ZEVBB_HANDLE handle, const IPC_MSG* msg);
// The 480-byte stream request block of a start: the bytes the message
// carries (a length other than 480 is traced with `name`), zero past them,
// every text terminated within its field.
void RECORD_NET_StreamRequestBlock(const IPC_MSG* msg, const char* name, NETWORK_INFO* block);
// The live start's control record for a request block.
void RECORD_NET_StreamLiveControl(const NETWORK_INFO& block, ZEVBB_STREAM_CONTROL* control);

// ---------------------------------------------------------------------------
// Shared state.

int RECORD_NET_GetState(void);
void RECORD_NET_SetState(int state);  // under the state lock
int RECORD_NET_GetVod(void);
void RECORD_NET_SetVod(int on);  // under the state lock
int RECORD_NET_GetFileListBusy(void);
void RECORD_NET_SetFileListBusy(int busy);
int RECORD_NET_GetStreamProtocol(void);
void RECORD_NET_SetStreamProtocol(int protocol);
// Held for the whole of /startliveview, /stopliveview, /startrecordvod and
// /stoprecordvod.
std::mutex& RECORD_NET_LiveViewLock(void);
// The protocol text of /getinformation for the streaming server's protocol
// bits: "RTP/RTSP" (1), "HLS" (2), "WEBRTC" (4), in this order, joined by
// ", "; "" for none. Fills all 32 bytes.
void RECORD_NET_ProtocolText(uint64_t bits, char out[32]);
// The selector for the protocol text the phone sets: 2 when it holds "HLS",
// else 4 when it holds "WEBRTC" (any case), else 1.
int RECORD_NET_ProtocolSelector(const char* text);
// Copies of the supervisor's last answers (7001-7003), taken whole.
void RECORD_NET_GetDeviceInformation(DEVICE_INFORMATION* out);
void RECORD_NET_GetDeviceConfiguration(DEVICE_CONFIGURATION* out);
void RECORD_NET_GetDeviceStatus(DEVICE_STATUS* out);

// ---------------------------------------------------------------------------
// Talking to the supervisor.

// IPC_MSG of type 1000 with `id`, zero-filled, carrying `data` when len > 0.
void RECORD_NET_SendTarsk(int id, const void* data, int len);
// Arm, send, wait up to 10 s. Returns 1 with *status (when given) on an
// answer, 0 on time-out. Requests that wait go one at a time: this holds the
// supervisor lock for the whole exchange.
int RECORD_NET_RequestAndWait(int id, const void* data, int len, int* status);
// The lock behind one-at-a-time waiting requests; recursive, so a handler
// that holds it for several exchanges (the dispatcher takes it for those
// paths) can make them.
std::recursive_mutex& RECORD_NET_SupervisorLock(void);

// ---------------------------------------------------------------------------
// Logging: the platform trace under "record_net" (1 errors, 2 information);
// RECORD_NET_Print for the lines printed directly.
#define RECORD_NET_Trace(level, ...) QOR_Trace(RECORD_NET_MODULE, (level), __VA_ARGS__)
void RECORD_NET_Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The API password (at most 31 characters): the first line of
// "/mnt/userdata/http_password" when that file exists and the line is not
// empty, else the default "90417362".
#define RECORD_NET_PASSWORD_FILE "/mnt/userdata/http_password"
#define RECORD_NET_PASSWORD_DEFAULT "90417362"
void RECORD_NET_GetApiPassword(char out[32]);
// Compares two texts in time that depends only on their lengths.
int RECORD_NET_SecretEqual(const char* a, const char* b);
