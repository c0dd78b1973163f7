// The microcontroller's firmware upgrade through its ROM bootloader (the
// STMicroelectronics UART bootloader protocol): sync, Get, then Write Memory
// of the image in 64-byte blocks from 0x8900, then Go to 0x8900. Any NACK or
// time-out while writing starts the image again from its first block; a
// failed sync or Go exchange starts that exchange again. There is no limit
// on retries: only success or Destroy ends it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app_ids.h"
#include "app_post.h"
#include "bbroot.h"
#include "card_fs.h"
#include "micom.h"
#include "serial_port.h"
#include "system_msg.h"

namespace {

// A command goes out as the byte and its complement, so kGet is sent as 00 FF, kGo as 21 DE and
// kWriteMemory as 31 CE. The sync byte is sent alone.
constexpr uint8_t kSync = 0x7F;
constexpr uint8_t kAck = 0x79;
constexpr uint8_t kNack = 0x1F;
constexpr uint8_t kGet = 0x00;
constexpr uint8_t kGo = 0x21;
constexpr uint8_t kWriteMemory = 0x31;
constexpr int kReadTimeoutMs = 1000;
constexpr int kGetAnswerMax = 1024;
// Far beyond any microcontroller's flash: such a file is refused as one that
// cannot be allocated.
constexpr int64_t kMaxImageSize = 16 * 1024 * 1024;

// kPending is no failure: the step stays as it is and the next pass waits again. kTimeOut is
// reported only once more than kTimeoutSec has passed since the last send.
enum class Wait { kAck, kNack, kPending, kTimeOut };

}  // namespace

// On true the caller owns `*image` and must release it with bbMemFree; on false both outputs are
// left as they were and nothing stays open or allocated.
bool CMicom::LoadImage(uint8_t** image, int* roundedSize)
{
    char path[kPathSize];
    {
        // The path is copied so that textLock_ is not held during the file access below.
        std::lock_guard<std::mutex> lock(textLock_);
        std::memcpy(path, firmwarePath_, sizeof path);
    }
    path[kPathSize - 1] = '\0';
    const std::string hostPath = BBPath(path);
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) {
        // errno is saved first because the calls that build and write the log line may change it.
        const int err = errno;
        DrvDebug("[UPGRADE Error] %s firmware file stat error:%d(%s)\n", path, err, std::strerror(err));
        return false;
    }
    const int file = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        const int err = errno;
        DrvDebug("[UPGRADE Error] %s firmware file open error:%d(%s)\n", path, err, std::strerror(err));
        return false;
    }
    const int64_t fileSize = int64_t(st.st_size);
    // Rounds up to whole blocks: 100 bytes give (100 + 63) / 64 * 64 = 128, while 128 stays 128.
    // Step 8 relies on this, as it always copies 64 bytes.
    const int64_t rounded = (fileSize + kUpgradeBlock - 1) / kUpgradeBlock * kUpgradeBlock;
    // An empty image would still send its first block, and one too large
    // to hold is not read at all.
    uint8_t* buffer = nullptr;
    // The size limit is tested before the conversion to int, so the allocation size and the
    // rounded size handed back cannot be cut off. An empty file skips the allocation and ends in
    // the error branch below.
    if (fileSize > 0 && rounded <= kMaxImageSize) buffer = static_cast<uint8_t*>(bbMemAlloc(int(rounded)));
    if (!buffer) {
        // A null buffer has three causes: an empty file is logged as ENODATA, an oversized one and
        // a failed allocation both as ENOMEM.
        const int err = fileSize > 0 ? ENOMEM : ENODATA;
        DrvDebug("[UPGRADE Error] %s firmware file size(%d:%d) error:%d(%s)\n", path, int(rounded), int(fileSize), err,
                 std::strerror(err));
        ::close(file);
        return false;
    }
    // Clearing the whole buffer zero-pads the last block: a 100-byte file leaves bytes 100 to 127
    // at zero.
    std::memset(buffer, 0, size_t(rounded));
    int64_t got = 0;
    int err = 0;
    // A read may return fewer bytes than asked, so the loop goes on until the size from stat is
    // reached. An interrupted read is repeated. End of file before that size, as when the file
    // shrank after stat, leaves err at 0 and fails below.
    while (got < fileSize) {
        const ssize_t n = ::read(file, buffer + got, size_t(fileSize - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : 0;
            break;
        }
        got += n;
    }
    ::close(file);
    if (got != fileSize) {
        DrvDebug("[UPGRADE Error] %s firmware file size(%d:%d) error:%d(%s)\n", path, int(rounded), int(fileSize), err,
                 std::strerror(err));
        bbMemFree(buffer);
        return false;
    }
    DrvDebug("[UPGRADE] %s firmware file open. size:%d\n", path, int(rounded));
    *image = buffer;
    *roundedSize = int(rounded);
    return true;
}

