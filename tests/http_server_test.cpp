// The platform's HTTP server on its own, with a request callback of the
// test's: query and form keys, file answers with ranges, methods, uploads,
// the session owned by one client address and its time-out, a slow download
// beside other requests, and the rendezvous; clients that hold connections,
// stall downloads or send bodies beyond their limits.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "http_fixture.h"
#include "qor_http.h"
#include "qor_http_range.h"
#include "sandbox.h"

namespace {

using httptest::Curl;
using httptest::Reply;

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A TCP connection to the server from the loopback address `from`; -1 when
// it cannot be made.
int ConnectFrom(const char* from, int port, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server has closed the connection (what it sent is drained).
bool ClosedByServer(int fd)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) continue;
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

// Connections from the addresses given that send half a request and never
// finish it; whenever the server drops one it is opened again at once.
class HalfOpenClients {
public:
    HalfOpenClients(int port, const std::vector<std::string>& from, int perAddress) : port_(port)
    {
        for (const std::string& a : from)
            for (int i = 0; i < perAddress; ++i) slots_.push_back({a, -1});
        thread_ = std::thread([this] { Run(); });
    }
    ~HalfOpenClients()
    {
        stop_ = true;
        thread_.join();
        for (auto& s : slots_)
            if (s.fd >= 0) ::close(s.fd);
    }
    int Opened() const { return opened_.load(); }

private:
    struct Slot {
        std::string from;
        int fd;
    };
    void Run()
    {
        static const char kHalf[] = "GET /keys HTTP/1.1\r\nHost: unit\r\nX-Slow: ";
        while (!stop_) {
            std::vector<pollfd> fds;
            for (auto& s : slots_) {
                if (s.fd >= 0 && ClosedByServer(s.fd)) {
                    ::close(s.fd);
                    s.fd = -1;
                }
                if (s.fd < 0) {
                    s.fd = ConnectFrom(s.from.c_str(), port_);
                    if (s.fd >= 0) {
                        ::send(s.fd, kHalf, sizeof kHalf - 1, MSG_NOSIGNAL);
                        ++opened_;
                    }
                }
                if (s.fd >= 0) fds.push_back({s.fd, POLLIN | POLLRDHUP, 0});
            }
            ::poll(fds.data(), fds.size(), 50);
        }
    }
    int port_;
    std::vector<Slot> slots_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

TEST(HttpRange, HeadersAsAnyServerReadsThem)
{
    const struct {
        const char* header;
        uint64_t size;
        HttpRange result;
        uint64_t start, length;
    } cases[] = {
        {nullptr, 100, HttpRange::kWhole, 0, 0},
        {"bytes=0-9", 100, HttpRange::kPartial, 0, 10},
        {"bytes=10-", 100, HttpRange::kPartial, 10, 90},
        {"bytes=90-500", 100, HttpRange::kPartial, 90, 10},  // the end is cut to the file
        {"bytes=-5", 100, HttpRange::kPartial, 95, 5},
        {"bytes=-500", 100, HttpRange::kPartial, 0, 100},
        {"bytes = 5 - 6", 100, HttpRange::kPartial, 5, 2},
        {"BYTES=1-1", 100, HttpRange::kPartial, 1, 1},
        {"bytes=100-", 100, HttpRange::kUnsatisfiable, 0, 0},
        {"bytes=-0", 100, HttpRange::kUnsatisfiable, 0, 0},
        {"bytes=0-0", 0, HttpRange::kUnsatisfiable, 0, 0},
        {"bytes=0-1,5-6", 100, HttpRange::kWhole, 0, 0},  // several ranges: the whole file
        {"bytes=9-3", 100, HttpRange::kWhole, 0, 0},      // invalid: ignored
        {"items=0-1", 100, HttpRange::kWhole, 0, 0},
        {"bytes=x-1", 100, HttpRange::kWhole, 0, 0},
        {"bytes=1-2x", 100, HttpRange::kWhole, 0, 0},
        {"bytes=99999999999999999999999-", 100, HttpRange::kWhole, 0, 0},
    };
    for (const auto& c : cases) {
        uint64_t start = 0, length = 0;
        const HttpRange r = HttpParseRange(c.header, c.size, &start, &length);
        EXPECT_EQ(static_cast<int>(r), static_cast<int>(c.result)) << (c.header ? c.header : "(none)");
        if (r == HttpRange::kPartial) {
            EXPECT_EQ(start, c.start) << c.header;
            EXPECT_EQ(length, c.length) << c.header;
        }
    }
}

TEST(HttpSync, ArmingDropsAnswersThatCameBefore)
{
    int status = -7;
    // A post with nobody armed is lost.
    QOR_HttpSyncPost(3);
    QOR_HttpSyncReady();
    EXPECT_EQ(QOR_HttpSyncWait(0, &status), 0);

    // The answer to a request that timed out comes late: the next request
    // does not take it.
    QOR_HttpSyncReady();
    EXPECT_EQ(QOR_HttpSyncWait(0, &status), 0);
    QOR_HttpSyncPost(5);
    QOR_HttpSyncReady();
    EXPECT_EQ(QOR_HttpSyncWait(0, &status), 0);

    // Armed and answered, but the request gave up before it waited: arming
    // again drops that answer.
    QOR_HttpSyncReady();
    QOR_HttpSyncPost(7);
    QOR_HttpSyncReady();
    EXPECT_EQ(QOR_HttpSyncWait(0, &status), 0);

    // An answer between arming and waiting counts; the first one wins.
    QOR_HttpSyncReady();
    QOR_HttpSyncPost(-1);
    QOR_HttpSyncPost(9);
    EXPECT_EQ(QOR_HttpSyncWait(1, &status), 1);
    EXPECT_EQ(status, -1);

    // From another thread while waiting.
    QOR_HttpSyncReady();
    std::thread t([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QOR_HttpSyncPost(4);
    });
    EXPECT_EQ(QOR_HttpSyncWait(5, &status), 1);
    EXPECT_EQ(status, 4);
    t.join();
}

// What the callback saw and does.
std::atomic<int> gTimeouts{0};
std::atomic<int> gFileRequests{0};

int Handler(QOR_HTTP_CTX* ctx, const char* path)
{
    const std::string p(path);
    if (p == "/keys") {
        char a[8], b[8];
        int32_t n = 0;
        std::string json = "{";
        json += "\"a\":\"" + std::string(QOR_HttpCtxKeyValueStr(ctx, "a", a, sizeof a) ? a : "-") + "\",";
        json += "\"b\":\"" + std::string(QOR_HttpCtxKeyValueStr(ctx, "b", b, sizeof b) ? b : "-") + "\",";
        json += "\"n\":\"" + (QOR_HttpCtxKeyValueInt(ctx, "n", &n) ? std::to_string(n) : std::string("-")) + "\"}";
        return QOR_HttpCtxRespondJson(ctx, json.c_str());
    }
    if (p == "/file") {
        ++gFileRequests;
        char f[128];
        if (!QOR_HttpCtxKeyValueStr(ctx, "f", f, sizeof f)) return -1;
        if (QOR_HttpCtxRespondFile(ctx, f, nullptr) != 0) {
            QOR_HttpCtxSetStatus(ctx, 404);
            return -1;
        }
        return 0;
    }
    if (p == "/open") return QOR_HttpCtxKeepSession(ctx, 60);
    if (p == "/short") return QOR_HttpCtxKeepSession(ctx, 1);
    if (p == "/mine") {
        if (QOR_HttpCtxInSession(ctx)) return 0;
        QOR_HttpCtxSetStatus(ctx, 401);
        return -1;
    }
    if (p == "/upload") {
        const char* up = QOR_HttpCtxGetDownloadPath(ctx);
        if (!up) return -1;
        return QOR_HttpCtxRespondJson(ctx, (std::string("{\"path\":\"") + up + "\"}").c_str());
    }
    if (p == "/noupload") return QOR_HttpCtxGetDownloadPath(ctx) ? -1 : 0;
    if (p == "/jpeg") {
        static const unsigned char j[] = {0xFF, 0xD8, 0x01, 0xFF, 0xD9};
        return QOR_HttpCtxRespondJpeg(ctx, j, sizeof j, "a b\".jpg");
    }
    return -1;
}

void OnTimeout()
{
    ++gTimeouts;
}

class HttpServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        setenv("BB_HTTP_PORT", "0", 1);
        QOR_HTTP_CONFIG cfg{};
        cfg.port = 80;
        cfg.sessionTimeoutMs = 60000;
        cfg.root = "/mnt/mmc";
        cfg.request = Handler;
        cfg.sessionTimeout = OnTimeout;
        static const char* const kUploadPaths[] = {"/upload", nullptr};
        cfg.uploadPaths = kUploadPaths;
        gTimeouts = 0;
        gFileRequests = 0;
        http_ = QOR_HttpCreate(&cfg);
        ASSERT_NE(http_, nullptr);
        port_ = QOR_HttpGetPort(http_);
    }
    void TearDown() override
    {
        QOR_HttpDestroy(http_);
        unsetenv("BB_HTTP_PORT");
    }
    Reply Get(const std::string& target, const std::vector<std::string>& extra = {})
    {
        return Curl(box_, port_, target, extra);
    }
    std::string MakeFile(const std::string& unitPath, size_t size)
    {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        std::string out;
        box_.run("/bin/mkdir", {"-p", box_.path(unitPath.substr(0, unitPath.rfind('/')))}, &out);
        box_.write(unitPath, data);
        return data;
    }

