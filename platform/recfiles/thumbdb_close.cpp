// Kept in a file of its own: the databases hold nothing open between calls,
// so closing them is only the promise that nothing is.
#include "thumbdb.h"

void thumb_db_close_all(void) {}
