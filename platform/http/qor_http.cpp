// The HTTP server over libmicrohttpd: request contexts, form bodies and
// uploads, the answers, the one kept session and its time-out thread.
#include "qor_http.h"

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <microhttpd.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "card_fs.h"
#include "card_path.h"
#include "file_write.h"
#include "qor_http_listen.h"
#include "qor_http_range.h"
#include "storage_quota.h"
#include "trace.h"

namespace {

constexpr const char* kModule = "bbhttp";
// Bodies: each byte counts against the limit of its kind.
constexpr size_t kFieldMax = 4096;                 // the value of one form field
constexpr size_t kFormMax = 64 * 1024;             // a form on a path without upload, or its fields on one with
constexpr size_t kFormFieldsMax = 64;              // fields of one form
constexpr uint64_t kUploadMax = 512ull << 20;      // the body of an upload path
constexpr uint64_t kOutsideSessionBodyMax = 4096;  // a body sent without a session ("/verifypassword")
// Connections: slots enough that no one client takes them all, a few per
// client address, and the last ones kept for the owner of the session, so a
// phone that logged in is served while others hold their share.
constexpr unsigned kConnectionLimit = 64;
constexpr unsigned kPerAddressLimit = 6;
constexpr unsigned kOwnerReserve = 8;
// libmicrohttpd's time-out counts inactivity. A connection gets the short one
// until its request's headers are in (and again while it idles between
// requests); a request in progress gets the long one, renewed by every byte
// that moves, so only a transfer that makes progress lasts.
constexpr unsigned kHeaderTimeoutS = 10;
constexpr unsigned kTransferTimeoutS = 60;
constexpr const char* kUploadFolder = ".upload";

using Clock = std::chrono::steady_clock;

}  // namespace

struct QOR_HTTP {
    QOR_HTTP_CONFIG cfg{};
    std::string root;  // unit path, no trailing slash
    std::vector<std::string> uploadPaths;
    MHD_Daemon* daemon = nullptr;
    int port = 0;
    std::atomic<unsigned> connections{0};
    std::atomic<unsigned> refusedAccepts{0};

    std::mutex sm;  // the session
    std::condition_variable scv;
    bool active = false;
    std::string owner;
    Clock::time_point expiry;
    bool stopping = false;
    std::thread sessionThread;
};

namespace {

enum class AnswerKind { kNone, kBuffer, kFile };

}  // namespace

struct QOR_HTTP_CTX {
    QOR_HTTP* http = nullptr;
    MHD_Connection* conn = nullptr;
    std::string path;
    std::string method;
    std::string client;
    bool inSessionAtStart = false;

    bool head = false;

    // Body.
    MHD_PostProcessor* pp = nullptr;
    std::map<std::string, std::string> form;
    size_t formBytes = 0;
    size_t formFields = 0;
    bool skipField = false;  // a later occurrence of a key: the first one counts
    uint64_t bodyBytes = 0;
    uint64_t bodyLimit = 0;
    int bodyError = 0;    // HTTP status of a body that could not be taken
    bool queued = false;  // an answer went out before the body
    bool uploadPath = false;
    uint64_t uploadRoom = 0;  // what the card holds above its recording reserve
    uint64_t uploadBytes = 0;
    int uploadDirFd = -1;
    int uploadFd = -1;
    bool uploadSeen = false;
    std::string uploadName;      // final name in the upload folder
    std::string uploadUnitPath;  // its unit path
    bool uploadDone = false;
    std::vector<std::pair<std::string, std::string>> headers;  // added to the answer

    // Answer.
    AnswerKind kind = AnswerKind::kNone;
    int status = 0;
    std::string contentType;
    std::string body;
    std::string name;
    bool inlineName = false;
    int fd = -1;
    uint64_t size = 0;
    time_t mtime = 0;
};

namespace {

void OnMhdLog(void*, const char* fmt, va_list ap)
{
    char line[512];
    std::vsnprintf(line, sizeof line, fmt, ap);
    QOR_Trace(kModule, 1, "%s", line);
}

std::string AddressText(const sockaddr* sa)
{
    if (!sa) return "";
    char text[INET6_ADDRSTRLEN] = {0};
    if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
    } else if (sa->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
    }
    return text;
}