    bbtest::Sandbox box_;
    QOR_HTTP* http_ = nullptr;
    int port_ = 0;
};

TEST_F(HttpServer, ListensOnLoopbackAtTheSandboxPort)
{
    EXPECT_EQ(box_.read("/sim/http_port"), std::to_string(port_) + "\n");
    EXPECT_EQ(Get("/keys").code, 200);
}

TEST_F(HttpServer, KeysFromQueryAndFormFirstOneCounts)
{
    Reply r = Get("/keys?a=x%20y&b=2&n=-17");
    EXPECT_EQ(r.body, "{\"a\":\"x y\",\"b\":\"2\",\"n\":\"-17\"}");
    // A value that does not fit, a NUL inside, a number with garbage or out
    // of range count as absent.
    r = Get("/keys?a=x%00y&b=toolongvalue&n=2147483648");
    EXPECT_EQ(r.body, "{\"a\":\"-\",\"b\":\"-\",\"n\":\"-\"}");
    r = Get("/keys?n=12x");
    EXPECT_EQ(r.body, "{\"a\":\"-\",\"b\":\"-\",\"n\":\"-\"}");
    // A body from outside a session is refused, but on the password check.
    r = Get("/keys", {"--data", "b=form"});
    EXPECT_EQ(r.code, 401);
    ASSERT_EQ(Get("/open").code, 200);
    // Form body after the query: the query's key counts first.
    r = Get("/keys?a=q", {"--data", "a=form&b=body&n=2147483647"});
    EXPECT_EQ(r.body, "{\"a\":\"q\",\"b\":\"body\",\"n\":\"2147483647\"}");
    r = Get("/keys", {"-F", "a=multi", "-F", "n=-5"});
    EXPECT_EQ(r.body, "{\"a\":\"multi\",\"b\":\"-\",\"n\":\"-5\"}");
}

