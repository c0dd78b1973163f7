/*
 * Wraps MediaFileInput in a C-style handle and sums up the streams libavformat finds. A handle
 * comes from QORReaderOpen, is passed to QORReaderGetInfo and ends in QORReaderClose, which
 * releases the file with it.
 */
#include "media_reader.h"

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "media_file_input.h"

struct QOR_READER {
    MediaFileInput input;
    // Borrowed from input, which frees it.
    AVFormatContext* ic = nullptr;
};

QOR_READER* QORReaderOpen(const char* path)
{
    if (!path || !*path) return nullptr;
    auto* r = new QOR_READER;
    if (!r->input.Open(path)) {
        delete r;
        return nullptr;
    }
    r->ic = r->input.Context();
    return r;
}

int QORReaderGetInfo(QOR_READER* reader, QOR_READER_INFO* info)
{
    if (!reader || !info) return -1;
    // Probing may read packets from the file, as some formats do not describe their streams fully
    // in the header. On failure *info is left untouched.
    if (avformat_find_stream_info(reader->ic, nullptr) < 0) return -1;
    *info = QOR_READER_INFO{0, 0, -1, 0, 0};
    for (unsigned i = 0; i < reader->ic->nb_streams; ++i) {
        const AVCodecParameters* par = reader->ic->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (info->vtracks++ == 0) {
                info->width = par->width;
                info->height = par->height;
            }
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++info->atracks;
        }
    }
    // Durations come in microseconds: 2500000 / 1000 gives 2500 ms. Without one, the -1 set above
    // stays.
    if (reader->ic->duration != AV_NOPTS_VALUE) info->durationMs = reader->ic->duration / (AV_TIME_BASE / 1000);
    return 0;
}

void QORReaderClose(QOR_READER* reader)
{
    delete reader;
}
