#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bbroot.h"
#include "media_stream_site.h"

void MediaStreamSiteSetup(void)
{
    // GStreamer keeps the cache of its plugin scan here instead of the home.
    setenv("GST_REGISTRY", BBPath("/sim/gst-registry.bin").c_str(), 1);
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
    // Replaced whole, so a reader never sees half a URL.
    const std::string tmp = path + ".new";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    const bool ok = std::fprintf(f, "%s\n", url.c_str()) > 0;
    if (std::fclose(f) == 0 && ok)
        std::rename(tmp.c_str(), path.c_str());
    else
        ::unlink(tmp.c_str());
}
