// The voice-prompt files: four blocks of 126 paths, one block per language,
// indexed by sound id.
#pragma once

constexpr int kSoundIdCount = 126;

enum SoundLanguageBlock {
    SOUND_BLOCK_ENG = 0,
    SOUND_BLOCK_CHI = 1,
    SOUND_BLOCK_JAP = 2,
    SOUND_BLOCK_KOR = 3,
};
constexpr int kSoundBlockCount = 4;

// The block of a language setting: 1 English, 2 Chinese, 3 Japanese, any
// other value Korean.
int SoundBlockOfLanguage(int language);
// The path of a sound in a block; "" for an empty entry, an id outside
// 0..125 or a block outside 0..3.
const char* SoundTablePath(int block, int soundId);
