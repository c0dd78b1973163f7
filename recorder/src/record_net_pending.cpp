// Endpoints of the path table this build does not serve yet: live view and
// recorded-video streaming. Each refuses cleanly (501) and touches nothing;
// an endpoint's own file replaces its line here.
#include "record_net_handlers.h"

namespace record_net {
namespace {

int NotAvailable(QOR_HTTP_CTX* ctx, const char* name)
{
    RECORD_NET_Trace(1, "%s is not available\n", name);
    return Fail(ctx, RECORD_NET_HTTP_NOT_AVAILABLE);
}

}  // namespace

#define RECORD_NET_NOT_AVAILABLE(NAME)   \
    int NAME(QOR_HTTP_CTX* ctx)          \
    {                                    \
        return NotAvailable(ctx, #NAME); \
    }

RECORD_NET_NOT_AVAILABLE(changevtrack)
RECORD_NET_NOT_AVAILABLE(startrecordvod)
RECORD_NET_NOT_AVAILABLE(stoprecordvod)
RECORD_NET_NOT_AVAILABLE(startliveview)
RECORD_NET_NOT_AVAILABLE(stopliveview)
RECORD_NET_NOT_AVAILABLE(changeliveview)

#undef RECORD_NET_NOT_AVAILABLE

}  // namespace record_net
