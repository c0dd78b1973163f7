// The microcontroller link: the driver's state, the command queue, the
// frames and the command thread. The upgrade thread is in micom_upgrade.cpp.
#include "micom.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bbgpio.h"
#include "serial_port.h"

namespace {

constexpr int kFrameSize = int(sizeof(MicomFrame));
constexpr int kReadTimeoutMs = 1000;

// Indexed by the command code minus MICOM_CMD_DCOUT_POWER_OFF, so the order must follow the codes
// up to MICOM_CMD_UPGRADE_RESET.
const char* const kPowerCommandNames[] = {
    "MICOM_CMD_DCOUT_POWER_OFF", "MICOM_CMD_KEY_POWER_OFF", "MICOM_CMD_ACC_POWER_OFF", "MICOM_CMD_RESET",
    "MICOM_CMD_VOLTAGE_CUT_OFF", "MICOM_CMD_PARK_TIME_OUT", "MICOM_CMD_HITH_TEMP_OFF", "MICOM_CMD_UPGRADE_RESET",
};

// Bytes 2-7 of a frame as text: up to six characters, ending at the first
// NUL within them or behind them.
void FrameText(const MicomFrame& frame, char out[7])
{
    // The copy starts at reg and runs on over the fields behind it, so the text depends on the
    // frame's field order.
    std::memcpy(out, &frame.reg, 6);
    out[6] = '\0';
}

const char* InOut(int bit)
{
    return bit ? "IN" : "OUT";
}

}  // namespace

// The inverted low byte of the sum of all fields but the checksum itself. Bytes 1, 2, 3 and four
// zeros add up to 6, which gives 0xF9.
uint8_t MicomChecksum(const MicomFrame& f)
{
    const unsigned sum = unsigned(f.uniqueID) + f.cmd + f.reg + f.data + f.d1 + f.d2 + f.d3;
    return uint8_t(~sum);
}

CMicom::CMicom(int id, const char* name, DriverClock* clock)
{
    InitDriver(id, name, "BB_DEBUG_MICOM");
    clock_ = clock ? clock : &defaultClock_;
    commandIntervalMs_ = kCommandIntervalMs;
    // Numbering starts at 1 because CheckResponse takes ID 0 together with the debug command as a
    // debug frame.
    uniqueId_ = 1;
    std::memset(firmwarePath_, 0, sizeof firmwarePath_);
}

CMicom::~CMicom()
{
    DrvDebug(0, "~%s\n", name_ ? name_ : "");
    // Both threads are stopped before the boot pin is released.
    Destroy();
    if (bootGpio_) {
        bbGpioDeinit(bootGpio_);
        bootGpio_ = nullptr;
    }
}

// ACC and DC count as present until the first input-status reply overwrites them. No thread starts
// here; StartCommandThread does that.
int CMicom::Create()
{
    statusReady_ = 1;
    acc_ = 1;
    dc_ = 1;
    return 1;
}

int CMicom::Destroy()
{
    // A thread that ended by itself (the port missing, the hand-over to the
    // upgrade, the upgrade done) is joined all the same.
    auto wake = [this] {
        enabled_ = 0;
        wake_.Signal();
    };
    // The command thread goes first because it is the one that starts the upgrade thread; once it
    // has ended, no new upgrade can begin behind the second Stop.
    if (command_.Stop(wake)) DrvDebug(0, "Command thread - destroy\n");
    if (upgrade_.Stop(wake)) DrvDebug(0, "Upgrade thread - destroy\n");
    return 1;
}

int CMicom::Enable()
{
    return SwitchCommands(1, "enable");
}

int CMicom::Disable()
{
    return SwitchCommands(0, "disable");
}

// Switching off does not end the thread: it keeps looping but skips its passes, while the queue
// still accepts commands. Without a running thread the switch is refused with 0.
int CMicom::SwitchCommands(int on, const char* what)
{
    if (!command_.running.load()) {
        DrvDebug(-1, "Command thread %s error - already destroy\n", what);
        return 0;
    }
    enabled_ = on;
    DrvDebug(0, "Command thread %s\n", what);
    return 1;
}

int CMicom::Reported(const char* call, int value)
{
    DrvDebug(4, "%s - %d\n", call, value);
    return value;
}

