// The unit's touch calls are Debian's libts (linked by this library); the
// panel needs nothing else of its own here.
#include "touch_panel.h"
