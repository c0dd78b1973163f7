/*
 * Decides by file extension how a recording is tested. JPEG pictures are read whole into memory
 * and decoded. Other names go to the media reader, and AVI files must first pass a cheap
 * comparison of their header with the file size. Each helper opens the file itself and closes it
 * before returning, so no state is shared between the steps.
 */
#include "recording_check.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "bbroot.h"
#include "card_path.h"
#include "media_codec.h"
#include "media_reader.h"

namespace {

// Bounds the memory one picture can take, and keeps its size within the int that av_new_packet
// takes.
constexpr off_t kMaxPicture = 16 * 1024 * 1024;

std::string Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    std::string ext;
    // A dot in a folder name is no extension: "/a.b/file" gives an empty string, "/a.b/file.JPG"
    // gives "jpg".
    if (!dot || (slash && dot < slash)) return ext;
    for (const char* p = dot + 1; *p; ++p) ext += char(std::tolower(static_cast<unsigned char>(*p)));
    return ext;
}

// A file on a card is opened without following links, as every card file is.
int OpenUnitFile(const std::string& unitPath)
{
    return BBCardMountOf(unitPath).empty() ? open(BBPath(unitPath).c_str(), O_RDONLY | O_CLOEXEC)
                                           : BBCardOpen(unitPath, O_RDONLY);
}

bool ReadFile(const std::string& unitPath, std::vector<uint8_t>* data)
{
    const int fd = OpenUnitFile(unitPath);
    if (fd < 0) return false;
    struct stat st;
    // Empty files are refused here, so the decoder is not given a packet without data.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPicture;
    if (ok) {
        data->resize(size_t(st.st_size));
        size_t done = 0;
        // read may return less than asked, so the loop goes on until the size from fstat is
        // reached. A file that ends earlier fails.
        while (ok && done < data->size()) {
            const ssize_t n = read(fd, data->data() + done, data->size() - done);
            if (n <= 0) ok = false;
            done += n > 0 ? size_t(n) : 0;
        }
    }
    close(fd);
    return ok;
}

bool PictureDecodes(const std::string& unitPath)
{
    std::vector<uint8_t> jpeg;
    if (!ReadFile(unitPath, &jpeg)) return false;
    media::QuietFfmpegLog();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!codec) return false;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    media::PacketPtr packet{av_packet_alloc()};
    media::FramePtr picture{av_frame_alloc()};
    bool ok = decoder && packet && picture && avcodec_open2(decoder, codec, nullptr) == 0 &&
              av_new_packet(packet.get(), int(jpeg.size())) == 0;
    if (ok) {
        // The data is copied because the decoder may read past its end, and av_new_packet provides
        // the padding for that.
        std::memcpy(packet->data, jpeg.data(), jpeg.size());
        ok = avcodec_send_packet(decoder, packet.get()) == 0;
        // The null packet tells the decoder that no more input follows, so it hands out a picture
        // it might otherwise hold back.
        if (ok) avcodec_send_packet(decoder, nullptr);
        ok = ok && avcodec_receive_frame(decoder, picture.get()) == 0 && picture->width > 0 && picture->height > 0;
    }
    avcodec_free_context(&decoder);
    return ok;
}

// An AVI holds at least the bytes its RIFF header counts: a file cut short
// (a copy or a write that did not finish) does not.
bool AviComplete(const std::string& unitPath)
{
    const int fd = OpenUnitFile(unitPath);
    if (fd < 0) return false;
    uint8_t head[12];
    struct stat st;
    const bool read12 = read(fd, head, sizeof head) == ssize_t(sizeof head) && fstat(fd, &st) == 0;
    close(fd);
    if (!read12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "AVI ", 4) != 0) return false;
    // The size is stored little-endian: bytes 00 10 00 00 give 4096. Widening each byte to 64 bits
    // first keeps the shifts and the later addition from overflowing.
    const uint64_t riff =
        uint64_t(head[4]) | uint64_t(head[5]) << 8 | uint64_t(head[6]) << 16 | uint64_t(head[7]) << 24;
    // The count leaves out the 8 bytes of the tag and the size field, so 4096 needs a file of at
    // least 4104 bytes. Extra bytes at the end are accepted.
    return uint64_t(st.st_size) >= riff + 8;
}

bool VideoReadable(const char* unitPath)
{
    QOR_READER* reader = QORReaderOpen(unitPath);
    if (!reader) return false;
    QOR_READER_INFO info{};
    // An unknown length is reported as -1 and fails here, as does one below a millisecond, which
    // is rounded down to 0.
    const bool ok = QORReaderGetInfo(reader, &info) == 0 && info.vtracks >= 1 && info.durationMs > 0;
    QORReaderClose(reader);
    return ok;
}

}  // namespace

bool BBRecordingReadable(const char* unitPath)
{
    if (!unitPath || !*unitPath) return false;
    const std::string ext = Extension(unitPath);
    if (ext == "jpg" || ext == "jpeg") return PictureDecodes(unitPath);
    // An AVI cut short can still open and report a length from its header, so the size is checked
    // first.
    if (ext == "avi" && !AviComplete(unitPath)) return false;
    return VideoReadable(unitPath);
}
