#include "netif.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"

namespace {

bool ValidName(const std::string& n)
{
    if (n.empty() || n == "." || n == "..") return false;
    for (unsigned char ch : n)
        if (ch == '/' || ch <= ' ' || ch >= 0x7f) return false;
    return true;
}

}  // namespace

bool BBGetInterfaceAddress(const std::string& ifname, std::string* address)
{
    const std::string name = ifname.substr(0, IFNAMSIZ - 1);
    if (!ValidName(name)) return false;
    if (BBHostMode()) {
        std::string text;
        if (!BBReadFile("/sim/net/" + name + "/addr", &text)) return false;
        size_t end = text.find_first_of("\r\n");
        if (end != std::string::npos) text.resize(end);
        in_addr a;
        if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
        char buf[INET_ADDRSTRLEN];
        if (!inet_ntop(AF_INET, &a, buf, sizeof buf)) return false;
        *address = buf;
        return true;
    }
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    ifr.ifr_addr.sa_family = AF_INET;
    bool ok = ioctl(fd, SIOCGIFADDR, &ifr) == 0;
    close(fd);
    if (!ok) return false;
    sockaddr_in sin;
    std::memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    char buf[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &sin.sin_addr, buf, sizeof buf)) return false;
    *address = buf;
    return true;
}
