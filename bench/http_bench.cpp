// Download throughput of the phone's API beside nginx, and the time of a file
// list. In a temporary BB_ROOT: a 100 MB recording is served by the
// recorder's HTTP thread (in this process, on loopback) and by Debian's
// nginx (started here with a temporary configuration on another loopback
// port, stopped at the end) from the same file; curl downloads it from each
// several times and the median speeds and their ratio are printed (target:
// the API at least 0.8 of nginx). Then /getfilelist over a folder of 2,000
// recordings, and how a 40 MB body of empty form fields is answered and
// what it costs in memory.
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "bench_timing.h"
#include "ipc_service.h"
#include "qor_http.h"
#include "record_net.h"
#include "rtsp_tools.h"
#include "trace.h"

extern char** environ;

namespace {

constexpr size_t kFileBytes = 100u * 1000u * 1000u;
constexpr int kRuns = 9;
constexpr int kListFiles = 2000;
const char* const kName = "20230101_120000_INF_1.avi";

// Runs a program, its standard output into *out. Returns the exit status.
int Run(const std::vector<std::string>& argv, std::string* out = nullptr)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Listening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    close(fd);
    return ok;
}

bool WriteFile(const std::string& path, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = 2463534242u;
    for (auto& b : block) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<unsigned char>(x);
    }
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(block.size(), size - done);
        if (std::fwrite(block.data(), 1, n, f) != n) break;
        done += n;
    }
    return std::fclose(f) == 0;
}

// Download speed (bytes/s) of one run of url; 0 on failure.
double Speed(const std::string& url, size_t expect)
{
    std::string out;
    if (Run({"/usr/bin/curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{size_download} %{speed_download}", url},
            &out) != 0)
        return 0;
    int code = 0;
    double size = 0, speed = 0;
    if (std::sscanf(out.c_str(), "%d %lf %lf", &code, &size, &speed) != 3 || code != 200 ||
        static_cast<size_t>(size) != expect) {
        std::fprintf(stderr, "download of %s failed: %s\n", url.c_str(), out.c_str());
        return 0;
    }
    return speed;
}

double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double MedianSeconds(const std::string& url)
{
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        std::string out;
        Run({"/usr/bin/curl", "-s", "-o", "/dev/null", "-w", "%{http_code} %{time_total}", url}, &out);
        int code = 0;
        double s = 0;
        if (std::sscanf(out.c_str(), "%d %lf", &code, &s) != 2 || code != 200) return -1;
        t.push_back(s);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Starts the peak resident memory (VmHWM) of this process again from now.
void ResetPeakRss()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

}  // namespace

