/*
 * Serves H.264 over RTSP through GStreamer to one admitted client address, from live encoded
 * packets or from a recorded file. Commands run on a private GLib loop thread that owns the
 * server, its mount and its connections, while the caller waits. Each client gets its own
 * pipeline: live packets are pushed into it from the capture side, and a recorded file is paced
 * into it by a reader thread per client. A mutex guards the client lists and the stream kind, and
 * atomics carry the channel, track and key frame requests across threads.
 */
#include "media_stream.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

#include "media_codec.h"
#include "media_stream_site.h"
#include "trace.h"

namespace media {

namespace {

const char* const kModule = "ZEVBB";
// Queued for a client beyond this, it loses frames up to the next key frame.
constexpr guint64 kMaxQueuedBytes = 1 << 20;
// After the end of a recorded file, the client has this long for the last
// packets and the goodbye before its connection is closed.
constexpr guint kVodCloseDelayMs = 1000;

// SourceOf finds the source by the name src, and the RTSP server finds the payloader by the name
// pay0. Pushed buffers carry no timestamps, so the source stamps them itself. With block=false and
// no byte limit a push never waits, which is why PushLive watches the queue level.
// config-interval=-1 repeats the parameter sets with every IDR frame, so a client that joins late
// can decode.
const char* const kLaunch =
    "( appsrc name=src is-live=true do-timestamp=true format=time block=false max-bytes=0 "
    "caps=\"video/x-h264,stream-format=(string)byte-stream,alignment=(string)au\" "
    "! rtph264pay name=pay0 pt=96 config-interval=-1 )";

bool gGstReady = false;
std::once_flag gGstOnce;

// GLib's own locks are futexes that ThreadSanitizer does not see: what is
// handed to another thread through GLib (a call on the loop, a signal's or a
// source's data) passes this fence on both sides as well.
std::mutex gHandOff;
// The critical section is empty on purpose: the unlock on the giving side comes before the lock on
// the taking side, and that gives the order.
void Fence()
{
    std::lock_guard<std::mutex> lock(gHandOff);
}

// Tries once per process and remembers the outcome, so a failed start is not repeated by later
// calls.
bool GstReady()
{
    std::call_once(gGstOnce, [] {
        // Has to come before gst_init_check, so that the site's setup is in place when GStreamer
        // starts.
        StreamEnvironmentPrepare();
        GError* err = nullptr;
        if (!gst_init_check(nullptr, nullptr, &err)) {
            QOR_Trace(kModule, -1, "stream: GStreamer does not start (%s)\n", err ? err->message : "?");
            if (err) g_error_free(err);
            return;
        }
        // Looked up now so that a missing plug-in refuses the stream here, not later when a
        // client's pipeline is built.
        for (const char* element : {"appsrc", "rtph264pay"}) {
            GstElementFactory* f = gst_element_factory_find(element);
            if (!f) {
                QOR_Trace(kModule, -1, "stream: GStreamer has no %s\n", element);
                return;
            }
            gst_object_unref(f);
        }
        gGstReady = true;
    });
    return gGstReady;
}

// The control block's text fields have a fixed size and may fill it without a terminating zero, so
// the length is bounded by the field.
std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A mount name that is one plain path segment.
bool MountValid(const std::string& m)
{
    if (m.empty()) return false;
    for (char c : m)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
    // Dots are allowed inside a name, so these two need their own test: "cam.1" passes, ".." does
    // not.
    return m != "." && m != "..";
}

// The video streams of a file that the stream can carry (H.264).
std::vector<int> VideoTracks(AVFormatContext* fc)
{
    // Holds stream indices in file order. Track numbers elsewhere are positions in this list
    // counted from one: with H.264 in streams 1 and 3, track 2 means stream 3.
    std::vector<int> out;
    for (unsigned i = 0; i < fc->nb_streams; ++i) {
        const AVCodecParameters* p = fc->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && p->codec_id == AV_CODEC_ID_H264) out.push_back(static_cast<int>(i));
    }
    return out;
}

}  // namespace

void StreamEnvironmentPrepare()
{
    static std::once_flag once;
    std::call_once(once, [] { MediaStreamSiteSetup(); });
}

// ---------------------------------------------------------------------------

struct StreamServer::Impl : std::enable_shared_from_this<StreamServer::Impl> {
    // A live client: its source, whether it waits for a key frame and
    // whether its source played at the last frame.
    struct LiveSink {
        // Both pointers own a reference, which Release gives back.
        GstRTSPMedia* media;
        GstAppSrc* src;
        bool waitKey;
        bool playing;
    };
    // A recorded-video client: its source and reader thread.
    struct VodSession {
        // Both pointers own a reference. The reader thread uses them until it ends, so it is
        // joined before they are released.
        GstRTSPMedia* media = nullptr;
        GstAppSrc* src = nullptr;
        // A copy, so the reader does not depend on vodPath, which a later start overwrites.
        std::string path;
        std::thread thread;
        std::mutex m;
        std::condition_variable cv;
        // Guarded by this session's m. Setting it and notifying cv cuts the reader's waits short.
        bool stop = false;
    };
    // The admitted address, shared with the clients' request handlers, which
    // may outlive the server.
    struct Gate {
        std::mutex m;
        // Empty means that nobody is admitted.
        std::string admitted;
    };

