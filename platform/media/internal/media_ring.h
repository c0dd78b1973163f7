// The last seconds of one channel's encoded stream, kept whole GOPs at a time,
// so that an event file can begin some seconds before its trigger.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "media_codec.h"

namespace media {

class PacketRing {
public:
    // windowFrames: how much history to keep, in frames (at least one GOP more
    // is kept so that the window always starts at a keyframe).
    void SetWindow(int64_t windowFrames) { window_ = windowFrames > 0 ? windowFrames : 0; }
    int64_t Window() const { return window_; }
    void Clear()
    {
        packets_.clear();
        bytes_ = 0;
    }

    // Keeps a reference to pkt (the caller keeps its own).
    void Push(const AVPacket* pkt);

    // Packets from the last keyframe at or before fromPts (or the oldest
    // keyframe when the history is shorter) up to the newest, as new
    // references. Empty when no keyframe is held.
    std::vector<PacketPtr> From(int64_t fromPts) const;

    size_t Count() const { return packets_.size(); }
    int64_t Bytes() const { return bytes_; }
    int64_t OldestPts() const { return packets_.empty() ? 0 : packets_.front()->pts; }

private:
    void Trim();

    std::deque<PacketPtr> packets_;
    int64_t window_ = 0;
    int64_t bytes_ = 0;
};

inline void PacketRing::Push(const AVPacket* pkt)
{
    if (window_ <= 0) return;
    AVPacket* ref = av_packet_clone(pkt);
    if (!ref) return;
    bytes_ += ref->size;
    packets_.emplace_back(ref);
    Trim();
}

inline void PacketRing::Trim()
{
    // Drop the oldest GOP while the next keyframe still covers the window.
    const int64_t newest = packets_.back()->pts;
    for (;;) {
        size_t next = 1;
        while (next < packets_.size() && !(packets_[next]->flags & AV_PKT_FLAG_KEY)) ++next;
        if (next >= packets_.size() || packets_[next]->pts > newest - window_) break;
        for (size_t i = 0; i < next; ++i) {
            bytes_ -= packets_.front()->size;
            packets_.pop_front();
        }
    }
    // A stream that starts without a keyframe: nothing before the first one is usable.
    while (!packets_.empty() && !(packets_.front()->flags & AV_PKT_FLAG_KEY)) {
        bytes_ -= packets_.front()->size;
        packets_.pop_front();
    }
}

inline std::vector<PacketPtr> PacketRing::From(int64_t fromPts) const
{
    std::vector<PacketPtr> out;
    size_t start = packets_.size();
    for (size_t i = 0; i < packets_.size(); ++i) {
        if (!(packets_[i]->flags & AV_PKT_FLAG_KEY)) continue;
        if (start == packets_.size() || packets_[i]->pts <= fromPts) start = i;
        if (packets_[i]->pts > fromPts) break;
    }
    for (size_t i = start; i < packets_.size(); ++i) {
        AVPacket* ref = av_packet_clone(packets_[i].get());
        if (ref) out.emplace_back(ref);
    }
    return out;
}

}  // namespace media
