// The platform's HTTP server behind the phone's API, over libmicrohttpd.
//
// One server per process. Every connection has its own thread, so a long
// file download never holds up another request; the request callback is
// called on the connection's thread once the request (and any body) has
// arrived, and answers through the QOR_HttpCtx* calls below. Files are
// streamed from their descriptor (sendfile), never loaded whole; a single
// "Range: bytes=..." request gets 206 or 416 as any HTTP server answers it.
//
// Hostile clients: a few connections per client address and the last slots
// kept for the session's owner; a short time-out until a request's headers
// are in, a longer one (of inactivity) while it runs. A body counts every
// byte against the limit of its kind: a small one outside a session (the
// password check), a form's size and number of fields otherwise, and only the
// configured upload paths take a file (up to 512 MiB, never into the space
// the card keeps free for recordings). Files under the root are opened
// without following links (card_path.h).
//
// Sessions: the server keeps at most one session, owned by the client
// address that opened it (QOR_HttpCtxKeepSession); QOR_HttpCtxInSession tells
// the request callback whether a request comes from that client within its
// time. When a kept session runs out, the session time-out callback is
// called once, on the server's own session thread.
//
// Where the server listens: on the unit the configured port (80) on every
// address; in host mode (BB_ROOT set) 127.0.0.1 and the port of BB_HTTP_PORT
// (8080 when unset; 0 picks a free one), and the port actually bound is
// written to BB_ROOT/sim/http_port for tools and tests.
#pragma once
#include <cstdint>

typedef struct QOR_HTTP QOR_HTTP;          // the server
typedef struct QOR_HTTP_CTX QOR_HTTP_CTX;  // one request, valid during the request callback

// Returns 0 when the request was served; anything else is a failure, answered
// with the status the callback set (QOR_HttpCtxSetStatus), else 400.
typedef int (*QOR_HttpRequestCallback)(QOR_HTTP_CTX* ctx, const char* path);
typedef void (*QOR_HttpSessionTimeoutCallback)(void);

typedef struct QOR_HTTP_CONFIG {
    int32_t port;  // 80 on the unit
    int32_t reserved4;
    int32_t sessionTimeoutMs;  // length of a keep given a negative time
    const char* root;          // unit path of the served tree ("/mnt/mmc")
    QOR_HttpRequestCallback request;
    QOR_HttpSessionTimeoutCallback sessionTimeout;  // may be null
    const char* const* uploadPaths;                 // null-ended list of the paths that take a file; may be null
} QOR_HTTP_CONFIG;

// Starts the server (the configuration is copied). Null on failure (logged).
QOR_HTTP* QOR_HttpCreate(const QOR_HTTP_CONFIG* config);
// Stops accepting, waits for the requests in progress and frees the server.
void QOR_HttpDestroy(QOR_HTTP* http);
// The port the server listens on.
int QOR_HttpGetPort(const QOR_HTTP* http);
// Sets the time left of the current session to `seconds` (0: it ends now and
// the time-out callback follows; negative: the configured session time).
// Returns 0, or -1 when there is no session to keep.
int QOR_HttpKeepSession(QOR_HTTP* http, int seconds);
// Whether a session is kept now (for any client).
int QOR_HttpSessionActive(QOR_HTTP* http);

// ---------------------------------------------------------------------------
// Per request.

// Query keys: those of the URL's query string, then those of a form body
// (application/x-www-form-urlencoded or multipart/form-data); the first
// occurrence of a key counts.
// Copies the value of `key` into buf (size bytes with the terminator).
// Returns non-zero when the key is present and its value fits; a value that
// does not fit counts as absent (logged), so a cut name never reaches a file.
int QOR_HttpCtxKeyValueStr(QOR_HTTP_CTX* ctx, const char* key, char* buf, int size);
// Reads `key` as a decimal int32. Returns non-zero when present and a whole
// number in range; anything else counts as absent.
int QOR_HttpCtxKeyValueInt(QOR_HTTP_CTX* ctx, const char* key, int32_t* value);

// Whether the request's client owns the kept session and it has not run out.
int QOR_HttpCtxInSession(QOR_HTTP_CTX* ctx);
// Keeps the session for this request's client for `seconds` from now: opens it
// (taking it over from another client), extends it, or with 0 ends it (the
// time-out callback follows). Returns 0, or -1 when 0 is given by a client
// that owns no session.
int QOR_HttpCtxKeepSession(QOR_HTTP_CTX* ctx, int seconds);
// The client's address as text ("127.0.0.1").
const char* QOR_HttpCtxClientAddress(QOR_HTTP_CTX* ctx);
// Unit path of the file the request uploaded (a form's file part, or a raw
// body) on an upload path, stored under the root's ".upload" folder; null
// when none. A file sent to any other path is never kept.
const char* QOR_HttpCtxGetDownloadPath(QOR_HTTP_CTX* ctx);
// HTTP status for a failing request (the server's choice otherwise).
void QOR_HttpCtxSetStatus(QOR_HTTP_CTX* ctx, int status);
// Whether the request is a HEAD: the answer's body is left out, so only a
// request without any effect should be served for it.
int QOR_HttpCtxIsHead(QOR_HTTP_CTX* ctx);
// A header for the answer, success or refusal ("Allow", "Retry-After"); one
// with a line break or a bad name is ignored.
void QOR_HttpCtxSetHeader(QOR_HTTP_CTX* ctx, const char* name, const char* value);

// Answers. Each returns 0, or -1 when the answer cannot be given (bad
// arguments, a second answer, a file that cannot be opened). The data is
// copied; the caller keeps ownership of its buffers.
int QOR_HttpCtxRespondJson(QOR_HTTP_CTX* ctx, const char* json);
int QOR_HttpCtxRespondHtml(QOR_HTTP_CTX* ctx, const char* html);
// A JPEG picture, shown inline under `name`.
int QOR_HttpCtxRespondJpeg(QOR_HTTP_CTX* ctx, const void* data, int size, const char* name);
// A gzip file, as a download named `name`.
int QOR_HttpCtxRespondZip(QOR_HTTP_CTX* ctx, const void* data, int size, const char* name);
// A regular file under the root or on a card (unit path), streamed as a
// download named `name`; the file is opened here, without following links,
// so it may be removed while it is sent.
int QOR_HttpCtxRespondFile(QOR_HTTP_CTX* ctx, const char* path, const char* name);

// ---------------------------------------------------------------------------
// The rendezvous between a request that waits for the supervisor's answer and
// the thread that receives it: one waiter at a time. Ready arms it and drops
// any answer posted before, so a late answer to an earlier request never
// satisfies the next one; a post with nobody armed is dropped.
void QOR_HttpSyncReady(void);
// Waits up to `seconds` for the post. Returns 1 with *status (when given) set
// to the posted value, 0 on time-out. Disarms in both cases.
int QOR_HttpSyncWait(int seconds, int* status);
void QOR_HttpSyncPost(int status);