TEST_F(HttpServer, FilesStreamWithRanges)
{
    const std::string data = MakeFile("/mnt/mmc/INF/f.bin", 300000);
    Reply r = Get("/file?f=/mnt/mmc/INF/f.bin");
    ASSERT_EQ(r.code, 200);
    EXPECT_TRUE(r.body == data);
    EXPECT_EQ(r.Header("accept-ranges"), "bytes");
    EXPECT_EQ(r.Header("content-disposition"), "attachment; filename=\"f.bin\"");

    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-H", "Range: bytes=1000-1999"});
    EXPECT_EQ(r.code, 206);
    EXPECT_TRUE(r.body == data.substr(1000, 1000));
    EXPECT_EQ(r.Header("content-range"), "bytes 1000-1999/300000");

    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-H", "Range: bytes=-10"});
    EXPECT_EQ(r.code, 206);
    EXPECT_TRUE(r.body == data.substr(data.size() - 10));

    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-H", "Range: bytes=300000-"});
    EXPECT_EQ(r.code, 416);
    EXPECT_EQ(r.Header("content-range"), "bytes */300000");
    EXPECT_TRUE(r.body.empty());

    // A range of a file that changed since (If-Range) gets the whole file.
    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-H", "Range: bytes=0-1", "-H", "If-Range: \"other\""});
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.body.size(), data.size());
    const std::string etag = Get("/file?f=/mnt/mmc/INF/f.bin", {"-I"}).Header("etag");
    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-H", "Range: bytes=0-1", "-H", "If-Range: " + etag});
    EXPECT_EQ(r.code, 206);

    // HEAD: the headers only.
    r = Get("/file?f=/mnt/mmc/INF/f.bin", {"-I"});
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.Header("content-length"), "300000");
    EXPECT_EQ(r.body.find("HTTP/1.1 200"), 0u) << "curl -I writes the headers as its output, and only them";
    EXPECT_EQ(r.body.find(data.substr(0, 16)), std::string::npos);
}

