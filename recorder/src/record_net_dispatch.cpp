// The dispatcher with its path table, the password check and the keepalive.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "bbclock.h"
#include "bbroot.h"
#include "ipc_ids.h"
#include "login_backoff.h"
#include "record_net.h"
#include "record_net_handlers.h"

namespace record_net {
namespace {

// Takes one request from the HTTP server to its endpoint and back. RECORD_NET_HttpContextProc
// demands a session, finds the path in the table, turns away a HEAD that would have an effect, and
// runs the handler, under the supervisor lock where the route asks for it. A handler returns 0 on
// success, or the -1 of Fail once the HTTP status is set. verifypassword is the one path open
// without a session and starts one; keepalive then sets how long it lasts. The small helpers in
// between are shared with the endpoints in the other record_net files.
struct Route {
    const char* path;
    Handler handler;
    bool waitsForSupervisor;  // served one at a time under the supervisor lock
};

// Searched in this order with exact comparison.
const Route kRoutes[] = {
    {"/verifypassword", verifypassword, false},
    {"/keepalive", keepalive, false},
    {"/getthumbnail", getthumbnail, false},
    {"/changevtrack", changevtrack, false},
    {"/setinformation", setinformation, false},
    {"/getinformation", getinformation, true},
    {"/startrecordvod", startrecordvod, true},
    {"/stoprecordvod", stoprecordvod, true},
    {"/startliveview", startliveview, true},
    {"/stopliveview", stopliveview, true},
    {"/ldwslineget", stub, false},
    {"/ldwslineset", stub, false},
    {"/adasget", stub, false},
    {"/adasset", stub, false},
    {"/adastriggerget", stub, false},
    {"/adastriggerset", stub, false},
    {"/setnetwork", setnetwork, false},
    {"/getconfiguration", getconfiguration, true},
    {"/setconfiguration", setconfiguration, false},
    {"/setcommand", setcommand, true},
    {"/newfirmware", newfirmware, false},
    {"/newbinaryfile", newbinary, false},
    {"/getstatus", getstatus, true},
    {"/getstatusfactory", getstatusfactory, true},
    {"/getfilelist", getfilelist, false},
    {"/getfileinfo", getfileinfo, false},
    {"/filedownload", filedownload, false},
    {"/changeliveview", changeliveview, false},
    {"/getdriverecord", getdriverecordDB, false},
    {"/getgpsrecord", getgpsrecordDB, false},
    {"/deldrvrecdbrange", deldriverecordDBrange, false},
    {"/setbookmark", setbookmark, false},
    {"/getbookmarkstat", getbookmarkstat, false},
    {"/bookmarkcancel", bookmarkcancel, false},
    {"/deletefile", deletefile, false},
    {"/testvolume", testvolume, false},
    {"/sendsignal", sendsignal, false},
};
// A row added or removed stops the build until this count is changed too, so the table cannot
// shrink or grow unnoticed.
static_assert(sizeof(kRoutes) / sizeof(kRoutes[0]) == 37, "the API has 37 paths");

}  // namespace

std::string LogText(const char* text)
{
    std::string s;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, compare
    // below 0x20 and turn into '?'. A line break does become '?', so "/a\nb" is logged as "/a?b"
    // on one line.
    for (const char* p = text; *p && s.size() < 256; ++p)
        s += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) ? '?' : *p;
    return s;
}

int Fail(QOR_HTTP_CTX* ctx, int httpStatus)
{
    QOR_HttpCtxSetStatus(ctx, httpStatus);
    // The fixed -1 lets an endpoint set the status and leave in one statement, `return Fail(...)`.
    return -1;
}

int RefuseWhileRecording(QOR_HTTP_CTX* ctx, const char* trace)
{
    RECORD_NET_Trace(1, "%s", trace);
    return Fail(ctx, RECORD_NET_HTTP_CONFLICT);
}

int RespondJson(QOR_HTTP_CTX* ctx, json_object* root)
{
    // The text belongs to `root` and dies with it, so the object is released only after the answer
    // is given.
    const int r = QOR_HttpCtxRespondJson(ctx, json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN));
    json_object_put(root);
    return r == 0 ? 0 : Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
}

bool AskSupervisor(QOR_HTTP_CTX* ctx, int id, const void* data, int len)
{
    if (RECORD_NET_RequestAndWait(id, data, len, nullptr)) return true;
    RECORD_NET_Trace(1, "no answer of the supervisor to %d within %d s\n", id, RECORD_NET_SYNC_WAIT_SECONDS);
    // The status is already set here, so a caller that gets false only has to return a nonzero
    // value.
    Fail(ctx, RECORD_NET_HTTP_GATEWAY_TIMEOUT);
    return false;
}

