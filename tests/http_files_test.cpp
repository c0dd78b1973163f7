// The API's file endpoints through curl, over a sandbox card with real
// recordings (H.264 in AVI, made with ffmpeg): the list with its JSON keys,
// information, downloads (whole and ranges) refused while recording and for
// any name outside the grammar, thumbnails of the first picture, deletion,
// bookmarks and the history databases.
#include <gtest/gtest.h>

#include <json-c/json.h>
#include <string>
#include <vector>
#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "history_db.h"
#include "http_fixture.h"
#include "record_net.h"
#include "thumbdb.h"

namespace {

using httptest::ApiTest;
using httptest::Reply;

// Drives the file endpoints with real HTTP requests against the recorder's server thread running
// in this process over a sandbox card. Each test places recordings on the card, sends requests
// through Get, and checks the status, headers and body as well as the files and log lines left
// behind. The recording state is shared with the server: the fixture sets it to stopped after
// login, and tests switch it back to recording to check refusals, mostly as their last step
// because it affects the requests that follow. Two helpers decode JPEG and gzip bodies so that
// content can be compared.
const char* const kInf1 = "20230101_120000_INF_1.avi";
const char* const kInf2 = "20230101_120100_INF_1.avi";
const char* const kInf3 = "20230102_080000_INF_1.avi";

// Center pixel of a JPEG as Y, U (Cb), V (Cr); false when it does not decode.
bool JpegCenter(const std::string& jpeg, int* y, int* u, int* v, int* width = nullptr)
{
    // A JPEG file is a single MJPEG packet, so the video decoder can open a thumbnail without a
    // container or demuxer.
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    // The chain stops at the first failure, so nothing is opened or filled on a null object.
    // av_new_packet also allocates the padding that the decoder needs behind the data, which the
    // string's own buffer does not promise.
    if (ctx && pkt && frame && avcodec_open2(ctx, codec, nullptr) == 0 &&
        av_new_packet(pkt, static_cast<int>(jpeg.size())) == 0) {
        memcpy(pkt->data, jpeg.data(), jpeg.size());
        if (avcodec_send_packet(ctx, pkt) == 0 && avcodec_receive_frame(ctx, frame) == 0) {
            // Rows are linesize bytes apart, which can be more than the width. The chroma planes
            // are read at half the coordinates, as 4:2:0 stores them: in a 160x90 picture the
            // centre is luma (80, 45) and chroma (40, 22).
            const int cx = frame->width / 2, cy = frame->height / 2;
            *y = frame->data[0][cy * frame->linesize[0] + cx];
            *u = frame->data[1][(cy / 2) * frame->linesize[1] + cx / 2];
            *v = frame->data[2][(cy / 2) * frame->linesize[2] + cx / 2];
            if (width) *width = frame->width;
            ok = true;
        }
    }
    // Reached on success and failure alike; these free functions accept null objects, so a partly
    // failed setup needs no separate path. The pixels were copied out above, before the frame
    // goes.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return ok;
}

// Unpacks one gzip stream in memory. A broken or truncated stream gives the text "gunzip failed",
// which matches no database content, so the caller's comparison fails instead of passing on
// partial data.
std::string Gunzip(const std::string& gz)
{
    z_stream z{};
    // 15 selects the largest window, 32 KB, and adding 16 makes zlib expect a gzip header and
    // trailer instead of its own format.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
    z.avail_in = static_cast<uInt>(gz.size());
    char buf[65536];
    int r;
    // Each round offers a fresh 64 KB buffer and appends only the part that was filled. The append
    // comes before the result is tested, so the last piece, delivered together with Z_STREAM_END,
    // is kept. Truncated input ends the loop with an error once no progress is possible.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (r == Z_OK);
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : "gunzip failed";
}

// Adds to the API fixture a logged-in session, a stopped recorder and ownership of parsed JSON
// trees.
class HttpFiles : public ApiTest {
protected:
    // The order matters: the base class starts the server and sets the state to recording, Login
    // needs the port found there, and only then is the state switched to stopped.
    void SetUp() override
    {
        ApiTest::SetUp();
        Login();
        RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);  // the phone stopped recording
    }
    // Parses a reply and keeps the root until TearDown, so tests may reuse their variable for the
    // next reply without leaking the first. Objects taken out of the tree are borrowed and must
    // not be released by the test. A body that is not JSON gives null.
    json_object* Json(const Reply& r)
    {
        json_object* j = json_tokener_parse(r.body.c_str());
        parsed_.push_back(j);
        return j;
    }
    void TearDown() override
    {
        // Releasing a root frees its whole tree; null entries from failed parses are harmless
        // here.
        for (json_object* j : parsed_) json_object_put(j);
        ApiTest::TearDown();
    }
    std::vector<json_object*> parsed_;
};

