// bbsim dongle plug|unplug: the USB Wi-Fi dongle of the simulated board.
// sim/dongle says whether it is plugged, its interface and MAC address; the
// kernel's usb device list is sim/usb/devices.base plus sim/usb/dongle.entry
// while it is plugged, and /sys/class/net/IFACE/address exists then.
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbsim.h"
#include "board_io.h"

namespace {

const char* const kDonglePath = "/sim/dongle";
const char* const kUsbDevices = "/sys/kernel/debug/usb/devices";

// Returns the value of the first line that starts with "key=". The '=' is part of the comparison,
// so asking for "mac" does not match a line "macro=1". A missing key and an empty value both give
// an empty string, which the callers handle alike.
std::string Field(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    return std::string();
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The interface name becomes one directory name in paths under /sys/class/net and /sim/net. A
// slash, "." or ".." would make those paths, and the unlink and rmdir calls on them, reach another
// directory.
bool SafeName(const std::string& n)
{
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos;
}

int Plug(bool on)
{
    const std::string dongle = bbsim::ReadText(kDonglePath);
    std::string iface = Field(dongle, "iface");
    std::string mac = Field(dongle, "mac");
    // These defaults apply when sim/dongle gives no value. They are written back at the end, so
    // later calls find the same interface and address.
    if (iface.empty()) iface = "ra0";
    if (mac.empty()) mac = "00:e0:4c:81:79:3a";
    if (!SafeName(iface)) {
        std::fprintf(stderr, "bbsim dongle: bad interface name in sim/dongle\n");
        return 1;
    }
    // The list is rebuilt from the base each time, so plugging twice does not enter the dongle
    // twice.
    std::string list = bbsim::ReadText("/sim/usb/devices.base");
    if (on) list += bbsim::ReadText("/sim/usb/dongle.entry");
    bool ok = BBMakeDirs("/sys/kernel/debug/usb") && bbsim::WriteText(kUsbDevices, list);
    const std::string netDir = "/sys/class/net/" + iface;
    const std::string simNet = "/sim/net/" + iface;
    if (on) {
        ok = ok && BBMakeDirs(netDir) && bbsim::WriteText(netDir + "/address", mac + "\n");
    } else {
        // The interface goes with the device, and the access point with it.
        ::unlink(bbsim::Path(netDir + "/address").c_str());
        ::rmdir(bbsim::Path(netDir).c_str());
        ::unlink(bbsim::Path(simNet + "/addr").c_str());
        ::unlink(bbsim::Path(simNet + "/netmask").c_str());
        ok = ok && bbsim::WriteText("/sim/ap", "running=0\n");
    }
    // Written last and only if the steps before succeeded: a failure there leaves the old plugged
    // state in place. Unplugging keeps iface and mac for the next plug.
    ok = ok && bbsim::WriteText(kDonglePath, std::string("plugged=") + (on ? "1" : "0") + "\niface=" + iface +
                                                 "\nmac=" + mac + "\n");
    if (!ok) {
        std::fprintf(stderr, "bbsim dongle: cannot write the simulated board\n");
        return 1;
    }
    return 0;
}

}  // namespace

BBSIM_COMMAND(dongle, "plug|unplug", "USB Wi-Fi dongle")
{
    if (args.size() != 1) return bbsim::Usage("dongle");
    if (args[0] == "plug") return Plug(true);
    if (args[0] == "unplug") return Plug(false);
    return bbsim::Usage("dongle");
}

BBSIM_STATE(dongle)
{
    const std::string dongle = bbsim::ReadText(kDonglePath);
    // Without any dongle description the state report has no dongle line at all.
    if (dongle.empty()) return;
    const std::string iface = Field(dongle, "iface");
    const std::string ap = bbsim::ReadText("/sim/ap");
    std::string addr = SafeName(iface) ? FirstLine(bbsim::ReadText("/sim/net/" + iface + "/addr")) : "";
    std::string power = FirstLine(bbsim::ReadText("/sys/class/gpio/gpio195/value"));
    out << "dongle: " << (Field(dongle, "plugged") == "1" ? "plugged" : "unplugged") << " iface=" << iface
        << " addr=" << (addr.empty() ? "-" : addr) << " power=" << (power.empty() ? "-" : power)
        << " ap=" << (Field(ap, "running") == "1" ? "running ssid=" + Field(ap, "ssid") : std::string("stopped"))
        << "\n";
}
