// The live view's requests, record-stop waits, warnings and notices in
// their reduced form: each logs its call at level 0 and leaves the step as
// it is, until the request flows, the warning boxes and the notices are
// written in full.
#include "recording.h"

#define BB_LIVE_REDUCED(CALL, ...) \
    void CRecording::CALL          \
    {                              \
        Log(0, __VA_ARGS__);       \
    }

BB_LIVE_REDUCED(EventRequest(int type), "EventRequest(%d)\n", type)
BB_LIVE_REDUCED(EventStart(int type), "EventStart(%d)\n", type)
BB_LIVE_REDUCED(EventStop(int type), "EventStop(%d)\n", type)
BB_LIVE_REDUCED(RecordStopped(int mode), "RecordStopped(%d)\n", mode)
BB_LIVE_REDUCED(RecordStopWait(int step, int withPopup), "RecordStopWait(%d, %d)\n", step, withPopup)
BB_LIVE_REDUCED(RecordStopWaitExpired(), "RecordStopWaitExpired\n")
BB_LIVE_REDUCED(PlayOn(int type), "PlayOn(%d)\n", type)
BB_LIVE_REDUCED(SettingOn(), "SettingOn\n")
BB_LIVE_REDUCED(AdasCalibrationOn(), "AdasCalibrationOn\n")
BB_LIVE_REDUCED(FrontLiveOffForSetting(), "FrontLiveOffForSetting\n")
BB_LIVE_REDUCED(DebugMenuOn(), "DebugMenuOn\n")
BB_LIVE_REDUCED(KSIntegrityOn(), "KSIntegrityOn\n")
BB_LIVE_REDUCED(TouchCalibrationOn(), "TouchCalibrationOn\n")
BB_LIVE_REDUCED(LiveOffSettingOn(), "LiveOffSettingOn\n")
BB_LIVE_REDUCED(SysInfoOn(), "SysInfoOn\n")
BB_LIVE_REDUCED(WarningSettingOn(), "WarningSettingOn\n")
BB_LIVE_REDUCED(FormatConfirm(), "FormatConfirm\n")
BB_LIVE_REDUCED(SdSelectOn(), "SdSelectOn\n")
BB_LIVE_REDUCED(FormatRequest(), "FormatRequest\n")
BB_LIVE_REDUCED(ScreenSaverOnRequest(int on), "ScreenSaverOnRequest(%d)\n", on)
BB_LIVE_REDUCED(ScreenSaverOffRequest(int update), "ScreenSaverOffRequest(%d)\n", update)
BB_LIVE_REDUCED(VoiceRecordChangeRequest(int on), "VoiceRecordChangeRequest(%d)\n", on)
BB_LIVE_REDUCED(ParkOffChangeRequest(int value), "ParkOffChangeRequest(%d)\n", value)
BB_LIVE_REDUCED(ChangeRecordMode(int mode), "ChangeRecordMode(%d)\n", mode)
BB_LIVE_REDUCED(SpeakerVolumeStep(int n), "SpeakerVolumeStep(%d)\n", n)
BB_LIVE_REDUCED(SpeakerVolumeSet(int on), "SpeakerVolumeSet(%d)\n", on)
BB_LIVE_REDUCED(WifiOnRequest(int on), "WifiOnRequest(%d)\n", on)
BB_LIVE_REDUCED(WifiOffRequest(), "WifiOffRequest\n")
BB_LIVE_REDUCED(PIPTypeChangeRequest(int type), "PIPTypeChangeRequest(%d)\n", type)
BB_LIVE_REDUCED(PIPPositionNext(), "PIPPositionNext\n")
BB_LIVE_REDUCED(AdasWarningStart(int id), "AdasWarningStart(%d)\n", id)
BB_LIVE_REDUCED(AdasWarningUpdate(), "AdasWarningUpdate\n")
BB_LIVE_REDUCED(AdasWarningStop(int how), "AdasWarningStop(%d)\n", how)
BB_LIVE_REDUCED(WarningChangeRequest(int id), "WarningChangeRequest(%d)\n", id)
BB_LIVE_REDUCED(Co2WarningStart(int level), "Co2WarningStart(%d)\n", level)
BB_LIVE_REDUCED(Co2WarningUpdate(), "Co2WarningUpdate\n")
BB_LIVE_REDUCED(Co2WarningStop(int how), "Co2WarningStop(%d)\n", how)
BB_LIVE_REDUCED(SystemNotificationStart(int id), "SystemNotificationStart(%d)\n", id)
BB_LIVE_REDUCED(SystemNotificationStop(int how), "SystemNotificationStop(%d)\n", how)
BB_LIVE_REDUCED(ParkEventNotification(), "ParkEventNotification\n")
BB_LIVE_REDUCED(ParkEventNotiStop(int how), "ParkEventNotiStop(%d)\n", how)
BB_LIVE_REDUCED(SetParkEventInfo(), "SetParkEventInfo\n")
BB_LIVE_REDUCED(DisplayRearGearStatus(), "DisplayRearGearStatus\n")
BB_LIVE_REDUCED(DisapearRearGearStatus(int update), "DisapearRearGearStatus(%d)\n", update)

#undef BB_LIVE_REDUCED

// The status bar's band (y 295 to 320) takes no menu touch.
bool CRecording::IsStatusBarHit(int x, int y)
{
    return x >= 0 && x < 480 && y >= 295 && y <= 320;
}

bool CRecording::PIPTouchCheck(int, int)
{
    return false;
}