TEST_F(HttpFiles, TheListHoldsEachTypesRecordingsWithThePartsKeys)
{
    // Created out of order, so the sorted list checked below cannot come from creation order. The
    // names start with date and time, so sorting by name is also sorting by time.
    for (const char* n : {kInf3, kInf1, kInf2}) httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + n);
    httptest::MakeRecording(box_, "/mnt/mmc/EVENT/20230101_120030_EVT_1.avi");
    // Neither a file still being written, nor reserve files, nor strangers.
    box_.write("/mnt/mmc/INF/20230102_090000_INF_1.tmp", "x");
    box_.write("/mnt/mmc/INF/.KRQ_REC_RESERVED0001.SYS", "x");
    box_.write("/mnt/mmc/INF/notes.txt", "x");

    json_object* j = Json(Get("/getfilelist?type=0&thumb=0"));
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/INF");
    json_object* list = json_object_object_get(j, "list");
    // INF now holds six files; exactly three in the list proves that the .tmp, reserve and text
    // files were left out.
    ASSERT_EQ(json_object_array_length(list), 3u);
    const char* order[] = {kInf1, kInf2, kInf3};
    for (size_t i = 0; i < 3; ++i) {
        json_object* e = json_object_array_get_idx(list, i);
        EXPECT_STREQ(json_object_get_string(json_object_object_get(e, "filename")), order[i]);
        EXPECT_EQ(json_object_get_int(json_object_object_get(e, "thumbsize")), 0);
        EXPECT_STREQ(json_object_get_string(json_object_object_get(e, "thumbdata")), "NUL");
        // Exactly three keys, so an added key fails here as well as a missing one.
        EXPECT_EQ(json_object_object_length(e), 3);
    }

    // With thumbnails: the Base64 text of a JPEG and its length.
    j = Json(Get("/getfilelist?type=1&thumb=1"));
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/EVENT");
    list = json_object_object_get(j, "list");
    ASSERT_EQ(json_object_array_length(list), 1u);
    json_object* e = json_object_array_get_idx(list, 0);
    const std::string b64 = json_object_get_string(json_object_object_get(e, "thumbdata"));
    // thumbsize is the length of the Base64 text, not of the JPEG: 3000 picture bytes would be
    // reported as 4000.
    EXPECT_EQ(json_object_get_int(json_object_object_get(e, "thumbsize")), static_cast<int>(b64.size()));
    // The bytes FF D8 FF split into the 6-bit values 63, 61, 35, 63, which Base64 writes as
    // "/9j/".
    EXPECT_EQ(b64.compare(0, 4, "/9j/"), 0) << "Base64 of FF D8 FF";

    // Empty folders list nothing; the folders of types 2 and 3.
    j = Json(Get("/getfilelist?type=2&thumb=0"));
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/PARK");
    EXPECT_EQ(json_object_array_length(json_object_object_get(j, "list")), 0u);
    j = Json(Get("/getfilelist?type=3&thumb=0"));
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/USER");
}