    // Points to the flag in the owning StreamServer, which lets PushLive leave without taking the
    // lock.
    std::atomic<bool>* liveOn = nullptr;

    // Main loop.
    GMainContext* ctx = nullptr;
    // Also the mark of a started server: non-null from Start until the end of Shutdown.
    GMainLoop* loop = nullptr;
    std::thread thread;

    // Loop thread only.
    GstRTSPServer* server = nullptr;
    // Our own reference to the listening source, kept so that DropServer can take it off the loop.
    GSource* source = nullptr;
    std::string address;
    int port = 0;
    std::string mountPath;
    int videoTracks = 0;  // of the recorded file being streamed

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    // Shared with the capture thread, the reader threads and the server's
    // own threads.
    std::mutex m;
    int kind = 0;  // 0 none, ZEVBB_STREAM_LIVE, ZEVBB_STREAM_VOD
    std::string vodPath;
    std::vector<LiveSink> live;
    std::vector<std::unique_ptr<VodSession>> vod;
    // Counts from zero, whereas vodTrack counts from one.
    std::atomic<int> liveChannel{0};
    // One bit per channel, set when a client needs a key frame and cleared by TakeKeyRequest.
    std::atomic<uint32_t> keyRequests{0};
    std::atomic<int> vodTrack{1};

    bool Started() const { return loop != nullptr; }

