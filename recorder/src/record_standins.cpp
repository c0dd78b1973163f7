// Stand-ins for recorder modules that come later (see record_standins.h). They
// are deliberately small: enough for the record state machine to drive the
// pipeline through its modes.
#include "record_standins.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bbclock.h"
#include "bbroot.h"
#include "board_io.h"
#include "record.h"
#include "record_pzr.h"
#include "record_report.h"

// Weak, so that the full implementation of any of these, once linked in,
// takes the place of its stand-in.
#define STANDIN __attribute__((weak))

// ---------------------------------------------------------------------------
// Network side.

STANDIN int RECORD_NET_StreamStart(void)
{
    return 0;
}
