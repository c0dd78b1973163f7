/*
 * Puts a simulated device behind a pseudo-terminal: Open creates the terminal and publishes it
 * through an owner file, a link and a FIFO, and Close takes these back. Between the two, Run is a
 * single poll loop that works out whether the unit holds the port, calls Tick when due, and hands
 * bytes to Received and Injected. The loop's view of the port, deviceOpen_, decides whether Send
 * writes or drops. The loop runs either on a thread (Start, Stop) or in a process of its own
 * (StartPeerProcess, StopPeerProcess), where a signal handler ends it through RequestStop.
 */
#include "serial_peer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "bbroot.h"
#include "board_io.h"
#include "file_write.h"
#include "power_model.h"
#include "process.h"
#include "sim_serial.h"

namespace bbsim {

const SerialPortDef kSerialPorts[3] = {{"ttyS4", "gps"}, {"ttyAMA2", "micom"}, {"ttyAMA1", "obd"}};

namespace {

// How often a peer without an open port looks whether the unit opened it.
constexpr int kOpenPollMs = 20;
// Both the interval of the ownership check and the longest single wait of the loop.
constexpr int kCheckMs = 1000;

// Reads errno when called, so callers build the message before they close or unlink anything,
// which could overwrite it.
std::string Errno(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

void SetLine(int master, SerialLine line)
{
    struct termios t;
    if (tcgetattr(master, &t) != 0) return;
    // Turns off CR and newline translation for both kinds of line; the canonical branch then puts
    // back only the gathering of lines.
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    if (line == SerialLine::kCanonical) {
        // Lines as the device sends them: CR kept, no echo, no special
        // characters, so that a read returns one line.
        t.c_lflag = ICANON;
        for (cc_t* c : {&t.c_cc[VEOF], &t.c_cc[VEOL], &t.c_cc[VEOL2], &t.c_cc[VERASE], &t.c_cc[VKILL], &t.c_cc[VWERASE],
                        &t.c_cc[VREPRINT], &t.c_cc[VLNEXT], &t.c_cc[VINTR], &t.c_cc[VQUIT], &t.c_cc[VSUSP]})
            *c = _POSIX_VDISABLE;
    }
    // The master's settings are the slave's.
    tcsetattr(master, TCSANOW, &t);
}

// A signal handler gets nothing but the signal number, so it finds the peer here.
// RunPeerForeground sets it before installing the handlers.
SerialPeer* g_signalPeer = nullptr;

// A peer process is a device of the board, not a process of the unit: a
// simulated reboot or power cut leaves it running (sim/outside.pids).
void ListOutside(pid_t pid)
{
    const int fd = ::open(BBPath(kOutsidePidsPath).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string line = std::to_string(pid) + "\n";
    if (::write(fd, line.data(), line.size()) < 0) {}
    ::close(fd);
}

// Rewrites the list without this pid's line: "41\n57\n" becomes "57\n" for pid 41. Whole lines are
// compared, so pid 41 does not remove 412.
void UnlistOutside(pid_t pid)
{
    std::string text;
    if (!BBReadFile(kOutsidePidsPath, &text)) return;
    std::string kept;
    size_t at = 0;
    const std::string mine = std::to_string(pid);
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // A last line without a newline still counts; `at` then passes the end of the text and the
        // loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line != mine) kept += line + "\n";
        at = end + 1;
    }
    WriteFileAtomic(kOutsidePidsPath, kept);
}

void OnStopSignal(int)
{
    if (g_signalPeer) g_signalPeer->RequestStop();
}

}  // namespace

bool WriteFileAtomic(const std::string& unitPath, const std::string& text)
{
    // For the simulation's readers: in one piece, not flushed to the disk.
    BBReplaceOptions sim;
    sim.durable = false;
    return BBReplaceFile(BBPath(unitPath), text, sim);
}

bool ReadPeerState(const std::string& peer, std::string* text)
{
    return BBReadFile("/sim/" + peer + "/state", text);
}

bool WritePeerState(const std::string& peer, const std::string& text)
{
    return BBMakeDirs("/sim/" + peer) && WriteFileAtomic("/sim/" + peer + "/state", text);
}

SerialPeer::SerialPeer(std::string peer, std::string port, SerialLine line)
    : peer_(std::move(peer)), port_(std::move(port)), line_(line)
{
}

SerialPeer::~SerialPeer()
{
    // Stop closes only when a thread was running; the Close after it covers a peer that was opened
    // without Start. Closing twice does nothing more.
    Stop();
    Close();
}

std::string SerialPeer::CapturePath() const
{
    return SimSerialCapturePath(port_);
}

int64_t SerialPeer::NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool SerialPeer::Open(std::string* error)
{
    std::string ignored;
    std::string& err = error ? *error : ignored;
    // StartPeerProcess opens the peer to report the outcome, then RunPeerForeground opens it
    // again, so a second call must succeed and change nothing.
    if (master_ >= 0) return true;
    if (SimSerialPortName(port_) != port_) {
        err = "no such port: " + port_;
        return false;
    }
    const pid_t holder = SimSerialPeerPid(port_);
    if (holder > 0 && holder != getpid()) {
        err = port_ + " is held by pid " + std::to_string(holder);
        return false;
    }
    if (!BBMakeDirs("/sim/serial") || !BBMakeDirs("/sim/" + peer_) || !BBMakeDirs("/dev")) {
        err = Errno("cannot make the sandbox's directories");
        return false;
    }
    // Non-blocking, so that a unit that does not read cannot stall the loop in a write.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        err = Errno("no pseudo-terminal");
        CloseFds();
        return false;
    }
    char name[64];
    if (ptsname_r(master_, name, sizeof name) != 0 || !SimSerialIsPtySlave(name)) {
        err = "no pseudo-terminal slave name";
        CloseFds();
        return false;
    }
    slave_ = name;
    SetLine(master_, line_);
    // Opened and closed once, the master reports a hang-up until the unit
    // opens the port: that is how the peer tells whether anyone listens.
    const int once = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (once >= 0) ::close(once);
    // Non-blocking as well: RequestStop may write from a signal handler and must not wait on a
    // full pipe.
    if (pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        err = Errno("pipe");
        CloseFds();
        return false;
    }

