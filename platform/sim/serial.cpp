// "bbsim state" lines of the serial ports: which simulated peer holds each.
#include <string>

#include "bbsim.h"
#include "serial_peer.h"
#include "sim_serial.h"

BBSIM_STATE(serial)
{
    for (const bbsim::SerialPortDef& p : bbsim::kSerialPorts) {
        const pid_t pid = SimSerialPeerPid(p.port);
        out << "serial " << p.port << ": ";
        if (pid > 0)
            out << p.peer << " pid " << pid << "\n";
        else
            out << "none\n";
    }
}
