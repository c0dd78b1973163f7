// The unit's cards: real mount points.
#include <cerrno>
#include <unistd.h>

#include "bbroot.h"
#include "card_fs.h"

// A null info or an empty mount point gives EINVAL before anything is written; otherwise old
// values are reset first.
int BBCardStatfsInfo(const std::string& mountPoint, BBCardFsInfo* info)
{
    if (!info || mountPoint.empty()) {
        errno = EINVAL;
        return -1;
    }
    *info = BBCardFsInfo();
    return BBMountPointStatfs(BBNormalUnitPath(mountPoint), info);
}

void BBCardSync(void)
{
    ::sync();
}
