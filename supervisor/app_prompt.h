// Voice prompts: the supervisor's front of the sound driver. It decides
// whether a prompt may play at all (quick power-off, the voice settings, the
// volume preview), at which volume and whether it goes to the head or the
// tail of the player's queue; and it offers the waits and stops the state
// machine and the power-off sequence use. A prompt is a sound id (-1: none).
//
// Called on the state machine's thread (and on the main thread while the
// supervisor ends); the sound driver plays on its own thread.
#pragma once

// The sound ids of the prompts the supervisor plays.
constexpr int kNoSound = -1;
constexpr int kSoundStartSystem = 0;
constexpr int kSoundTurnOff = 1;
constexpr int kSoundSystemReset = 2;
constexpr int kSoundInitSystem = 3;
constexpr int kSoundStartDrive = 4;
constexpr int kSoundStartPark = 5;
constexpr int kSoundStopRecord = 6;
constexpr int kSoundParkEvent = 7;
constexpr int kSoundNoSd = 8;
constexpr int kSoundNotSupport = 9;
constexpr int kSoundSdError = 10;
constexpr int kSoundNeedFormat = 12;
constexpr int kSoundSdFormat = 13;
constexpr int kSoundUpgrade = 17;  // the upgrade announcement (109 in upgrade mode)
constexpr int kSoundStopGo = 20;
constexpr int kSoundHighTemp = 21;
constexpr int kSoundBatteryCut = 22;
constexpr int kSoundGpsConnect = 23;
constexpr int kSoundGpsDisconnect = 24;
constexpr int kSoundRearConnect = 25;
constexpr int kSoundRearDisconnect = 26;
constexpr int kSoundResetForPark = 27;
constexpr int kSoundResetForDrive = 28;
constexpr int kSoundSdReverse = 30;
constexpr int kSoundVoiceOn = 31;
constexpr int kSoundVoiceOff = 32;
constexpr int kSoundFrontError = 34;
constexpr int kSoundSpeakerOn = 38;
constexpr int kSoundSpeakerOff = 39;
constexpr int kSoundWifiOn = 40;
constexpr int kSoundWifiOff = 41;
constexpr int kSoundFactory = 47;
constexpr int kSoundRing = 48;
constexpr int kSoundShutter = 49;
constexpr int kSoundPowerOffRing = 50;
constexpr int kSoundError = 52;
constexpr int kSoundStartManual = 58;
constexpr int kSoundPopup = 62;
constexpr int kSoundAppConnect = 71;
constexpr int kSoundAppDisconnect = 72;
constexpr int kSoundPlayMode = 73;
constexpr int kSoundAppTimeout = 74;
constexpr int kSoundCo2Connect = 97;
constexpr int kSoundCo2Disconnect = 98;
constexpr int kSoundCo2Level1 = 99;
constexpr int kSoundCo2Level2 = 100;
constexpr int kSoundConnectSuccess = 101;
constexpr int kSoundSendStart = 103;
constexpr int kSoundSendSuccess = 104;
constexpr int kSoundSendFail = 105;
constexpr int kSoundUpgradeMode = 109;

// The gate of every prompt: up to three ids at one volume (0-100); a
// priority above 0 puts them ahead of the waiting ones. 1 queued, 0 dropped.
int AppPlayWav(int id1, int id2, int id3, int volume, int priority);
// One prompt / up to three at the speaker's current volume: nothing while
// the speaker stands at 0 (or there is no speaker).
int AppPlayPrompt(int id, int priority);
int AppPlayPrompts(int id1, int id2, int id3, int priority);
// The same at the caller's volume; volume 0 plays nothing.
int AppPlayPromptVolume(int id, int volume, int priority);
int AppPlayPromptsVolume(int id1, int id2, int id3, int volume, int priority);

// The waits for the queue to run dry and the player to end (100 ms steps, at
// most 30 s; the power-off one in 10 ms steps; the DC one only while DC power
// is present) and the stop of every prompt at once; each then mutes the
// speaker when `mute` is non-zero. Each returns 1.
int AppPlayStopWait(int mute);
int AppPowerOffPlayStopWait(int mute);
int AppPlayStopNoWait(int mute);
int AppPlayStopWaitWhileDc(int mute);
// Waits (at most 200 ms) until a prompt has started. Returns 1.
int AppPlayWait(void);
// 1 while prompts wait or one plays.
int AppIsPlaying(void);

// Queued prompts taken out: the first of an id, every one of an id, every
// one whose id lies in low..high. 1, or -1 when the queue was empty (0
// without a sound driver).
int AppPlayDelete(int id);
int AppPlayDeleteAll(int id);
int AppPlayDeleteRange(int low, int high);

// A prompt played at once on the caller's thread, bypassing the queue, at
// the speaker's volume; the second form without the temporary volume.
int AppDirectPlay(int id);
int AppDirectPlay2(int x);
// The sound driver told the unit is going off. Returns v.
int AppAudioSetPowerOff(int v);
