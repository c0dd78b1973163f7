// CSDcard: construction, the state machine's accessors, the status report
// and the uevent thread. Mounting, checks and format are in sdcard_*.cpp.
#include "sdcard.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

#include "app_ids.h"
#include "app_post.h"
#include "sdcard_text.h"
#include "uevent.h"

namespace {

const char kRule[] = "--------------------------------------------------------";
// Used both as the wait for a uevent and as the pause between socket attempts, so a stop is
// noticed within about 100 ms in either place.
constexpr int kPollMs = 100;
constexpr unsigned kUeventGroups = 0x11;
constexpr size_t kUeventBuffer = 4096;

}  // namespace

CSDcard::CSDcard(int id, const char* name, const char* label)
{
    SetIdentity(id, name, "BB_DEBUG_SDCARD");
    if (label) std::strncpy(label_, label, sizeof label_ - 1);
    DrvDebug(0, "%s, ID:%d, Dbg:%d, label:%s\n", name_ ? name_ : "", id_, debugLevel_, label_);
    // Set before Create starts the thread: StartCheck writes its verdict into status_, and a later
    // assignment here would overwrite it.
    status_ = SD_STATUS_UNKNOWN;
    Create();
}

CSDcard::~CSDcard()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    // The thread works on the slots and the lock of this class, so it has to end before those
    // members are destroyed.
    Destroy();
}

int CSDcard::Create()
{
    pollInterval_ = kPollMs;
    socketFd_ = -1;
    // Set before the thread starts, because OpenSocket and the main loop both test running_; a
    // thread that saw 0 would leave without checking the card.
    running_ = 1;
    return StartThread(&CSDcard::ThreadEntry);
}

int CSDcard::Destroy()
{
    StopThread();
    // A thread that ended on its own (its socket could not be bound).
    JoinEndedThread();
    return 1;
}

// The callers return right after a refusal, each with its own value: 0, -1, a null pointer or
// SD_MOUNT_NONE.
bool CSDcard::IndexOk(int slot, const char* what)
{
    if (slot == 0) return true;
    DrvDebug(-1, "%s sd index error : %d\n", what, slot);
    return false;
}

// Stores the code as given and posts nothing. The value also steers the next uevent: with READY
// set, CardAdded treats the card as already reported.
void CSDcard::SetSDStatus(int slot, int code)
{
    if (!IndexOk(slot, "SetSDStatus")) return;
    status_ = code;
}

int CSDcard::SDReady(int slot)
{
    if (!IndexOk(slot, "SDReady")) return 0;
    // Only SD_STATUS_READY counts; a mounted exFAT card (7) gives 0.
    return status_.load() == SD_STATUS_READY ? 1 : 0;
}

int CSDcard::GetSDStatus(int slot)
{
    // The same number as SD_STATUS_UNKNOWN, so a caller can't tell a refused slot from a card not
    // yet checked.
    if (!IndexOk(slot, "GetSDStatus")) return -1;
    return status_.load();
}

const char* CSDcard::GetSDDevName(int slot)
{
    if (!IndexOk(slot, "GetSDDevName")) return nullptr;
    // Points into the slot, not to a copy: the text changes when FindDevice runs again, and is
    // empty while no card is found.
    return slots_[0].devPath;
}

const char* CSDcard::GetSDMountPathName(int slot)
{
    if (!IndexOk(slot, "GetSDMountPathName")) return nullptr;
    return slots_[0].mountPath;
}

int CSDcard::GetFreePercent(int slot)
{
    if (!IndexOk(slot, "GetFreePercent")) return 0;
    // 64-bit, so that free * 100 can't overflow. DiskSize may rewrite the two values between these
    // loads; the free > size test keeps such a mixed pair from giving more than 100. With 30000 MB
    // and 7500 MB free the result is 25; fractions are dropped, so 299 MB free gives 0.
    const int64_t size = slots_[0].sizeMB.load(), free = slots_[0].freeMB.load();
    if (size == 0 || free > size) return 0;
    return int(free * 100 / size);
}

