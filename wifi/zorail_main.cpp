// zorail: the Wi-Fi link manager, started by the supervisor without arguments.
#include "zorail.h"

int main()
{
    return ZorailMain();
}
