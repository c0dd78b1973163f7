// Reading and writing single pictures for the playback engine: opening a
// recording or a JPEG (unit paths), a decoder per video stream, the picture
// of a file at a time, and JPEG output.
#pragma once
#include <cstdint>
#include <string>

#include "player_compose.h"
#include "zevplayer.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;

namespace zevplayer {

// Opens a media file with its stream information; false when it is missing
// or no media file.
bool OpenInput(const std::string& unitPath, AVFormatContext** out);
// A decoder for the stream (one thread: pictures are small and a seek must
// show its first picture at once), or null.
AVCodecContext* OpenDecoder(const AVStream* stream);
// The first picture at or after ms of the file's first video stream (the
// last one when the file ends before), or null.
FrameRef DecodeAt(const std::string& unitPath, int64_t ms);
// Writes a BGRA picture as JPEG (quality 1..100) to the unit path.
bool WriteBgraJpeg(const uint8_t* bgra, int width, int height, int quality, const std::string& unitPath);
// The frame extraction request: the picture of src at ms, scaled, to dst.
int ExtractFrame(const ZEVPLAYER_FRAME_REQUEST& request);

}  // namespace zevplayer