TEST_F(HttpFiles, TheListRefusesUnknownTypesAndClearsItsBusyFlag)
{
    EXPECT_EQ(Get("/getfilelist?type=4&thumb=0").code, 400);
    EXPECT_NE(log_.Text().find("Not supported recmode: 4"), std::string::npos);
    // The fixture cleared this flag at the start; a refused request must not leave it set, or the
    // recorder would go on looking busy with a list.
    EXPECT_EQ(RECORD_NET_GetFileListBusy(), 0);
    EXPECT_EQ(Get("/getfilelist?thumb=0").code, 400);
    EXPECT_EQ(Get("/getfilelist?type=0").code, 400);
    EXPECT_EQ(RECORD_NET_GetFileListBusy(), 0);
}

TEST_F(HttpFiles, TheListWaitsForTheStopThenListsAnyway)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1);
    // Nothing in this test sets the state back to stopped, so the wait runs out. The list is then
    // served all the same, unlike a download, which is refused with 409 in this state.
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    json_object* j = Json(Get("/getfilelist?type=0&thumb=0"));
    EXPECT_NE(log_.Text().find("Waiting for recstop is timedout!"), std::string::npos);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(json_object_array_length(json_object_object_get(j, "list")), 1u);
}

TEST_F(HttpFiles, ADownloadIsTheRecordingsExactBytes)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1, 3.0);
    const std::string file = box_.read(std::string("/mnt/mmc/INF/") + kInf1);
    // Makes sure that the range 100-599 requested below lies inside the file.
    ASSERT_GT(file.size(), 1000u);
    const std::string target = std::string("/filedownload?path=/mnt/mmc/INF&name=") + kInf1;
    Reply r = Get(target);
    ASSERT_EQ(r.code, 200);
    // Compared as a bool so that a mismatch does not print the whole binary file.
    EXPECT_TRUE(r.body == file);
    EXPECT_EQ(r.Header("content-type"), "video/x-msvideo");
    EXPECT_EQ(r.Header("content-disposition"), std::string("attachment; filename=\"") + kInf1 + "\"");
    EXPECT_NE(log_.Text().find(std::string("[HTTP] filedownload (/mnt/mmc/INF/") + kInf1 + ")"), std::string::npos);

    // Both ends of an HTTP range are included: 599 - 100 + 1 = 500 bytes, which is the substr
    // length below.
    r = Get(target, {"-H", "Range: bytes=100-599"});
    EXPECT_EQ(r.code, 206);
    EXPECT_TRUE(r.body == file.substr(100, 500));
    EXPECT_EQ(r.Header("content-range"), "bytes 100-599/" + std::to_string(file.size()));
    // Offsets run from 0 to size - 1, so a range that starts at size is the first one that cannot
    // be satisfied.
    r = Get(target, {"-H", "Range: bytes=" + std::to_string(file.size()) + "-"});
    EXPECT_EQ(r.code, 416);
    // The path may end in a slash, as a folder.
    EXPECT_EQ(Get(std::string("/filedownload?path=/mnt/mmc/INF/&name=") + kInf1).code, 200);
    // A recording that is not there.
    EXPECT_EQ(Get(std::string("/filedownload?path=/mnt/mmc/INF&name=") + kInf2).code, 404);
}

TEST_F(HttpFiles, DownloadsWaitForTheRecordingToStop)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1);
    // Starting counts as recording: a download is refused before the first file is under way.
    for (int state : {RECORD_NET_STATE_RECORDING, RECORD_NET_STATE_STARTING}) {
        RECORD_NET_SetState(state);
        const Reply r = Get(std::string("/filedownload?path=/mnt/mmc/INF&name=") + kInf1);
        EXPECT_EQ(r.code, 409) << state;
        EXPECT_EQ(r.body, "{\"result\":-1}");
    }
    EXPECT_NE(log_.Text().find("Stop recording first!"), std::string::npos);
}