int main()
{
    std::signal(SIGPIPE, SIG_IGN);
    FILE* quiet = std::fopen("/dev/null", "w");
    BBLogSetStream(quiet);  // the figures only
    char tmpl[] = "/tmp/bbhttpbench.XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = tmpl;
    chmod(root.c_str(), 0755);  // nginx's worker may run as another user
    BBSetRoot(root);
    setenv("BB_HTTP_PORT", "0", 1);
    for (const char* d : {"/mnt", "/mnt/mmc", "/mnt/mmc/INF", "/mnt/mmc/EVENT", "/mnt/userdata", "/sim", "/nginx"})
        mkdir((root + d).c_str(), 0755);
    const std::string file = root + "/mnt/mmc/INF/" + kName;
    if (!WriteFile(file, kFileBytes)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    for (int i = 0; i < kListFiles; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/mnt/mmc/EVENT/2023%02d%02d_%02d%02d%02d_EVT_1.avi", 1 + i / 600,
                      1 + (i / 24) % 25, i % 24, (i * 7) % 60, (i * 13) % 60);
        const int fd = open((root + name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd >= 0) close(fd);
    }

    // The API.
    IPCMessageInit(0, "quonta");
    QOR_HTTP_CONFIG cfg;
    RECORD_NET_HttpDefaultConfig(&cfg, 80, "/mnt/mmc", 60000);
    RECORD_NET_HttpStart(&cfg);
    for (int i = 0; i < 200 && !RECORD_NET_HttpServer(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!RECORD_NET_HttpServer()) {
        std::fprintf(stderr, "the API did not start\n");
        return 1;
    }
    const std::string api = "http://127.0.0.1:" + std::to_string(QOR_HttpGetPort(RECORD_NET_HttpServer()));
    std::string out;
    Run({"/usr/bin/curl", "-s", "-o", "/dev/null", api + "/verifypassword?password=" RECORD_NET_PASSWORD_DEFAULT});
    Run({"/usr/bin/curl", "-s", "-o", "/dev/null", api + "/keepalive?timeout=600"});
    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);

    // nginx, on the same file.
    const int nginxPort = bbtest::FreeLoopbackPort();
    const std::string conf = root + "/nginx/nginx.conf";
    FILE* c = std::fopen(conf.c_str(), "w");
    std::fprintf(c,
                 "worker_processes 1;\ndaemon off;\npid %s/nginx/nginx.pid;\nerror_log %s/nginx/error.log;\n"
                 "events { worker_connections 64; }\n"
                 "http {\n  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
                 "  client_body_temp_path %s/nginx; proxy_temp_path %s/nginx; fastcgi_temp_path %s/nginx;\n"
                 "  uwsgi_temp_path %s/nginx; scgi_temp_path %s/nginx;\n"
                 "  server { listen 127.0.0.1:%d; root %s/mnt/mmc; }\n}\n",
                 root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(), root.c_str(),
                 nginxPort, root.c_str());
    std::fclose(c);
    pid_t nginx = -1;
    std::vector<std::string> nargv = {"/usr/sbin/nginx", "-c", conf, "-p", root + "/nginx"};
    std::vector<char*> nargs;
    for (auto& a : nargv) nargs.push_back(&a[0]);
    nargs.push_back(nullptr);
    if (posix_spawn(&nginx, nargs[0], nullptr, nullptr, nargs.data(), environ) != 0) nginx = -1;
    for (int i = 0; i < 300 && nginx > 0 && !Listening(nginxPort); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The two servers take turns, so that a change of load on the host
    // weighs on both alike; the ratio is the median of the pairs' ratios.
    const std::string apiUrl = api + "/filedownload?path=/mnt/mmc/INF&name=" + kName;
    const std::string nginxUrl = "http://127.0.0.1:" + std::to_string(nginxPort) + "/INF/" + kName;
    const bool haveNginx = nginx > 0 && Listening(nginxPort);
    std::vector<double> apiSpeeds, nginxSpeeds, ratios;
    Speed(apiUrl, kFileBytes);  // warms the page cache
    for (int i = 0; i < kRuns; ++i) {
        const double a = Speed(apiUrl, kFileBytes);
        const double n = haveNginx ? Speed(nginxUrl, kFileBytes) : 0;
        if (a > 0) apiSpeeds.push_back(a);
        if (n > 0) nginxSpeeds.push_back(n);
        if (a > 0 && n > 0) ratios.push_back(a / n);
    }
    const double apiSpeed = Median(apiSpeeds);
    const double nginxSpeed = Median(nginxSpeeds);
    const double ratio = Median(ratios);
    const double listSeconds = MedianSeconds(api + "/getfilelist?type=1&thumb=0");

    std::printf("http_bench: download of a %zu MB recording over loopback, median of %d runs each\n",
                kFileBytes / 1000000, kRuns);
    std::printf("  API   (/filedownload): %8.1f MB/s\n", apiSpeed / 1e6);
    if (nginxSpeed > 0) {
        std::printf("  nginx (same file)    : %8.1f MB/s\n", nginxSpeed / 1e6);
        std::printf("  ratio API/nginx      : %8.2f  (median of %zu alternating pairs; target >= 0.80)%s\n", ratio,
                    ratios.size(), ratio >= 0.8 ? "" : "  BELOW TARGET");
    } else {
        std::printf("  nginx could not be measured (see above); no ratio\n");
    }
    std::printf("  /getfilelist, %d recordings in a folder, no thumbnails: %.1f ms (median)\n", kListFiles,
                listSeconds * 1000);

    // 40 MB of empty form fields, each with its own key (the costliest form
    // for a server that keeps every key), sent in chunks so that it is read
    // to its end: the answer and how far the process's peak memory rose.
    std::string fields;
    for (int i = 0; fields.size() < (40u << 20); ++i) fields += "k" + std::to_string(i) + "=&";
    const std::string body = root + "/tmp_fields";
    if (FILE* f = std::fopen(body.c_str(), "w")) {
        std::fwrite(fields.data(), 1, fields.size(), f);
        std::fclose(f);
    }
    fields.clear();
    fields.shrink_to_fit();
    std::printf("  40 MB of empty form fields, chunked:\n");
    for (const char* path : {"/setconfiguration", "/newfirmware"}) {
        ResetPeakRss();
        const long before = bbbench::PeakRssKiB();
        std::string code;
        Run({"/usr/bin/curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Transfer-Encoding: chunked", "-H",
             "Content-Type: application/x-www-form-urlencoded", "--data-binary", "@" + body, api + path},
            &code);
        const long after = bbbench::PeakRssKiB();
        std::printf("    %-18s answer %s, peak memory +%.1f MB (target: a few MB)\n", path, code.c_str(),
                    double(after - before) / 1024.0);
    }

    if (nginx > 0) {
        kill(nginx, SIGTERM);
        waitpid(nginx, nullptr, 0);
    }
    RECORD_NET_HttpStop();
    IPCMessageRemove();
    Run({"/bin/rm", "-rf", root});
    BBLogSetStream(nullptr);
    std::fclose(quiet);
    return apiSpeed > 0 ? 0 : 1;
}
