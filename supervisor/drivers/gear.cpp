#include "gear.h"

CGear::CGear(int id, const char* name)
{
    InitDriver(id, name, "BB_DEBUG_GEAR");
    Create();
}

CGear::~CGear()
{
    DrvDebug(2, "~%s\n", name_ ? name_ : "");
    StopThread();
}

int CGear::Create()
{
    pollInterval_ = 200;
    running_ = 1;
    first_ = 0;
    return 1;
}

int CGear::Destroy()
{
    // Joins only a thread that was started, and none ever is.
    StopThread();
    return 1;
}