int CMicom::GetMicomKey()
{
    return Reported("GetMicomKey", key_.load());
}

int CMicom::GetMicomACC()
{
    return Reported("GetMicomACC", acc_.load());
}

int CMicom::GetMicomDC()
{
    return Reported("GetMicomDC", dc_.load());
}

int CMicom::GetMicomTemperature()
{
    return Reported("GetMicomTemperature", temperature_.load());
}

void CMicom::GetVersion(char* out, size_t size)
{
    if (!out || size == 0) return;
    // The command thread rewrites the text when a version reply arrives, so the copy is made under
    // the lock; a text longer than the caller's buffer is cut.
    std::lock_guard<std::mutex> lock(textLock_);
    std::snprintf(out, size, "%s", version_);
}

// Only queues the command: 1 means it was accepted, not that it was sent or answered. The range is
// checked before the narrowing to a byte, since 256 would otherwise turn into 0.
int CMicom::SendCommand(int cmd)
{
    if (cmd < 0 || cmd > MICOM_CMD_MAX) {
        DrvDebug(-1, "[SEND ERROR!!!] command error - %d\n", cmd);
        return 0;
    }
    PushCommand(MicomCommand{uint8_t(cmd), 0, 0});
    return 1;
}

int CMicom::SendRegCommand(int cmd, int reg, int data)
{
    if (cmd < 0 || cmd > MICOM_CMD_MAX) {
        DrvDebug(-1, "[SEND ERROR!!!] command error - %d, %x, %x\n", cmd, unsigned(reg), unsigned(data));
        return 0;
    }
    // Only the low bytes of reg and data are kept, so 0x1FF goes out as 0xFF.
    PushCommand(MicomCommand{uint8_t(cmd), uint8_t(reg), uint8_t(data)});
    return 1;
}

int CMicom::GetCommandCount()
{
    std::lock_guard<std::mutex> lock(queueLock_);
    return count_;
}

// Stores the path and raises the boot pin, but starts no thread. The upgrade thread starts once
// the command thread receives the matching reply to MICOM_CMD_UPGRADE_RESET, which has to be
// queued separately.
int CMicom::MicomUpgrade(const char* path)
{
    if (!path || std::strlen(path) >= size_t(kPathSize)) {
        DrvDebug(-1, "MicomUpgrade - path too long, refused\n");
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(textLock_);
        // Zeroing the buffer first supplies the terminator, which the copy below leaves out.
        std::memset(firmwarePath_, 0, sizeof firmwarePath_);
        std::memcpy(firmwarePath_, path, std::strlen(path));
    }
    DrvDebug(0, "MicomUpgrade - %s\n", path);
    SetUpgradeMode();
    return 1;
}

void CMicom::SetUpgradeMode()
{
    if (!bootGpio_) return;
    bbGpioSetValue(bootGpio_, 1);
    DrvDebug(0, "------ SetUpgradeMode ------\n");
}

void CMicom::ClearUpgradeMode()
{
    if (!bootGpio_) return;
    bbGpioSetValue(bootGpio_, 0);
    DrvDebug(0, "------ ClearUpgradeMode ------\n");
}

// Appends at the tail. A full queue gives up its oldest entry for the new one, so a push always
// succeeds and the count stays at kQueueSize.
void CMicom::PushCommand(const MicomCommand& entry)
{
    std::lock_guard<std::mutex> lock(queueLock_);
    if (count_ < kQueueSize) {
        queue_[count_++] = entry;
    } else {
        const MicomCommand& old = queue_[0];
        DrvDebug(-1, "[PUSH ERROR!!!] QUEUE FULL(%d) delete cmd - cmd:%x, reg:%x, data:%x\n", count_, old.cmd, old.reg,
                 old.data);
        std::memmove(&queue_[0], &queue_[1], sizeof(MicomCommand) * (kQueueSize - 1));
        queue_[kQueueSize - 1] = entry;
    }
    DrvDebug(4, "[PUSH] %d - cmd:%x, reg:%x, data:%x\n", count_, entry.cmd, entry.reg, entry.data);
}

// Copies the head but leaves it queued. It is removed only when its reply arrives, so a failed
// write or a timeout leads to another attempt.
int CMicom::PeekCommand(MicomCommand* out)
{
    std::lock_guard<std::mutex> lock(queueLock_);
    if (count_ <= 0) return 0;
    *out = queue_[0];
    DrvDebug(4, "[POP] %d - cmd:%x, reg:%x, data:%x\n", count_, out->cmd, out->reg, out->data);
    return 1;
}

