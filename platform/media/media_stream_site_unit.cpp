/*
 * Runs no set-up and publishes nothing; the stream address comes from the named network interface.
 */
#include <string>

#include "media_stream_site.h"
#include "netif.h"

void MediaStreamSiteSetup(void) {}

bool MediaStreamSiteAddress(const std::string& interfaceName, std::string* address)
{
    return BBGetInterfaceAddress(interfaceName, address);
}

void MediaStreamSitePublish(const std::string&) {}
