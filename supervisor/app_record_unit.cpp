#include "app_record.h"

// The unit keeps the time-outs its settings give.
void AppRecordTimeoutsFromEnvironment(void) {}