TEST_F(HttpFiles, NamesOutsideTheGrammarReachNoFile)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1);
    // The targets really exist, so a name that slipped through would return their text or delete
    // them, not just end in a 404. Both texts contain the word "secret", which the loop looks for
    // in each reply.
    box_.write("/mnt/mmc/INF/secret.txt", "card secret");
    box_.write("/mnt/userdata/setting.cfg", "unit secret");
    box_.write("/mnt/mmc/INF/20230101_120000_INF_1.tmp", "being written");
    // Covers climbing out of the folder, plain and percent-encoded, names that exist but are not
    // finished recordings, well-shaped names with a bad field, missing keys and bad folders. With
    // %00 the decoded name would read as a proper recording to code that stops at the first zero
    // byte.
    const char* queries[] = {
        "path=/mnt/mmc/INF&name=../../userdata/setting.cfg",
        "path=/mnt/mmc/INF&name=..%2F..%2Fuserdata%2Fsetting.cfg",
        "path=/mnt/mmc/INF&name=secret.txt",
        "path=/mnt/mmc/INF&name=20230101_120000_INF_1.tmp",
        "path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi/../secret.txt",
        "path=/mnt/mmc/INF&name=20231301_120000_INF_1.avi",
        "path=/mnt/mmc/INF&name=20230101_120000_XYZ_1.avi",
        "path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi%00.txt",
        "path=/mnt/mmc/INF&name="
        ".",
        "path=/mnt/mmc/INF&name=",
        "path=/mnt/mmc/INF",
        "path=/mnt/mmc/../userdata&name=20230101_120000_INF_1.avi",
        "path=/mnt/mmc/INF/..&name=20230101_120000_INF_1.avi",
        "path=/mnt/userdata&name=setting.cfg",
        "path=/mnt/mmc&name=20230101_120000_INF_1.avi",
        "path=/mnt/mmc/NOTAFOLDER&name=20230101_120000_INF_1.avi",
        "path=mnt/mmc/INF&name=20230101_120000_INF_1.avi",
        "name=20230101_120000_INF_1.avi",
    };
    for (const char* q : queries) {
        // Every query goes to all three endpoints, as each takes a path and a name. The recorder
        // is stopped here, so the 400 comes from the arguments and not from the recording state.
        for (const char* endpoint : {"/filedownload?", "/getfileinfo?", "/deletefile?"}) {
            const Reply r = Get(std::string(endpoint) + q);
            EXPECT_EQ(r.code, 400) << endpoint << q;
            EXPECT_EQ(r.body.find("secret"), std::string::npos) << endpoint << q;
        }
    }
    // One of the endpoints deletes, so the status alone is not enough: the files must have
    // survived.
    EXPECT_TRUE(box_.exists("/mnt/mmc/INF/secret.txt"));
    EXPECT_TRUE(box_.exists("/mnt/userdata/setting.cfg"));
    EXPECT_TRUE(box_.exists("/mnt/mmc/INF/20230101_120000_INF_1.tmp"));
    EXPECT_TRUE(box_.exists(std::string("/mnt/mmc/INF/") + kInf1));
    // Too long for the key's buffer counts as missing, never as a cut name.
    EXPECT_EQ(Get(std::string("/filedownload?path=/mnt/mmc/INF&name=") + kInf1 + std::string(60, 'x')).code, 400);
}

