// Downloads of the drive and GPS history databases, gzip-compressed in
// memory with zlib (no shell, no ramdisk).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "card_path.h"
#include "history_db.h"
#include "record_net.h"
#include "record_net_handlers.h"

namespace record_net {
namespace {

// Sends a history database as one gzip file built in memory. SendHistory waits for recording to
// stop, runs the database's sync function, checks the file and its size, has makezippedfile
// compress it, and answers with the result. The two endpoints at the end differ only in the
// database and sync function they pass in.
constexpr size_t kBlock = 524288;                   // read and compress 512 KiB at a time
// The compressed copy is held in memory whole, so this bounds what one request can take. A file of
// exactly 67108864 bytes still passes.
constexpr long long kLargestDatabase = 64ll << 20;  // more than this is not a history database of ours

// Compresses the database (unit path) into *out, gzip format, the fastest
// level. Returns the number of source bytes compressed, or -1.
long long makezippedfile(const std::string& source, std::vector<uint8_t>* out)
{
    const int fd = BBCardOpen(source, O_RDONLY);
    FILE* in = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!in) {
        // Once fdopen succeeds, the stream owns the descriptor and fclose closes both; only when
        // it fails must the descriptor be closed here.
        if (fd >= 0) ::close(fd);
        RECORD_NET_Trace(1, "src file open fail (%s)\n", source.c_str());
        return -1;
    }
    z_stream z{};
    // Adding 16 to the window size of 15 makes zlib write a gzip header and trailer, which the
    // ".gz" name promises.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        RECORD_NET_Trace(1, "out file open fail (%s)\n", "memory");
        std::fclose(in);
        return -1;
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(kBlock);
    } catch (const std::bad_alloc&) {
        RECORD_NET_Trace(1, "buffer alloc fail len(%d)\n", static_cast<int>(kBlock));
        deflateEnd(&z);
        std::fclose(in);
        return -1;
    }
    long long total = 0;
    bool ok = true;
    int flush = Z_NO_FLUSH;
    while (ok && flush != Z_FINISH) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0) RECORD_NET_Trace(2, "read len(%d)\n", static_cast<int>(n));
        // A short read means the end or an error. A file of 600000 bytes is read as 524288 and
        // then 75712, the second with Z_FINISH. One of exactly 524288 needs another read of 0
        // bytes, which still has to reach deflate to end the stream.
        if (n < buffer.size()) {
            if (std::ferror(in)) {
                ok = false;
                break;
            }
            RECORD_NET_Trace(2, "EOF\n");
            flush = Z_FINISH;
        }
        total += static_cast<long long>(n);
        z.next_in = buffer.data();
        z.avail_in = static_cast<uInt>(n);
        do {
            const size_t before = out->size();
            out->resize(before + kBlock / 4);
            // Set anew each round, because the resize may have moved the vector's memory.
            z.next_out = out->data() + before;
            z.avail_out = static_cast<uInt>(kBlock / 4);
            const int r = deflate(&z, flush);
            // Drops the unused tail: with 100000 of the 131072 bytes left over, 31072 stay. A
            // completely filled piece may mean more output is pending, so the loop goes round
            // again.
            out->resize(out->size() - z.avail_out);
            if (r == Z_STREAM_ERROR) {
                RECORD_NET_Trace(1, "gzopen write error rlen(%d) wlen(%d)\n", static_cast<int>(n), 0);
                ok = false;
                break;
            }
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::fclose(in);
    if (!ok) return -1;
    RECORD_NET_Trace(2, "zipped src(%s) dst (%s)\n", source.c_str(), "memory");
    return total;
}

int SendHistory(QOR_HTTP_CTX* ctx, const char* database, int (*sync)(void))
{
    if (RECORD_NET_GetState() != RECORD_NET_STATE_STOPPED && !WaitForStopped(30)) {
        RECORD_NET_Trace(1, "Stop recording first!\n");
        return Fail(ctx, RECORD_NET_HTTP_CONFLICT);
    }
    // Must come before the size check and the compression, so that both see the file as the sync
    // leaves it.
    sync();
    struct stat st;
    if (!BBCardRegularFile(database, &st)) {
        RECORD_NET_Trace(1, "No such file! (%s)\n", database);
        return Fail(ctx, RECORD_NET_HTTP_NOT_FOUND);
    }
    RECORD_NET_Trace(2, "db filepath(%s) size(%lld)\n", database, static_cast<long long>(st.st_size));
    if (st.st_size > kLargestDatabase) {
        RECORD_NET_Trace(1, "db filepath(%s) is too large to send\n", database);
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    std::vector<uint8_t> data;
    // An empty database gives 0 and is refused with 500 too, although its gzip data would not be
    // empty.
    if (makezippedfile(database, &data) <= 0) {
        RECORD_NET_Trace(2, "makezippedfile() makes no data!\n");
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    RECORD_NET_Trace(2, "send data(%x) size(%d)\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(data.data())),
                     static_cast<int>(data.size()));
    std::string name(database);
    // "/x/y.db" becomes "y.db.gz". Without a slash, rfind gives npos, the sum wraps to 0 and the
    // whole name is kept.
    name = name.substr(name.rfind('/') + 1) + ".gz";
    if (QOR_HttpCtxRespondZip(ctx, data.data(), static_cast<int>(data.size()), name.c_str()) != 0) {
        RECORD_NET_Trace(2, "QOR_HttpCtxRespondZip fail\n");
        return Fail(ctx, RECORD_NET_HTTP_SERVER_ERROR);
    }
    return 0;
}

}  // namespace

// ServesHead lists this path and the next, so a HEAD also goes through the wait, the sync and the
// whole compression.
int getdriverecordDB(QOR_HTTP_CTX* ctx)
{
    return SendHistory(ctx, HISTORY_DRIVE_DB, history_sync_drive);
}
int getgpsrecordDB(QOR_HTTP_CTX* ctx)
{
    return SendHistory(ctx, HISTORY_GPS_DB, history_sync_gps);
}

}  // namespace record_net
