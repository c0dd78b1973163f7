// The pipeline's streaming server: RTSP through gst-rtsp-server, one stream
// at a time at rtsp://ADDRESS:PORT/MOUNT, served only to the one client
// address the command admits.
//
// Live: the encoded H.264 of one channel, as the capture thread produces it
// (never re-encoded), into one appsrc per client. A client starts at a key
// frame, which the capture thread is asked for; a client that falls behind
// loses frames up to the next key frame and never holds up capture.
//
// Recorded video: a reader thread per client reads the file's video track
// with libavformat and sends it at the file's own timestamps; at the file's
// end the stream ends and the client's connection is closed.
//
// GStreamer runs its GLib main loop on a thread of its own; every change of
// the server happens there.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "zevbb.h"

namespace media {

// GStreamer's environment, set once. setenv is not safe beside threads that
// read the environment (a spawn, a getenv), so the pipeline's creation calls
// this on its caller's thread, before the streaming thread could.
void StreamEnvironmentPrepare();

class StreamServer {
public:
    StreamServer();
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    // One command; `channels` is the number of live channels capture has now
    // (0 when it does not run). 0 when done, -1 when refused (traced).
    int Control(const ZEVBB_STREAM_CONTROL& control, int channels);

    // Capture thread: an encoded packet of `channel` (0-based).
    void PushLive(int channel, const AVPacket* packet);
    // Capture thread: whether a client waits for a key frame of `channel`;
    // the request is taken.
    bool TakeKeyRequest(int channel);
    // Capture stopped: a live stream ends with it.
    void CaptureStopped();

    // For the tests and the bench: clients being fed live frames.
    int LiveClients();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::atomic<bool> liveOn_{false};  // read by the capture thread on every packet
};

}  // namespace media