TEST_F(HttpFiles, TheThumbnailIsTheRecordingsFirstPicture)
{
    // At 10 frames per second the first three pictures, 0.3 s, are red and the remaining 0.7 s
    // blue. A thumbnail taken from later in the file would show the wrong colour; the second
    // recording has the colours swapped.
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1, 1.0, "red", "blue");
    httptest::MakeRecording(box_, std::string("/mnt/mmc/PARK/") + "20230101_130000_PRK_1.avi", 1.0, "blue", "red");
    Reply r = Get(std::string("/getthumbnail?name=") + kInf1);
    ASSERT_EQ(r.code, 200);
    EXPECT_EQ(r.Header("content-type"), "image/jpeg");
    EXPECT_EQ(r.Header("content-disposition"), "inline; filename=\"20230101_120000_INF_1.jpg\"");
    EXPECT_NE(log_.Text().find("No 'channel' value given! (Use '0' as default)"), std::string::npos);
    int y = 0, u = 0, v = 0, width = 0;
    ASSERT_TRUE(JpegCenter(r.body, &y, &u, &v, &width));
    EXPECT_EQ(width, THUMB_WIDTH);
    // Neutral chroma is 128. Pure red puts V near its upper end and U below the middle; blue does
    // the reverse, so the wide margins tolerate JPEG loss and scaling.
    EXPECT_GT(v, 200) << "red";
    EXPECT_LT(u, 128);
    // Kept in the card's thumbnail database for the next time.
    EXPECT_TRUE(box_.exists("/mnt/mmc/.thumb/20230101_120000_INF_1_0.jpg"));
    // Naming channel 0 must give the same bytes as leaving the channel out.
    EXPECT_TRUE(Get(std::string("/getthumbnail?channel=0&name=") + kInf1).body == r.body);

    // The request carries no folder, so the recording in PARK has to be found from its name alone.
    r = Get("/getthumbnail?channel=0&name=20230101_130000_PRK_1.avi");
    ASSERT_EQ(r.code, 200);
    ASSERT_TRUE(JpegCenter(r.body, &y, &u, &v));
    EXPECT_GT(u, 200) << "blue";

    // A snapshot's thumbnail is the snapshot made small.
    std::string out;
    // MakeRecording creates its folder itself, but the direct ffmpeg call below does not.
    box_.run("/bin/mkdir", {"-p", box_.path("/mnt/mmc/JPEG")}, &out);
    ASSERT_EQ(box_.run("/usr/bin/ffmpeg",
                       {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=640x360:d=0.1",
                        "-frames:v", "1", box_.path("/mnt/mmc/JPEG/20230101_120005_USR_1.jpg")},
                       &out),
              0)
        << out;
    r = Get("/getthumbnail?name=20230101_120005_USR_1.jpg");
    ASSERT_EQ(r.code, 200);
    ASSERT_TRUE(JpegCenter(r.body, &y, &u, &v, &width));
    EXPECT_EQ(width, THUMB_WIDTH);
    EXPECT_GT(v, 200);

    // No recording, no thumbnail; a bad channel; while recording.
    EXPECT_EQ(Get("/getthumbnail?name=20230101_140000_INF_1.avi").code, 404);
    EXPECT_NE(log_.Text().find("No thumbnail found for (20230101_140000_INF_1.avi)"), std::string::npos);
    EXPECT_EQ(Get(std::string("/getthumbnail?channel=12&name=") + kInf1).code, 400);
    EXPECT_EQ(Get("/getthumbnail?name=../INF").code, 400);
    // Set last, since from here on even a thumbnail that is already stored is refused.
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    EXPECT_EQ(Get(std::string("/getthumbnail?name=") + kInf1).code, 409);
}

TEST_F(HttpFiles, ThePipelinesThumbnailIsServedAsInserted)
{
    // The pipeline inserts the picture it captured while the file is written.
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf2, 1.0, "blue", "blue");
    int y, u, v;
    std::vector<uint8_t> red;
    {
        httptest::MakeRecording(box_, "/tmp/red.avi", 1.0, "red", "red");
        ASSERT_TRUE(ThumbFromRecording("/tmp/red.avi", &red));
    }
    // The entry points into the vector's memory, so red must outlive the insert. It carries the
    // .tmp name, while the request asks for .avi: the entry must be found regardless of the
    // extension.
    THUMB_DB_ENTRY e{red.data(), static_cast<int>(red.size()), "/mnt/mmc/INF/20230101_120100_INF_1.tmp", 0, 0, 0};
    ASSERT_EQ(thumb_db_insert(thumb_db_open("/mnt/mmc/INF"), &e), 0);
    // The recording was completed before the insert: the entry is current.
    const Reply r = Get(std::string("/getthumbnail?name=") + kInf2);
    ASSERT_EQ(r.code, 200);
    ASSERT_TRUE(JpegCenter(r.body, &y, &u, &v));
    EXPECT_GT(v, 200) << "the inserted picture, not one made from the file";
}

