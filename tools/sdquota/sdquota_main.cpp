// sdquota: writes the card's storage split per recording type and bitrate to
// /mnt/mmc/sd_file_count_info.csv. No options.
#include "bbroot.h"
#include "sdquota.h"

int main()
{
    BBRequireSandbox("sdquota");
    return sdquota::SdQuotaRun();
}
