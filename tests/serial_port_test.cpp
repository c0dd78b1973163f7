// The serial ports of the simulated board: the port seam opens nothing but
// the pseudo-terminal of a live peer of this sandbox; a peer presents its
// line as its device does, drops what it would send while the port is
// closed and captures what the unit writes; bbsim runs the GPS receiver as a
// process of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bbroot.h"
#include "gps_peer.h"
#include "sandbox.h"
#include "serial_peer.h"
#include "serial_port.h"
#include "sim_serial.h"

namespace {

using bbtest::WaitFor;

// A device that does nothing by itself: the test sends through it.
class QuietPeer : public bbsim::SerialPeer {
public:
    // The name and port given here decide where the tests look: they open /dev/ttyAMA2 and read
    // the files /sim/serial/ttyAMA2.rx and .owner. Canonical mode is the default, so the reader
    // gets whole lines.
    explicit QuietPeer(bbsim::SerialLine line = bbsim::SerialLine::kCanonical) : SerialPeer("quiet", "ttyAMA2", line) {}
};

// What arrives on the port within `ms`, one read.
std::string ReadOnce(int fd, int ms = 2000)
{
    short revents = 0;
    // A timeout and a poll error both come back as an empty string, so a caller can tell only that
    // nothing arrived.
    if (SerialPoll(fd, POLLIN, ms, &revents) <= 0) return std::string();
    char buf[4096];
    // On a canonical line one read gives at most one line, even when more are waiting. That is why
    // two calls in a row return two consecutive lines.
    const ssize_t n = SerialRead(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

class SerialPort : public ::testing::Test {
protected:
    bbtest::Sandbox sb_;
};

TEST_F(SerialPort, OpensOnlyThePseudoTerminalOfALivePeerOfThisSandbox)
{
    // A pseudo-terminal of the test's own, to point links at.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // grantpt and unlockpt have to succeed before the slave side can be opened. The master stays
    // open through all the cases, because the last one really opens the slave.
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const std::string me = std::to_string(getpid());

    // A live process of another sandbox: the pipe ends when it has started.
    int started[2];
    // Both ends close on exec. Once the parent has dropped its own write end, the read below
    // returns 0 when the child has become sleep, so its new environment is in place before the
    // cases run.
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    const pid_t stranger = fork();
    if (stranger == 0) {
        setenv("BB_ROOT", "/tmp/bbunit.another-sandbox", 1);
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit keeps the forked copy from running the test
        // program's exit handlers.
        _exit(127);
    }
    ASSERT_GT(stranger, 0);
    // Without this close the parent would hold a write end itself and the read would never see the
    // end of the pipe.
    close(started[1]);
    char byte;
    EXPECT_EQ(read(started[0], &byte, 1), 0);
    close(started[0]);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    // Reaping matters: an ended child that nobody has waited for still exists as a zombie under
    // its pid.
    waitpid(dead, nullptr, 0);

    // One row is a port to ask for, the target of the link placed there and the owner line,
    // written as a pid, a space and the terminal's path. The refused rows each spoil some part of
    // what the last row has right.
    struct Case {
        const char* name;
        const char* port;
        std::string link;   // "" none
        std::string owner;  // "" none
        bool opens;
    } cases[] = {
        {"nothing there", "/dev/ttyS4", "", "", false},
        {"a link to another device", "/dev/ttyS4", "/dev/null", me + " /dev/null", false},
        {"a pseudo-terminal without owner", "/dev/ttyS4", slave, "", false},
        {"an owner that has ended", "/dev/ttyS4", slave, std::to_string(dead) + " " + slave, false},
        {"an owner of another sandbox", "/dev/ttyS4", slave, std::to_string(stranger) + " " + slave, false},
        {"an owner of another terminal", "/dev/ttyS4", slave, me + " /dev/pts/999999", false},
        {"a garbled owner file", "/dev/ttyS4", slave, "me " + slave, false},
        {"no port of the board", "/mnt/mmc/ttyS4", slave, me + " " + slave, false},
        {"a path that climbs", "/dev/../dev/ttyS4", slave, me + " " + slave, false},
        {"a live owner of this sandbox", "/dev/ttyS4", slave, me + " " + slave, true},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left. Not every case has a link or an owner, so these
        // calls may fail, and their results are ignored.
        for (const char* p : {"/dev/ttyS4", "/mnt/mmc/ttyS4"}) unlink(sb_.path(p).c_str());
        unlink(sb_.path("/sim/serial/ttyS4.owner").c_str());
        // The climbing path does not begin with /mnt/, so its link goes to /dev/ttyS4, the place
        // it would resolve to. It is therefore refused with a valid link and owner in place.
        const std::string linkAt = std::string(c.port).find("/mnt/") == 0 ? "/mnt/mmc/ttyS4" : "/dev/ttyS4";
        if (!c.link.empty()) {
            ASSERT_EQ(symlink(c.link.c_str(), sb_.path(linkAt).c_str()), 0) << c.name;
        }
        if (!c.owner.empty()) sb_.write("/sim/serial/ttyS4.owner", c.owner + "\n");
        // Keeps an errno from an earlier call from passing as the expected ENODEV.
        errno = 0;
        const int fd = SerialOpen(c.port, O_RDWR);
        if (c.opens) {
            EXPECT_GE(fd, 0) << c.name << ": " << std::strerror(errno);
            EXPECT_EQ(isatty(fd), 1) << c.name;
        } else {
            EXPECT_LT(fd, 0) << c.name;
            EXPECT_EQ(errno, ENODEV) << c.name;
        }
        if (fd >= 0) SerialClose(fd);
    }
    // The sleep would last 30 seconds, so it is ended and reaped here.
    kill(stranger, SIGKILL);
    waitpid(stranger, nullptr, 0);
    close(master);
}

TEST_F(SerialPort, PeerPresentsItsLineAndDropsWhatTheClosedPortWouldGet)
{
    QuietPeer peer;
    std::string error;
    ASSERT_TRUE(peer.Start(&error)) << error;
    // This peer runs inside the test process, so the owner on record is the test itself.
    EXPECT_EQ(SimSerialPeerPid("ttyAMA2"), getpid());
    EXPECT_FALSE(peer.Send("$lost\r\n")) << "nobody holds the port";

    int fd = SerialOpen("/dev/ttyAMA2", O_RDWR);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    // The peer learns of the open with some delay. Sending before it has noticed would drop the
    // text, as the refused Send above shows.
    ASSERT_TRUE(WaitFor([&] { return peer.DeviceOpen(); }));
    struct termios line;
    ASSERT_EQ(SerialGetAttr(fd, &line), 0);
    // ICANON gives one line a read. With ICRNL and IGNCR off the CR survives, with ISIG and IXON
    // off no byte acts as a control key, and with OPOST off a written 0x0a gets no CR added.
    EXPECT_TRUE(line.c_lflag & ICANON);
    EXPECT_FALSE(line.c_lflag & (ECHO | ISIG));
    EXPECT_FALSE(line.c_iflag & (ICRNL | IGNCR | IXON));
    EXPECT_FALSE(line.c_oflag & OPOST);

    // A line a read, CR kept; nothing of what was dropped.
    ASSERT_TRUE(peer.Send("$GPGSA,A,3*00\r\n$TPS,450\r\n"));
    EXPECT_EQ(ReadOnce(fd), "$GPGSA,A,3*00\r\n");
    EXPECT_EQ(ReadOnce(fd), "$TPS,450\r\n");

    // What the unit writes is captured as it was written, nothing echoed.
    const unsigned char frame[] = {0xb5, 0x62, 0x06, 0x09, 0x0a, 0x0d, 0x00, 0x7f};
    // The frame holds 0x0a and 0x0d, which terminal processing could change, and a 0x00, at which
    // string handling would stop. The capture has to show all eight bytes.
    ASSERT_EQ(SerialWrite(fd, frame, sizeof frame), ssize_t(sizeof frame));
    ASSERT_TRUE(WaitFor([&] { return !sb_.read("/sim/serial/ttyAMA2.rx").empty(); }));
    EXPECT_EQ(sb_.read("/sim/serial/ttyAMA2.rx"), "b5 62 06 09 0a 0d 00 7f\n");

    // Unread lines do not reach the next opener.
    ASSERT_TRUE(peer.Send("$stale\r\n"));
    SerialClose(fd);
    // The close must have reached the peer before the port is opened again, or the wait after the
    // reopening could be satisfied by the old opening.
    ASSERT_TRUE(WaitFor([&] { return !peer.DeviceOpen(); }));
    EXPECT_FALSE(peer.Send("$lost again\r\n"));
    fd = SerialOpen("/dev/ttyAMA2", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitFor([&] { return peer.DeviceOpen(); }));
    ASSERT_TRUE(peer.Send("$fresh\r\n"));
    EXPECT_EQ(ReadOnce(fd), "$fresh\r\n");
    SerialClose(fd);

    peer.Stop();
    EXPECT_FALSE(sb_.exists("/dev/ttyAMA2"));
    EXPECT_FALSE(sb_.exists("/sim/serial/ttyAMA2.owner"));
    errno = 0;
    EXPECT_LT(SerialOpen("/dev/ttyAMA2", O_RDWR), 0);
    EXPECT_EQ(errno, ENODEV);
}

TEST_F(SerialPort, BbsimRunsTheGpsReceiverAsAProcessOfItsOwn)
{
    std::string out;
    ASSERT_EQ(sb_.run("bbsim", {"gps", "start"}, &out), 0) << out;
    const pid_t pid = SimSerialPeerPid("ttyS4");
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, getpid());
    // Starting a receiver that already runs counts as success, and only the printed text tells the
    // two apart.
    ASSERT_EQ(sb_.run("bbsim", {"gps", "start"}, &out), 0);
    EXPECT_NE(out.find("already runs"), std::string::npos) << out;
    ASSERT_EQ(sb_.run("bbsim", {"state"}, &out), 0);
    EXPECT_NE(out.find("serial ttyS4: gps pid " + std::to_string(pid) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("serial ttyAMA2: none\n"), std::string::npos) << out;

    // A device of the board: a reboot of the unit leaves it running.
    EXPECT_NE(sb_.read("/sim/outside.pids").find(std::to_string(pid) + "\n"), std::string::npos);
    // The same pid before and after the reboot command shows that the receiver was neither ended
    // nor started anew.
    ASSERT_EQ(sb_.run(sb_.path("/sim/bin/reboot"), {"-nf"}, &out), 0) << out;
    EXPECT_EQ(SimSerialPeerPid("ttyS4"), pid);

    // The port is taken: no second peer gets it.
    bbsim::GpsPeer second;
    std::string error;
    EXPECT_FALSE(second.Open(&error));
    EXPECT_NE(error.find("held by pid"), std::string::npos) << error;

    const int fd = SerialOpen("/dev/ttyS4", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(sb_.run("bbsim", {"gps", "send", "$PTEST,1*00"}, &out), 0) << out;
    std::string got;
    // Other sentences may arrive before the one sent here, so lines are read until one begins with
    // $PTEST. An empty read is harmless, since compare at position 0 of an empty string just
    // reports a difference.
    ASSERT_TRUE(WaitFor([&] {
        got = ReadOnce(fd, 100);
        return got.compare(0, 6, "$PTEST") == 0;
    })) << got;
    // The command was given the text without a line end, so the CR LF was added on the way.
    EXPECT_EQ(got, "$PTEST,1*00\r\n");
    SerialClose(fd);

    ASSERT_EQ(sb_.run("bbsim", {"gps", "stop"}, &out), 0) << out;
    EXPECT_FALSE(sb_.exists("/dev/ttyS4"));
    // A negative pid means that no peer holds the port.
    EXPECT_LT(SimSerialPeerPid("ttyS4"), 0);
    EXPECT_EQ(sb_.read("/sim/outside.pids").find(std::to_string(pid)), std::string::npos);
    EXPECT_NE(sb_.run("bbsim", {"gps", "send", "x"}, &out), 0) << "no peer: " << out;
}

TEST_F(SerialPort, APeerEndsWithItsSandbox)
{
    // Kept outside the block, because the root's name is still needed to look for processes after
    // the sandbox itself is gone.
    std::string root;
    {
        bbtest::Sandbox other;
        root = other.root();
        std::string out;
        ASSERT_EQ(other.run("bbsim", {"gps", "start"}, &out), 0) << out;
        ASSERT_EQ(bbtest::UnitProcesses(root).size(), 1u);
    }
    EXPECT_TRUE(WaitFor([&] { return bbtest::UnitProcesses(root).empty(); }));
    // Sets the root back to the fixture's sandbox, which outlives the inner one.
    BBSetRoot(sb_.root());
}

TEST(GpsPeerState, SentencesAndStateFile)
{
    bbsim::GpsState s;
    // A default state has no fix, mode 1. Four of the twelve satellite fields are filled and the
    // other eight stay empty, but their commas must remain.
    EXPECT_EQ(bbsim::GpsGsaSentence(s), "$GPGSA,A,1,04,05,09,12,,,,,,,,,1.8,1.0,1.5*37\r\n");
    s.fix = "3d";
    s.knots = "10.5";
    const time_t t = 1735689599;  // 2024-12-31 23:59:59 UTC
    const std::string rmc = bbsim::GpsRmcSentence(s, t);
    // The last five characters are the star, two hex digits, CR and LF. They are cut off here and
    // checked against a sum computed below.
    EXPECT_EQ(rmc.substr(0, rmc.size() - 5), "$GPRMC,235959.00,A,3723.2475,N,12158.3416,W,10.5,0.0,311224,,,A");
    unsigned sum = 0;
    // The checksum is the XOR of the characters between the dollar sign and the star, so the loop
    // starts at 1 and stops before the tail.
    for (size_t i = 1; i < rmc.size() - 5; ++i) sum ^= static_cast<unsigned char>(rmc[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    EXPECT_EQ(rmc.substr(rmc.size() - 5), tail);
    s.fix = "none";
    EXPECT_NE(bbsim::GpsRmcSentence(s, t).find(",V,"), std::string::npos) << "no fix: status V";

    const bbsim::GpsState parsed =
        bbsim::ParseGpsState("fix=2d\nlat=4807.038,S\nlon=01131.000,E\nknots=3\ncourse=12.5\nco2=1500\nquiet=1\n");
    EXPECT_EQ(bbsim::FormatGpsState(parsed),
              "fix=2d\nlat=4807.038,S\nlon=01131.000,E\nknots=3\ncourse=12.5\nco2=1500\nquiet=1\n");
    // Malformed values keep the defaults: nothing of them reaches a sentence.
    const bbsim::GpsState bad =
        bbsim::ParseGpsState("fix=4d\nlat=9999.0,N\nlon=1,X\nknots=1e9\ncourse=-1\nco2=12*\nquiet=yes\nlat=1,N*00\n");
    // Comparing the formatted text with that of a fresh state covers all the fields it prints at
    // once.
    EXPECT_EQ(bbsim::FormatGpsState(bad), bbsim::FormatGpsState(bbsim::GpsState()));
}

}  // namespace