TEST_F(HttpFiles, FileInformationCountsTheTracks)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/USER/") + "20230101_120000_USR_1.avi");
    json_object* j = Json(Get("/getfileinfo?path=/mnt/mmc/USER&name=20230101_120000_USR_1.avi"));
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "path")), "/mnt/mmc/USER");
    EXPECT_STREQ(json_object_get_string(json_object_object_get(j, "name")), "20230101_120000_USR_1.avi");
    // Read as 64 bits, because a recording's size need not fit in an int.
    EXPECT_EQ(json_object_get_int64(json_object_object_get(j, "size")),
              static_cast<int64_t>(box_.read("/mnt/mmc/USER/20230101_120000_USR_1.avi").size()));
    EXPECT_EQ(json_object_get_int(json_object_object_get(j, "vtracks")), 1);

    EXPECT_EQ(Get("/getfileinfo?path=/mnt/mmc/USER&name=20230101_120001_USR_1.avi").code, 404);
    EXPECT_NE(log_.Text().find("No such file! (/mnt/mmc/USER/20230101_120001_USR_1.avi)"), std::string::npos);
    // The name passes the grammar and the file exists, but its content cannot be read as a
    // recording. That gives 500, apart from the 404 for a missing file and the 400 for a bad name.
    box_.write("/mnt/mmc/USER/20230101_120002_USR_1.avi", "not a recording");
    EXPECT_EQ(Get("/getfileinfo?path=/mnt/mmc/USER&name=20230101_120002_USR_1.avi").code, 500);
}

TEST_F(HttpFiles, DeletingRemovesTheFileAndItsThumbnailAndReportsFailures)
{
    httptest::MakeRecording(box_, std::string("/mnt/mmc/INF/") + kInf1);
    // Requesting the thumbnail stores it on the card, so the deletion below has an entry to
    // remove.
    ASSERT_EQ(Get(std::string("/getthumbnail?name=") + kInf1).code, 200);
    ASSERT_TRUE(box_.exists("/mnt/mmc/.thumb/20230101_120000_INF_1_0.jpg"));

    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    const std::string target = std::string("/deletefile?path=/mnt/mmc/INF&name=") + kInf1;
    EXPECT_EQ(Get(target).code, 409);
    EXPECT_NE(log_.Text().find("Recording Now! Stop recording first!"), std::string::npos);
    // The refusal must come before any removal, so the file is still there.
    EXPECT_TRUE(box_.exists(std::string("/mnt/mmc/INF/") + kInf1));

    RECORD_NET_SetState(RECORD_NET_STATE_STOPPED);
    EXPECT_EQ(Get(target).code, 200);
    EXPECT_FALSE(box_.exists(std::string("/mnt/mmc/INF/") + kInf1));
    EXPECT_FALSE(box_.exists("/mnt/mmc/.thumb/20230101_120000_INF_1_0.jpg"));
    // Deleting what is not there is a failure, and says so.
    EXPECT_EQ(Get(target).code, 404);
    EXPECT_NE(log_.Text().find(std::string("QOR_FileMan_DeleteFile (/mnt/mmc/INF, ") + kInf1 + ", 0) failed!"),
              std::string::npos);
}

