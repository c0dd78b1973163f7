// bbsim micom: the simulated microcontroller on ttyAMA2 (peers/micom_peer.h).
//   start | stop | run               the peer in the background, its end, or in
//                                    the foreground (until SIGTERM)
//   set KEY=VALUE...                 dc, acc, reset, key, up (0|1), temp
//                                    (0-255), version (A.B.C) in sim/micom/state
//   silent on|off                    answers nothing while on
//   debug TEXT                       a debug frame of 1 to 6 characters
//   fail nack-address N|nack-data N  one NACK for the N-th block of a write
//   fail none                        no fault
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bbsim.h"
#include "micom_peer.h"
#include "serial_peer.h"

namespace {

int Report(int rc, const std::string& message)
{
    std::fprintf(rc == 0 ? stdout : stderr, "%s%s\n", rc == 0 ? "" : "bbsim micom: ", message.c_str());
    return rc;
}

int Save(const bbsim::MicomState& state)
{
    return bbsim::SaveMicomState(state) ? 0 : Report(1, "cannot write sim/micom/state");
}

bool PositiveNumber(const std::string& text)
{
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return std::atoi(text.c_str()) > 0;
}

}  // namespace

BBSIM_COMMAND(micom,
              "start|stop|run | set KEY=VALUE... | silent on|off | debug TEXT | fail nack-address N|nack-data N|none",
              "the microcontroller on ttyAMA2")
{
    if (args.empty()) return bbsim::Usage("micom");
    const std::string& verb = args[0];
    std::string message;
    if (verb == "start" && args.size() == 1) {
        const int rc = bbsim::StartPeerProcess([] { return std::make_unique<bbsim::MicomPeer>(); }, &message);
        return Report(rc, message);
    }
    if (verb == "stop" && args.size() == 1) return Report(bbsim::StopPeerProcess("ttyAMA2", &message), message);
    if (verb == "run" && args.size() == 1) {
        bbsim::MicomPeer peer;
        return bbsim::RunPeerForeground(peer);
    }
    bbsim::MicomState state = bbsim::LoadMicomState();
    if (verb == "set" && args.size() >= 2) {
        for (size_t i = 1; i < args.size(); ++i) {
            // Only the state's own keys; silent has its own command.
            if (args[i].compare(0, 7, "silent=") == 0 || !bbsim::ParseMicomState(args[i], &state))
                return bbsim::Usage("micom");
        }
        return Save(state);
    }
    if (verb == "silent" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
        state.silent = args[1] == "on";
        return Save(state);
    }
    if (verb == "debug" && args.size() == 2) {
        const std::string& text = args[1];
        if (text.empty() || text.size() > 6) return Report(2, "a text of 1 to 6 characters");
        for (char c : text)
            if (c < 0x20 || c > 0x7E) return Report(2, "printable characters only");
        if (!bbsim::InjectToPeer("micom", "debug " + text + "\n", &message)) return Report(1, message);
        return 0;
    }
    if (verb == "fail" && args.size() == 2 && args[1] == "none") {
        std::remove(bbsim::Path("/sim/micom/fail").c_str());
        return 0;
    }
    if (verb == "fail" && args.size() == 3 && (args[1] == "nack-address" || args[1] == "nack-data") &&
        PositiveNumber(args[2])) {
        return bbsim::WriteText("/sim/micom/fail", args[1] + " " + args[2] + "\n")
                   ? 0
                   : Report(1, "cannot write sim/micom/fail");
    }
    return bbsim::Usage("micom");
}
