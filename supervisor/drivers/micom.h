// The power-management microcontroller on the serial port "/dev/ttyAMA2".
// A command thread exchanges 8-byte frames with it, one queued command at a
// time: it reads the version and the input-status register (DC and ACC
// present, reset, key, temperature), writes configuration registers and
// sends it the power commands. On the answer to MICOM_CMD_UPGRADE_RESET the
// command thread hands the port to an upgrade thread, which writes a
// firmware image through the microcontroller's ROM bootloader (the
// STMicroelectronics UART bootloader protocol: sync 0x7F, ACK 0x79, NACK
// 0x1F, each command byte followed by its complement) and then posts
// APP_MSG_ID_UI_MICOM_UPGRADE_DONE. The key driver reads the key state of
// its microcontroller keys from here.
//
// In this program the driver is dormant: nothing constructs it, Create
// starts nothing and nothing starts the command thread. StartCommandThread
// runs it for the tests.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sys/types.h>

#include "driver_clock.h"
#include "driver_table.h"
#include "micom_cmd.h"
#include "side_thread.h"
#include "wake_event.h"

struct BBGpio;

#define MICOM_PORT_PATH "/dev/ttyAMA2"

// The input-status register: bit 0 DC, 1 ACC, 2 reset, 3 key, 4 up; its
// answer carries the temperature in d1.
#define MICOM_REG_INPUT_STATUS 3

// One queued command.
struct MicomCommand {
    uint8_t cmd;
    uint8_t reg;
    uint8_t data;
};
static_assert(sizeof(MicomCommand) == 3, "MicomCommand is 3 bytes");

// A frame on the wire, both directions. Sent: the uniqueID counter, the
// command, register and value, d1-d3 zero. Received: the same uniqueID and
// cmd, the register and its value, d1-d3 the version digits or the
// temperature and status bytes 2 and 3. The checksum is the bitwise NOT of
// the 8-bit sum of bytes 0-6. A debug frame of the microcontroller has
// uniqueID 0, cmd 12, up to six characters in bytes 2-7 and no checksum.
struct MicomFrame {
    uint8_t uniqueID;
    uint8_t cmd;
    uint8_t reg;
    uint8_t data;
    uint8_t d1;
    uint8_t d2;
    uint8_t d3;
    uint8_t checksum;
};
static_assert(sizeof(MicomFrame) == 8, "MicomFrame is 8 bytes");
static_assert(offsetof(MicomFrame, uniqueID) == 0 && offsetof(MicomFrame, cmd) == 1 && offsetof(MicomFrame, reg) == 2 &&
                  offsetof(MicomFrame, data) == 3 && offsetof(MicomFrame, d1) == 4 && offsetof(MicomFrame, d2) == 5 &&
                  offsetof(MicomFrame, d3) == 6 && offsetof(MicomFrame, checksum) == 7,
              "MicomFrame layout");

// NOT of the 8-bit sum of the frame's bytes 0-6.
uint8_t MicomChecksum(const MicomFrame& frame);

class CMicom : public CDriverBase {
public:
    static constexpr int kQueueSize = 20;
    static constexpr int kVersionSize = 11;  // 10 characters and the terminator
    static constexpr int kPathSize = 128;    // 127 characters and the terminator
    // The command thread's pause between passes, also while disabled.
    static constexpr int kCommandIntervalMs = 100;
    // An answer or a bootloader step is given up after more than this.
    static constexpr int kTimeoutSec = 20;
    static constexpr int kUpgradeStepMs = 5;
    static constexpr uint32_t kUpgradeAddress = 0x8900;
    static constexpr int kUpgradeBlock = 64;

    // `clock` stands in for the time-outs' clock (null: the driver's own; it
    // must outlive the driver).
    CMicom(int id, const char* name, DriverClock* clock = nullptr);
    ~CMicom() override;

    // Sets the status-ready flag, ACC and DC; starts nothing.
    int Create() override;
    int Destroy() override;
    int Enable() override;
    int Disable() override;

    // The input status as last read.
    int GetMicomKey();
    int GetMicomACC();
    int GetMicomDC();
    int GetMicomTemperature();
    int IsStatusReady() const { return statusReady_.load(); }
    void SetStatusReady(int ready) { statusReady_ = ready; }
    void SetMicomKey(int key) { key_ = key; }
    void SetMicomACC(int acc) { acc_ = acc; }
    void SetMicomDC(int dc) { dc_ = dc; }
    void SetMicomTemperature(int temperature) { temperature_ = temperature; }
    // The version text ("0.00" until the microcontroller answered), cut to
    // `size` with its terminator.
    void GetVersion(char* out, size_t size);

