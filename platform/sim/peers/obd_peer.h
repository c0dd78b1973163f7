// The simulated OBD module on "ttyAMA1", a canonical line (CR kept). Every
// command and reply is a text line ending CR LF:
//   OBD+SBR+BRP<0        -> OBD+SBR+BRP=OK (the broadcast stops)
//   OBD+INF+VER?         -> OBD+INF+VER=<ver>
//   OBD+SRR+BAT?         -> OBD+SRR+BAT=<bat>
//   OBD+INF+PWR<...      -> OBD+INF+PWR=OK
//   OBD+SBR+BMC<...      -> OBD+SBR+BMC=OK
//   OBD+SBR+BRT<MS       -> OBD+SBR+BRT=OK, then every MS (1000 when out of
//                           100-60000) OBD+SBR+MES=<the broadcast line>
// Other lines go unanswered. Each line the unit writes is captured.
//
//   sim/obd/state      ver=V105,ABC bat=12500 silent=0 (read at every line;
//                      silent answers nothing and broadcasts nothing)
//   sim/obd/broadcast  the broadcast's values, one line
//   sim/obd/fail       "ignore NAME N": the next N commands NAME (such as
//                      OBD+INF+VER) go unanswered
//   sim/obd/in         FIFO: bytes sent on as they are
#pragma once

#include <cstdint>
#include <string>

#include "serial_peer.h"

namespace bbsim {

struct ObdState {
    std::string version = "V105,ABC";
    std::string battery = "12500";
    bool silent = false;
};

// One KEY=VALUE a line (or blank-separated): ver, bat, silent (0 or 1).
// False for a word it does not take; `state` keeps what was taken.
bool ParseObdState(const std::string& text, ObdState* state);
std::string FormatObdState(const ObdState& state);
ObdState LoadObdState();
bool SaveObdState(const ObdState& state);
// The answer to one command line (without CR LF), "" for none.
std::string ObdAnswer(const std::string& command, const ObdState& state);

class ObdPeer : public SerialPeer {
public:
    ObdPeer();

protected:
    int Tick(int64_t nowMs) override;
    void Received(const uint8_t* data, size_t size) override;

private:
    // True (and the count taken down) when sim/obd/fail ignores `name`.
    bool Ignored(const std::string& name);
    void Command(const std::string& line);

    std::string pending_;
    bool broadcasting_ = false;
    int periodMs_ = 1000;
    int64_t nextBroadcastMs_ = 0;
};

}  // namespace bbsim