int CSDcard::GetDiskInfo(int slot, int32_t* record)
{
    if (!IndexOk(slot, "GetDiskInfo") || !record) return 0;
    record[0] = slots_[0].sizeMB.load();
    record[1] = slots_[0].clusterKB.load();
    record[2] = slots_[0].freeMB.load();
    return 1;
}

uint8_t CSDcard::MountState(int slot)
{
    if (!IndexOk(slot, "MountState")) return SD_MOUNT_NONE;
    return slots_[0].mountState.load();
}

// The first rule switches the console to bold red and the last one resets it, so the three lines
// belong together. The middle line is printed as it is: the format has to bring its own newline,
// and text beyond 255 characters is cut.
void CSDcard::Event(const char* fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    DrvDebug(-1, "\33[1;31m%s\n", kRule);
    DrvDebug(-1, "%s", text);
    DrvDebug(-1, "%s\33[0m\n", kRule);
}

// Slot 1 has no card data, so its status is whatever the caller passes: -1 in the report at start,
// 0 from SendSDStatus. The size is the last one measured; a card that does not mount at start is
// reported as 5, 0, -1, 0.
void CSDcard::PostStatus(int32_t sd1Status)
{
    SdStatusRecord rec;
    rec.sd0Status = status_.load();
    rec.sd0SizeMB = slots_[0].sizeMB.load();
    rec.sd1Status = sd1Status;
    rec.sd1SizeMB = 0;
    Event("[EVENT] SD STATUS(SD0:%d,%dM,SD1:%d,%dM)\n", rec.sd0Status, rec.sd0SizeMB, rec.sd1Status, rec.sd1SizeMB);
    AppSendSdStatus(APP_MSG_ID_UI_SD_STATUS, &rec);
}

void CSDcard::SendSDStatus()
{
    PostStatus(0);
}

// ---------------------------------------------------------------- thread

// The uevent socket, bound; -1 when it could not be opened before the
// driver was stopped, or not bound.
int CSDcard::OpenSocket()
{
    // A socket that can't be opened is tried again every 100 ms until the driver stops, while a
    // failed bind gives up at once.
    for (int retry = 0; running_.load(); ++retry) {
        int fd = BBUeventSocket();
        if (fd >= 0) {
            if (BBUeventBind(fd, kUeventGroups) != 0) {
                // Saved first, since logging and closing may change errno.
                int err = errno;
                DrvDebug(-1, "bind error(%d, %s).\n", err, std::strerror(err));
                BBUeventClose(fd);
                return -1;
            }
            return fd;
        }
        int err = errno;
        DrvDebug(-1, "socket(%d). socket error(%d, %s). RETRY(%d)\n", fd, err, std::strerror(err), retry);
        if (!SleepPoll(kPollMs)) break;
    }
    return -1;
}

// The status of the card found (or not) at start.
void CSDcard::StartCheck()
{
    // Recursive, because FindDevice, CheckCard and the steps below them take the same lock again
    // on this thread.
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    Slot& s = slots_[0];
    s.ClearSize();
    const int found = FindDevice(0);
    s.mountState = SD_MOUNT_NONE;
    // A stop cuts the search in FindDevice short, and its 0 then doesn't mean that the slot is
    // empty, so nothing is reported.
    if (!running_.load()) return;
    if (found) {
        // Provisional: CheckCard replaces it when a test fails and leaves it alone when the card
        // passes, so it must be set before the call.
        status_ = SD_STATUS_READY;
        CheckCard(0);
    } else if (ReadInsertState(0) == 1) {
        DrvDebug(-1, "SD%d device is not found. but sd is insterted. What???\n", 0);
        status_ = SD_STATUS_ERROR;
        Event("[EVENT] SD%d ERROR\n", 0);
    } else {
        status_ = SD_STATUS_EMPTY;
        Event("[EVENT] SD%d EMPTY\n", 0);
    }
    PostStatus(-1);
}

