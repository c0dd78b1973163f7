// sdquota: writes the card's storage split per recording type and bitrate to
// /mnt/mmc/sd_file_count_info.csv. No options.
#include "sdquota.h"

int main()
{
    return sdquota::SdQuotaRun();
}
