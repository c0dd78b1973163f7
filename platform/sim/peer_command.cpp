/*
 * Turns the outcome of a peer command into an exit status and a printed reason. Saving, injecting
 * and writing the fault file are silent on success, and on failure they all go through PeerReport,
 * which adds the peer's name.
 */
#include "peer_command.h"

#include <cstdio>
#include <cstdlib>

namespace bbsim {

int PeerReport(const char* name, int rc, const std::string& message)
{
    if (rc == 0)
        std::fprintf(stdout, "%s\n", message.c_str());
    else
        std::fprintf(stderr, "bbsim %s: %s\n", name, message.c_str());
    return rc;
}

int PeerInject(const char* name, const std::string& data)
{
    std::string message;
    return InjectToPeer(name, data, &message) ? 0 : PeerReport(name, 1, message);
}

int PeerSaved(const char* name, bool saved)
{
    return saved ? 0 : PeerReport(name, 1, std::string("cannot write sim/") + name + "/state");
}

bool PeerCount(const std::string& text)
{
    // Six digits at most keep atoi within int: 999999 passes, 1000000 is refused, and "000" fails
    // the test for more than zero below.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::atoi(text.c_str()) > 0;
}

bool PeerSwitch(const Args& args, const char* verb, bool* flag)
{
    if (args.size() != 2 || args[0] != verb || (args[1] != "on" && args[1] != "off")) return false;
    *flag = args[1] == "on";
    return true;
}

int PeerFail(const char* name, const std::string& text)
{
    const std::string file = std::string("/sim/") + name + "/fail";
    if (text.empty()) {
        std::remove(Path(file).c_str());
        return 0;
    }
    return WriteText(file, text) ? 0 : PeerReport(name, 1, "cannot write sim/" + std::string(name) + "/fail");
}

}  // namespace bbsim