bool RequiredInt(QOR_HTTP_CTX* ctx, const char* key, int32_t* value)
{
    if (QOR_HttpCtxKeyValueInt(ctx, key, value)) return true;
    RECORD_NET_Trace(1, "No '%s' value given!\n", key);
    return false;
}

bool KeyGiven(QOR_HTTP_CTX* ctx, const char* key)
{
    // Larger than any value an endpoint reads; the value may be a secret.
    char probe[1024];
    const bool given = QOR_HttpCtxKeyValueStr(ctx, key, probe, sizeof probe) != 0;
    explicit_bzero(probe, sizeof probe);
    return given;
}

bool WaitForStopped(int tries)
{
    // With 30 tries this waits about 3 seconds at most, and not at all if the state is already
    // stopped. The state is read once more after the loop, so a stop during the last sleep still
    // counts.
    for (int i = 0; i < tries && RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED; ++i) Sleep(100);
    return RECORD_NET_GetState() == RECORD_NET_STATE_STOPPED;
}

namespace {

LoginBackoff& Backoff()
{
    static LoginBackoff* b = new LoginBackoff;  // never destroyed: requests may run while the process exits
    return *b;
}

// The downloads: they change nothing, so a HEAD may run them for the
// headers of their GET. Every other path has an effect or asks the
// supervisor, and a HEAD of it is refused.
bool ServesHead(const char* path)
{
    // A new download path has to be added here as well as to kRoutes, or its HEAD is answered with
    // 405.
    for (const char* p : {"/filedownload", "/getthumbnail", "/getdriverecord", "/getgpsrecord"})
        if (std::strcmp(path, p) == 0) return true;
    return false;
}

}  // namespace

int verifypassword(QOR_HTTP_CTX* ctx)
{
    // Guessing is slowed per address: while it waits, no password is checked.
    const std::string client = QOR_HttpCtxClientAddress(ctx);
    // With 5 seconds left the answer is 429 and "Retry-After: 5". Such a refused try is not
    // reported to Failed, so it does not count as another wrong password.
    const int wait = Backoff().WaitSeconds(client, Clock_GetSystemElapseMSEC());
    if (wait > 0) {
        RECORD_NET_Trace(1, "Password tries from %s wait %d s more (Too Many Requests)\n", client.c_str(), wait);
        QOR_HttpCtxSetHeader(ctx, "Retry-After", std::to_string(wait).c_str());
        return Fail(ctx, RECORD_NET_HTTP_TOO_MANY_REQUESTS);
    }
    char given[32];
    if (!QOR_HttpCtxKeyValueStr(ctx, "password", given, sizeof given) || !given[0]) {
        RECORD_NET_Trace(1, "Password is empty! (Unauthorized)\n");
        // A missing or empty password counts as a failed try, just like a wrong one.
        Backoff().Failed(client, Clock_GetSystemElapseMSEC());
        return Fail(ctx, RECORD_NET_HTTP_UNAUTHORIZED);
    }
    char expected[32];
    RECORD_NET_GetApiPassword(expected);
    // An empty `expected` means that no password may pass; RECORD_NET_GetApiPassword leaves it so
    // when the stored one is too long.
    const bool ok = expected[0] && RECORD_NET_SecretEqual(given, expected);
    // Both copies are wiped before the result is acted on, so neither outcome leaves them on the
    // stack. A plain memset could be dropped by the compiler, as the buffers are not read again.
    explicit_bzero(given, sizeof given);
    explicit_bzero(expected, sizeof expected);
    if (!ok) {
        RECORD_NET_Trace(1, "Password does not match! (Unauthorized)\n");
        Backoff().Failed(client, Clock_GetSystemElapseMSEC());
        return Fail(ctx, RECORD_NET_HTTP_UNAUTHORIZED);
    }
    Backoff().Succeeded(client);
    RECORD_NET_Print("[HTTP] Password verified (%s)\n", QOR_HttpCtxClientAddress(ctx));
    QOR_HttpCtxKeepSession(ctx, RECORD_NET_SESSION_SECONDS);
    RECORD_NET_SendTarsk(IPC_MSG_ID_TARSK_NETWORK_SESSION_START, nullptr, 0);
    return 0;
}