std::string ClientAddress(MHD_Connection* conn)
{
    const MHD_ConnectionInfo* ci = MHD_get_connection_info(conn, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return ci ? AddressText(ci->client_addr) : "";
}

bool IsSessionOwner(QOR_HTTP* h, const std::string& client)
{
    std::lock_guard<std::mutex> lock(h->sm);
    return h->active && !client.empty() && h->owner == client;
}

// A new connection. The last slots go only to the session's owner; the
// library itself refuses what passes the per-address and total limits.
MHD_Result OnAccept(void* cls, const sockaddr* addr, socklen_t)
{
    auto* h = static_cast<QOR_HTTP*>(cls);
    if (h->connections.load() + kOwnerReserve < kConnectionLimit) return MHD_YES;
    if (IsSessionOwner(h, AddressText(addr))) return MHD_YES;
    // Counted, not logged: a flood would fill the log.
    ++h->refusedAccepts;
    return MHD_NO;
}

void OnConnection(void* cls, MHD_Connection*, void**, MHD_ConnectionNotificationCode code)
{
    auto* h = static_cast<QOR_HTTP*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED)
        ++h->connections;
    else
        --h->connections;
}

bool InSession(QOR_HTTP* h, const std::string& client)
{
    std::lock_guard<std::mutex> lock(h->sm);
    return h->active && !client.empty() && h->owner == client && Clock::now() < h->expiry;
}

void SessionLoop(QOR_HTTP* h)
{
    std::unique_lock<std::mutex> lock(h->sm);
    while (!h->stopping) {
        if (!h->active) {
            h->scv.wait(lock);
            continue;
        }
        if (Clock::now() < h->expiry) {
            h->scv.wait_until(lock, h->expiry);
            continue;
        }
        const std::string who = h->owner;
        h->active = false;
        h->owner.clear();
        lock.unlock();
        QOR_Trace(kModule, 2, "session of %s ended\n", who.c_str());
        if (h->cfg.sessionTimeout) h->cfg.sessionTimeout();
        lock.lock();
    }
}

// A file name for a header: letters, digits, '.', '-' and '_' as they are,
// anything else '_'; the exact name goes percent-encoded into filename*.
std::string Disposition(const std::string& name, bool inlineShow)
{
    std::string plain, encoded;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : name) {
        const bool safe = std::isalnum(c) || c == '.' || c == '-' || c == '_';
        plain += safe ? static_cast<char>(c) : '_';
        if (safe) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    if (plain.empty()) plain = "download";
    std::string v = inlineShow ? "inline" : "attachment";
    v += "; filename=\"" + plain + "\"";
    if (encoded != plain) v += "; filename*=UTF-8''" + encoded;
    return v;
}

std::string HttpDate(time_t t)
{
    struct tm tm;
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

const char* FileContentType(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "avi") == 0) return "video/x-msvideo";
    if (strcasecmp(ext.c_str(), "jpg") == 0 || strcasecmp(ext.c_str(), "jpeg") == 0) return "image/jpeg";
    if (strcasecmp(ext.c_str(), "gz") == 0) return "application/gzip";
    if (strcasecmp(ext.c_str(), "json") == 0) return "application/json";
    if (strcasecmp(ext.c_str(), "txt") == 0 || strcasecmp(ext.c_str(), "log") == 0) return "text/plain";
    return "application/octet-stream";
}

// A plain name for the stored upload, from the client's file name when that
// is one; otherwise "upload.bin".
std::string UploadName(const char* filename)
{
    std::string n = filename ? filename : "";
    const size_t slash = n.find_last_of("/\\");
    if (slash != std::string::npos) n = n.substr(slash + 1);
    bool ok = !n.empty() && n.size() <= 63 && n[0] != '.';
    for (unsigned char c : n)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) ok = false;
    return ok ? n : "upload.bin";
}

bool IsUploadPath(const QOR_HTTP* h, const std::string& path)
{
    for (const std::string& p : h->uploadPaths)
        if (p == path) return true;
    return false;
}

