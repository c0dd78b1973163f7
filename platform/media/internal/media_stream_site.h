// Where the streaming server runs: on the unit the address of the stream's
// network interface; on a host 127.0.0.1 inside the sandbox, with the
// running stream's URL in BB_ROOT/sim/stream and GStreamer's registry cache
// in BB_ROOT/sim/gst-registry.bin (nothing is written to the host's home).
#pragma once
#include <string>

// Sets GStreamer's environment; called once, before gst_init.
void MediaStreamSiteSetup(void);
// The address to serve on for `interfaceName`. False when it has none.
bool MediaStreamSiteAddress(const std::string& interfaceName, std::string* address);
// The URL of the stream that runs now, "" when none does.
void MediaStreamSitePublish(const std::string& url);
