#include "platform/sdl/MixerLibrary.h"

#include <mutex>

#include "platform/SharedLibrary.h"

namespace platform::sdl {

const MixerLibrary* MixerLibrary::get(Console& console) {
    static std::once_flag once;
    static MixerLibrary library;
    static bool loaded = false;
    std::call_once(once, [&] {
        void* handle = openSharedLibrary({"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"});
        if (!handle) {
            console.print("[Sounds] the sound library (SDL_mixer) is not installed; running silent");
            return;
        }
        MixerLibrary l;
        const bool complete =
            bindSymbol(handle, "Mix_Init", l.Init) && bindSymbol(handle, "Mix_Quit", l.Quit) &&
            bindSymbol(handle, "Mix_OpenAudio", l.OpenAudio) && bindSymbol(handle, "Mix_CloseAudio", l.CloseAudio) &&
            bindSymbol(handle, "Mix_AllocateChannels", l.AllocateChannels) && bindSymbol(handle, "Mix_LoadWAV", l.LoadWAV) &&
            bindSymbol(handle, "Mix_FreeChunk", l.FreeChunk) && bindSymbol(handle, "Mix_PlayChannel", l.PlayChannel) &&
            bindSymbol(handle, "Mix_FadeInChannel", l.FadeInChannel) && bindSymbol(handle, "Mix_HaltChannel", l.HaltChannel) &&
            bindSymbol(handle, "Mix_Playing", l.Playing) && bindSymbol(handle, "Mix_Volume", l.Volume);
        if (!complete) {
            console.print("[Sounds] the sound library (SDL_mixer) lacks a function it needs; running silent");
            dlclose(handle);
            return;
        }
        // Kept open for the life of the process: its audio thread may outlive any one user.
        library = l;
        loaded = true;
    });
    return loaded ? &library : nullptr;
}

} // namespace platform::sdl
