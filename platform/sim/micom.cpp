// bbsim micom: the simulated microcontroller on ttyAMA2 (peers/micom_peer.h).
//   start | stop | run               the peer in the background, its end, or in
//                                    the foreground (until SIGTERM)
//   set KEY=VALUE...                 dc, acc, reset, key, up (0|1), temp
//                                    (0-255), version (A.B.C) in sim/micom/state
//   silent on|off                    answers nothing while on
//   debug TEXT                       a debug frame of 1 to 6 characters
//   fail nack-address N|nack-data N  one NACK for the N-th block of a write
//   fail none                        no fault
#include <string>

#include "bbsim.h"
#include "micom_peer.h"
#include "peer_command.h"
#include "serial_peer.h"

namespace {

int Report(int rc, const std::string& message)
{
    return bbsim::PeerReport("micom", rc, message);
}

int Save(const bbsim::MicomState& state)
{
    return bbsim::PeerSaved("micom", bbsim::SaveMicomState(state));
}

}  // namespace

BBSIM_COMMAND(micom,
              "start|stop|run | set KEY=VALUE... | silent on|off | debug TEXT | fail nack-address N|nack-data N|none",
              "the microcontroller on ttyAMA2")
{
    if (args.empty()) return bbsim::Usage("micom");
    const std::string& verb = args[0];
    int rc = 0;
    if (bbsim::PeerLifeVerb<bbsim::MicomPeer>("micom", "ttyAMA2", args, &rc)) return rc;
    bbsim::MicomState state = bbsim::LoadMicomState();
    if (verb == "set" && args.size() >= 2)
        return bbsim::PeerSetKeys(args, &state, bbsim::ParseMicomState) ? Save(state) : bbsim::Usage("micom");
    if (bbsim::PeerSwitch(args, "silent", &state.silent)) return Save(state);
    if (verb == "debug" && args.size() == 2) {
        const std::string& text = args[1];
        if (text.empty() || text.size() > 6) return Report(2, "a text of 1 to 6 characters");
        for (char c : text)
            if (c < 0x20 || c > 0x7E) return Report(2, "printable characters only");
        return bbsim::PeerInject("micom", "debug " + text + "\n");
    }
    if (verb == "fail" && args.size() == 2 && args[1] == "none") return bbsim::PeerFail("micom", "");
    if (verb == "fail" && args.size() == 3 && (args[1] == "nack-address" || args[1] == "nack-data") &&
        bbsim::PeerCount(args[2]))
        return bbsim::PeerFail("micom", args[1] + " " + args[2] + "\n");
    return bbsim::Usage("micom");
}
