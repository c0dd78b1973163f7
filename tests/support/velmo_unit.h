// The real velmo in a sandbox, with the test standing in for its peers: it
// reads what velmo sends to the supervisor (type 1000), the player (3000)
// and the recorder (4000), and sends velmo what they would (type 2000).
//
//   bbtest::VelmoUnit unit;                      // a unit with the panel
//   unit.Start("SETTING");                       // velmo -nK47-R9M_1CH -sSETTING
//   ASSERT_TRUE(unit.WaitReady());               // display, screens, threads up
//   unit.SendInts(IPC_MSG_ID_VELMO_NOTIFICATION, {8, 3});
//   EXPECT_TRUE(unit.WaitLog("[Notification App] Show(8, 3)"));
//   IPC_MSG m;
//   EXPECT_TRUE(unit.Receive(IPC_MSG_TYPE_TARSK, &m));
//
// velmo runs from the unit's mnt/blackbox/bin/, so its bin path is the
// unit's and the player it starts is mnt/blackbox/bin/fenwik: the stand-in
// of InstallFenwikStandIn, or the link to the real player.
#pragma once
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ipc_ids.h"
#include "ipc_msg.h"
#include "ipc_service.h"
#include "sandbox.h"
#include "text_order.h"

namespace bbtest {

class VelmoUnit {
public:
    // panel: the model with the LCD (mkroot --lcd); without it SDL finds no display.
    explicit VelmoUnit(bool panel = true) : box_(panel ? std::vector<std::string>{"--lcd"} : std::vector<std::string>{})
    {
    }
    ~VelmoUnit()
    {
        if (pid_ > 0 && box_.running(pid_)) box_.stop(pid_, SIGTERM);
    }
    VelmoUnit(const VelmoUnit&) = delete;
    VelmoUnit& operator=(const VelmoUnit&) = delete;

    Sandbox& box() { return box_; }
    pid_t pid() const { return pid_; }

    // velmo with the unit's command line for a start mode (empty: no -s).
    pid_t Start(const std::string& mode, const std::vector<std::string>& env = {})
    {
        std::vector<std::string> args{"-nK47-R9M_1CH"};
        if (!mode.empty()) args.push_back("-s" + mode);
        return StartArgs(args, env);
    }
    pid_t StartArgs(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        logStart_ = box_.log("velmo").size();
        settled_ = 0;
        pid_ = box_.start(box_.path("/mnt/blackbox/bin/velmo"), args, env);
        return pid_;
    }
    // Until velmo's main loop runs (its services are open).
    bool WaitStarted(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return WaitLog("Gui start. type:", timeout);
    }
    // Until both message threads run (display and screens are up).
    bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        return WaitLog("IPC Gui Interface - create ok", timeout);
    }

    // The output of the latest start; FullLog: of every start in this unit.
    std::string Log() const { return FullLog().substr(std::min(logStart_, FullLog().size())); }
    std::string FullLog() const { return box_.log("velmo"); }
    // Until `text` shows in the output `count` times.
    bool WaitLog(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                 int count = 1) const
    {
        return WaitFor([&] { return Count(Log(), text) >= count; }, timeout);
    }
    static int Count(const std::string& text, const std::string& piece) { return int(Occurrences(text, piece)); }

    // Until velmo has handled everything sent so far: an expiry of timer 12,
    // which no screen under test uses, answers with its line after the
    // messages before it.
    bool Settle(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        SendInts(IPC_MSG_ID_VELMO_TIMER, {12});
        return WaitLog("TIMER event : Not used TIMER event - 12\n", timeout, ++settled_);
    }

    // A message to velmo's IPC thread.
    void Send(int id, const void* data = nullptr, int length = 0) const
    {
        IPC_MSG m;
        IPCMessageFill(&m, IPC_MSG_TYPE_VELMO, id, data, length);
        IPCMessageSend(&m);
    }
    void SendInts(int id, const std::vector<int32_t>& values) const
    {
        Send(id, values.data(), int(values.size() * sizeof(int32_t)));
    }
    // A touch of the panel at (x, y): pressed and released, as the touch
    // driver reports it.
    void Touch(int x, int y) const
    {
        SendInts(IPC_MSG_ID_VELMO_MOUSE_DOWN, {x, y, 0});
        SendInts(IPC_MSG_ID_VELMO_MOUSE_UP, {x, y, 0});
    }
    // The next message velmo sent on `type`, within the time.
    bool Receive(int type, IPC_MSG* msg, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (IPCMessageReceiveTimed(msg, type, 50) > 0) return true;
        }
        return false;
    }
    // The next request to the supervisor other than the report each touch
    // release sends (1053), within the time.
    bool NextRequest(IPC_MSG* msg, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            if (!Receive(IPC_MSG_TYPE_TARSK, msg, std::chrono::duration_cast<std::chrono::milliseconds>(end - now)))
                return false;
            if (msg->id != IPC_MSG_ID_TARSK_ENTER_MENU_UPDATE) return true;
        }
        return false;
    }
    // A message's first word, -1 when it carries none.
    static int FirstWord(const IPC_MSG& msg)
    {
        int32_t word = -1;
        if (msg.length >= 4) std::memcpy(&word, msg.payload, 4);
        return word;
    }

    // Signals velmo and waits for its end: its exit status, or 128 + the
    // signal that ended it, or -1 when it did not end.
    int Stop(int sig = SIGTERM)
    {
        const int status = box_.stop(pid_, sig);
        pid_ = -1;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return -1;
    }

    // A fault in velmo's main thread: the signal to that thread alone, as a
    // crash raises it there, then as Stop. (A signal to the process may land
    // on any thread, among them one SDL is just ending, which
    // ThreadSanitizer's runtime cannot take.)
    int Fault(int sig)
    {
        syscall(SYS_tgkill, pid_, pid_, sig);
        return Stop(0);
    }

    void InstallFenwikStandIn() const;

private:
    Sandbox box_;
    pid_t pid_ = -1;
    size_t logStart_ = 0;
    int settled_ = 0;  // Settle's answers since the latest start
};

// The stand-in player (tests/support/fenwik_standin) as the unit's
// mnt/blackbox/bin/fenwik, in place of the link to the real one: it writes
// its arguments to sim/fenwik.argv and each request it takes on type 3000 to
// sim/fenwik.log ("ID LENGTH HEX"), and answers as sim/fenwik.script says
// (see the script).
inline void InstallFenwikStandIn(const Sandbox& box)
{
    const std::string target = box.path("/mnt/blackbox/bin/fenwik");
    unlink(target.c_str());
    const std::string cmd = "cp '" + SourceDir() + "/tests/support/fenwik_standin' '" + target + "'";
    if (system(cmd.c_str()) != 0) {}
}

inline void VelmoUnit::InstallFenwikStandIn() const
{
    bbtest::InstallFenwikStandIn(box_);
}

}  // namespace bbtest