// The space an upload may take: what the served card has free above the
// reserve its recordings keep; 0 without a card.
uint64_t UploadRoom(const QOR_HTTP* h)
{
    const std::string mount = BBCardMountOf(h->root);
    BBCardFsInfo info;
    if (mount.empty() || BBCardStatfsInfo(mount, &info) != 0 || !info.mounted || info.readOnly) return 0;
    const uint64_t free = info.availBlocks * info.frsize;
    return free > BB_QUOTA_RESERVE_BYTES ? free - BB_QUOTA_RESERVE_BYTES : 0;
}

// The upload folder and the file being written (name ".part"), opened below
// the root without following links.
bool OpenUpload(QOR_HTTP_CTX* r, const char* filename)
{
    if (r->uploadSeen) return false;  // one file per request
    r->uploadSeen = true;
    const std::string& root = r->http->root;
    r->uploadName = UploadName(filename);
    r->uploadUnitPath = root + "/" + kUploadFolder + "/" + r->uploadName;
    const int rootFd = BBOpenWithin(root, root, O_RDONLY | O_DIRECTORY);
    if (rootFd >= 0 && ::mkdirat(rootFd, kUploadFolder, 0755) != 0 && errno != EEXIST) {
        ::close(rootFd);
        QOR_Trace(kModule, 1, "upload folder of %s: %s\n", root.c_str(), std::strerror(errno));
        r->bodyError = 500;
        return false;
    }
    r->uploadDirFd = rootFd < 0 ? -1 : ::openat(rootFd, kUploadFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    if (rootFd >= 0) ::close(rootFd);
    if (r->uploadDirFd >= 0)
        r->uploadFd = ::openat(r->uploadDirFd, (r->uploadName + ".part").c_str(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (r->uploadFd < 0) {
        QOR_Trace(kModule, 1, "upload %s: %s\n", r->uploadUnitPath.c_str(),
                  std::strerror(r->uploadDirFd < 0 ? err : errno));
        r->bodyError = 500;
        return false;
    }
    return true;
}

void WriteUpload(QOR_HTTP_CTX* r, const char* data, size_t size)
{
    if (r->uploadFd < 0 || r->bodyError) return;
    r->uploadBytes += size;
    if (r->uploadBytes > r->uploadRoom) {
        QOR_Trace(kModule, 1, "upload %s: more than the card holds above its recording reserve\n",
                  r->uploadUnitPath.c_str());
        r->bodyError = 507;
        return;
    }
    if (!BBWriteAll(r->uploadFd, data, size)) {
        QOR_Trace(kModule, 1, "upload %s: %s\n", r->uploadUnitPath.c_str(), std::strerror(errno));
        r->bodyError = 507;
    }
}

// Completes the upload under its final name, or removes what was written.
void CloseUpload(QOR_HTTP_CTX* r, bool keep)
{
    if (r->uploadFd >= 0) {
        if (keep && !r->bodyError && ::fdatasync(r->uploadFd) != 0) r->bodyError = 507;
        ::close(r->uploadFd);
        r->uploadFd = -1;
        const std::string part = r->uploadName + ".part";
        if (keep && !r->bodyError &&
            ::renameat(r->uploadDirFd, part.c_str(), r->uploadDirFd, r->uploadName.c_str()) == 0)
            r->uploadDone = true;
        else
            ::unlinkat(r->uploadDirFd, part.c_str(), 0);
    }
    if (r->uploadDirFd >= 0) ::close(r->uploadDirFd);
    r->uploadDirFd = -1;
}

MHD_Result OnPostField(void* cls, MHD_ValueKind, const char* key, const char* filename, const char*, const char*,
                       const char* data, uint64_t off, size_t size)
{
    auto* r = static_cast<QOR_HTTP_CTX*>(cls);
    if (!key) return MHD_YES;
    if (filename && r->uploadPath) {
        if (!r->inSessionAtStart) {
            r->bodyError = 401;
            return MHD_YES;
        }
        if (off == 0) {
            // One file per request: the parts after the first are dropped.
            r->skipField = r->uploadSeen;
            if (!r->uploadSeen) OpenUpload(r, filename);
        }
        if (size && !r->skipField) WriteUpload(r, data, size);
        return MHD_YES;
    }
    // Every byte of the form counts, keys included; a file sent to a path
    // that takes none is counted and dropped.
    if (off == 0) {
        r->formBytes += std::strlen(key) + 1;
        if (++r->formFields > kFormFieldsMax) {
            r->bodyError = 413;
            return MHD_YES;
        }
        r->skipField = filename || r->form.count(key) != 0;
        if (!r->skipField) r->form[key];
    }
    r->formBytes += size;
    if (r->formBytes > kFormMax) {
        r->bodyError = 413;
        return MHD_YES;
    }
    if (r->skipField || !size) return MHD_YES;
    std::string& v = r->form[key];
    if (v.size() + size > kFieldMax) {
        r->bodyError = 413;
        return MHD_YES;
    }
    v.append(data, size);
    return MHD_YES;
}

bool IsForm(const char* contentType)
{
    return contentType && (strncasecmp(contentType, MHD_HTTP_POST_ENCODING_FORM_URLENCODED,
                                       std::strlen(MHD_HTTP_POST_ENCODING_FORM_URLENCODED)) == 0 ||
                           strncasecmp(contentType, MHD_HTTP_POST_ENCODING_MULTIPART_FORMDATA,
                                       std::strlen(MHD_HTTP_POST_ENCODING_MULTIPART_FORMDATA)) == 0);
}

// Queues the response with the headers the request callback added.
MHD_Result Queue(QOR_HTTP_CTX* r, int code, MHD_Response* resp)
{
    for (const auto& h : r->headers) MHD_add_response_header(resp, h.first.c_str(), h.second.c_str());
    const MHD_Result ret = MHD_queue_response(r->conn, static_cast<unsigned>(code), resp);
    MHD_destroy_response(resp);
    return ret;
}

MHD_Result QueueBuffer(QOR_HTTP_CTX* r, int code, const std::string& body, const char* type)
{
    MHD_Response* resp =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    return Queue(r, code, resp);
}

MHD_Result QueueResult(QOR_HTTP_CTX* r, int code)
{
    const std::string body = code < 300 ? "{\"result\":0}" : "{\"result\":-1}";
    return QueueBuffer(r, code, body, "application/json");
}

MHD_Result QueueFile(QOR_HTTP_CTX* r)
{
    const std::string etag =
        "\"" + std::to_string(r->size) + "-" + std::to_string(static_cast<long long>(r->mtime)) + "\"";
    const std::string lastModified = HttpDate(r->mtime);
    const char* range = MHD_lookup_connection_value(r->conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
    const char* ifRange = MHD_lookup_connection_value(r->conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_RANGE);
    if (range && ifRange && etag != ifRange && lastModified != ifRange) range = nullptr;  // changed since

    uint64_t start = 0, length = r->size;
    const HttpRange rr = HttpParseRange(range, r->size, &start, &length);
    MHD_Response* resp = nullptr;
    int code = MHD_HTTP_OK;
    std::string contentRange;
    if (rr == HttpRange::kUnsatisfiable) {
        ::close(r->fd);
        r->fd = -1;
        code = MHD_HTTP_RANGE_NOT_SATISFIABLE;
        contentRange = "bytes */" + std::to_string(r->size);
        resp = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    } else {
        if (rr == HttpRange::kPartial) {
            code = MHD_HTTP_PARTIAL_CONTENT;
            contentRange = "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
                           std::to_string(r->size);
        }
        if (length == 0) {
            ::close(r->fd);
            r->fd = -1;
            resp = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
        } else {
            // The response owns the descriptor from here on and streams it.
            resp = MHD_create_response_from_fd_at_offset64(length, r->fd, start);
            if (resp) r->fd = -1;
        }
    }
    if (!resp) return QueueResult(r, MHD_HTTP_INTERNAL_SERVER_ERROR);
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, FileContentType(r->name));
    MHD_add_response_header(resp, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    MHD_add_response_header(resp, MHD_HTTP_HEADER_ETAG, etag.c_str());
    MHD_add_response_header(resp, MHD_HTTP_HEADER_LAST_MODIFIED, lastModified.c_str());
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_DISPOSITION, Disposition(r->name, false).c_str());
    if (!contentRange.empty()) MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_RANGE, contentRange.c_str());
    return Queue(r, code, resp);
}

MHD_Result QueueAnswer(QOR_HTTP_CTX* r, int result)
{
    if (result != 0) return QueueResult(r, r->status >= 400 && r->status < 600 ? r->status : 400);
    if (r->kind == AnswerKind::kFile) return QueueFile(r);
    if (r->kind == AnswerKind::kNone) return QueueResult(r, MHD_HTTP_OK);
    MHD_Response* resp =
        MHD_create_response_from_buffer(r->body.size(), const_cast<char*>(r->body.data()), MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, r->contentType.c_str());
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    if (!r->name.empty())
        MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_DISPOSITION, Disposition(r->name, r->inlineName).c_str());
    return Queue(r, MHD_HTTP_OK, resp);
}

// An answer before (or instead of) the rest of the body; the library closes
// the connection after it rather than read what is left.
MHD_Result Refuse(QOR_HTTP_CTX* r, int code, const char* allow = nullptr)
{
    r->queued = true;
    CloseUpload(r, false);
    if (allow) r->headers.emplace_back(MHD_HTTP_HEADER_ALLOW, allow);
    return QueueResult(r, code);
}

// First call of a request: its headers are in.
MHD_Result Begin(QOR_HTTP_CTX* r)
{
    // From here on the request is in progress: the long time-out.
    MHD_set_connection_option(r->conn, MHD_CONNECTION_OPTION_TIMEOUT, kTransferTimeoutS);
    const std::string& m = r->method;
    if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD && m != MHD_HTTP_METHOD_POST)
        return Refuse(r, MHD_HTTP_METHOD_NOT_ALLOWED, "GET, HEAD, POST");
    r->head = m == MHD_HTTP_METHOD_HEAD;
    r->inSessionAtStart = InSession(r->http, r->client);
    if (m != MHD_HTTP_METHOD_POST) return MHD_YES;

    // Only the password check takes a body from outside a session, and a
    // small one; only the upload paths a large one.
    // A url-encoded form carries no file, so it is a form wherever it goes.
    const char* type = MHD_lookup_connection_value(r->conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    const bool urlEncoded = type && strncasecmp(type, MHD_HTTP_POST_ENCODING_FORM_URLENCODED,
                                                std::strlen(MHD_HTTP_POST_ENCODING_FORM_URLENCODED)) == 0;
    r->uploadPath = r->inSessionAtStart && !urlEncoded && IsUploadPath(r->http, r->path);
    r->bodyLimit = !r->inSessionAtStart ? kOutsideSessionBodyMax : r->uploadPath ? kUploadMax : kFormMax;
    const char* length = MHD_lookup_connection_value(r->conn, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    const unsigned long long declared = length ? std::strtoull(length, nullptr, 10) : 0;
    if (declared > 0 && !r->inSessionAtStart && r->path != "/verifypassword") return Refuse(r, MHD_HTTP_UNAUTHORIZED);
    if (declared > r->bodyLimit) {
        QOR_Trace(kModule, 1, "%s %s from %s: body of %llu bytes, at most %llu taken\n", m.c_str(), r->path.c_str(),
                  r->client.c_str(), declared, static_cast<unsigned long long>(r->bodyLimit));
        return Refuse(r, MHD_HTTP_CONTENT_TOO_LARGE);
    }
    if (r->uploadPath) {
        r->uploadRoom = UploadRoom(r->http);
        if (declared > r->uploadRoom) {
            QOR_Trace(kModule, 1, "%s %s: %llu bytes do not fit above the card's recording reserve\n", m.c_str(),
                      r->path.c_str(), declared);
            return Refuse(r, MHD_HTTP_INSUFFICIENT_STORAGE);
        }
    }

    if (IsForm(type)) {
        r->pp = MHD_create_post_processor(r->conn, 16 * 1024, OnPostField, r);
        if (!r->pp) return Refuse(r, MHD_HTTP_BAD_REQUEST);
    }
    return MHD_YES;
}

// Body bytes. The library cannot answer in the middle of a body, so a body
// that broke its limit (or failed) is read on to its end without keeping any
// of it and answered then; one beyond the largest limit of all costs the
// client its connection.
MHD_Result Feed(QOR_HTTP_CTX* r, const char* data, size_t size)
{
    r->bodyBytes += size;
    if (r->bodyBytes > kUploadMax) {
        QOR_Trace(kModule, 1, "%s %s from %s: body over %llu bytes, connection closed\n", r->method.c_str(),
                  r->path.c_str(), r->client.c_str(), static_cast<unsigned long long>(kUploadMax));
        CloseUpload(r, false);
        return MHD_NO;
    }
    if (r->bodyBytes > r->bodyLimit && r->bodyError != MHD_HTTP_CONTENT_TOO_LARGE) {
        // Its size is what is wrong with it, whatever was found before.
        QOR_Trace(kModule, 1, "%s %s from %s: body over %llu bytes, refused\n", r->method.c_str(), r->path.c_str(),
                  r->client.c_str(), static_cast<unsigned long long>(r->bodyLimit));
        r->bodyError = MHD_HTTP_CONTENT_TOO_LARGE;
    }
    if (r->bodyError) {
        CloseUpload(r, false);
        return MHD_YES;
    }
    if (r->pp) {
        if (MHD_post_process(r->pp, data, size) != MHD_YES && !r->bodyError) r->bodyError = 400;
    } else if (r->uploadPath) {
        // A raw body on an upload path is the uploaded file; on any other
        // path it is counted and dropped.
        if (r->uploadFd >= 0 || OpenUpload(r, nullptr)) WriteUpload(r, data, size);
    }
    if (r->bodyError) CloseUpload(r, false);
    return MHD_YES;
}

MHD_Result Finish(QOR_HTTP_CTX* r)
{
    if (r->pp) {
        MHD_destroy_post_processor(r->pp);
        r->pp = nullptr;
    }
    CloseUpload(r, true);
    if (r->bodyError) return QueueResult(r, r->bodyError);
    const int result = r->http->cfg.request(r, r->path.c_str());
    return QueueAnswer(r, result);
}

MHD_Result OnAccess(void* cls, MHD_Connection* conn, const char* url, const char* method, const char*,
                    const char* upload, size_t* uploadSize, void** conCls)
{
    auto* r = static_cast<QOR_HTTP_CTX*>(*conCls);
    if (!r) {
        r = new QOR_HTTP_CTX;
        r->http = static_cast<QOR_HTTP*>(cls);
        r->conn = conn;
        r->path = url ? url : "";
        r->method = method ? method : "";
        r->client = ClientAddress(conn);
        *conCls = r;
        return Begin(r);
    }
    if (r->queued) {
        *uploadSize = 0;
        return MHD_YES;
    }
    if (*uploadSize) {
        const size_t size = *uploadSize;
        *uploadSize = 0;
        return Feed(r, upload, size);
    }
    r->queued = true;
    return Finish(r);
}

void OnCompleted(void*, MHD_Connection* conn, void** conCls, MHD_RequestTerminationCode)
{
    // Idle until the next request's headers are in: the short time-out again.
    if (conn) MHD_set_connection_option(conn, MHD_CONNECTION_OPTION_TIMEOUT, kHeaderTimeoutS);
    auto* r = static_cast<QOR_HTTP_CTX*>(*conCls);
    if (!r) return;
    if (r->pp) MHD_destroy_post_processor(r->pp);
    CloseUpload(r, false);  // an upload cut off before its end
    if (r->fd >= 0) ::close(r->fd);
    delete r;
    *conCls = nullptr;
}

}  // namespace

QOR_HTTP* QOR_HttpCreate(const QOR_HTTP_CONFIG* config)
{
    if (!config || !config->request) return nullptr;
    auto* h = new QOR_HTTP;
    h->cfg = *config;
    h->root = BBNormalUnitPath(config->root && *config->root ? config->root : "/mnt/mmc");
    while (h->root.size() > 1 && h->root.back() == '/') h->root.pop_back();
    h->cfg.root = h->root.c_str();
    for (const char* const* p = config->uploadPaths; p && *p; ++p) h->uploadPaths.emplace_back(*p);
    h->cfg.uploadPaths = nullptr;

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    const int port = QorHttpListenAddress(config->port, &sa);
    sa.sin_port = htons(static_cast<uint16_t>(port));

    const unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
    h->daemon =
        MHD_start_daemon(flags, static_cast<uint16_t>(port), OnAccept, h, OnAccess, h, MHD_OPTION_SOCK_ADDR,
                         reinterpret_cast<sockaddr*>(&sa), MHD_OPTION_NOTIFY_COMPLETED, OnCompleted, h,
                         MHD_OPTION_NOTIFY_CONNECTION, OnConnection, h, MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
                         MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddressLimit, MHD_OPTION_CONNECTION_TIMEOUT,
                         kHeaderTimeoutS, MHD_OPTION_EXTERNAL_LOGGER, OnMhdLog, h, MHD_OPTION_END);
    if (!h->daemon) {
        QOR_Trace(kModule, 1, "cannot listen on port %d: %s\n", port, std::strerror(errno));
        delete h;
        return nullptr;
    }
    const MHD_DaemonInfo* di = MHD_get_daemon_info(h->daemon, MHD_DAEMON_INFO_BIND_PORT);
    h->port = di && di->port ? di->port : port;
    QorHttpListening(h->port);
    h->sessionThread = std::thread([h] {
        pthread_setname_np(pthread_self(), "HttpSession");
        SessionLoop(h);
    });
    QOR_Trace(kModule, 2, "listening on %s:%d\n", QorHttpListenName(), h->port);
    return h;
}

void QOR_HttpDestroy(QOR_HTTP* http)
{
    if (!http) return;
    MHD_stop_daemon(http->daemon);
    {
        std::lock_guard<std::mutex> lock(http->sm);
        http->stopping = true;
    }
    http->scv.notify_all();
    if (http->sessionThread.joinable()) http->sessionThread.join();
    QorHttpStopped();
    delete http;
}

int QOR_HttpGetPort(const QOR_HTTP* http)
{
    return http ? http->port : -1;
}

int QOR_HttpKeepSession(QOR_HTTP* http, int seconds)
{
    if (!http) return -1;
    {
        std::lock_guard<std::mutex> lock(http->sm);
        if (!http->active) return -1;
        const int ms = seconds < 0 ? http->cfg.sessionTimeoutMs : seconds * 1000;
        http->expiry = Clock::now() + std::chrono::milliseconds(ms);
    }
    http->scv.notify_all();
    return 0;
}

int QOR_HttpSessionActive(QOR_HTTP* http)
{
    if (!http) return 0;
    std::lock_guard<std::mutex> lock(http->sm);
    return http->active ? 1 : 0;
}

int QOR_HttpCtxKeyValueStr(QOR_HTTP_CTX* ctx, const char* key, char* buf, int size)
{
    if (!ctx || !key || !buf || size <= 0) return 0;
    buf[0] = 0;
    const char* value = nullptr;
    size_t length = 0;
    std::string fromForm;
    if (MHD_lookup_connection_value_n(ctx->conn, MHD_GET_ARGUMENT_KIND, key, std::strlen(key), &value, &length) !=
            MHD_YES ||
        !value) {
        auto it = ctx->form.find(key);
        if (it == ctx->form.end()) return 0;
        value = it->second.data();
        length = it->second.size();
    }
    if (std::memchr(value, 0, length)) return 0;  // an embedded NUL would cut the value short
    if (length >= static_cast<size_t>(size)) {
        QOR_Trace(kModule, 1, "value of '%s' longer than %d characters, ignored\n", key, size - 1);
        return 0;
    }
    std::memcpy(buf, value, length);
    buf[length] = 0;
    return 1;
}

int QOR_HttpCtxKeyValueInt(QOR_HTTP_CTX* ctx, const char* key, int32_t* value)
{
    char text[24];
    if (!value || !QOR_HttpCtxKeyValueStr(ctx, key, text, sizeof text) || !text[0]) return 0;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX) return 0;
    *value = static_cast<int32_t>(v);
    return 1;
}

