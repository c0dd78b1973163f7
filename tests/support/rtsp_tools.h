// Small tools of the streaming tests and benchmarks: a free port to serve a
// stream on, and ffmpeg as the phone's player.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "sandbox.h"

namespace bbtest {

// ffmpeg's and ffprobe's RTSP option "-timeout": a server that stops
// answering ends them instead of holding up the test.
const char* const kRtspTimeoutUs = "30000000";

// A TCP port of the loopback that nothing listens on now.
inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// The frames ffmpeg decodes from an RTSP url over TCP (for at most `seconds`
// when above 0, else to the stream's end); -1 when ffmpeg fails. What it
// prints goes to *messages.
inline int DecodeRtspFrames(Sandbox& box, const std::string& url, double seconds, std::string* messages)
{
    std::vector<std::string> args = {"-v", "error", "-rtsp_transport", "tcp", "-timeout", kRtspTimeoutUs, "-i", url};
    if (seconds > 0) args.insert(args.end(), {"-t", std::to_string(seconds)});
    args.insert(args.end(), {"-f", "framecrc", "-y", box.path("/tmp/frames.txt")});
    if (box.run("/usr/bin/ffmpeg", args, messages) != 0) return -1;
    int frames = 0;
    std::istringstream in(box.read("/tmp/frames.txt"));
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') ++frames;
    return frames;
}

}  // namespace bbtest