TEST_F(HttpServer, FilesOnlyFromBelowTheRoot)
{
    MakeFile("/mnt/userdata/secret", 10);
    MakeFile("/mnt/mmc/INF/ok.bin", 10);
    for (const char* f :
         {"/mnt/userdata/secret", "/mnt/mmc/../userdata/secret", "/mnt/mmc", "/mnt/mmc/INF", "/mnt/mmcx/secret"}) {
        EXPECT_EQ(Get(std::string("/file?f=") + f).code, 404) << f;
    }
    // Not a symbolic link out of the card either.
    ASSERT_EQ(::symlink(box_.path("/mnt/userdata/secret").c_str(), box_.path("/mnt/mmc/INF/link").c_str()), 0);
    EXPECT_EQ(Get("/file?f=/mnt/mmc/INF/link").code, 404);
    EXPECT_EQ(Get("/file?f=/mnt/mmc/INF/ok.bin").code, 200);
}

TEST_F(HttpServer, AnswersCarryTheirTypeAndSafeNames)
{
    Reply r = Get("/jpeg");
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.Header("content-type"), "image/jpeg");
    EXPECT_EQ(r.Header("content-disposition"), "inline; filename=\"a_b_.jpg\"; filename*=UTF-8''a%20b%22.jpg");
    EXPECT_EQ(Get("/keys").Header("content-type"), "application/json");
}

TEST_F(HttpServer, MethodsAndFailures)
{
    Reply r = Get("/keys", {"-X", "DELETE"});
    EXPECT_EQ(r.code, 405);
    EXPECT_EQ(r.Header("allow"), "GET, HEAD, POST");
    r = Get("/nothing");
    EXPECT_EQ(r.code, 400);
    EXPECT_EQ(r.body, "{\"result\":-1}");
    r = Get("/mine");
    EXPECT_EQ(r.code, 401);
}

