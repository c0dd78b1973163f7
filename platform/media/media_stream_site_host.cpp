#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbroot.h"
#include "file_write.h"
#include "media_stream_site.h"

void MediaStreamSiteSetup(void)
{
    // GStreamer keeps the cache of its plugin scan here instead of the home,
    // and sees only the plugins the streaming server uses (the RTP payloader
    // and session, appsrc and appsink, UDP, queues): a scan of the few is
    // quick, so it runs in this process instead of a forked scanner.
    setenv("GST_REGISTRY", BBPath("/sim/gst-registry.bin").c_str(), 1);
    const std::string plugins = BBPath("/sim/gst-plugins");
    ::mkdir(plugins.c_str(), 0755);
    for (const char* name :
         {"libgstcoreelements.so", "libgstapp.so", "libgstrtp.so", "libgstrtpmanager.so", "libgstudp.so"}) {
        const std::string link = plugins + "/" + name;
        if (::access(link.c_str(), F_OK) != 0)
            if (::symlink((std::string(BB_GST_PLUGIN_DIR) + "/" + name).c_str(), link.c_str()) != 0) continue;
    }
    setenv("GST_PLUGIN_SYSTEM_PATH_1_0", plugins.c_str(), 1);
    setenv("GST_PLUGIN_PATH_1_0", "", 1);
    setenv("GST_REGISTRY_FORK", "no", 1);
}

bool MediaStreamSiteAddress(const std::string&, std::string* address)
{
    // The host's own interfaces are never used: the loopback only.
    *address = "127.0.0.1";
    return true;
}

void MediaStreamSitePublish(const std::string& url)
{
    const std::string path = BBPath("/sim/stream");
    if (url.empty()) {
        ::unlink(path.c_str());
        return;
    }
    // Replaced whole, so a reader never sees half a URL; only the tests and
    // tools read it, so it need not reach the disk.
    BBReplaceOptions sim;
    sim.durable = false;
    BBReplaceFile(path, url + "\n", sim);
}
