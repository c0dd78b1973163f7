/*
 * Offers the listener on all interfaces at the configured port; start and stop record nothing.
 */
#include <arpa/inet.h>

#include "qor_http_listen.h"

int QorHttpListenAddress(int configPort, sockaddr_in* sa)
{
    sa->sin_addr.s_addr = htonl(INADDR_ANY);
    return configPort;
}

const char* QorHttpListenName(void)
{
    return "*";
}

void QorHttpListening(int port)
{
    (void)port;
}

void QorHttpStopped(void) {}
