// The unit's microSD card: finding its block device, mounting it at
// "/mnt/mmc" (FAT through the kernel's vfat, exFAT through mount.exfat),
// judging whether it can record, reporting its status to the state machine,
// following insertion and removal through the kernel's uevents, and
// unmounting and formatting it on request. There is room for two slots, but
// only slot 0 is served: any other slot is refused with an index error.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "driver_table.h"
#include "threaded_driver.h"

// Status of a card slot, as reported in SdStatusRecord.
enum SdStatus : int32_t {
    SD_STATUS_UNKNOWN = -1,       // not yet known (constructed)
    SD_STATUS_EMPTY = 0,          // no card, or removed
    SD_STATUS_READY = 1,          // ready
    SD_STATUS_ERROR = 2,          // reported inserted, but no block device
    SD_STATUS_NOT_SUPPORT = 4,    // smaller than 9216 MB
    SD_STATUS_NEED_FORMAT = 5,    // does not mount, clusters below 32 KB, or mounted read-only
    SD_STATUS_EXFAT = 7,          // exFAT
    SD_STATUS_WRITE_PROTECT = 8,  // write protected
};

// Payload of APP_MSG_ID_UI_SD_STATUS: int32 little-endian words.
struct SdStatusRecord {
    int32_t sd0Status;
    int32_t sd0SizeMB;
    int32_t sd1Status;
    int32_t sd1SizeMB;
};
static_assert(sizeof(SdStatusRecord) == 16, "SdStatusRecord is 16 bytes");
static_assert(offsetof(SdStatusRecord, sd0SizeMB) == 4, "SdStatusRecord.sd0SizeMB");
static_assert(offsetof(SdStatusRecord, sd1Status) == 8, "SdStatusRecord.sd1Status");
static_assert(offsetof(SdStatusRecord, sd1SizeMB) == 12, "SdStatusRecord.sd1SizeMB");

// Mount state of a slot.
enum SdMountState : uint8_t { SD_MOUNT_NONE = 0, SD_MOUNT_FAT = 1, SD_MOUNT_EXFAT = 2 };

constexpr int kSdMinSizeMB = 9216;
constexpr int kSdMinClusterKB = 32;

class CSDcard : public CThreadedDriver<CSDcard> {
public:
    // `label`: the volume label a format gives the card (the model name).
    CSDcard(int id, const char* name, const char* label);
    ~CSDcard() override;

    int Create() override;
    int Destroy() override;

    // The state machine's view (slot 0 only).
    void SetSDStatus(int slot, int code);
    int SDReady(int slot);
    int GetSDStatus(int slot);
    const char* GetSDDevName(int slot);
    const char* GetSDMountPathName(int slot);
    // Free space in percent of the size; 0 when the size is 0 or the free
    // space exceeds it.
    int GetFreePercent(int slot);
    // Copies size MB, cluster KB and free MB into record[0..2]; 1, or 0 for
    // another slot.
    int GetDiskInfo(int slot, int32_t* record);
    // Unmounts, formats FAT32 with 64-sector clusters and the label, marks
    // the partition FAT32 (LBA) and mounts again. > 0 when the card was
    // formatted and mounted again; 0 when nothing was formatted (no card,
    // it could not be unmounted, mkfs.fat failed) or the remount failed.
    int Format(int slot);
    // 1 when the card's write-protect switch (or permanent protection) is
    // set, else 0.
    int WriteProtectCheck(int slot);
    // Reports the status of slot 0 to the state machine.
    void SendSDStatus();
    // The card-detect line: 1 when a card is in slot 0; 0 for another slot.
    int IsInserted(int slot);
    int ReadInsertState(int slot);

    // The steps the thread and Format are made of.
    int FindDevice(int slot);     // 1 found (names and paths set), 0 not
    int Mount(int slot);          // 1 mounted (FAT or exFAT), 0 after 20 tries
    int Umount(int slot);         // 1 unmounted or nothing to unmount, 0 when it stayed mounted
    int DiskSize(int slot);       // size MB, with cluster and free space updated
    int ReadOnlyCheck(int slot);  // 0 mounted read-only, 1 not, -1 when the mount list is unavailable
    void CheckCard(int slot);     // the verdict for a card whose status is 1

    // Not called by the rest of the supervisor; kept with the driver.
    int IsMount(int slot);
    int UmountAll();
    int GetClusterSize(int slot);
    int WaitStop(int count) { return WaitStopped(count); }

    uint8_t MountState(int slot);

private:
    struct Slot {
        std::atomic<int32_t> sizeMB{0};
        std::atomic<int32_t> clusterKB{0};
        std::atomic<int32_t> freeMB{0};
        char kernelName[64] = {};
        char devPath[64] = {};
        char mountPath[64] = {};
        std::atomic<uint8_t> mountState{SD_MOUNT_NONE};
        // No size known: before the card is measured.
        void ClearSize()
        {
            sizeMB = 0;
            clusterKB = 0;
            freeMB = 0;
        }
    };

    friend class CThreadedDriver<CSDcard>;
    void ThreadBody();
    int OpenSocket();
    void StartCheck();
    void HandleUevent(const char* text);
    void CardAdded();
    void CardRemoved();
    bool IndexOk(int slot, const char* what);
    void Event(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void PostStatus(int32_t sd1Status);
    bool UpdatePartitionType(int slot);
    bool Statfs(const char* path, long* type, int* rc, int* err);

    std::atomic<int32_t> status_{SD_STATUS_UNKNOWN};
    Slot slots_[2];
    char label_[128] = {};
    int socketFd_ = -1;
    // One card operation at a time: the thread's insertion handling and the
    // state machine's format must not interleave their mounts.
    std::recursive_mutex opLock_;
};
