// A recorded file opened for libavformat through a descriptor of our own: a
// file on a card is opened without following links (card_path.h), any other
// path (a file the system itself names) as it is. libavformat reads and seeks
// through that descriptor only, so it never opens the path again.
#pragma once
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

class MediaFileInput {
public:
    MediaFileInput() = default;
    MediaFileInput(const MediaFileInput&) = delete;
    MediaFileInput& operator=(const MediaFileInput&) = delete;
    ~MediaFileInput();

    // False when the file cannot be opened or holds no media libavformat knows.
    bool Open(const std::string& unitPath);
    AVFormatContext* Context() { return ic_; }

private:
    int fd_ = -1;
    AVIOContext* io_ = nullptr;
    AVFormatContext* ic_ = nullptr;
};
