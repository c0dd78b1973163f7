// Where the HTTP server listens: port `configPort` of every address on the
// unit; in a sandbox the host's loopback only, on BB_HTTP_PORT (8080 when
// unset, 0 for any free one), and the port taken is written to
// sim/http_port for the tests and tools.
#pragma once
#include <netinet/in.h>

// Fills the address to bind and returns the port asked for.
int QorHttpListenAddress(int configPort, sockaddr_in* sa);
// The address for the log line.
const char* QorHttpListenName(void);
// The server listens on `port` / has stopped.
void QorHttpListening(int port);
void QorHttpStopped(void);