// Opens the port itself, since the command thread closed its descriptor before the handover. The
// image is freed as soon as the steps return; the port stays open until the very end.
void CMicom::UpgradeThread()
{
    const int fd = SerialOpen(MICOM_PORT_PATH, O_RDWR | O_NOCTTY);
    uint8_t* image = nullptr;
    int size = 0;
    bool ready = fd >= 0;
    if (!ready) DrvDebug("[UPGRADE] device open failed. (%s)\n", MICOM_PORT_PATH);
    if (ready) ready = LoadImage(&image, &size);
    if (!ready) {
        if (fd >= 0) SerialClose(fd);
        // This exit never enters RunUpgradeSteps, which clears the flag on success, so it is
        // cleared here. Create then sets the status flags again, and no completion message is
        // posted.
        upgrade_.running = 0;
        Create();
        return;
    }

    // 9600 baud, 8 data bits, even parity, 1 stop bit, raw.
    SerialSetLine(fd, B9600, CS8 | PARENB, 0, 0, 10, TCIOFLUSH);

    DrvDebug("start Upgrade Thread - %d\n", enabled_.load());
    const bool success = RunUpgradeSteps(fd, image, size);
    bbMemFree(image);

    // The image file is deleted only after the final ACK. A run ended early by Destroy leaves it
    // in place.
    if (success) {
        char path[kPathSize];
        {
            std::lock_guard<std::mutex> lock(textLock_);
            std::memcpy(path, firmwarePath_, sizeof path);
        }
        path[kPathSize - 1] = '\0';
        if (::unlink(BBPath(path).c_str()) == 0) {
            DrvDebug("[UPGRADE] %s file delete success.\n", path);
        } else {
            const int err = errno;
            DrvDebug("[UPGRADE Error] %s file delete error:%d(%s)\n", path, err, std::strerror(err));
        }
        BBCardSync();
    }
    DrvDebug("-------------------\n");
    DrvDebug("[UPGRADE] Complete.\n");
    DrvDebug("-------------------\n\n");
    Create();
    AppSendUiMsg(APP_MSG_ID_UI_MICOM_UPGRADE_DONE);
    DrvDebug("end Upgrade Thread\n");
    SerialClose(fd);
}