void CSDcard::ThreadBody()
{
    DrvDebug(0, "start Thread\n");
    socketFd_ = OpenSocket();
    if (socketFd_ >= 0) DrvDebug(0, "m_socketFd : %d\n", socketFd_);
    // Without uevents the card found at start is still reported, so that the
    // state machine is not left waiting for a status that never comes.
    if (running_.load()) StartCheck();

    while (socketFd_ >= 0 && running_.load()) {
        if (!enabled_.load()) {
            SleepPoll(pollInterval_);  // uevents wait in the socket
            continue;
        }
        struct pollfd pfd = {socketFd_, POLLIN, 0};
        // The timeout brings the loop back to its running_ and enabled_ tests even when no uevent
        // arrives.
        int n = ::poll(&pfd, 1, pollInterval_);
        if (n < 0) {
            int err = errno;
            if (err != EINTR) DrvDebug(-1, "Select Error(%d, %s)!!!\n", err, std::strerror(err));
            continue;
        }
        if (n == 0 || !(pfd.revents & POLLIN)) continue;
        char buf[kUeventBuffer];
        int len = BBUeventReceive(socketFd_, buf, sizeof buf);
        if (len < 0) {
            int err = errno;
            DrvDebug(-1, "recvmsg error(%d, %s).\n", err, std::strerror(err));
            continue;
        }
        if (len == 0) {
            DrvDebug(-1, "uevent from a sender other than the kernel dropped.\n");
            continue;
        }
        DrvDebug(4, "len - %d, buf - %s\n", len, buf);
        HandleUevent(buf);
    }

    // Reached after a stop, and also straight after StartCheck when no socket was bound. Clearing
    // running_ makes the driver show as stopped in both cases.
    if (socketFd_ >= 0) BBUeventClose(socketFd_);
    socketFd_ = -1;
    running_ = 0;
    enabled_ = 0;
    DrvDebug(2, "end Thread\n");
}

void CSDcard::HandleUevent(const char* text)
{
    // One message may tell of both; the insertion is looked at first.
    if (SdUeventHas(text, "add@")) {
        DrvDebug(3, "Mount MSG(%d, index:%d) : %s\n", slots_[0].mountState.load(), 0, text);
        CardAdded();
    }
    if (SdUeventHas(text, "remove@")) {
        // From here on Umount takes the card as not mounted and returns 1 without trying.
        slots_[0].mountState = SD_MOUNT_NONE;
        DrvDebug(3, "Umount SD%d MSG(%d) : %s\n", 0, 0, text);
        CardRemoved();
    }
}

void CSDcard::CardAdded()
{
    // Waits for a running Format, so the two never mount and unmount the same path at once.
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    if (!FindDevice(0)) {
        DrvDebug(-1, "SD%d is inserted. but device is not found.\n", 0);
        return;
    }
    const int mounted = Mount(0);
    const int status = status_.load();
    // Looked at before the mount result, so a further add message for a card already reported
    // posts nothing more.
    if (status == SD_STATUS_READY || status == SD_STATUS_EXFAT) {
        DrvDebug(-1, "SD[%d] is already ready(READY)\n", 0);
    } else if (mounted > 0) {
        status_ = SD_STATUS_READY;
        Event("[EVENT] SD%d READY\n", 0);
        // The state machine gets the re-insert message here instead of a status record, and
        // CheckCard isn't run on this path.
        AppSendUiMsgParam(APP_MSG_ID_UI_SD_RE_INSERT, 0);
    } else if (status == SD_STATUS_NEED_FORMAT) {
        DrvDebug(-1, "SD[%d] is already reported(NEED FORMAT)\n", 0);
    } else {
        // A card that does not mount is not ready: it needs formatting.
        DrvDebug(-1, "SD%d is inserted. but mount failed.\n", 0);
        status_ = SD_STATUS_NEED_FORMAT;
        Event("[EVENT] SD%d NEED FORMAT\n", 0);
        SendSDStatus();
    }
}

void CSDcard::CardRemoved()
{
    std::lock_guard<std::recursive_mutex> lock(opLock_);
    // A repeated remove message, or one for a slot found empty at start, ends here without a
    // second post.
    if (status_.load() == SD_STATUS_EMPTY) {
        DrvDebug(-1, "SD[%d] is already removed(NO DISK)\n", 0);
        return;
    }
    status_ = SD_STATUS_EMPTY;
    Event("[EVENT] SD%d REMOVE\n", 0);
    AppSendUiMsgParam(APP_MSG_ID_SYSTEM_SD_REMOVE, 0);
}
