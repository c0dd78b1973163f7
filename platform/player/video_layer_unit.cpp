// On the unit the maker's playback engine drives the display engine itself;
// this stand-in engine has no layer to draw on there.
#include "video_layer.h"

namespace zevplayer {

bool VideoLayerPanel(PanelSize*)
{
    return false;
}

bool VideoLayerWrite(const uint8_t*, int, int)
{
    return false;
}

bool VideoLayerWriteState(const std::string&)
{
    return false;
}

void VideoLayerClear() {}

}  // namespace zevplayer