int QOR_HttpCtxInSession(QOR_HTTP_CTX* ctx)
{
    return ctx && InSession(ctx->http, ctx->client) ? 1 : 0;
}

int QOR_HttpCtxKeepSession(QOR_HTTP_CTX* ctx, int seconds)
{
    if (!ctx || ctx->client.empty()) return -1;
    QOR_HTTP* h = ctx->http;
    {
        std::lock_guard<std::mutex> lock(h->sm);
        if (seconds == 0) {
            if (!h->active || h->owner != ctx->client) return -1;
            h->expiry = Clock::now();
        } else {
            if (h->active && h->owner != ctx->client)
                QOR_Trace(kModule, 2, "session moves from %s to %s\n", h->owner.c_str(), ctx->client.c_str());
            const int ms = seconds < 0 ? h->cfg.sessionTimeoutMs : seconds * 1000;
            h->active = true;
            h->owner = ctx->client;
            h->expiry = Clock::now() + std::chrono::milliseconds(ms);
        }
    }
    h->scv.notify_all();
    return 0;
}

const char* QOR_HttpCtxClientAddress(QOR_HTTP_CTX* ctx)
{
    return ctx ? ctx->client.c_str() : "";
}

const char* QOR_HttpCtxGetDownloadPath(QOR_HTTP_CTX* ctx)
{
    return ctx && ctx->uploadDone ? ctx->uploadUnitPath.c_str() : nullptr;
}