    bool Start()
    {
        if (loop) return true;
        if (!GstReady()) return false;
        // Context and loop exist before the thread does, so a call queued right after Start simply
        // waits until the loop runs.
        ctx = g_main_context_new();
        loop = g_main_loop_new(ctx, FALSE);
        thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "StreamServer");
            g_main_context_push_thread_default(ctx);
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(ctx);
        });
        return true;
    }

    // The order matters: streams and server are taken down on the loop thread that owns them, then
    // the loop ends, and only after the join are loop and context released.
    void Shutdown()
    {
        if (!loop) return;
        // Waiting for this call also proves that the loop is running. A quit that came before
        // g_main_loop_run would be lost, and the join would hang.
        RunOnLoop([this] {
            StopStream();
            DropServer();
        });
        g_main_loop_quit(loop);
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(ctx);
        loop = nullptr;
        ctx = nullptr;
    }

    // Runs fn on the loop thread and waits for it.
    void RunOnLoop(const std::function<void()>& fn)
    {
        // Lives on the caller's stack, which holds because the caller does not return before done
        // is set.
        struct Call {
            const std::function<void()>* fn;
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
        } call;
        call.fn = &fn;
        Fence();
        // Called on the loop thread itself, GLib runs the function at once, so the wait below
        // finds done already set and does not deadlock.
        g_main_context_invoke_full(
            ctx, G_PRIORITY_DEFAULT,
            +[](gpointer p) -> gboolean {
                Fence();
                auto* c = static_cast<Call*>(p);
                (*c->fn)();
                std::lock_guard<std::mutex> lock(c->m);
                c->done = true;
                // Notified with the lock held: otherwise the waiter could return and destroy the
                // condition variable while it is still in use.
                c->cv.notify_all();
                return G_SOURCE_REMOVE;
            },
            &call, nullptr);
        std::unique_lock<std::mutex> lock(call.m);
        call.cv.wait(lock, [&] { return call.done; });
    }

    // A heap copy of a weak reference for a signal's user data.
    gpointer WeakData()
    {
        // Weak, so that a signal handler does not keep Impl alive. Each connection gets its own
        // copy, which FreeWeak deletes together with the closure.
        auto* weak = new std::weak_ptr<Impl>(shared_from_this());
        Fence();
        return weak;
    }
    static void FreeWeak(gpointer p, GClosure*)
    {
        Fence();
        delete static_cast<std::weak_ptr<Impl>*>(p);
    }
    // Null once Impl is gone. Otherwise the returned pointer keeps it alive for as long as the
    // handler works with it.
    static std::shared_ptr<Impl> Lock(gpointer p)
    {
        Fence();
        return static_cast<std::weak_ptr<Impl>*>(p)->lock();
    }

    // -----------------------------------------------------------------------
    // Server (loop thread).

    bool EnsureServer(const std::string& addr, int wantedPort)
    {
        // A restart on the same address and port keeps the listening socket. Any other address or
        // port closes the old server first.
        if (server && addr == address && wantedPort == port) return true;
        DropServer();
        server = gst_rtsp_server_new();
        // The clients' connections are served on this loop too (no client
        // threads): a client is closed here, and only the thread that reads
        // its connection may close it.
        GstRTSPThreadPool* pool = gst_rtsp_server_get_thread_pool(server);
        gst_rtsp_thread_pool_set_max_threads(pool, 0);
        g_object_unref(pool);
        gst_rtsp_server_set_address(server, addr.c_str());
        gst_rtsp_server_set_service(server, std::to_string(wantedPort).c_str());
        // A bare pointer is enough here, because Shutdown drops the server while Impl still
        // exists.
        g_signal_connect(server, "client-connected", G_CALLBACK(OnClientConnected), this);
        GError* err = nullptr;
        source = gst_rtsp_server_create_source(server, nullptr, &err);
        if (!source) {
            QOR_Trace(kModule, -1, "stream: cannot serve on %s:%d (%s)\n", addr.c_str(), wantedPort,
                      err ? err->message : "?");
            if (err) g_error_free(err);
            // With server back at null, and address and port already cleared by DropServer, the
            // next start tries afresh.
            g_object_unref(server);
            server = nullptr;
            return false;
        }
        g_source_attach(source, ctx);
        address = addr;
        port = wantedPort;
        return true;
    }

    void DropServer()
    {
        if (!server) return;
        // Clients are closed while the server can still list them. After that the listening source
        // leaves the loop, and the server goes last.
        CloseClients(nullptr);
        g_source_destroy(source);
        g_source_unref(source);
        source = nullptr;
        g_object_unref(server);
        server = nullptr;
        port = 0;
        address.clear();
    }

    // Closes the clients playing `media`, or every client for null.
    void CloseClients(GstRTSPMedia* media)
    {
        if (!server) return;
        GList* kept = gst_rtsp_server_client_filter(
            server,
            +[](GstRTSPServer*, GstRTSPClient* client, gpointer data) -> GstRTSPFilterResult {
                // No media given: every client goes.
                if (!data) return GST_RTSP_FILTER_REMOVE;
                bool plays = false;
                struct Find {
                    gpointer media;
                    bool* plays;
                } find{data, &plays};
                // The inner filters serve only as a search through the client's sessions and their
                // media. They keep everything they visit and report a match through plays.
                GList* none = gst_rtsp_client_session_filter(
                    client,
                    +[](GstRTSPClient*, GstRTSPSession* session, gpointer f) -> GstRTSPFilterResult {
                        GList* n = gst_rtsp_session_filter(
                            session,
                            +[](GstRTSPSession*, GstRTSPSessionMedia* sm, gpointer f2) -> GstRTSPFilterResult {
                                auto* fd = static_cast<Find*>(f2);
                                if (gst_rtsp_session_media_get_media(sm) == fd->media) *fd->plays = true;
                                return GST_RTSP_FILTER_KEEP;
                            },
                            f);
                        g_list_free(n);
                        return GST_RTSP_FILTER_KEEP;
                    },
                    &find);
                g_list_free(none);
                return plays ? GST_RTSP_FILTER_REMOVE : GST_RTSP_FILTER_KEEP;
            },
            media);
        // The filters list only objects that a callback asks to reference. None does, so these
        // lists are empty.
        g_list_free(kept);
    }

    // Works from the gate attached to the client, not from Impl, so it still answers when the
    // server object is gone. The addresses are compared as text, so the configured one must be
    // written the way the connection reports it.
    static bool Admitted(GstRTSPClient* client, std::string* ip)
    {
        Fence();
        auto* gate = static_cast<std::shared_ptr<Gate>*>(g_object_get_data(G_OBJECT(client), "bb-gate"));
        GstRTSPConnection* conn = gst_rtsp_client_get_connection(client);
        const gchar* addr = conn ? gst_rtsp_connection_get_ip(conn) : nullptr;
        *ip = addr ? addr : "?";
        // A client whose address cannot be told is refused, and the trace shows it as "?".
        if (!gate || !addr) return false;
        bool admitted;
        {
            std::lock_guard<std::mutex> lock((*gate)->m);
            admitted = !(*gate)->admitted.empty() && (*gate)->admitted == addr;
        }
        Fence();  // before the client's end frees the gate
        return admitted;
    }

    // A client whose address is not the admitted one is let go at once; a
    // request it gets in before that is refused (403).
    static void OnClientConnected(GstRTSPServer*, GstRTSPClient* client, gpointer data)
    {
        Fence();
        auto* self = static_cast<Impl*>(data);
        // The client owns this copy of the shared pointer and frees it at its own end.
        g_object_set_data_full(G_OBJECT(client), "bb-gate", new std::shared_ptr<Gate>(self->gate), [](gpointer p) {
            Fence();
            delete static_cast<std::shared_ptr<Gate>*>(p);
        });
        Fence();
        // Checked for each request and not only on connecting, because the admitted address can
        // change or be cleared while a connection is open.
        for (const char* request : {"pre-describe-request", "pre-setup-request", "pre-play-request",
                                    "pre-announce-request", "pre-record-request"})
            g_signal_connect(client, request, G_CALLBACK(OnRequest), nullptr);
        std::string ip;
        if (Admitted(client, &ip)) return;
        QOR_Trace(kModule, 1, "stream: client %s refused\n", ip.c_str());
        // Closed once the server has taken it in.
        GSource* idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            +[](gpointer p) -> gboolean {
                gst_rtsp_client_close(static_cast<GstRTSPClient*>(p));
                return G_SOURCE_REMOVE;
            },
            g_object_ref(client), g_object_unref);
        // The context keeps the source until it has run, and the source's reference keeps the
        // client alive until then.
        g_source_attach(idle, self->ctx);
        g_source_unref(idle);
    }

    static GstRTSPStatusCode OnRequest(GstRTSPClient* client, GstRTSPContext*, gpointer)
    {
        std::string ip;
        if (Admitted(client, &ip)) return GST_RTSP_STS_OK;
        QOR_Trace(kModule, 1, "stream: request of client %s refused\n", ip.c_str());
        return GST_RTSP_STS_FORBIDDEN;
    }

    // -----------------------------------------------------------------------
    // Streams (loop thread).

    int StartStream(int newKind, const ZEVBB_STREAM_CONTROL& c, int channels)
    {
        // Comes before the checks, so even a start that is refused ends the previous stream.
        StopStream();  // a start replaces what runs
        const std::string mount = Text(c.mount, sizeof c.mount);
        const std::string client = Text(c.client, sizeof c.client);
        const std::string iface = Text(c.interface, sizeof c.interface);
        if (client.empty()) {
            QOR_Trace(kModule, -1, "stream: no client address, refused\n");
            return -1;
        }
        if (!MountValid(mount)) {
            QOR_Trace(kModule, -1, "stream: mount '%s' refused\n", mount.c_str());
            return -1;
        }
        if (c.port <= 0 || c.port > 65535) {
            QOR_Trace(kModule, -1, "stream: port %d refused\n", c.port);
            return -1;
        }
        std::string vodFile;
        int tracks = 0;
        if (newKind == ZEVBB_STREAM_LIVE) {
            if (channels <= 0) {
                QOR_Trace(kModule, -1, "stream: live without capture, refused\n");
                return -1;
            }
            // The index counts from zero; the trace shows it from one.
            if (c.liveIndex < 0 || c.liveIndex >= channels) {
                QOR_Trace(kModule, -1, "stream: live channel %d missing\n", c.liveIndex + 1);
                return -1;
            }
        } else {
            vodFile = Text(c.vodFile, sizeof c.vodFile);
            // Opened here only to count the tracks. Each client's reader opens the file again for
            // itself.
            AVFormatContext* fc = OpenMediaFile(vodFile);
            if (fc) {
                tracks = static_cast<int>(VideoTracks(fc).size());
                avformat_close_input(&fc);
            }
            // Also covers a file that could not be opened, as tracks is then still 0.
            if (tracks == 0) {
                QOR_Trace(kModule, -1, "stream: %s has no H.264 video to stream\n", vodFile.c_str());
                return -1;
            }
        }
        std::string addr;
        if (!MediaStreamSiteAddress(iface, &addr)) {
            QOR_Trace(kModule, -1, "stream: interface '%s' has no address\n", iface.c_str());
            return -1;
        }
        if (!EnsureServer(addr, c.port)) return -1;

        GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
        gst_rtsp_media_factory_set_launch(factory, kLaunch);
        // Not shared: each client has its own pipeline, and so its own queue and its own position
        // in a recorded file.
        gst_rtsp_media_factory_set_shared(factory, FALSE);
        gst_rtsp_media_factory_set_protocols(
            factory, static_cast<GstRTSPLowerTrans>(GST_RTSP_LOWER_TRANS_UDP | GST_RTSP_LOWER_TRANS_TCP));
        g_signal_connect_data(factory, "media-configure",
                              newKind == ZEVBB_STREAM_LIVE ? G_CALLBACK(OnLiveConfigure) : G_CALLBACK(OnVodConfigure),
                              WeakData(), FreeWeak, GConnectFlags(0));
        {
            // The gate, kind, path and track are all set before the factory is mounted, so the
            // first client to reach the mount finds them complete.
            std::lock_guard<std::mutex> lock(gate->m);
            gate->admitted = client;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            kind = newKind;
            vodPath = vodFile;
        }
        videoTracks = tracks;
        if (newKind == ZEVBB_STREAM_LIVE) {
            liveChannel = c.liveIndex;
            liveOn->store(true);
        } else {
            // A start falls back to the first track where Change would ignore the request: asking
            // for track 5 of a file with two plays track 1.
            vodTrack = c.vodChannelOrTrack >= 1 && c.vodChannelOrTrack <= tracks ? c.vodChannelOrTrack : 1;
        }
        mountPath = "/" + mount;
        GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
        gst_rtsp_mount_points_add_factory(mounts, mountPath.c_str(), factory);  // takes the factory
        g_object_unref(mounts);
        const std::string url = "rtsp://" + addr + ":" + std::to_string(c.port) + mountPath;
        MediaStreamSitePublish(url);
        QOR_Trace(kModule, 1, "stream: %s %s for %s\n", newKind == ZEVBB_STREAM_LIVE ? "live" : "recorded video",
                  url.c_str(), client.c_str());
        return 0;
    }

    // Also called when nothing runs, in which case it finds empty lists and publishes nothing. It
    // must run on the loop thread because it closes clients.
    void StopStream()
    {
        if (server && !mountPath.empty()) {
            GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
            // The mount goes before the clients, so that a closed client cannot come back and get
            // new media from it.
            gst_rtsp_mount_points_remove_factory(mounts, mountPath.c_str());
            g_object_unref(mounts);
            CloseClients(nullptr);
        }
        liveOn->store(false);
        std::vector<LiveSink> oldLive;
        std::vector<std::unique_ptr<VodSession>> oldVod;
        int was;
        {
            std::lock_guard<std::mutex> lock(m);
            was = kind;
            kind = 0;
            // Entries are taken out under the lock but released after it. EndSession joins a
            // thread, and holding m for that long would stall PushLive and any OnUnprepared that
            // needs it.
            oldLive.swap(live);
            oldVod.swap(vod);
        }
        {
            std::lock_guard<std::mutex> lock(gate->m);
            gate->admitted.clear();
        }
        for (LiveSink& s : oldLive) Release(s.media, s.src);
        for (auto& s : oldVod) EndSession(*s);
        // Withdraws the published URL only if a stream had actually been set up.
        if (was) {
            QOR_Trace(kModule, 1, "stream: %s stopped\n", mountPath.c_str());
            MediaStreamSitePublish("");
        }
        mountPath.clear();
    }

    void Release(GstRTSPMedia* media, GstAppSrc* src)
    {
        // Disconnected first, so that the end of this media no longer reaches OnUnprepared. The
        // two references dropped next are those taken in SourceOf and TakeMedia.
        g_signal_handlers_disconnect_matched(media, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(OnUnprepared), nullptr);
        gst_object_unref(src);
        g_object_unref(media);
    }

    void EndSession(VodSession& s)
    {
        {
            // Set under the lock, so the reader cannot miss it between testing stop and going to
            // sleep.
            std::lock_guard<std::mutex> lock(s.m);
            s.stop = true;
        }
        s.cv.notify_all();
        // The reader pushes into src up to its last step, so the references may be dropped only
        // after the join.
        if (s.thread.joinable()) s.thread.join();
        Release(s.media, s.src);
    }

    int Change(const ZEVBB_STREAM_CONTROL& c, int channels)
    {
        int running;
        {
            std::lock_guard<std::mutex> lock(m);
            running = kind;
        }
        if (running == ZEVBB_STREAM_LIVE) {
            // A channel or track that does not exist leaves the running stream as it is and still
            // returns 0.
            if (c.liveIndex < 0 || c.liveIndex >= channels) {
                QOR_Trace(kModule, 1, "stream: live channel %d missing, ignored\n", c.liveIndex + 1);
                return 0;
            }
            std::lock_guard<std::mutex> lock(m);
            liveChannel = c.liveIndex;
            // Frames of the new channel refer to pictures these clients never received, so each
            // must wait for a key frame, which is requested at once.
            for (LiveSink& s : live) s.waitKey = true;
            keyRequests |= 1u << c.liveIndex;
            QOR_Trace(kModule, 1, "stream: live channel %d\n", c.liveIndex + 1);
        } else if (running == ZEVBB_STREAM_VOD) {
            if (c.vodChannelOrTrack < 1 || c.vodChannelOrTrack > videoTracks) {
                QOR_Trace(kModule, 1, "stream: video track %d missing, ignored\n", c.vodChannelOrTrack);
                return 0;
            }
            // The readers compare this with their own track after every packet they read, so no
            // notification is needed.
            vodTrack = c.vodChannelOrTrack;
            QOR_Trace(kModule, 1, "stream: video track %d\n", c.vodChannelOrTrack);
        } else {
            QOR_Trace(kModule, 1, "stream: nothing to change\n");
        }
        return 0;
    }

    // -----------------------------------------------------------------------
    // Clients' media (on the server's threads).

    // Whether a client's source plays on its pipeline's clock. The source
    // stamps a buffer with the running time when it is pushed: one pushed
    // before (while the client's media is still being set up) would carry
    // the clock's absolute time, and the sinks would hold it, and every
    // buffer behind it, for as long.
    static bool SourcePlaying(GstAppSrc* src)
    {
        GstElement* e = GST_ELEMENT(src);
        // State and clock are changed by other threads, and the object lock lets both be read
        // together.
        GST_OBJECT_LOCK(e);
        const bool playing = GST_STATE(e) == GST_STATE_PLAYING && GST_ELEMENT_CLOCK(e) != nullptr;
        GST_OBJECT_UNLOCK(e);
        return playing;
    }

    // Returns a reference that the caller must drop, or null. The reference to the bin is needed
    // only for the search.
    static GstAppSrc* SourceOf(GstRTSPMedia* media)
    {
        GstElement* bin = gst_rtsp_media_get_element(media);
        GstElement* src = bin ? gst_bin_get_by_name(GST_BIN(bin), "src") : nullptr;
        if (bin) gst_object_unref(bin);
        return src ? GST_APP_SRC(src) : nullptr;
    }

    // A client's new media: its source, with a reference to the media and a
    // watch for its end. Null when the server is gone or the media has none.
    static std::shared_ptr<Impl> TakeMedia(GstRTSPMedia* media, gpointer data, GstAppSrc** src)
    {
        auto self = Lock(data);
        *src = SourceOf(media);
        if (!self || !*src) {
            // The caller gets null and will not use src, so its reference is returned here.
            if (*src) gst_object_unref(*src);
            return nullptr;
        }
        // Held for as long as the client is in one of the lists, and dropped by Release.
        g_object_ref(media);
        g_signal_connect_data(media, "unprepared", G_CALLBACK(OnUnprepared), self->WeakData(), FreeWeak,
                              GConnectFlags(0));
        return self;
    }

    static void OnLiveConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
    {
        GstAppSrc* src = nullptr;
        auto self = TakeMedia(media, data, &src);
        if (!self) return;
        std::lock_guard<std::mutex> lock(self->m);
        // Its key frame is asked for once its source plays (PushLive).
        self->live.push_back(LiveSink{media, src, true, false});
    }

    static void OnVodConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
    {
        GstAppSrc* src = nullptr;
        auto self = TakeMedia(media, data, &src);
        if (!self) return;
        auto s = std::make_unique<VodSession>();
        s->media = media;
        s->src = src;
        // The thread keeps a bare pointer to its session. It stays valid because EndSession joins
        // the thread before the session is destroyed, and moving the unique_ptr into the list does
        // not move the session.
        VodSession* raw = s.get();
        std::lock_guard<std::mutex> lock(self->m);
        s->path = self->vodPath;
        // The reader holds Impl only weakly, so a long file does not keep a finished server alive.
        std::weak_ptr<Impl> weak = self;
        s->thread = std::thread([weak, raw] {
            pthread_setname_np(pthread_self(), "StreamVod");
            Read(weak, raw);
        });
        self->vod.push_back(std::move(s));
    }

    // A client's media is done (its client left or was closed).
    static void OnUnprepared(GstRTSPMedia* media, gpointer data)
    {
        auto self = Lock(data);
        if (!self) return;
        std::unique_ptr<VodSession> ended;
        bool liveEnded = false;
        GstAppSrc* liveSrc = nullptr;
        {
            // Whoever takes an entry out of its list also releases it. StopStream does so by
            // swapping the lists, so each entry is released once, whichever comes first.
            std::lock_guard<std::mutex> lock(self->m);
            for (auto it = self->live.begin(); it != self->live.end(); ++it) {
                if (it->media != media) continue;
                liveSrc = it->src;
                self->live.erase(it);
                liveEnded = true;
                break;
            }
            for (auto it = self->vod.begin(); it != self->vod.end(); ++it) {
                if ((*it)->media != media) continue;
                ended = std::move(*it);
                self->vod.erase(it);
                break;
            }
        }
        // Outside the lock, because EndSession waits for the reader thread.
        if (liveEnded) self->Release(media, liveSrc);
        if (ended) self->EndSession(*ended);
    }

    // The reader of one recorded-video client: the file's video track at its
    // own timestamps, then the end of the stream.
    static void Read(const std::weak_ptr<Impl>& weak, VodSession* s)
    {
        AVFormatContext* fc = OpenMediaFile(s->path);
        std::vector<int> tracks = fc ? VideoTracks(fc) : std::vector<int>{};
        if (tracks.empty()) {
            QOR_Trace(kModule, -1, "stream: %s cannot be read\n", s->path.c_str());
            if (fc) avformat_close_input(&fc);
            // Ends the stream for the client, which would otherwise wait for frames that never
            // come.
            gst_app_src_end_of_stream(s->src);
            return;
        }
        // Packets in the avcC form are turned into a byte stream.
        std::vector<AVBSFContext*> bsf(fc->nb_streams, nullptr);
        for (int t : tracks) {
            const AVCodecParameters* p = fc->streams[t]->codecpar;
            // avcC extradata begins with version byte 1, while byte-stream extradata begins with
            // the zeros of a start code. The source's caps promise a byte stream.
            if (p->extradata_size > 0 && p->extradata[0] == 1) {
                const AVBitStreamFilter* f = av_bsf_get_by_name("h264_mp4toannexb");
                if (f && av_bsf_alloc(f, &bsf[t]) == 0) {
                    avcodec_parameters_copy(bsf[t]->par_in, p);
                    bsf[t]->time_base_in = fc->streams[t]->time_base;
                    if (av_bsf_init(bsf[t]) < 0) av_bsf_free(&bsf[t]);
                }
            }
        }
        // The file's time starts when the client's source plays.
        {
            // Polled every 10 ms, because nothing notifies cv when the source starts playing. Only
            // the end of the session does.
            std::unique_lock<std::mutex> lock(s->m);
            while (!s->stop && !SourcePlaying(s->src)) s->cv.wait_for(lock, std::chrono::milliseconds(10));
        }
        // Held just long enough to read the track, so the reader does not prolong the life of
        // Impl.
        auto self = weak.lock();
        int track = self ? self->vodTrack.load() : 1;
        self.reset();
        // A track number beyond this file's list falls back to its first track.
        int current = tracks[static_cast<size_t>(track - 1 < static_cast<int>(tracks.size()) ? track - 1 : 0)];
        bool waitKey = true;
        int64_t firstUs = AV_NOPTS_VALUE, lastUs = AV_NOPTS_VALUE;
        std::chrono::steady_clock::time_point start;
        AVPacket* pkt = av_packet_alloc();
        AVPacket* out = av_packet_alloc();
        int64_t sent = 0;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s->m);
                if (s->stop) break;
            }
            if (av_read_frame(fc, pkt) < 0) break;
            if (auto now = weak.lock()) {
                const int want = now->vodTrack.load();
                // A switch takes effect with the packet just read, and sending resumes at a key
                // frame of the new track.
                if (want != track && want >= 1 && want <= static_cast<int>(tracks.size())) {
                    track = want;
                    current = tracks[static_cast<size_t>(want - 1)];
                    waitKey = true;
                }
            }
            if (pkt->stream_index != current || (waitKey && !(pkt->flags & AV_PKT_FLAG_KEY))) {
                av_packet_unref(pkt);
                continue;
            }
            const AVStream* st = fc->streams[current];
            const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            // In a time base of 1/90000, a timestamp of 180000 becomes 2,000,000 microseconds.
            const int64_t us = ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts, st->time_base, AVRational{1, 1000000});
            // If 4,000,000 was the last time sent, a key frame at 3,900,000 is skipped and one at
            // 4,100,000 is taken. This is tested only while waiting, so presentation times that
            // step back within a track, as with reordered frames, still pass.
            if (waitKey && lastUs != AV_NOPTS_VALUE && us <= lastUs) {
                // A new track goes on after the time already sent.
                av_packet_unref(pkt);
                continue;
            }
            waitKey = false;
            lastUs = us;
            // The first packet sent sets the zero of the clock: if it lies at 10 s it goes out at
            // once, and one at 10.04 s follows 40 ms later.
            if (firstUs == AV_NOPTS_VALUE) {
                firstUs = us;
                start = std::chrono::steady_clock::now();
            }
            // A time before the first one counts as due immediately.
            const auto due = start + std::chrono::microseconds(us > firstUs ? us - firstUs : 0);
            {
                std::unique_lock<std::mutex> lock(s->m);
                // Sleeps until the packet is due but returns early when the session is stopped.
                // The lock is released again before anything is pushed.
                s->cv.wait_until(lock, due, [&] { return s->stop; });
                if (s->stop) {
                    av_packet_unref(pkt);
                    break;
                }
            }
            AVBSFContext* f = bsf[static_cast<size_t>(current)];
            if (f) {
                // On success the filter takes over the packet's data; on failure it stays here and
                // has to be released.
                if (av_bsf_send_packet(f, pkt) < 0) {
                    av_packet_unref(pkt);
                    continue;
                }
                // One packet in may give none or several out, so the filter is drained each time.
                while (av_bsf_receive_packet(f, out) == 0) {
                    gst_app_src_push_buffer(s->src, gst_buffer_new_memdup(out->data, static_cast<gsize>(out->size)));
                    av_packet_unref(out);
                    ++sent;
                }
            } else {
                // The buffer gets its own copy of the data, so the packet can be released right
                // away.
                gst_app_src_push_buffer(s->src, gst_buffer_new_memdup(pkt->data, static_cast<gsize>(pkt->size)));
                av_packet_unref(pkt);
                ++sent;
            }
        }
        av_packet_free(&pkt);
        av_packet_free(&out);
        for (AVBSFContext*& f : bsf) av_bsf_free(&f);
        avformat_close_input(&fc);
        gst_app_src_end_of_stream(s->src);
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(s->m);
            stopped = s->stop;
        }
        // On a stop, EndSession is already waiting for this thread and the client is being dealt
        // with, so no closing timer is needed.
        if (stopped) return;
        QOR_Trace(kModule, 1, "stream: end of %s (%lld frames)\n", s->path.c_str(), static_cast<long long>(sent));
        // The client is let go once the last packets have left.
        auto owner = weak.lock();
        // Keeps Impl, and with it ctx, alive until the timer is attached.
        if (!owner) return;
        struct Close {
            std::weak_ptr<Impl> impl;
            GstRTSPMedia* media;
        };
        // The session may be gone when the timer fires. The extra reference also keeps the media's
        // address from being reused, so comparing pointers in CloseClients cannot hit another
        // client.
        auto* close = new Close{weak, static_cast<GstRTSPMedia*>(g_object_ref(s->media))};
        Fence();
        GSource* timer = g_timeout_source_new(kVodCloseDelayMs);
        g_source_set_callback(
            timer,
            +[](gpointer p) -> gboolean {
                Fence();
                auto* c = static_cast<Close*>(p);
                // Runs on the loop thread, the only one that may close a client.
                if (auto impl = c->impl.lock()) impl->CloseClients(c->media);
                return G_SOURCE_REMOVE;
            },
            close,
            +[](gpointer p) {
                Fence();
                auto* c = static_cast<Close*>(p);
                g_object_unref(c->media);
                delete c;
            });
        g_source_attach(timer, owner->ctx);
        g_source_unref(timer);
    }
};

