// The recorder program.
#include "bbroot.h"
#include "record.h"

int main(int argc, char** argv)
{
    BBRequireSandbox("quonta");
    return RecordMain(argc, argv);
}
