// The simulated board's serial ports as the host side shares them between
// the port seam (serial_port_host.cpp), the simulated peers (platform/sim/)
// and the tests. For a port "ttyS4" (unit path "/dev/ttyS4"):
//   dev/ttyS4                 link to the pseudo-terminal slave "/dev/pts/N"
//   sim/serial/ttyS4.owner    "PID /dev/pts/N" of the peer holding the master
//   sim/serial/ttyS4.rx       what the unit wrote, in hex, a line per write
// Host only: only *_host.cpp files and the host tools use it.
#pragma once
#include <string>
#include <sys/types.h>

// "ttyS4" of "/dev/ttyS4" (or of "ttyS4"); "" for anything but a plain name
// under /dev.
std::string SimSerialPortName(const std::string& unitPathOrName);
// Unit paths of a port's files.
std::string SimSerialLinkPath(const std::string& port);     // "/dev/ttyS4"
std::string SimSerialOwnerPath(const std::string& port);    // "/sim/serial/ttyS4.owner"
std::string SimSerialCapturePath(const std::string& port);  // "/sim/serial/ttyS4.rx"

// The owner file: true with the pid and the slave path ("/dev/pts/N") when
// it is well formed.
bool SimSerialReadOwner(const std::string& port, pid_t* pid, std::string* slave);
// The pid of the live peer of this sandbox that holds the port (its owner
// file and its link agree), else -1.
pid_t SimSerialPeerPid(const std::string& port);
// True for "/dev/pts/N".
bool SimSerialIsPtySlave(const std::string& path);