void QOR_HttpCtxSetStatus(QOR_HTTP_CTX* ctx, int status)
{
    if (ctx) ctx->status = status;
}

int QOR_HttpCtxIsHead(QOR_HTTP_CTX* ctx)
{
    return ctx && ctx->head ? 1 : 0;
}

void QOR_HttpCtxSetHeader(QOR_HTTP_CTX* ctx, const char* name, const char* value)
{
    if (!ctx || !name || !*name || !value) return;
    // A header name or value never carries a line break into the answer.
    if (std::strpbrk(name, "\r\n: ") || std::strpbrk(value, "\r\n")) return;
    ctx->headers.emplace_back(name, value);
}

namespace {

int SetBuffer(QOR_HTTP_CTX* ctx, const void* data, size_t size, const char* type, const char* name, bool inlineShow)
{
    if (!ctx || (!data && size) || ctx->kind != AnswerKind::kNone) return -1;
    ctx->kind = AnswerKind::kBuffer;
    ctx->body.assign(static_cast<const char*>(data), size);
    ctx->contentType = type;
    ctx->name = name ? name : "";
    ctx->inlineName = inlineShow;
    return 0;
}

}  // namespace

int QOR_HttpCtxRespondJson(QOR_HTTP_CTX* ctx, const char* json)
{
    if (!json) return -1;
    return SetBuffer(ctx, json, std::strlen(json), "application/json", nullptr, false);
}

