// Operations of recorder modules that are not in the tree yet, in the reduced
// form the recorder runs with until they come. This is the recorder's one
// file of them: each goes from record_interim.cpp (and its declaration to
// the module's header) when its module defines it.
#pragma once

// The phone's stream server, started with a recording (nothing to start yet).
int RECORD_NET_StreamStart(void);