TEST_F(HttpServer, UploadsOnlyWithinASession)
{
    const std::string data = MakeFile("/tmp/K47-R9M_1CH_firmware_v1.23.dat", 200000);
    const std::string form = "file=@" + box_.path("/tmp/K47-R9M_1CH_firmware_v1.23.dat");
    Reply r = Get("/upload", {"-F", form});
    EXPECT_EQ(r.code, 401);
    EXPECT_FALSE(box_.exists("/mnt/mmc/.upload/K47-R9M_1CH_firmware_v1.23.dat"));

    ASSERT_EQ(Get("/open").code, 200);
    r = Get("/upload", {"-F", form});
    ASSERT_EQ(r.code, 200) << r.body;
    EXPECT_EQ(r.body, "{\"path\":\"/mnt/mmc/.upload/K47-R9M_1CH_firmware_v1.23.dat\"}");
    EXPECT_TRUE(box_.read("/mnt/mmc/.upload/K47-R9M_1CH_firmware_v1.23.dat") == data);

    // A raw body, and a client's name that is no plain name.
    r = Get("/upload", {"--data-binary", "@" + box_.path("/tmp/K47-R9M_1CH_firmware_v1.23.dat"), "-H",
                        "Content-Type: application/octet-stream"});
    EXPECT_EQ(r.body, "{\"path\":\"/mnt/mmc/.upload/upload.bin\"}");
    EXPECT_TRUE(box_.read("/mnt/mmc/.upload/upload.bin") == data);
    r = Get("/upload", {"-F", form + ";filename=../../x"});
    EXPECT_EQ(r.body, "{\"path\":\"/mnt/mmc/.upload/x\"}");
    r = Get("/upload", {"-F", form + ";filename=.hidden"});
    EXPECT_EQ(r.body, "{\"path\":\"/mnt/mmc/.upload/upload.bin\"}");
}

TEST_F(HttpServer, TheSessionBelongsToTheClientThatOpenedIt)
{
    const std::vector<std::string> other = {"--interface", "127.0.0.2"};
    EXPECT_EQ(Get("/mine").code, 401);
    ASSERT_EQ(Get("/open").code, 200);
    EXPECT_EQ(Get("/mine").code, 200);
    EXPECT_EQ(Get("/mine", other).code, 401);
    EXPECT_EQ(QOR_HttpSessionActive(http_), 1);
    // Another client that opens one takes it over; no time-out on the way.
    ASSERT_EQ(Get("/open", other).code, 200);
    EXPECT_EQ(Get("/mine", other).code, 200);
    EXPECT_EQ(Get("/mine").code, 401);
    EXPECT_EQ(gTimeouts.load(), 0);
}

