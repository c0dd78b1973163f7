/*
 * Gives libavformat a file through custom read and seek callbacks on a descriptor that the object
 * owns. Open builds the chain in order: descriptor, I/O buffer and context, then format context.
 * When a step fails, what was built stays in the members for the destructor, which takes it down
 * in reverse.
 */
#include "media_file_input.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "card_path.h"
#include "media_codec.h"

namespace {

constexpr int kBufferSize = 64 * 1024;

int ReadPacket(void* opaque, uint8_t* buf, int size)
{
    const int fd = *static_cast<int*>(opaque);
    for (;;) {
        const ssize_t n = ::read(fd, buf, static_cast<size_t>(size));
        if (n > 0) return static_cast<int>(n);
        // libavformat expects an error code at the end of the file, not a count of 0.
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t Seek(void* opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int*>(opaque);
    // A size query must not move the file position, so it is answered from fstat.
    if (whence == AVSEEK_SIZE) {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
    }
    const off_t r = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return r < 0 ? AVERROR(errno) : static_cast<int64_t>(r);
}

}  // namespace

MediaFileInput::~MediaFileInput()
{
    // With custom I/O this call leaves io_ alone, so it is freed separately below.
    avformat_close_input(&ic_);
    // The buffer is freed through the context because libavformat may have replaced the one
    // allocated in Open.
    if (io_) av_freep(&io_->buffer);
    avio_context_free(&io_);
    if (fd_ >= 0) ::close(fd_);
}

bool MediaFileInput::Open(const std::string& unitPath)
{
    // One object serves one file: once a descriptor is held, even after a failed Open, further
    // calls are refused.
    if (fd_ >= 0 || unitPath.empty()) return false;
    media::QuietFfmpegLog();
    fd_ = BBCardMountOf(unitPath).empty() ? ::open(BBPath(unitPath).c_str(), O_RDONLY | O_CLOEXEC)
                                          : BBCardOpen(unitPath, O_RDONLY);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return false;
    // The callbacks keep a pointer to fd_ itself, so the object must stay at its address.
    io_ = avio_alloc_context(buffer, kBufferSize, 0, &fd_, ReadPacket, nullptr, Seek);
    if (!io_) {
        av_free(buffer);
        return false;
    }
    ic_ = avformat_alloc_context();
    if (!ic_) return false;
    ic_->pb = io_;
    ic_->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name only helps the format probe; nothing opens it.
    if (avformat_open_input(&ic_, unitPath.c_str(), nullptr, nullptr) < 0) return false;  // frees ic_
    return true;
}
