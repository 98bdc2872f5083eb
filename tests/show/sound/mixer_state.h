// What the mixer plays now, asked of SDL_mixer directly; nothing at all when the player has
// closed the device (it does so once no sound is left).
#pragma once

#include <SDL_mixer.h>

inline bool MixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }
inline int ChannelsPlaying() { return MixerOpen() ? Mix_Playing(-1) : 0; }
inline int MusicPlayingNow() { return MixerOpen() ? Mix_PlayingMusic() : 0; }