TEST_F(HttpServer, AKeptSessionRunsOutOnce)
{
    ASSERT_EQ(Get("/short").code, 200);
    ASSERT_TRUE(bbtest::WaitFor([] { return gTimeouts.load() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(Get("/mine").code, 401);
    EXPECT_EQ(QOR_HttpKeepSession(http_, 60), -1) << "nothing left to keep";
    // The supervisor's keep ends a session at once with 0.
    ASSERT_EQ(Get("/open").code, 200);
    EXPECT_EQ(QOR_HttpKeepSession(http_, 0), 0);
    ASSERT_TRUE(bbtest::WaitFor([] { return gTimeouts.load() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(QOR_HttpSessionActive(http_), 0);
}

TEST_F(HttpServer, AStalledDownloadHoldsUpNothing)
{
    // A client that asks for a large file and then reads nothing: its
    // connection stays blocked in the middle of the file.
    const size_t size = 48u << 20;
    MakeFile("/mnt/mmc/INF/big.bin", size);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port_));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    const std::string req = "GET /file?f=/mnt/mmc/INF/big.bin HTTP/1.1\r\nHost: unit\r\n\r\n";
    ASSERT_EQ(::send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
    ASSERT_TRUE(bbtest::WaitFor([] { return gFileRequests.load() == 1; }));

    for (int i = 0; i < 5; ++i) EXPECT_EQ(Get("/keys?a=1").code, 200);
    EXPECT_EQ(Get("/file?f=/mnt/mmc/INF/big.bin", {"-r", "0-99"}).code, 206);

    // The stalled download is still in the middle of the file: what waits
    // for the client is what the socket buffers hold. (Reading it would let
    // the server go on, and a slow test could then fetch the whole file.)
    int queued = 0;
    ASSERT_TRUE(bbtest::WaitFor([&] { return ::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0; }));
    EXPECT_LT(static_cast<size_t>(queued), size);
    ::close(fd);
}

TEST_F(HttpServer, HalfOpenConnectionsFromOneAddressLockNoOneOut)
{
    MakeFile("/mnt/mmc/INF/f.bin", 100000);
    const std::vector<std::string> phone = {"--interface", "127.0.0.2", "--max-time", "5"};
    HalfOpenClients attacker(port_, {"127.0.0.1"}, 40);
    ASSERT_TRUE(bbtest::WaitFor([&] { return attacker.Opened() > 40; })) << "the server drops what passes its share";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get("/open", phone).code, 200);
        EXPECT_EQ(Get("/file?f=/mnt/mmc/INF/f.bin", phone).body.size(), 100000u);
    }
}

TEST_F(HttpServer, StalledDownloadsFromOneAddressLockNoOneOut)
{
    const size_t size = 16u << 20;
    MakeFile("/mnt/mmc/INF/big.bin", size);
    std::vector<int> stalled;
    const std::string req = "GET /file?f=/mnt/mmc/INF/big.bin HTTP/1.1\r\nHost: unit\r\n\r\n";
    for (int i = 0; i < 32; ++i) {
        const int fd = ConnectFrom("127.0.0.1", port_, 4096);
        ASSERT_GE(fd, 0);
        ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
        stalled.push_back(fd);
    }
    // The share of that address is taken by downloads that read nothing.
    ASSERT_TRUE(bbtest::WaitFor([] { return gFileRequests.load() >= 6; }));
    const std::vector<std::string> phone = {"--interface", "127.0.0.2", "--max-time", "5"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Get("/open", phone).code, 200);
        EXPECT_EQ(Get("/file?f=/mnt/mmc/INF/big.bin", phone + std::vector<std::string>{"-r", "0-999"}).code, 206);
    }
    for (int fd : stalled) ::close(fd);
}

TEST_F(HttpServer, TheSessionsOwnerIsServedWhileOthersHoldEverySlotTheyMayTake)
{
    const std::vector<std::string> owner = {"--interface", "127.0.0.2", "--max-time", "5"};
    ASSERT_EQ(Get("/open", owner).code, 200);
    std::vector<std::string> others;
    for (int i = 3; i <= 12; ++i) others.push_back("127.0.0." + std::to_string(i));
    HalfOpenClients crowd(port_, others, 6);
    // Once the crowd holds what it may, a newcomer gets no connection...
    ASSERT_TRUE(bbtest::WaitFor([&] {
        return Get("/keys", {"--interface", "127.0.0.13", "--max-time", "2"}).code == 0;
    }));
    // ...and the phone that logged in is still served.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/mine", owner).code, 200);
}

TEST_F(HttpServer, AConnectionThatNeverFinishesItsHeadersIsDropped)
{
    const int fd = ConnectFrom("127.0.0.1", port_);
    ASSERT_GE(fd, 0);
    const std::string half = "GET /keys HTTP/1.1\r\nHost: unit\r\n";
    ASSERT_EQ(::send(fd, half.data(), half.size(), MSG_NOSIGNAL), static_cast<ssize_t>(half.size()));
    EXPECT_TRUE(bbtest::WaitFor([&] { return ClosedByServer(fd); }, std::chrono::seconds(30)));
    ::close(fd);
}

TEST_F(HttpServer, EveryByteOfABodyCountsAgainstItsKind)
{
    ASSERT_EQ(Get("/open").code, 200);
    // 40 MB of empty form fields, declared and sent in chunks, to a path
    // without upload and to one with.
    std::string empties;
    empties.reserve(40u << 20);
    while (empties.size() < (40u << 20)) empties += "=&";
    box_.write("/tmp/empties", empties);
    empties.clear();
    const std::string body = "@" + box_.path("/tmp/empties");
    const std::vector<std::string> form = {"-H", "Content-Type: application/x-www-form-urlencoded"};
    const std::vector<std::string> chunked = {"-H", "Transfer-Encoding: chunked"};
    for (const char* path : {"/keys", "/upload"}) {
        EXPECT_EQ(Get(path, form + std::vector<std::string>{"--data-binary", body}).code, 413) << path;
        EXPECT_EQ(Get(path, form + chunked + std::vector<std::string>{"--data-binary", body}).code, 413) << path;
    }
    // Keys count as much as values; so does the number of fields.
    std::string many;
    for (int i = 0; i < 100; ++i) many += "k" + std::to_string(i) + "=1&";
    const struct {
        std::string data;
        int code;
    } cases[] = {
        {"a=1&b=2", 200},
        {std::string(70000, 'k') + "=", 413},
        {many, 413},
        {"a=" + std::string(5000, 'v'), 413},
    };
    for (const auto& c : cases) {
        for (const char* path : {"/keys", "/upload"}) {
            const int expected = c.code == 200 && std::string(path) == "/upload" ? 400 : c.code;  // no file: refused
            EXPECT_EQ(Get(path, form + std::vector<std::string>{"--data-binary", c.data}).code, expected)
                << path << " " << c.data.substr(0, 20);
        }
    }
    // The first occurrence of a form key counts.
    EXPECT_EQ(Get("/keys", {"--data", "a=one&a=two"}).body, "{\"a\":\"one\",\"b\":\"-\",\"n\":\"-\"}");
    EXPECT_TRUE(Get("/keys").code == 200) << "the server goes on";
}

TEST_F(HttpServer, OnlyTheUploadPathsKeepAFile)
{
    MakeFile("/tmp/small.bin", 3000);
    MakeFile("/tmp/large.bin", 2u << 20);
    ASSERT_EQ(Get("/open").code, 200);
    for (const char* file : {"/tmp/small.bin", "/tmp/large.bin"}) {
        const std::string part = std::string("file=@") + box_.path(file);
        const int code = Get("/noupload", {"-F", part}).code;
        EXPECT_TRUE(code == 200 || code == 413) << file << " " << code;
        Get("/noupload",
            {"--data-binary", std::string("@") + box_.path(file), "-H", "Content-Type: application/octet-stream"});
    }
    EXPECT_TRUE(httptest::Entries(box_, "/mnt/mmc/.upload").empty()) << "nothing kept for a path that takes no upload";
    EXPECT_EQ(Get("/upload", {"-F", std::string("file=@") + box_.path("/tmp/small.bin")}).code, 200);
}

TEST_F(HttpServer, AnUploadNeverTakesTheCardsRecordingReserve)
{
    MakeFile("/tmp/K47-R9M_1CH_firmware_v1.23.dat", 3u << 20);
    const std::string file = box_.path("/tmp/K47-R9M_1CH_firmware_v1.23.dat");
    ASSERT_EQ(Get("/open").code, 200);
    // A card with 2 MiB above the reserve its recordings keep.
    box_.write("/sim/sd0", "inserted=1\nsize=" + std::to_string((200u << 20) + (2u << 20)) + "\nfs=vfat\nwp=0\nro=0\n");
    for (const std::vector<std::string>& how :
         {std::vector<std::string>{"-F", "file=@" + file},
          std::vector<std::string>{"-F", "file=@" + file, "-H", "Transfer-Encoding: chunked"},
          std::vector<std::string>{"--data-binary", "@" + file, "-H", "Content-Type: application/octet-stream"}}) {
        EXPECT_EQ(Get("/upload", how).code, 507) << how.back();
        EXPECT_TRUE(httptest::Entries(box_, "/mnt/mmc/.upload").empty()) << how.back();
    }
    box_.write("/sim/sd0", "inserted=1\nsize=34359738368\nfs=vfat\nwp=0\nro=0\n");
    EXPECT_EQ(Get("/upload", {"-F", "file=@" + file}).code, 200);
}

}  // namespace
