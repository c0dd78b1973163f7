// zorail: the Wi-Fi link manager, started by the supervisor without arguments.
#include "bbroot.h"
#include "zorail.h"

int main()
{
    BBRequireSandbox("zorail");
    return ZorailMain();
}
