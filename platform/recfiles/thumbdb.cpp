/*
 * Keeps JPEG thumbnails as plain files on a card and makes a missing or stale one from the
 * recording itself. A fetch reduces the name to a checked base, builds the entry path from it,
 * compares file times, then either reads the entry or decodes a picture and stores it. Inserting
 * and deleting go through the same base name and path, so all three meet at one file. The handles
 * carry only a mount point; the temporary-name counter is the one variable that changes between
 * calls.
 */
#include "thumbdb.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/base64.h>
}

#include "card_path.h"
#include "media_codec.h"
#include "media_file_input.h"
#include "record_file_name.h"
#include "trace.h"

struct THUMB_DB {
    const char* card;  // mount point
};

namespace {

constexpr const char* kModule = "thumbdb";
constexpr int kMaxPackets = 600;          // a first picture further in than this is not looked for
constexpr long kMaxEntryBytes = 1 << 20;  // a cached thumbnail larger than this is not one of ours

THUMB_DB g_card0{RECORD_CARD0_ROOT};
THUMB_DB g_card1{RECORD_CARD1_ROOT};
std::atomic<unsigned> g_tempSeq{0};

bool UnderCard1(const char* path)
{
    return path && BBCardMountOf(path) == RECORD_CARD1_ROOT;
}

// "…/20230101_120000_INF_1.avi" -> "20230101_120000_INF_1"; "" when the name
// is not a recording's, so nothing else ever lands in (or leaves) the folder.
std::string BaseName(const char* name)
{
    if (!name) return "";
    std::string n(name);
    const size_t slash = n.rfind('/');
    if (slash != std::string::npos) n = n.substr(slash + 1);
    const size_t dot = n.find('.');
    if (dot != std::string::npos) n = n.substr(0, dot);
    // The extension given is dropped and .avi put in its place for the check, so a name without
    // one, or ending in .jpg, passes as long as its stem parses.
    if (!RecordFileNameParse((n + ".avi").c_str())) return "";
    return n;
}

std::string EntryPath(const THUMB_DB* db, const std::string& base, int channel)
{
    return std::string(db->card) + "/" THUMB_DB_FOLDER "/" + base + "_" + std::to_string(channel) + ".jpg";
}

bool LooksLikeJpeg(const std::vector<uint8_t>& d)
{
    // Only the start and end markers are checked, which catches a file cut short; the size test
    // comes first so that the indexing stays in range.
    return d.size() > 4 && d[0] == 0xFF && d[1] == 0xD8 && d[d.size() - 2] == 0xFF && d[d.size() - 1] == 0xD9;
}

bool ReadEntry(const std::string& unitPath, std::vector<uint8_t>* out)
{
    std::string text;
    if (!BBCardReadFile(unitPath, &text, kMaxEntryBytes)) return false;
    std::vector<uint8_t> d(text.begin(), text.end());
    if (!LooksLikeJpeg(d)) return false;  // torn or foreign: make it again
    out->swap(d);
    return true;
}

// Replaces the entry whole: written beside it under a name of this thread's
// own, then renamed over it, no step following a link. A cache of what the
// card's files hold: it needs the one-piece replacement, not the flush.
bool WriteEntry(const THUMB_DB* db, const std::string& unitPath, const uint8_t* data, size_t size)
{
    if (BBCardMakeFolder(std::string(db->card) + "/" THUMB_DB_FOLDER) != 0) return false;
    const std::string tmp = unitPath + ".w" + std::to_string(::getpid()) + "_" + std::to_string(++g_tempSeq);
    const int fd = BBCardOpen(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, otherwise the loop could spin forever; a short
        // write just moves done on.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Closed even after a failed write, and a close error counts too, since it can report data
    // that never reached the file. The rename must wait for this.
    if (::close(fd) != 0) ok = false;
    if (ok && BBCardRename(tmp, unitPath) != 0) ok = false;
    if (!ok) BBCardUnlink(tmp);
    return ok;
}

bool ModTime(const std::string& unitPath, time_t* t)
{
    struct stat st;
    if (!BBCardRegularFile(unitPath, &st)) return false;
    *t = st.st_mtime;
    return true;
}

// The recording's unit path: in `folder` when given, else in the first
// card's recording folders. "" when not found.
std::string FindRecording(const char* folder, const std::string& name)
{
    time_t t;
    if (folder && *folder) {
        const std::string p = std::string(folder) + "/" + name;
        return ModTime(p, &t) ? p : "";
    }
    for (const char* f : {"INF", "EVENT", "PARK", "USER", "JPEG", "PEVENT", "BOOKMARK"}) {
        const std::string p = std::string(RECORD_CARD0_ROOT) + "/" + f + "/" + name;
        if (ModTime(p, &t)) return p;
    }
    return "";
}

}  // namespace

THUMB_DB* thumb_db_open(const char* path)
{
    return UnderCard1(path) ? &g_card1 : &g_card0;
}

int thumb_db_insert(THUMB_DB* db, const THUMB_DB_ENTRY* entry)
{
    // Channels stop at 9 because thumb_db_delete sweeps 0 to 9; an entry beyond that would be left
    // behind.
    if (!db || !entry || !entry->data || entry->size <= 0 || entry->channel < 0 || entry->channel > 9) return -1;
    const std::string base = BaseName(entry->path);
    if (base.empty()) return -1;
    std::vector<uint8_t> d(entry->data, entry->data + entry->size);
    if (!LooksLikeJpeg(d)) return -1;
    return WriteEntry(db, EntryPath(db, base, entry->channel), d.data(), d.size()) ? 0 : -1;
}

int thumb_db_delete(THUMB_DB* db, const char* name)
{
    if (!db) return 0;
    const std::string base = BaseName(name);
    if (base.empty()) return 0;
    int removed = 0;
    for (int ch = 0; ch <= 9; ++ch)
        if (BBCardUnlink(EntryPath(db, base, ch)) == 0) ++removed;
    return removed;
}

// Nothing stays open between calls, so there is nothing to close.
void thumb_db_close_all(void) {}

uint8_t* thumb_fetch_whatever(const char* folder, const char* name, int channel, int* size)
{
    if (size) *size = 0;
    if (!name || channel < 0 || channel > 9) return nullptr;
    const std::string base = BaseName(name);
    if (base.empty()) return nullptr;
    // Keeps the extension, which the search for the recording needs, while base has lost it.
    const std::string bare = std::strrchr(name, '/') ? std::strrchr(name, '/') + 1 : name;
    THUMB_DB* db = thumb_db_open(folder);
    const std::string entry = EntryPath(db, base, channel);
    const std::string recording = FindRecording(folder, bare);

    std::vector<uint8_t> jpeg;
    time_t entryTime = 0, recTime = 0;
    // An entry is good while the recording is no newer: entry time 100 serves a recording of time
    // 100, but one of 101 forces a remake. With the recording gone, the entry is still served.
    const bool fresh =
        ModTime(entry, &entryTime) && (recording.empty() || !ModTime(recording, &recTime) || recTime <= entryTime);
    if (!fresh || !ReadEntry(entry, &jpeg)) {
        jpeg.clear();
        if (recording.empty() || !ThumbFromRecording(recording, &jpeg)) return nullptr;
        // Failing to store costs only the cache: the picture in memory is still returned, and a
        // later fetch can make it again.
        if (!WriteEntry(db, entry, jpeg.data(), jpeg.size()))
            QOR_Trace(kModule, 1, "thumbnail of %s not kept: %s\n", bare.c_str(), std::strerror(errno));
    }
    auto* out = static_cast<uint8_t*>(std::malloc(jpeg.size()));
    if (!out) return nullptr;
    std::memcpy(out, jpeg.data(), jpeg.size());
    if (size) *size = static_cast<int>(jpeg.size());
    return out;
}

bool ThumbFromRecording(const std::string& unitPath, std::vector<uint8_t>* jpeg)
{
    MediaFileInput input;
    if (!input.Open(unitPath)) return false;
    AVFormatContext* ic = input.Context();
    bool ok = false;
    AVCodecContext* dec = nullptr;
    media::PacketPtr pkt(av_packet_alloc());
    media::FramePtr frame(av_frame_alloc());
    // One pass only: a break at any failed step leads to the common release below, which copes
    // with a decoder never allocated.
    do {
        if (!pkt || !frame || avformat_find_stream_info(ic, nullptr) < 0) break;
        const AVCodec* codec = nullptr;
        const int index = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (index < 0 || !codec) break;
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, ic->streams[index]->codecpar) < 0) break;
        if (avcodec_open2(dec, codec, nullptr) < 0) break;
        bool got = false;
        // Packets of every stream count towards the limit, audio included, so fewer than 600 may
        // reach the decoder.
        for (int i = 0; i < kMaxPackets && !got; ++i) {
            const int r = av_read_frame(ic, pkt.get());
            if (r < 0) {
                // A decoder may hold back its first picture until told the input has ended, as can
                // happen with a very short file; the null packet tells it so.
                avcodec_send_packet(dec, nullptr);  // drain what the decoder holds
                got = avcodec_receive_frame(dec, frame.get()) == 0;
                break;
            }
            if (pkt->stream_index == index && avcodec_send_packet(dec, pkt.get()) >= 0)
                got = avcodec_receive_frame(dec, frame.get()) == 0;
            av_packet_unref(pkt.get());
        }
        if (!got) break;
        ok = media::EncodeJpeg(frame.get(), THUMB_WIDTH, THUMB_HEIGHT, THUMB_QUALITY, jpeg);
    } while (false);
    avcodec_free_context(&dec);
    return ok;
}

std::string ThumbBase64(const uint8_t* data, size_t size)
{
    // Keeps the output length within the int that av_base64_encode takes: at the limit of
    // 1610612730 bytes AV_BASE64_SIZE gives 2147483641.
    if (!data || !size || size > (INT32_MAX / 4) * 3 - 3) return "";
    // Four bytes need 8 characters and a terminator, so 9 are reserved and the resize below drops
    // the last.
    std::string out(AV_BASE64_SIZE(size), '\0');
    if (!av_base64_encode(&out[0], static_cast<int>(out.size()), data, static_cast<int>(size))) return "";
    out.resize(std::strlen(out.c_str()));
    return out;
}
