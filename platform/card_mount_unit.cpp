/*
 * Passes card mounts straight to the kernel, so results and errno are the system calls' own.
 */
#include <sys/mount.h>

#include "card_mount.h"

int BBMount(const std::string& device, const std::string& dir, const char* fsType, unsigned long flags,
            const char* options)
{
    return ::mount(device.c_str(), dir.c_str(), fsType, flags, options);
}

int BBUmount(const std::string& dir)
{
    return ::umount(dir.c_str());
}