// ---------------------------------------------------------------------------

StreamServer::StreamServer() : impl_(std::make_shared<Impl>())
{
    impl_->liveOn = &liveOn_;
}

StreamServer::~StreamServer()
{
    // Done here explicitly, since a handler may still hold Impl for a moment. The loop thread has
    // to be finished before liveOn_, which Impl points to, goes away.
    impl_->Shutdown();
}

// Returns 0 or -1 once the loop thread has carried out the command, so it blocks for that long.
// The loop is started by the first valid live or recorded start.
int StreamServer::Control(const ZEVBB_STREAM_CONTROL& c, int channels)
{
    const int command = c.command;
    if (command == ZEVBB_STREAM_LIVE || command == ZEVBB_STREAM_VOD) {
        // Only the two starts look at the protocol; change and stop ignore the field.
        if (c.protocol != 1) {
            QOR_Trace(kModule, -1, "protocol %d not offered\n", c.protocol);
            return -1;
        }
    } else if (command != ZEVBB_STREAM_CHANGE && command != ZEVBB_STREAM_STOP) {
        QOR_Trace(kModule, -1, "stream: unknown command %d\n", command);
        return -1;
    }
    if (!impl_->Started()) {
        if (command == ZEVBB_STREAM_STOP || command == ZEVBB_STREAM_CHANGE) return 0;  // nothing runs
        if (!impl_->Start()) return -1;
    }
    int result = 0;
    // Capturing by reference works because RunOnLoop returns only after the function has finished.
    impl_->RunOnLoop([&] {
        if (command == ZEVBB_STREAM_STOP)
            impl_->StopStream();
        else if (command == ZEVBB_STREAM_CHANGE)
            result = impl_->Change(c, channels);
        else
            result = impl_->StartStream(command, c, channels);
    });
    return result;
}