// A state machine that does one step per pass: even steps send, the odd step after each waits for
// its answer. Steps 0-1 sync, 2-3 are Get, 4-9 write one block (command, address, data) and repeat
// for the next one, and 10-13 are Go and its address. The return value is true only after the ACK
// to the Go address.
bool CMicom::RunUpgradeSteps(int fd, const uint8_t* image, int size)
{
    int step = 0;
    uint32_t address = kUpgradeAddress;
    int offset = 0;
    // Both times are in seconds. `now` is taken once per pass, and the lambdas below capture it by
    // reference, so a send is stamped with the start of its pass.
    int64_t sendTime = int64_t(clock_->NowSec());
    int64_t now = sendTime;
    bool success = false;

    // Every send, whole or not, restarts the step's time-out.
    auto send = [&](const uint8_t* data, size_t n) {
        const ssize_t written = SerialWrite(fd, data, n);
        sendTime = now;
        return int(written);
    };
    // One byte within the read time-out: ACK or NACK, else pending until
    // more than the time-out has passed since the send.
    auto wait = [&]() {
        short revents = 0;
        uint8_t byte = 0;
        // The wake descriptor lets Destroy cut the wait short. A byte that is neither ACK nor NACK
        // is consumed and counts as no answer.
        if (SerialPoll(fd, POLLIN, kReadTimeoutMs, &revents, wake_.Fd()) > 0 && (revents & POLLIN) &&
            SerialRead(fd, &byte, 1) == 1) {
            if (byte == kAck) return Wait::kAck;
            if (byte == kNack) return Wait::kNack;
        }
        return now - sendTime > kTimeoutSec ? Wait::kTimeOut : Wait::kPending;
    };
    // A step that sends a command: sent whole, the "send ok" line and `next`;
    // else the "send error" line and `retry`.
    auto sendStep = [&](const uint8_t* data, int n, const char* what, int next, int retry) {
        const int sent = send(data, size_t(n));
        if (sent == n) {
            DrvDebug("[UPGRADE] %s send ok\n", what);
            step = next;
        } else {
            DrvDebug("[UPGRADE] %s send error - %d\n", what, sent);
            step = retry;
        }
    };
    // A step that waits for the command's ACK: then the "ack receive ok"
    // line, `next` and true; a NACK or the time-out flush the port and go
    // back to `retry`.
    auto ackStep = [&](const char* what, int next, int retry) {
        const Wait w = wait();
        if (w == Wait::kAck) {
            DrvDebug("[UPGRADE] %s ack receive ok\n", what);
            step = next;
            return true;
        }
        if (w != Wait::kPending) {
            DrvDebug("[UPGRADE] %s ack receive error\n", what);
            SerialFlush(fd, TCIOFLUSH);
            step = retry;
        }
        return false;
    };
    // Address and offset must be reset together, because address == kUpgradeAddress + offset ties
    // each block to its place in flash. The restart enters at the write command, so sync and Get
    // are not repeated.
    auto restart = [&]() {
        SerialFlush(fd, TCIOFLUSH);
        address = kUpgradeAddress;
        offset = 0;
        step = 4;
    };
    // The address goes out high byte first, followed by the XOR of its four bytes: 0x8940 becomes
    // 00 00 89 40 with the checksum C9.
    auto addressBytes = [](uint32_t a, uint8_t out[5]) {
        out[0] = uint8_t(a >> 24);
        out[1] = uint8_t(a >> 16);
        out[2] = uint8_t(a >> 8);
        out[3] = uint8_t(a);
        out[4] = uint8_t(out[0] ^ out[1] ^ out[2] ^ out[3]);
    };

    while (upgrade_.running.load()) {
        clock_->Pause(upgradeStepMs_.load(), upgrade_.running);
        // Destroy may clear the flag during the pause; without this second test one more step
        // would still use the port.
        if (!upgrade_.running.load()) break;
        now = int64_t(clock_->NowSec());
        switch (step) {
            case 0:
                sendStep(&kSync, 1, "master id", 1, 0);
                break;
            case 1:
                ackStep("master id", 2, 0);
                break;
            case 2: {
                const uint8_t get[2] = {kGet, uint8_t(~kGet)};
                sendStep(get, sizeof get, "get command", 3, 2);
                break;
            }
            case 3: {
                // Zero-filled because the log line prints bytes 1 to 8 even when one read returns
                // fewer. Only byte 0 decides the outcome; the rest of the answer is just logged.
                uint8_t answer[kGetAnswerMax] = {};
                short revents = 0;
                ssize_t n = 0;
                if (SerialPoll(fd, POLLIN, kReadTimeoutMs, &revents, wake_.Fd()) > 0 && (revents & POLLIN))
                    n = SerialRead(fd, answer, sizeof answer);
                if (n > 0 && answer[0] == kAck) {
                    DrvDebug(
                        "[UPGRADE] get command ack receive ok - length:%d, num:%x, version:%x, cmd:%x %x %x %x %x, "
                        "ack:%x\n",
                        int(n), answer[1], answer[2], answer[3], answer[4], answer[5], answer[6], answer[7], answer[8]);
                    address = kUpgradeAddress;
                    offset = 0;
                    step = 4;
                } else if ((n > 0 && answer[0] == kNack) || now - sendTime > kTimeoutSec) {
                    DrvDebug("[UPGRADE] get command ack receive error\n");
                    SerialFlush(fd, TCIOFLUSH);
                    step = 2;
                }
                break;
            }
            case 4: {
                const uint8_t write[2] = {kWriteMemory, uint8_t(~kWriteMemory)};
                sendStep(write, sizeof write, "write command", 5, 4);
                break;
            }
            case 5: {
                const Wait w = wait();
                if (w == Wait::kAck) {
                    DrvDebug("[UPGRADE] write ack receive ok\n");
                    step = 6;
                } else if (w != Wait::kPending) {
                    DrvDebug(w == Wait::kNack ? "[UPGRADE] write ack receive NACK error\n"
                                              : "[UPGRADE] write ack receive Time-out error\n");
                    restart();
                }
                break;
            }
            case 6: {
                uint8_t bytes[5];
                addressBytes(address, bytes);
                char what[32];
                std::snprintf(what, sizeof what, "write address(%x) command", address);
                // A failed send goes back to step 4 with address and offset unchanged, so only the
                // current block is begun again. A NACK or time-out in step 7 restarts the whole
                // image instead.
                sendStep(bytes, sizeof bytes, what, 7, 4);
                break;
            }
            case 7: {
                const Wait w = wait();
                if (w == Wait::kAck) {
                    DrvDebug("[UPGRADE] write address(%x) ack receive ok\n", address);
                    step = 8;
                } else if (w != Wait::kPending) {
                    if (w == Wait::kNack)
                        DrvDebug("[UPGRADE] write address(%x) ack receive NAK error\n", address);
                    else
                        DrvDebug("[UPGRADE] write address(%x) ack receive Time-out error\n", address);
                    restart();
                }
                break;
            }
            case 8: {
                // One count byte, 64 data bytes and one checksum byte, 66 in all. The count is
                // sent as the number of bytes less one, here 63.
                uint8_t block[kUpgradeBlock + 2];
                block[0] = kUpgradeBlock - 1;
                // Stays within the image because the size is a multiple of 64 and step 4 is
                // entered only with offset below size.
                std::memcpy(block + 1, image + offset, kUpgradeBlock);
                uint8_t x = block[0];
                // The XOR covers the count byte too, so a block of 64 zeros has the checksum 0x3F.
                for (int i = 1; i <= kUpgradeBlock; ++i) x = uint8_t(x ^ block[i]);
                block[kUpgradeBlock + 1] = x;
                const int n = send(block, sizeof block);
                if (n == int(sizeof block)) {
                    DrvDebug("[UPGRADE] write data(%x) command send ok - %d\n", address, n);
                    step = 9;
                } else {
                    DrvDebug("[UPGRADE] write data(%x) command send error - %d\n", address, n);
                    step = 4;
                }
                break;
            }
            case 9: {
                const Wait w = wait();
                if (w == Wait::kAck) {
                    DrvDebug("[UPGRADE] write data ack receive ok %d/%d\n", offset, size);
                    // Advances only after the ACK for the data. With a size of 128 the blocks go
                    // to 0x8900 and 0x8940; then offset is 128 and the Go command follows.
                    offset += kUpgradeBlock;
                    address += kUpgradeBlock;
                    if (offset < size) {
                        step = 4;
                    } else {
                        DrvDebug("[UPGRADE] write complete.\n");
                        step = 10;
                    }
                } else if (w != Wait::kPending) {
                    if (w == Wait::kNack)
                        DrvDebug("[UPGRADE] write data(%x) ack receive NACK error(%x)\n", address, kNack);
                    else
                        DrvDebug("[UPGRADE] write data(%x) ack receive Time-out error\n", address);
                    restart();
                }
                break;
            }
            case 10: {
                const uint8_t go[2] = {kGo, uint8_t(~kGo)};
                // The image is already written here, so a failed send, and a NACK or time-out in
                // step 11, repeat only the Go command.
                sendStep(go, sizeof go, "go command", 11, 10);
                break;
            }
            case 11:
                ackStep("go", 12, 10);
                break;
            case 12: {
                uint8_t bytes[5];
                addressBytes(kUpgradeAddress, bytes);
                sendStep(bytes, sizeof bytes, "go address command", 13, 10);
                break;
            }
            case 13:
                // A NACK or time-out at this point goes back to step 0, so sync, Get and every
                // block are sent again. The next step given for the ACK has no effect, since
                // clearing the running flag ends the loop.
                if (ackStep("go address", 13, 0)) {
                    DrvDebug("[UPGRADE] UPGRADE COMPLETE. OK\n");
                    success = true;
                    upgrade_.running = 0;
                    ClearUpgradeMode();
                }
                break;
            default:
                step = 0;
                break;
        }
    }
    return success;
}
