/*
 * Takes the listener's port from the environment, ignoring the configured one, and keeps it on
 * loopback. Once listening, the port number is written to a file under the simulated root, which
 * is removed again on stop.
 */
#include <arpa/inet.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "card_fs.h"
#include "qor_http_listen.h"
#include "trace.h"

namespace {

constexpr int kDefaultHostPort = 8080;
constexpr const char* kPortFile = "/sim/http_port";

int HostPort()
{
    const char* v = std::getenv("BB_HTTP_PORT");
    if (!v || !*v) return kDefaultHostPort;
    char* end = nullptr;
    const long p = std::strtol(v, &end, 10);
    // Trailing text such as "80x" leaves *end set and falls back to 8080; "0" passes as a port.
    if (*end || p < 0 || p > 65535) {
        QOR_Trace("bbhttp", 1, "BB_HTTP_PORT '%s' is no port; using %d\n", v, kDefaultHostPort);
        return kDefaultHostPort;
    }
    return static_cast<int>(p);
}

}  // namespace

int QorHttpListenAddress(int configPort, sockaddr_in* sa)
{
    (void)configPort;
    sa->sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from the host's network
    return HostPort();
}

const char* QorHttpListenName(void)
{
    return "127.0.0.1";
}

void QorHttpListening(int port)
{
    const std::string text = std::to_string(port) + "\n";
    write_file(kPortFile, text.data(), text.size());
}

void QorHttpStopped(void)
{
    ::unlink(BBPath(kPortFile).c_str());
}