void StreamServer::PushLive(int channel, const AVPacket* packet)
{
    // A quick way out for each packet while nothing is live. The relaxed read is only a hint: the
    // list read under m decides who gets the frame.
    if (!liveOn_.load(std::memory_order_relaxed)) return;
    Impl& s = *impl_;
    if (channel != s.liveChannel.load()) return;
    const bool key = packet->flags & AV_PKT_FLAG_KEY;
    std::lock_guard<std::mutex> lock(s.m);
    for (Impl::LiveSink& sink : s.live) {
        if (!Impl::SourcePlaying(sink.src)) {
            // A source that stops playing is treated as new when it plays again, so it restarts at
            // a key frame.
            sink.playing = false;
            continue;
        }
        if (!sink.playing) {
            // It starts (or goes on) at a key frame asked for now.
            sink.playing = true;
            // If this very packet is a key frame the client can start with it, and no request is
            // needed.
            if (!key) {
                sink.waitKey = true;
                s.keyRequests |= 1u << channel;
            }
        }
        if (sink.waitKey && !key) continue;
        // Tested before the push, so the queue can exceed 1 MiB by one packet. Key frames are
        // dropped here too, each asking for another.
        if (gst_app_src_get_current_level_bytes(sink.src) > kMaxQueuedBytes) {
            // This client is behind: it picks up again at a key frame.
            if (!sink.waitKey) QOR_Trace(kModule, 1, "stream: a client is behind, frames dropped\n");
            sink.waitKey = true;
            s.keyRequests |= 1u << channel;
            continue;
        }
        sink.waitKey = false;
        gst_app_src_push_buffer(sink.src, gst_buffer_new_memdup(packet->data, static_cast<gsize>(packet->size)));
    }
}