TEST_F(HttpFiles, Bookmarks)
{
    // No recording was made in this test: the request is accepted on its path and name alone,
    // without the file being on the card.
    EXPECT_EQ(Get(std::string("/setbookmark?path=/mnt/mmc/INF&name=") + kInf1).code, 200);
    // The message reaches the supervisor's thread on its own time, so the test waits for it. Id
    // and payload are stored under one lock, so the payload can be read as soon as the id is seen.
    ASSERT_TRUE(bbtest::WaitFor([this] { return supervisor_->Saw(IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START); }));
    EXPECT_EQ(supervisor_->Payload(IPC_MSG_ID_TARSK_NETWORK_BOOKMARK_START), std::vector<uint8_t>(144, 0));
    EXPECT_EQ(Get("/setbookmark?path=/mnt/mmc/INF").code, 400);
    EXPECT_EQ(Get("/setbookmark?path=/etc&name=20230101_120000_INF_1.avi").code, 400);

    json_object* j = Json(Get("/getbookmarkstat"));
    ASSERT_NE(j, nullptr);
    for (const char* k : {"wholefiles", "bookmarks", "wholesize", "bookmarksize", "done", "cancel"}) {
        // Presence is checked first because json_object_get_int gives 0 for null, which would let
        // a missing key pass as a zero count.
        ASSERT_NE(json_object_object_get(j, k), nullptr) << k;
        EXPECT_EQ(json_object_get_int(json_object_object_get(j, k)), 0) << k;
    }
    EXPECT_EQ(Get("/bookmarkcancel").code, 200);
    EXPECT_EQ(Get("/deldrvrecdbrange?start=1&end=5").code, 200);
    EXPECT_EQ(Get("/deldrvrecdbrange?start=1").code, 400);

    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    for (const char* t : {"/getbookmarkstat", "/bookmarkcancel", "/deldrvrecdbrange?start=1&end=5",
                          "/setbookmark?path=/mnt/mmc/INF&name=20230101_120000_INF_1.avi"})
        EXPECT_EQ(Get(t).code, 409) << t;
}

TEST_F(HttpFiles, HistoryDatabasesComeGzipped)
{
    // As the supervisor writes them.
    HistoryResetForTest();
    const int32_t init[5] = {1, 4, 180, 0, 0};
    history_init(init);
    history_set_drive(1, 0, 0, 1);
    history_set_gps(1, 1, 54, 1, 3723.4567f, 12701.2345f, 1);
    ASSERT_EQ(history_data_setinfo(), 1);
    std::string bulk;
    // Each line is 30 bytes, so 20000 of them add 600000 bytes. That is far more than Gunzip's 64
    // KB buffer, so the reply has to unpack over several rounds.
    for (int i = 0; i < 20000; ++i) bulk += "2023-01-01 12:00:00 1 0 0 1 " + std::to_string(i % 7) + "\n";
    box_.write(HISTORY_DRIVE_DB, box_.read(HISTORY_DRIVE_DB) + bulk);

    for (const auto& c :
         {std::make_pair("/getdriverecord", HISTORY_DRIVE_DB), std::make_pair("/getgpsrecord", HISTORY_GPS_DB)}) {
        const Reply r = Get(c.first);
        ASSERT_EQ(r.code, 200) << c.first;
        EXPECT_EQ(r.Header("content-type"), "application/gzip");
        // The download is named after the database file without its folder, with .gz added.
        const std::string name = std::string(c.second).substr(std::string(c.second).rfind('/') + 1) + ".gz";
        EXPECT_EQ(r.Header("content-disposition"), "attachment; filename=\"" + name + "\"");
        EXPECT_TRUE(Gunzip(r.body) == box_.read(c.second)) << c.first;
    }
    // Repetitive text must shrink to under a quarter, here 150000 bytes; data merely wrapped in
    // gzip without compression would fail.
    EXPECT_LT(Get("/getdriverecord").body.size(), bulk.size() / 4) << "compressed";
    // The last digits differ from the values set above because they are stored as float:
    // 12701.2345 becomes 12701.234375, printed as 12701.2344, and 3723.4567 comes out as
    // 3723.4568.
    EXPECT_NE(box_.read(HISTORY_GPS_DB).find("1 1 54 1 3723.4568 12701.2344 1"), std::string::npos);
    EXPECT_TRUE(box_.read("/sim/calls.log").empty()) << "no shell, no mount";

    // Removed through its host path, so the next request finds no database and must answer 404
    // instead of an empty archive.
    std::remove(box_.path(HISTORY_GPS_DB).c_str());
    EXPECT_EQ(Get("/getgpsrecord").code, 404);
    RECORD_NET_SetState(RECORD_NET_STATE_RECORDING);
    EXPECT_EQ(Get("/getdriverecord").code, 409);
    HistoryResetForTest();
}

}  // namespace
