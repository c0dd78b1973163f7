/*
 * Mounts and unmounts cards, asking on each call whether host mode is on. Outside host mode the
 * kernel calls are made directly. In host mode the mount or umount tool is run, and a failure is
 * turned into an errno worked out from the slot's state and, for a mount, the device path.
 */
#include "card_mount.h"

#include <cerrno>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "bbroot.h"
#include "board_io.h"
#include "card_fs.h"
#include "cmd_runner.h"

namespace {

// The simulated slot whose mount point `dir` is, -1 for any other.
int SlotOfDir(const std::string& dir)
{
    std::string p = BBNormalUnitPath(BBUnitPath(dir));
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/mnt/mmc") return 0;
    if (p == "/mnt/mmc1") return 1;
    return -1;
}

bool SlotMounted(int slot)
{
    BBSimCard card;
    return slot >= 0 && BBSimCardRead(slot, &card) && BBSimCardMounted(card);
}

int HostMount(const std::string& device, const std::string& dir, const char* fsType, unsigned long flags,
              const char* options)
{
    std::vector<std::string> argv = {"mount", "-t", fsType ? fsType : "auto"};
    // Of the flags, MS_RDONLY alone reaches the tool; together with options "utf8" it becomes
    // "ro,utf8".
    std::string opts = (flags & MS_RDONLY) ? "ro" : "";
    if (options && *options) opts += (opts.empty() ? "" : ",") + std::string(options);
    if (!opts.empty()) {
        argv.push_back("-o");
        argv.push_back(opts);
    }
    argv.push_back(device);
    argv.push_back(dir);
    const int slot = SlotOfDir(dir);
    // Read before the tool runs, so that a failure can be put down to a card that was already
    // mounted.
    const bool wasMounted = SlotMounted(slot);
    if (BBRunArgv(argv) == 0) return 0;
    errno = wasMounted ? EBUSY : (BBFileExists(device) ? EINVAL : ENOENT);
    return -1;
}

int HostUmount(const std::string& dir)
{
    const int slot = SlotOfDir(dir);
    if (BBRunArgv({"umount", dir}) == 0) return 0;
    // A slot still mounted after the failure is reported as busy; a folder that is no slot counts
    // as not mounted.
    errno = SlotMounted(slot) ? EBUSY : EINVAL;
    return -1;
}

}  // namespace

int BBMount(const std::string& device, const std::string& dir, const char* fsType, unsigned long flags,
            const char* options)
{
    if (BBHostMode()) return HostMount(device, dir, fsType, flags, options);
    return ::mount(device.c_str(), dir.c_str(), fsType, flags, options);
}

int BBUmount(const std::string& dir)
{
    if (BBHostMode()) return HostUmount(dir);
    return ::umount(dir.c_str());
}