int keepalive(QOR_HTTP_CTX* ctx)
{
    int32_t seconds = 0;
    if (!RequiredInt(ctx, "timeout", &seconds)) return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    // The range is checked before the session is touched, so a refused value changes nothing. 0 is
    // accepted and passed on as it is.
    if (seconds < 0 || seconds > RECORD_NET_KEEPALIVE_MAX_SECONDS) {
        RECORD_NET_Trace(1, "'timeout' %d is out of range (0 to %d)!\n", seconds, RECORD_NET_KEEPALIVE_MAX_SECONDS);
        return Fail(ctx, RECORD_NET_HTTP_BAD_REQUEST);
    }
    RECORD_NET_Print("[HTTP] %s (%d sec)\n", "keepalive", seconds);
    QOR_HttpCtxKeepSession(ctx, seconds);
    return 0;
}

// The six driving-assistance endpoints do nothing in this system.
int stub(QOR_HTTP_CTX*)
{
    return 0;
}

}  // namespace record_net

int RECORD_NET_HttpContextProc(QOR_HTTP_CTX* ctx, const char* path)
{
    using namespace record_net;
    // Without a context there is nowhere to set a status, so only the return value tells of the
    // failure.
    if (!ctx || !path) return -1;
    const std::string shown = LogText(path);
    RECORD_NET_Print("\33[33m[HTTP] %s\33[0m\n", shown.c_str());
    // This comes before the table search, so a client without a session gets 401 for an unknown
    // path too, and 404 only once it has logged in.
    if (std::strcmp(path, "/verifypassword") != 0 && !QOR_HttpCtxInSession(ctx)) {
        RECORD_NET_Trace(1, "'%s' refused: %s has no session\n", shown.c_str(), QOR_HttpCtxClientAddress(ctx));
        return Fail(ctx, RECORD_NET_HTTP_UNAUTHORIZED);
    }
    for (const Route& r : kRoutes) {
        if (std::strcmp(path, r.path) != 0) continue;
        if (QOR_HttpCtxIsHead(ctx) && !ServesHead(path)) {
            RECORD_NET_Trace(1, "HEAD '%s' refused: the path has an effect\n", shown.c_str());
            // HTTP requires a 405 answer to name the allowed methods in this header.
            QOR_HttpCtxSetHeader(ctx, "Allow", "GET, POST");
            return Fail(ctx, RECORD_NET_HTTP_METHOD_NOT_ALLOWED);
        }
        int result;
        if (r.waitsForSupervisor) {
            // Held for the whole handler, including its wait for the supervisor: a /getstatus that
            // arrives during /startliveview waits here, while /keepalive takes no lock. The mutex
            // is recursive, so the handler's own thread may lock it again.
            std::lock_guard<std::recursive_mutex> lock(RECORD_NET_SupervisorLock());
            result = r.handler(ctx);
        } else {
            result = r.handler(ctx);
        }
        if (result != 0) RECORD_NET_Trace(1, "[HTTP] %s error!\n", shown.c_str());
        return result;
    }
    RECORD_NET_Trace(1, "'%s' is unknown request!\n", shown.c_str());
    return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
}

// `out` must have room for 32 bytes. The default is written first, so a missing file, a failed
// read or an empty first line leaves it in place.
void RECORD_NET_GetApiPassword(char out[32])
{
    std::snprintf(out, 32, "%s", RECORD_NET_PASSWORD_DEFAULT);
    FILE* f = std::fopen(BBPath(RECORD_NET_PASSWORD_FILE).c_str(), "r");
    if (!f) return;
    char line[128] = {0};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return;
    // Only the first line counts, and it is cut at either line-end character, so "abc\r\n" gives
    // "abc".
    line[std::strcspn(line, "\r\n")] = 0;
    if (!line[0]) return;
    if (std::strlen(line) > 31) {
        // A password that no request can carry: refuse every check rather
        // than fall back to the default.
        RECORD_NET_Trace(1, "API password in %s is longer than 31 characters; every check fails\n",
                         RECORD_NET_PASSWORD_FILE);
        out[0] = 0;
    } else {
        std::snprintf(out, 32, "%s", line);
    }
    explicit_bzero(line, sizeof line);
}

// Returns 1 for equal strings and 0 otherwise, also when either is null. The loop runs to the
// longer length and gathers differences instead of stopping at the first, so the time taken does
// not show how many leading characters match. Comparing "abc" with "abd" leaves 0x63 ^ 0x64 = 7 in
// `diff`, hence 0. Unequal lengths start it at 1, and `volatile` keeps the compiler from
// shortening the loop.
int RECORD_NET_SecretEqual(const char* a, const char* b)
{
    if (!a || !b) return 0;
    const size_t la = std::strlen(a), lb = std::strlen(b);
    const size_t n = la > lb ? la : lb;
    volatile unsigned diff = la == lb ? 0u : 1u;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < la ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char cb = i < lb ? static_cast<unsigned char>(b[i]) : 0;
        diff = diff | static_cast<unsigned>(ca ^ cb);
    }
    return diff == 0;
}
