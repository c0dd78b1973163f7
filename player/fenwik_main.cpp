// The player program.
#include "bbroot.h"
#include "player_control.h"

int main(int argc, char** argv)
{
    // Comes first, before PlayerMain sets up any of the player.
    BBRequireSandbox("fenwik");
    return PlayerMain(argc, argv);
}