// Hands out each pending request once. Channels are limited to the 32 bits of the mask, and a
// larger shift would be undefined.
bool StreamServer::TakeKeyRequest(int channel)
{
    if (channel < 0 || channel >= 32) return false;
    const uint32_t bit = 1u << channel;
    // A plain read first, so that the usual case without a request costs no atomic write.
    if (!(impl_->keyRequests.load(std::memory_order_relaxed) & bit)) return false;
    // The old value tells whether this call cleared the bit, so two simultaneous callers cannot
    // both get true.
    return impl_->keyRequests.fetch_and(~bit) & bit;
}

void StreamServer::CaptureStopped()
{
    // The flag is raised only by a stream start on the loop, so past this test the loop that
    // RunOnLoop needs exists.
    if (!liveOn_.load()) return;
    impl_->RunOnLoop([this] {
        int running;
        {
            std::lock_guard<std::mutex> lock(impl_->m);
            // Read again on the loop thread, because a command may have replaced the live stream
            // in the meantime, and a recorded one does not depend on capture.
            running = impl_->kind;
        }
        if (running == ZEVBB_STREAM_LIVE) impl_->StopStream();
    });
}

// Counts clients from the moment their media is configured, including those whose source does not
// play yet.
int StreamServer::LiveClients()
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return static_cast<int>(impl_->live.size());
}

}  // namespace media
