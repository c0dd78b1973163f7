/*
 * Maps a serial port name to its sandbox paths and finds the process that holds the port. A peer
 * counts only after three checks in turn: a well-formed owner file, a device link whose target
 * equals the slave path recorded there, and a process id that BBIsSandboxProcess accepts. No
 * result is cached, so each call reads the files anew.
 */
#include "sim_serial.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "process.h"

std::string SimSerialPortName(const std::string& unitPathOrName)
{
    std::string name = unitPathOrName;
    static const char kDev[] = "/dev/";
    if (name.compare(0, sizeof kDev - 1, kDev) == 0) {
        name = name.substr(sizeof kDev - 1);
    } else if (!name.empty() && name[0] == '/') {
        return std::string();
    }
    // The name becomes one component of the paths built below. A slash fails the character check:
    // "/dev/pts/3" leaves "pts/3" and yields "".
    if (name.empty() || name.size() > 32 || name == "." || name == "..") return std::string();
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return std::string();
    }
    return name;
}

std::string SimSerialLinkPath(const std::string& port)
{
    return "/dev/" + port;
}

std::string SimSerialOwnerPath(const std::string& port)
{
    return "/sim/serial/" + port + ".owner";
}

std::string SimSerialCapturePath(const std::string& port)
{
    return "/sim/serial/" + port + ".rx";
}

bool SimSerialIsPtySlave(const std::string& path)
{
    static const char kPts[] = "/dev/pts/";
    if (path.compare(0, sizeof kPts - 1, kPts) != 0) return false;
    const std::string n = path.substr(sizeof kPts - 1);
    if (n.empty() || n.size() > 9) return false;
    for (char c : n)
        if (c < '0' || c > '9') return false;
    return true;
}

bool SimSerialReadOwner(const std::string& port, pid_t* pid, std::string* slave)
{
    std::string text;
    if (port.empty() || !BBReadFile(SimSerialOwnerPath(port), &text)) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const size_t space = text.find(' ');
    if (space == std::string::npos) return false;
    const std::string number = text.substr(0, space);
    const std::string path = text.substr(space + 1);
    // Nine digits at most, 999999999, fit a 32-bit pid_t, and the digit check rules out a sign.
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (!SimSerialIsPtySlave(path)) return false;
    if (pid) *pid = pid_t(std::atol(number.c_str()));
    if (slave) *slave = path;
    return true;
}

pid_t SimSerialPeerPid(const std::string& port)
{
    pid_t pid = -1;
    std::string slave;
    if (!SimSerialReadOwner(port, &pid, &slave)) return -1;
    char target[PATH_MAX];
    // readlink adds no terminating null, so one byte is held back for it.
    const ssize_t n = ::readlink(BBPath(SimSerialLinkPath(port)).c_str(), target, sizeof target - 1);
    if (n <= 0) return -1;
    target[n] = '\0';
    // A link to "/dev/pts/4" beside an owner file naming "/dev/pts/3" does not describe one
    // holder.
    if (slave != target) return -1;
    return BBIsSandboxProcess(pid) ? pid : -1;
}