void CMicom::DeleteCommand()
{
    std::lock_guard<std::mutex> lock(queueLock_);
    if (count_ <= 0) return;
    const MicomCommand& head = queue_[0];
    DrvDebug(4, "[DELETE] %d - cmd:%x, reg:%x, data:%x\n", count_, head.cmd, head.reg, head.data);
    // Closes the gap at the head: with three entries, slots 1 and 2 move to 0 and 1, and slot 2 is
    // cleared. With one entry nothing moves.
    std::memmove(&queue_[0], &queue_[1], sizeof(MicomCommand) * size_t(count_ - 1));
    queue_[count_ - 1] = MicomCommand{};
    --count_;
}

MicomFrame CMicom::MakeFrame(const MicomCommand& entry)
{
    MicomFrame f{};
    f.uniqueID = uniqueId_;
    // Runs from 1 to 255 and then back to 1, leaving out 0. Each attempt takes a new number, a
    // repeated command included.
    uniqueId_ = uniqueId_ == 255 ? 1 : uint8_t(uniqueId_ + 1);
    f.cmd = entry.cmd;
    f.reg = entry.reg;
    f.data = entry.data;
    // Must come after the other fields are set, because it covers them.
    f.checksum = MicomChecksum(f);
    DrvDebug(3, "[SERIAL] - uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", f.uniqueID, f.cmd, f.reg, f.data,
             f.checksum);
    // Kept so that CheckResponse can compare the reply's ID and command with the last frame built.
    sent_ = f;
    return f;
}

// Returns the command code of an acceptable frame, or 0 for a refused one. A reply must have a
// correct checksum and repeat both the ID and the command of the last frame built.
int CMicom::CheckResponse()
{
    const MicomFrame& r = received_;
    // Debug frames answer no request, so they are let through before the checksum and ID tests,
    // which do not apply to them.
    if (r.uniqueID == 0 && r.cmd == MICOM_CMD_DEBUG) return MICOM_CMD_DEBUG;
    const uint8_t sum = MicomChecksum(r);
    if (sum != r.checksum) {
        DrvDebug(-1, "[RES ERROR] checksum - %x/%x, cmd:%x, reg:%x, data:%x\n", sum, r.checksum, r.cmd, r.reg, r.data);
        return 0;
    }
    if (r.uniqueID != sent_.uniqueID) {
        DrvDebug(-1, "[RES ERROR] unqueID - %x/%x, cmd:%x, reg:%x, data:%x\n", sent_.uniqueID, r.uniqueID, r.cmd, r.reg,
                 r.data);
        return 0;
    }
    if (r.cmd != sent_.cmd) {
        DrvDebug(-1, "[RES ERROR] cmd miss - %x/%x, cmd:%x, reg:%x, data:%x\n", sent_.cmd, r.cmd, r.cmd, r.reg, r.data);
        return 0;
    }
    return r.cmd;
}

void CMicom::LogFrame(const char* tag, const MicomFrame& f, int level)
{
    DrvDebug(level, "%s uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", tag, f.uniqueID, f.cmd, f.reg, f.data,
             f.checksum);
}

