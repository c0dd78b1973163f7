/*
 * Answers no for every path without reading a fault list.
 */
#include "thumb_file_fault.h"

bool ThumbFileFaultListed(const char*)
{
    return false;
}
