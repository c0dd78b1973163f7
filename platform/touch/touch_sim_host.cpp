/*
 * Plays the finger by sending text datagrams to the readers' sockets. BBTouchSend lists the
 * directory anew for every sample, so readers may come and go during a touch, and BBTouchStroke
 * paces a series of such sends.
 */
#include "touch_sim.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bbclock.h"
#include "bbroot.h"

namespace {

std::vector<std::string> Sockets()
{
    std::vector<std::string> out;
    const std::string dir = BBPath(kBBTouchDir);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        // The size test keeps out a file named just ".sock".
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) out.push_back(dir + "/" + name);
    }
    ::closedir(d);
    return out;
}

}  // namespace

BBTouchRaw BBTouchRawOfScreen(int x, int y, int yres)
{
    // On a panel 320 high, screen pixel (0, 0) becomes px 320, py 0, which reads raw x 2000 + 11 *
    // 160 = 3760 and raw y 2100 - 7 * 240 = 420.
    const int px = yres - y, py = x;
    return BBTouchRaw{2000 + 11 * (px - 160), 2100 + 7 * (py - 240)};
}

int BBTouchReaderCount()
{
    return int(Sockets().size());
}

int BBTouchSend(int rawX, int rawY, int pressure)
{
    timeval tv{};
    Clock_GetSystemTimeVal(&tv);
    char text[96];
    const int len =
        std::snprintf(text, sizeof text, "%d %d %d %ld %ld", rawX, rawY, pressure, long(tv.tv_sec), long(tv.tv_usec));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    int reached = 0;
    for (const std::string& path : Sockets()) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // A path that fills sun_path is skipped; a shorter one is ended by the zeroed rest of
        // addr.
        if (path.size() >= sizeof addr.sun_path) continue;
        path.copy(addr.sun_path, path.size());
        if (::sendto(fd, text, size_t(len), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == len) {
            ++reached;
        } else if (errno == ECONNREFUSED) {
            ::unlink(path.c_str());  // its reader ended without closing
        }
    }
    ::close(fd);
    return reached;
}

int BBTouchStroke(int rawX, int rawY, int holdMs, int releaseX, int releaseY)
{
    // A hold of 35 ms gives 3 press samples, at 0, 10 and 20 ms, and the release at 35. Below 10
    // ms one press is still sent.
    const int samples = holdMs / kBBTouchPeriodMs > 0 ? holdMs / kBBTouchPeriodMs : 1;
    const auto start = std::chrono::steady_clock::now();
    const int reached = BBTouchSend(rawX, rawY, kBBTouchPressure);
    if (reached == 0) return 0;
    for (int i = 1; i < samples; ++i) {
        // Timed from the start, so the time spent sending does not add up over a long hold.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(i * kBBTouchPeriodMs));
        BBTouchSend(rawX, rawY, kBBTouchPressure);
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(holdMs));
    BBTouchSend(releaseX, releaseY, 0);
    return reached;
}