void CMicom::Act(int cmd)
{
    const MicomFrame& r = received_;
    switch (cmd) {
        case MICOM_CMD_VERSION: {
            char text[kVersionSize];
            // The three data bytes 1, 0 and 2 give "1.02".
            std::snprintf(text, sizeof text, "%d.%d%d", r.d1, r.d2, r.d3);
            {
                std::lock_guard<std::mutex> lock(textLock_);
                std::memcpy(version_, text, sizeof version_);
            }
            DrvDebug("[VERSION] - %s\n", text);
            break;
        }
        case MICOM_CMD_REG_READ:
            if (r.reg == MICOM_REG_INPUT_STATUS) {
                DrvDebug(
                    3,
                    "[REG READ] input status(0x%02x) - DC:%s, ACC:%s, RESET:%s, KEY:%s, UP:%s, Temp:%d, Rrd2:0x%02x, "
                    "Rrd3:0x%02x\n",
                    r.data, InOut(r.data & 0x01), InOut(r.data & 0x02), (r.data & 0x04) ? "RESET" : "NONE",
                    (r.data & 0x08) ? "DOWN" : "UP", (r.data & 0x10) ? "UP" : "NONE", r.d1, r.d2, r.d3);
                // With data 0x0B (binary 1011), DC, ACC and key all become 1, while the reset bit
                // 0x04 is clear. The temperature comes from d1, not from the bits.
                key_ = (r.data >> 3) & 1;
                acc_ = (r.data >> 1) & 1;
                dc_ = r.data & 1;
                temperature_ = r.d1;
                statusReady_ = 1;
            } else {
                DrvDebug("[REG READ] - addr:%x, data:%x\n", r.reg, r.data);
            }
            break;
        case MICOM_CMD_REG_WRITE:
            DrvDebug("[REG WRITE] - addr:%x, data:%x\n", r.reg, r.data);
            break;
        case MICOM_CMD_DEBUG: {
            char text[7];
            FrameText(r, text);
            DrvDebug("[DEBUG] - %s\n", text);
            break;
        }
        default:
            // The range test keeps the index inside the name table; other codes pass without a
            // trace.
            if (cmd >= MICOM_CMD_DCOUT_POWER_OFF && cmd <= MICOM_CMD_UPGRADE_RESET)
                DrvDebug("[CMD SEND] %s\n", kPowerCommandNames[cmd - MICOM_CMD_DCOUT_POWER_OFF]);
            break;
    }
}

// Takes one whole frame; a short read or a read error is dropped. The command code is returned
// only for the reply being waited for, and CommandPass uses it to detect the upgrade hand-over.
// Any other frame is just printed and leaves the wait running.
int CMicom::HandleReceived(const uint8_t* data, ssize_t size)
{
    if (!data || size != kFrameSize) return 0;
    received_ = MicomFrame{};
    std::memcpy(&received_, data, sizeof received_);
    const int cmd = CheckResponse();
    if (cmd != 0 && awaited_ != 0 && cmd == awaited_) {
        // The head leaves the queue before the count is tested below, so that test sees only the
        // commands still to be sent.
        DeleteCommand();
        if (cmd != MICOM_CMD_DEBUG) LogFrame("[CMD] -", received_, 3);
        Act(cmd);
        awaited_ = 0;
        // An empty queue is refilled with a status read, whose own reply does the same again. This
        // keeps the key, ACC, DC and temperature values fresh while no other command is waiting.
        if (GetCommandCount() == 0) SendRegCommand(MICOM_CMD_REG_READ, MICOM_REG_INPUT_STATUS, 0);
        return cmd;
    }
    if (cmd == MICOM_CMD_DEBUG) {
        char text[7];
        FrameText(received_, text);
        DrvDebug("[DEBUG] - %s\n", text);
    } else {
        LogFrame("[CMD] -", received_, 3);
    }
    return 0;
}

// Refused while either thread runs. The enabled flag is left as it is, and Enable is accepted only
// while the thread is running, so it has to be called after this.
int CMicom::StartCommandThread()
{
    if (command_.running.load() || upgrade_.running.load()) return 0;
    // A thread that ended by itself still has to be joined before its slot is used again, and a
    // wake signal left from an earlier stop is drained so that it cannot cut the new thread's
    // polls short.
    command_.Join();
    wake_.Drain();
    const int rc = command_.Start<CMicom, &CMicom::CommandThread>(this);
    if (rc != 0) {
        DrvDebug(-1, "Command thread - create error:%d(%s)\n", rc, std::strerror(rc));
        return 0;
    }
    return 1;
}

