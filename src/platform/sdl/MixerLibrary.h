// SDL_mixer, opened once the first frame is on the screen rather than at start: the mixer and
// its decoders (FluidSynth, FLAC, Opus, Vorbis, mpg123, libmodplug) and their audio back-ends
// are a good part of the libraries the program would otherwise load before its first frame.
//
//   if (const MixerLibrary* mix = MixerLibrary::get(console)) mix->OpenAudio(44100, ...);
#pragma once

#include <SDL_mixer.h>

#include "platform/Console.h"

namespace platform::sdl {

struct MixerLibrary {
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_LoadWAV) LoadWAV = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_FadeInChannel) FadeInChannel = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;

    // Null when SDL_mixer cannot be opened (said once on the console); tried once per process.
    static const MixerLibrary* get(Console& console);
};

} // namespace platform::sdl
