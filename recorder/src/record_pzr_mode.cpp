// Pipeline layer: stopping the pipeline, motion detection and the user-data
// track.
#include <cmath>
#include <cstring>
#include <sys/time.h>

#include "record.h"
#include "record_pzr.h"
#include "record_report.h"
#include "record_standins.h"
#include "thumbdb.h"

int Stop(void) {
    RECORD_PZR_Log(3, "Stop - Start(%d)\n", RECORD_PZR_IsFastStop());
    const int ret = ZEVBB_Stop(RECORD_PZR_Handle(), 0);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_Stop failed ret(%d)\n", ret);
    thumb_db_close_all();
    RECORD_PZR_Log(3, "Stop - End(%d)\n", ret);
    return ret;
}

int RECORD_PZR_FastStop(int mode) {
    RECORD_PZR_SetFastStop(1);
    const int ret = ZEVBB_Stop(RECORD_PZR_Handle(), mode);
    if (ret != 0) RECORD_PZR_Log(-1, "ZEVBB_FastStop failed ret(%d)\n", ret);
    RECORD_PZR_Log(-1, "\33[33mRECORD_PZR_FastStop DONE\33[0m\n");
    return ret;
}

int Set_MD_Param(QUONTA_MOTION motion) {
    RECORD_VIDEO_PARAM* v = recordVRParam.video;
    RECORD_PZR_Log(3, "Set_MD_Param - Start. Ch0:%d/%d/%d\n", motion.frontMotionSense, motion.frontMotionParam[0],
                   motion.frontMotionParam[1]);
    for (int i = 0; i < 3; ++i)
        RECORD_PZR_Log(3, "Set_MD_Param - Start. Rear%d:%d/%d/%d\n", i, motion.rearMotionSense[i],
                       motion.rearMotionParam[i][0], motion.rearMotionParam[i][1]);
    v[0].mdParam1 = motion.frontMotionParam[0];
    v[0].mdParam2 = motion.frontMotionParam[1];
    for (int k = 1; k < 4; ++k) {
        v[k].mdParam1 = motion.rearMotionParam[k - 1][0];
        v[k].mdParam2 = motion.rearMotionParam[k - 1][1];
    }
    for (int i = 0; i < 4; ++i) {
        RECORD_PZR_Log(3, "recordVRParam.video[i].mdParam1 = %d\n", v[i].mdParam1);
        RECORD_PZR_Log(3, "recordVRParam.video[i].mdParam2 = %d\n", v[i].mdParam2);
    }
    RECORD_PZR_Log(3, "Set_MD_Param - End\n");
    return 1;
}

int MD_Start(void) {
    RECORD_PZR_Log(3, "MD_Start - Start\n");
    ZEVBB_ADAS_CONTROL c;
    memset(&c, 0, sizeof(c));
    for (int ch = 0; ch < 4; ++ch) {
        uint8_t* e = c.bytes + ZEVBB_ADAS_MOTION_OFFSET + ch * ZEVBB_ADAS_MOTION_ENTRY;
        const int32_t threshold = recordVRParam.video[ch].mdParam1, ten = 10;
        e[0] = 1;
        memcpy(e + 4, &threshold, 4);
        memcpy(e + 8, &ten, 4);
    }
    const int ret = ZEVBB_AdasControl(RECORD_PZR_Handle(), &c);
    if (ret != 0) RECORD_PZR_Log(-1, "QORVR_MD_Start failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "MD_Start - End(%d)\n", ret);
    return ret;
}

int MD_Stop(void) {
    RECORD_PZR_Log(3, "MD_Stop - Start\n");
    ZEVBB_ADAS_CONTROL c;
    memset(&c, 0, sizeof(c));
    const int ret = ZEVBB_AdasControl(RECORD_PZR_Handle(), &c);
    if (ret != 0) RECORD_PZR_Log(-1, "QORVR_MD_Stop failed ret(%d)\n", ret);
    RECORD_PZR_Log(3, "MD_Stop - End(%d)\n", ret);
    return ret;
}

void RECORD_PZR_MotionCallback(void*, int channel, int level) {
    if (channel < 0 || channel >= 4) return;
    const int threshold = recordVRParam.video[channel].mdParam1;
    if (threshold != 0 && level >= threshold) RecordMotionDetected(channel, level);
}

void RECORD_PZR_MakeUserData(const uint8_t s[74], uint8_t out[ZEVBB_USERDATA_SIZE]) {
    memset(out, 0, ZEVBB_USERDATA_SIZE);
    memcpy(out + 40, s + 14, 4);
    memcpy(out + 44, s + 18, 4);
    memcpy(out + 48, s + 22, 4);
    out[52] = static_cast<uint8_t>((s[47] & 3) | ((s[48] & 3) << 2));
    const float speed = s[49];
    memcpy(out + 56, &speed, 4);
    memcpy(out + 60, s + 31, 4);
    memcpy(out + 64, s + 35, 4);
    memcpy(out + 68, s + 6, 4);
}

void RECORD_PZR_PutUserData(const uint8_t sample[74]) {
    uint8_t rec[ZEVBB_USERDATA_SIZE];
    RECORD_PZR_MakeUserData(sample, rec);
    float x, y, z, lat, lon;
    int32_t t;
    memcpy(&x, rec + 40, 4);
    memcpy(&y, rec + 44, 4);
    memcpy(&z, rec + 48, 4);
    memcpy(&lat, rec + 60, 4);
    memcpy(&lon, rec + 64, 4);
    memcpy(&t, rec + 68, 4);
    struct timeval now;
    gettimeofday(&now, nullptr);
    RECORD_PZR_Log(4, "[PUT UDATA] %d.%03dsec, X:%1.2f, Y:%1.2f, Z:%1.2f, LAT:%f, LONG:%f, Speed:%d, Time:%lld\n",
                   static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec / 1000), x, y, z, lat, lon, sample[49],
                   static_cast<long long>(t));
    ZEVBB_PutData(RECORD_PZR_Handle(), 0, rec, ZEVBB_USERDATA_SIZE);
}