    // A non-empty ownerText_ tells Close that there may be published files to remove. It is set
    // before the first of them is made, so from here on failures go through Close; earlier ones
    // need only CloseFds.
    ownerText_ = std::to_string(getpid()) + " " + slave_ + "\n";
    const std::string link = BBPath(SimSerialLinkPath(port_));
    const std::string tmpLink = link + ".tmp" + std::to_string(getpid());
    ::unlink(tmpLink.c_str());
    // The owner file comes first, so a visible link already has its owner. The link is made under
    // a temporary name and renamed over the old one, because symlink cannot replace an existing
    // file and the port should not vanish in between.
    if (!WriteFileAtomic(SimSerialOwnerPath(port_), ownerText_) || ::symlink(slave_.c_str(), tmpLink.c_str()) != 0 ||
        ::rename(tmpLink.c_str(), link.c_str()) != 0) {
        err = Errno("cannot publish the port");
        ::unlink(tmpLink.c_str());
        Close();
        return false;
    }

    const std::string fifo = BBPath(FifoPath());
    struct stat st;
    // Anything else under that name would make mkfifo fail with EEXIST, which is accepted below
    // for a FIFO left from before.
    if (::lstat(fifo.c_str(), &st) == 0 && !S_ISFIFO(st.st_mode)) ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0 && errno != EEXIST) {
        err = Errno("cannot make the FIFO");
        Close();
        return false;
    }
    // Read-write, so that a writer closing it is no end of file.
    fifo_ = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fifo_ < 0) {
        err = Errno("cannot open the FIFO");
        Close();
        return false;
    }
    // Cleared here and not in Run, so that a stop requested after Open but before the loop starts
    // still counts.
    stop_ = false;
    return true;
}

