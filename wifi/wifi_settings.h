// Settings the link manager reads from the store.
#pragma once

#include "settings_access.h"

// The network time zone (an index into the store's zone list); the access
// point's lowest channel depends on it.
BB_SETTING_GETTER(GetNetTimeZoneSettingValue, SETTING_ID_NET_TIME_ZONE)