void CMicom::CommandThread()
{
    sendTime_ = int64_t(clock_->NowSec());
    awaited_ = 0;
    const int fd = SerialOpen(MICOM_PORT_PATH, O_RDWR | O_NOCTTY);
    if (fd < 0) {
        DrvDebug(-1, "device open failed. (%s)\n", MICOM_PORT_PATH);
        // Clearing the flag lets a later StartCommandThread try again.
        command_.running = 0;
        return;
    }
    // 9600 8N1, raw, reads of at most 1 s.
    SerialSetLine(fd, B9600, CS8, 0, 0, 10, TCIOFLUSH);

    DrvDebug(0, "start Command Thread - %d\n", enabled_.load());
    // These go behind whatever is already queued and are sent one at a time, each after the reply
    // to the one before.
    SendRegCommand(MICOM_CMD_REG_READ, MICOM_REG_INPUT_STATUS, 0);
    SendCommand(MICOM_CMD_VERSION);
    SendRegCommand(MICOM_CMD_REG_READ, 0, 0);
    // Register 2: the firmware's run configuration; register 9: 60.
    SendRegCommand(MICOM_CMD_REG_WRITE, 2, 0x01);
    SendRegCommand(MICOM_CMD_REG_WRITE, 9, 60);

    while (command_.running.load()) {
        clock_->Pause(commandIntervalMs_, command_.running);
        if (!command_.running.load()) break;
        // While disabled, nothing is sent or read and no timeout is checked.
        if (!enabled_.load()) continue;
        // StartUpgrade has already closed the descriptor, so this return must skip the SerialClose
        // below.
        if (CommandPass(fd)) return;  // the port went to the upgrade thread
    }
    SerialClose(fd);
    DrvDebug(0, "end Command Thread\n");
}

// One round of a strict request and reply exchange: either check the running wait or send the
// head, then read at most one frame. True tells the thread to end because the upgrade has taken
// over.
bool CMicom::CommandPass(int fd)
{
    const int64_t now = int64_t(clock_->NowSec());
    if (awaited_ != 0) {
        // The time is in whole seconds and must exceed the limit, not just reach it. Ending the
        // wait leaves the command at the head, so the next pass sends it again under a new ID; a
        // late reply to the old ID then fails CheckResponse.
        if (now - sendTime_ > kTimeoutSec) {
            DrvDebug(-1, "[TIMEOUT] uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x - %ld/%ld\n", sent_.uniqueID,
                     sent_.cmd, sent_.reg, sent_.data, sent_.checksum, long(now), long(sendTime_));
            awaited_ = 0;
        }
    } else {
        MicomCommand head;
        if (PeekCommand(&head)) {
            const MicomFrame f = MakeFrame(head);
            const ssize_t n = SerialWrite(fd, &f, sizeof f);
            // Only a complete write starts the wait. After a partial or failed one awaited_ stays
            // 0, and the next pass tries the same command again.
            if (n == kFrameSize) {
                LogFrame("[SEND]", f, 1);
                awaited_ = head.cmd;
                sendTime_ = now;
            } else {
                DrvDebug(-1, "[SEND ERROR] length - %d/%d uniqueID:%x, cmd:%x, reg:%x, data:%x, checksum:%x\n", int(n),
                         kFrameSize, f.uniqueID, f.cmd, f.reg, f.data, f.checksum);
            }
        }
    }

    short revents = 0;
    // Waits up to 1 s for input; the wake descriptor lets Destroy end the wait early. A timeout,
    // an error or an event without input ends the pass, and the thread's loop then looks at its
    // running flag.
    if (SerialPoll(fd, POLLIN, kReadTimeoutMs, &revents, wake_.Fd()) <= 0 || !(revents & POLLIN)) return false;
    uint8_t buffer[kFrameSize];
    const ssize_t n = SerialRead(fd, buffer, sizeof buffer);
    if (HandleReceived(buffer, n) != MICOM_CMD_UPGRADE_RESET) return false;
    StartUpgrade(fd);
    return true;
}

// Runs on the command thread itself as its last act. The running flag is cleared and the port
// closed before the upgrade thread starts, so this thread no longer holds the port by then.
void CMicom::StartUpgrade(int fd)
{
    command_.running = 0;
    SerialClose(fd);
    DrvDebug("[UPGRADE] start\n");
    upgradeStepMs_ = kUpgradeStepMs;
    // A non-zero result is an error number: it is kept and printed, and the command thread ends
    // all the same.
    upgradeCreate_ = upgrade_.Start<CMicom, &CMicom::UpgradeThread>(this);
    if (upgradeCreate_ == 0) {
        DrvDebug("Upgrade thread - create ok : pid - %d, tid - %ld\n", upgradeCreate_, long(upgrade_.Id()));
    } else {
        DrvDebug("Upgrade thread - create error:%d(%s)\n", upgradeCreate_, std::strerror(upgradeCreate_));
    }
    DrvDebug("end Command Thread\n");
}
