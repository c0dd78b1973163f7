/*
 * Supplies a stream start that does nothing and returns 0.
 */
#include "record_interim.h"

int RECORD_NET_StreamStart(void)
{
    return 0;
}
