// Fault injection of the thumbnail reader: on the host, a fetch of a path
// listed (one unit path a line) in BB_ROOT/sim/thumb.fail fails as a
// recording without a picture would. A unit build lists nothing.
#pragma once

bool ThumbFileFaultListed(const char* unitPath);
