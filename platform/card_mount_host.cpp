// The simulated cards are mounted by the sandbox's fake tools (card_mount.h).
#include <cerrno>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "board_io.h"
#include "card_mount.h"
#include "cmd_runner.h"
#include "sim_card.h"

namespace {

bool SlotMounted(int slot)
{
    BBSimCard card;
    // Slot -1 and a card description that cannot be read both count as not mounted.
    return slot >= 0 && BBSimCardRead(slot, &card) && BBSimCardMounted(card);
}

}  // namespace

int BBMount(const std::string& device, const std::string& dir, const char* fsType, unsigned long flags,
            const char* options)
{
    std::vector<std::string> argv = {"mount", "-t", fsType ? fsType : "auto"};
    // MS_RDONLY with null options gives "-o ro"; with neither, the -o argument is left out
    // altogether.
    std::string opts = (flags & MS_RDONLY) ? "ro" : "";
    if (options && *options) opts += (opts.empty() ? "" : ",") + std::string(options);
    if (!opts.empty()) {
        argv.push_back("-o");
        argv.push_back(opts);
    }
    argv.push_back(device);
    argv.push_back(dir);
    const int slot = BBSimCardSlot(dir);
    // The state is taken before the tool can change it.
    const bool wasMounted = SlotMounted(slot);
    if (BBRunArgv(argv) == 0) return 0;
    // An already mounted slot is reported first; after that, an existing device means its file
    // system was not accepted.
    errno = wasMounted ? EBUSY : (BBFileExists(device) ? EINVAL : ENOENT);
    return -1;
}

int BBUmount(const std::string& dir)
{
    const int slot = BBSimCardSlot(dir);
    if (BBRunArgv({"umount", dir}) == 0) return 0;
    // Here the state is read after the failure: still mounted means busy.
    errno = SlotMounted(slot) ? EBUSY : EINVAL;
    return -1;
}