int QOR_HttpCtxRespondHtml(QOR_HTTP_CTX* ctx, const char* html)
{
    if (!html) return -1;
    return SetBuffer(ctx, html, std::strlen(html), "text/html; charset=utf-8", nullptr, false);
}

int QOR_HttpCtxRespondJpeg(QOR_HTTP_CTX* ctx, const void* data, int size, const char* name)
{
    if (!data || size <= 0) return -1;
    return SetBuffer(ctx, data, static_cast<size_t>(size), "image/jpeg", name, true);
}

int QOR_HttpCtxRespondZip(QOR_HTTP_CTX* ctx, const void* data, int size, const char* name)
{
    if (!data || size <= 0) return -1;
    return SetBuffer(ctx, data, static_cast<size_t>(size), "application/gzip", name, false);
}

int QOR_HttpCtxRespondFile(QOR_HTTP_CTX* ctx, const char* path, const char* name)
{
    if (!ctx || !path || ctx->kind != AnswerKind::kNone) return -1;
    // Only files below the served root or on a card, whatever the caller
    // checked before, and never through a link.
    const std::string unit = BBNormalUnitPath(path);
    const std::string& root = ctx->http->root;
    const std::string base = BBPathWithin(root, unit) ? root : BBCardMountOf(unit);
    if (base.empty()) {
        QOR_Trace(kModule, 1, "%s is outside %s, not served\n", unit.c_str(), root.c_str());
        return -1;
    }
    const int fd = BBOpenWithin(base, unit, O_RDONLY);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ctx->kind = AnswerKind::kFile;
    ctx->fd = fd;
    ctx->size = static_cast<uint64_t>(st.st_size);
    ctx->mtime = st.st_mtime;
    if (name && *name) {
        ctx->name = name;
    } else {
        const size_t slash = unit.rfind('/');
        ctx->name = unit.substr(slash + 1);
    }
    return 0;
}
