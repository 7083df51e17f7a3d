/*
 * Binds SDL_mixer's functions at run time into one table of pointers shared by the whole process.
 * The first call of get does the opening and binding; later calls return the same answer, a
 * failure included. Callers must take null as having no sound.
 */
#include "platform/sdl/MixerLibrary.h"

#include <mutex>

#include "platform/SharedLibrary.h"

namespace platform::sdl {

const MixerLibrary* MixerLibrary::get(Console& console) {
    static std::once_flag once;
    static MixerLibrary library;
    static bool loaded = false;
    // Threads arriving during the first call wait here until it ends, so none sees a half-filled
    // table. Only the first caller's console gets a message.
    std::call_once(once, [&] {
        const auto opened = openLateLibrary({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}, library, [](void* handle, MixerLibrary& l) {
            // The chain stops at the first missing name: without Mix_OpenAudio, nothing from
            // Mix_CloseAudio on is bound.
            return bindSymbol(handle, "Mix_Init", l.Init) && bindSymbol(handle, "Mix_Quit", l.Quit) &&
                   bindSymbol(handle, "Mix_OpenAudio", l.OpenAudio) && bindSymbol(handle, "Mix_CloseAudio", l.CloseAudio) &&
                   bindSymbol(handle, "Mix_AllocateChannels", l.AllocateChannels) && bindSymbol(handle, "Mix_LoadWAV", l.LoadWAV) &&
                   bindSymbol(handle, "Mix_FreeChunk", l.FreeChunk) && bindSymbol(handle, "Mix_PlayChannel", l.PlayChannel) &&
                   bindSymbol(handle, "Mix_FadeInChannel", l.FadeInChannel) && bindSymbol(handle, "Mix_HaltChannel", l.HaltChannel) &&
                   bindSymbol(handle, "Mix_Playing", l.Playing) && bindSymbol(handle, "Mix_Volume", l.Volume);
        });
        if (opened == LateLibrary::NotInstalled)
            console.print("[Sounds] the sound library (SDL_mixer) is not installed; running silent");
        else if (opened == LateLibrary::Incomplete)
            console.print("[Sounds] the sound library (SDL_mixer) lacks a function it needs; running silent");
        loaded = opened == LateLibrary::Opened;
    });
    return loaded ? &library : nullptr;
}

} // namespace platform::sdl