void SerialPeer::CloseFds()
{
    // Each descriptor is set to -1 once closed, so failure paths and repeated calls can come here
    // in any state of Open.
    for (int* fd : {&master_, &fifo_, &stopPipe_[0], &stopPipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void SerialPeer::Close()
{
    if (!ownerText_.empty()) {
        // Only what is still ours: a peer that took the port over keeps its files.
        std::string owner;
        // The text holds the pid and the slave's name, so two peers of one process are told apart
        // too.
        if (BBReadFile(SimSerialOwnerPath(port_), &owner) && owner == ownerText_) {
            char target[PATH_MAX];
            const std::string link = BBPath(SimSerialLinkPath(port_));
            // readlink adds no terminating zero; the target is built from the length it returns.
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, size_t(n)) == slave_) ::unlink(link.c_str());
            ::unlink(BBPath(SimSerialOwnerPath(port_)).c_str());
            ::unlink(BBPath(FifoPath()).c_str());
        }
        ownerText_.clear();
    }
    CloseFds();
    deviceOpen_ = false;
}

bool SerialPeer::CheckStillOurs() const
{
    std::string owner;
    return ::access(BBPath("/sim").c_str(), F_OK) == 0 && BBReadFile(SimSerialOwnerPath(port_), &owner) &&
           owner == ownerText_;
}

void SerialPeer::FlushDeviceInput()
{
    // What the unit had not read when it closed the port must not reach the
    // next opener.
    const int s = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (s < 0) return;
    // Bytes the peer sent wait in the slave's input queue, hence the flush on a slave descriptor
    // and not on the master.
    tcflush(s, TCIFLUSH);
    ::close(s);
}

void SerialPeer::RequestStop()
{
    // The flag goes first, then the byte: the byte wakes a loop sleeping in poll, and the flag
    // ends one that is between two polls.
    stop_ = true;
    if (stopPipe_[1] >= 0) {
        const char c = 1;
        if (::write(stopPipe_[1], &c, 1) < 0) {}
    }
}

bool SerialPeer::Send(const void* data, size_t size)
{
    // deviceOpen_ is what Run saw at its latest pass, so it can lag behind the unit, and without a
    // running loop nothing is sent.
    if (master_ < 0 || !deviceOpen_.load()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(master_, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A unit that does not read: the rest is dropped, as on a wire.
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void SerialPeer::Capture(const uint8_t* data, size_t size)
{
    // The bytes 4f 4b 0d become the line "4f 4b 0d". The line is built whole and appended with one
    // write.
    static const char kHex[] = "0123456789abcdef";
    std::string line;
    line.reserve(size * 3 + 1);
    for (size_t i = 0; i < size; ++i) {
        if (i) line += ' ';
        line += kHex[data[i] >> 4];
        line += kHex[data[i] & 15];
    }
    line += '\n';
    const int fd = ::open(BBPath(CapturePath()).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::write(fd, line.data(), line.size()) < 0) {}
    ::close(fd);
}

void SerialPeer::Run()
{
    if (master_ < 0) return;
    // Due at once, so the first Tick comes before the loop waits for anything, whether or not the
    // unit has opened the port.
    int64_t nextTick = NowMs();
    int64_t nextCheck = NowMs() + kCheckMs;
    bool wasOpen = false;
    uint8_t buffer[4096];
    while (!stop_.load()) {
        struct pollfd hup = {master_, POLLIN, 0};
        ::poll(&hup, 1, 0);
        // poll reports a hang-up without being asked for it, and the zero timeout makes this a
        // plain look at the present state.
        const bool open = !(hup.revents & POLLHUP);
        if (wasOpen && !open) FlushDeviceInput();
        wasOpen = open;
        deviceOpen_ = open;

        int64_t now = NowMs();
        if (now >= nextTick) {
            const int next = Tick(now);
            // Counted from the time before Tick ran: at 5000 with an answer of 100, the next call
            // is due at 5100. A negative answer moves it out of reach, leaving nextCheck to bound
            // the wait.
            nextTick = next < 0 ? INT64_MAX : now + next;
        }
        if (now >= nextCheck) {
            if (!CheckStillOurs()) break;
            nextCheck = now + kCheckMs;
        }
        now = NowMs();
        // With the tick due in 400 ms and the check in 700, the wait is 400 while the port is open
        // and 20 while it is closed, since no event announces an opening. An overdue time gives 0,
        // as a negative timeout would make poll wait forever.
        int64_t wait = std::min(nextTick, nextCheck) - now;
        if (!open) wait = std::min<int64_t>(wait, kOpenPollMs);
        wait = std::max<int64_t>(0, std::min<int64_t>(wait, kCheckMs));

        // A master without a slave reports a hang-up at once: it is only
        // read while the unit holds the port, or once with what it left.
        struct pollfd fds[3] = {
            {stopPipe_[0], POLLIN, 0}, {fifo_, POLLIN, 0}, {open || (hup.revents & POLLIN) ? master_ : -1, POLLIN, 0}};
        // poll skips an entry whose descriptor is -1, so a closed port's standing hang-up does not
        // make the loop spin.
        const int r = ::poll(fds, 3, int(wait));
        if (r < 0 && errno != EINTR) break;
        // A timeout or an interrupting signal goes back to the loop's condition, where a stop
        // request is seen.
        if (r <= 0) continue;
        if (fds[0].revents) break;
        if (fds[2].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            // The bytes come as the read cut them, perhaps part of a line or several lines; a
            // subclass that needs whole lines has to gather them.
            if (n > 0) Received(buffer, size_t(n));
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(fifo_, buffer, sizeof buffer);
            if (n > 0) Injected(buffer, size_t(n));
        }
    }
    deviceOpen_ = false;
}

bool SerialPeer::Start(std::string* error)
{
    if (thread_.joinable()) return true;
    // Opened on the caller's thread, so a failure reaches the caller and the port is already
    // published when Start returns.
    if (!Open(error)) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void SerialPeer::Stop()
{
    if (!thread_.joinable()) return;
    // The thread must be over before Close, since Run uses the descriptors. Not to be called from
    // Tick, Received or Injected, because a thread cannot join itself.
    RequestStop();
    thread_.join();
    Close();
}

int RunPeerForeground(SerialPeer& peer)
{
    std::string error;
    if (!peer.Open(&error)) {
        std::fprintf(stderr, "bbsim %s: %s\n", peer.Peer().c_str(), error.c_str());
        return 1;
    }
    g_signalPeer = &peer;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnStopSignal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("%s peer on %s (pid %d)\n", peer.Peer().c_str(), peer.Slave().c_str(), int(getpid()));
    std::fflush(stdout);
    ListOutside(getpid());
    peer.Run();
    // Cleared before Close, so a late signal finds no peer instead of one whose pipe is being
    // closed.
    g_signalPeer = nullptr;
    peer.Close();
    UnlistOutside(getpid());
    return 0;
}

bool InjectToPeer(const std::string& peer, const std::string& data, std::string* message)
{
    // Opening a FIFO for writing without blocking fails when nobody reads it, so a FIFO left
    // behind by a dead peer also counts as no peer.
    const int fd = ::open(BBPath("/sim/" + peer + "/in").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *message = "no " + peer + " peer runs (bbsim " + peer + " start)";
        return false;
    }
    const ssize_t n = ::write(fd, data.data(), data.size());
    const int err = errno;
    ::close(fd);
    // A short write sets no errno, so it is reported as EAGAIN.
    if (n != ssize_t(data.size())) {
        *message = std::string("cannot send: ") + std::strerror(n < 0 ? err : EAGAIN);
        return false;
    }
    return true;
}

int StartPeerProcess(const std::function<std::unique_ptr<SerialPeer>()>& make, std::string* message)
{
    // Built only to learn the port and peer names. The peer that runs is made anew in the
    // grandchild, so `make` is called once in each process.
    std::unique_ptr<SerialPeer> probe = make();
    const std::string port = probe->Port();
    const std::string peer = probe->Peer();
    probe.reset();
    const pid_t holder = SimSerialPeerPid(port);
    if (holder > 0) {
        *message = peer + " peer already runs (pid " + std::to_string(holder) + ")";
        return 0;
    }
    // Carries one word back from the grandchild: "ok", or the message of a failed Open.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        *message = Errno("pipe");
        return 1;
    }
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        *message = Errno("fork");
        return 1;
    }
    if (child == 0) {
        ::close(ready[0]);
        setsid();
        // A second fork: the peer is no child of the caller, which may be a
        // test that waits for its children.
        const pid_t grandchild = fork();
        // The middle process leaves at once, with _exit so that the caller's exit handlers and
        // buffers are not run a second time.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        BBMakeDirs("/log");
        int out = ::open(BBPath("/log/" + peer + "-peer.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        // Never the caller's output: it may wait for its end.
        if (out < 0) out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (in >= 0) dup2(in, 0);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::unique_ptr<SerialPeer> p = make();
        std::string error;
        const bool ok = p->Open(&error);
        const std::string word = ok ? "ok" : error;
        // The write end is closed right after the word; held open while the peer runs, it would
        // keep the caller reading for an end that does not come.
        if (::write(ready[1], word.data(), word.size()) < 0) {}
        ::close(ready[1]);
        if (!ok) _exit(1);
        const int rc = RunPeerForeground(*p);
        p.reset();
        _exit(rc);
    }
    ::close(ready[1]);
    int status = 0;
    // Reaps the middle process, which exits straight after the second fork, so this wait is short.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    std::string word;
    char buf[256];
    ssize_t n;
    while ((n = ::read(ready[0], buf, sizeof buf)) > 0) word.append(buf, size_t(n));
    ::close(ready[0]);
    // An empty word means the pipe closed with nothing written, as when the grandchild died before
    // Open returned.
    if (word != "ok") {
        *message = word.empty() ? peer + " peer did not start" : word;
        return 1;
    }
    *message = peer + " peer runs (pid " + std::to_string(SimSerialPeerPid(port)) + ")";
    return 0;
}

int StopPeerProcess(const std::string& port, std::string* message)
{
    pid_t pid = SimSerialPeerPid(port);
    if (pid <= 0) {
        pid_t stale = -1;
        // An owner file without a live holder is left over from a dead peer; it goes with its
        // link, yet the result stays 1 because nothing was stopped.
        if (SimSerialReadOwner(port, &stale, nullptr)) {
            ::unlink(BBPath(SimSerialLinkPath(port)).c_str());
            ::unlink(BBPath(SimSerialOwnerPath(port)).c_str());
        }
        *message = "no peer holds " + port;
        return 1;
    }
    // The signals below would hit the caller itself; a peer on a thread is ended with Stop.
    if (pid == getpid()) {
        *message = "the peer of " + port + " runs in this process";
        return 1;
    }
    ::kill(pid, SIGTERM);
    // Up to 250 waits of 20 ms, about 5 seconds, for the peer to leave its loop and clean up
    // before it is killed.
    for (int i = 0; i < 250 && BBIsSandboxProcess(pid); ++i) usleep(20 * 1000);
    if (BBIsSandboxProcess(pid)) ::kill(pid, SIGKILL);
    // A peer that could not clean up leaves its files: they go with it.
    pid_t owner = -1;
    // The pid is compared again because another peer may have taken the port during the wait, and
    // its files must stay.
    if (SimSerialReadOwner(port, &owner, nullptr) && owner == pid) {
        ::unlink(BBPath(SimSerialLinkPath(port)).c_str());
        ::unlink(BBPath(SimSerialOwnerPath(port)).c_str());
    }
    *message = "peer of " + port + " stopped";
    return 0;
}

}  // namespace bbsim
