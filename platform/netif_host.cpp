// The simulated interfaces: BB_ROOT/sim/net/<ifname>/addr.
#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

#include "board_io.h"
#include "netif.h"

bool BBGetInterfaceAddress(const std::string& ifname, std::string* address)
{
    // IFNAMSIZ counts the terminator, so 15 characters remain; the check follows the cut because
    // the cut name becomes the path.
    const std::string name = ifname.substr(0, IFNAMSIZ - 1);
    if (!BBValidInterfaceName(name)) return false;
    std::string text;
    if (!BBReadFile("/sim/net/" + name + "/addr", &text)) return false;
    size_t end = text.find_first_of("\r\n");
    if (end != std::string::npos) text.resize(end);
    in_addr a;
    // Parsing and reprinting rejects an empty or malformed file, and *address is left alone on
    // failure.
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
    char buf[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &a, buf, sizeof buf)) return false;
    *address = buf;
    return true;
}
