// Mounting and unmounting the cards. On the unit these are mount(2) and
// umount(2). In host mode nothing is ever mounted on the host: the simulated
// card is mounted by the sandbox's fake tools, which change the slot's
// description (sim/sdN "mounted"), so the driver code runs unchanged and every
// mount is recorded in sim/calls.log:
//   BBMount  -> "mount -t TYPE [-o OPTIONS] DEVICE DIR"
//   BBUmount -> "umount DIR"
#pragma once
#include <string>

// mount(2): device and directory are unit paths ("/dev/mmcblk0p1",
// "/mnt/mmc"). Returns 0, or -1 with errno set (EINVAL: no such file system
// on the device, ENOENT: no such device or directory, EBUSY: already mounted).
int BBMount(const std::string& device, const std::string& dir, const char* fsType, unsigned long flags,
            const char* options);
// umount(2) of a unit path. Returns 0, or -1 with errno set (EBUSY: in use,
// EINVAL: not mounted).
int BBUmount(const std::string& dir);