    // Queue a command ({cmd, 0, 0}) or a register command: 1, or 0 for a
    // command above 12.
    int SendCommand(int cmd);
    int SendRegCommand(int cmd, int reg, int data);
    int GetCommandCount();

    // Stores the firmware image's path (a unit path of at most 127
    // characters; a longer one is refused: 0) for the upgrade that the
    // answer to MICOM_CMD_UPGRADE_RESET starts.
    int MicomUpgrade(const char* path);
    // The boot-mode line: no operation opens it here, so both do nothing.
    void SetUpgradeMode();
    void ClearUpgradeMode();

    // The queue, under its mutex. A full queue drops its oldest entry, even
    // one that waits for its answer; an entry stays at the head until its
    // answer arrives.
    void PushCommand(const MicomCommand& entry);
    int PeekCommand(MicomCommand* out);
    void DeleteCommand();

    // The frame of `entry` with the next uniqueID (255 is followed by 1);
    // it becomes the frame sent.
    MicomFrame MakeFrame(const MicomCommand& entry);
    // The received frame checked against the frame sent: its cmd, 12 for a
    // debug frame, 0 for a checksum, uniqueID or cmd mismatch (logged).
    int CheckResponse();
    // What the command thread does with one read of the port: anything but
    // 8 bytes is dropped; a valid answer to the awaited command takes the
    // head off the queue and is acted on (the input-status register read
    // again once the queue is empty). Returns the command acted on, else 0.
    int HandleReceived(const uint8_t* data, ssize_t size);
    // One pass of the command thread on the open port (the thread's body,
    // which a test may run on a port of its own): the time-out or the head
    // sent, then a read of at most 1 s handled. True when the answer to
    // MICOM_CMD_UPGRADE_RESET handed the port (closed) to the upgrade thread.
    bool CommandPass(int fd);
    // The command whose answer is awaited (0: none).
    int AwaitedCommand() const { return awaited_; }
    const MicomFrame& SentFrame() const { return sent_; }

    // The thread nothing in this program starts: 1 when started.
    int StartCommandThread();
    int IsCommandRunning() const { return command_.running.load(); }
    int IsUpgradeRunning() const { return upgrade_.running.load(); }

private:
    // Enable and Disable: only while the command thread runs.
    int SwitchCommands(int on, const char* what);
    // The getters' line at level 4; returns `value`.
    int Reported(const char* call, int value);
    void CommandThread();
    // The answer to MICOM_CMD_UPGRADE_RESET: the port goes to the upgrade
    // thread.
    void StartUpgrade(int fd);
    void UpgradeThread();
    // The upgrade's image: the file read whole into a buffer of its size
    // rounded up to 64 bytes, zero-padded. False (logged) when it cannot be.
    bool LoadImage(uint8_t** image, int* roundedSize);
    // The bootloader steps 0 to 13, run until success or Destroy.
    bool RunUpgradeSteps(int fd, const uint8_t* image, int roundedSize);
    void Act(int cmd);
    void LogFrame(const char* tag, const MicomFrame& frame, int level);

    DriverClock defaultClock_;
    DriverClock* clock_ = nullptr;

    std::atomic<int32_t> upgradeStepMs_{0};
    int commandIntervalMs_ = kCommandIntervalMs;
    int upgradeCreate_ = -1;  // the upgrade thread's creation result

    DriverSideThread upgrade_;
    DriverSideThread command_;
    DriverWakeEvent wake_;  // ends the threads' waits on the port at Destroy

    std::mutex queueLock_;
    int32_t count_ = 0;
    MicomCommand queue_[kQueueSize] = {};

    uint8_t uniqueId_ = 1;
    MicomFrame sent_{};
    MicomFrame received_{};
    int awaited_ = 0;
    int64_t sendTime_ = 0;

    std::mutex textLock_;  // the version text and the firmware path
    char version_[kVersionSize] = "0.00";

    std::atomic<int32_t> statusReady_{1};
    std::atomic<int32_t> key_{0};
    std::atomic<int32_t> acc_{1};
    std::atomic<int32_t> dc_{1};
    std::atomic<int32_t> temperature_{0};

    BBGpio* bootGpio_ = nullptr;  // the boot-mode line: never opened here
    char firmwarePath_[kPathSize] = {};
};
