/*
 * Asks the kernel for an interface's IPv4 address through a short-lived datagram socket, which
 * serves only to carry the ioctl and sends nothing.
 */
#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "netif.h"


bool BBGetInterfaceAddress(const std::string& ifname, std::string* address)
{
    const std::string name = ifname.substr(0, IFNAMSIZ - 1);
    if (!BBValidInterfaceName(name)) return false;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    // At most 15 bytes are copied into the zeroed structure, so the name stays terminated.
    std::memcpy(ifr.ifr_name, name.data(), name.size());
    ifr.ifr_addr.sa_family = AF_INET;
    bool ok = ioctl(fd, SIOCGIFADDR, &ifr) == 0;
    close(fd);
    if (!ok) return false;
    sockaddr_in sin;
    // Copied out rather than read through a cast pointer, which would break the aliasing rules.
    std::memcpy(&sin, &ifr.ifr_addr, sizeof sin);
    char buf[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &sin.sin_addr, buf, sizeof buf)) return false;
    *address = buf;
    return true;
}
