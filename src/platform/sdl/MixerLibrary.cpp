#include "platform/sdl/MixerLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace platform::sdl {

namespace {

template <typename F>
bool bind(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

} // namespace

const MixerLibrary* MixerLibrary::get(Console& console) {
    static std::once_flag once;
    static MixerLibrary library;
    static bool loaded = false;
    std::call_once(once, [&] {
        void* handle = nullptr;
        for (const char* name : {"libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
        }
        if (!handle) {
            console.print("[Sounds] the sound library (SDL_mixer) is not installed; running silent");
            return;
        }
        MixerLibrary l;
        const bool complete =
            bind(handle, "Mix_Init", l.Init) && bind(handle, "Mix_Quit", l.Quit) &&
            bind(handle, "Mix_OpenAudio", l.OpenAudio) && bind(handle, "Mix_CloseAudio", l.CloseAudio) &&
            bind(handle, "Mix_AllocateChannels", l.AllocateChannels) && bind(handle, "Mix_LoadWAV", l.LoadWAV) &&
            bind(handle, "Mix_FreeChunk", l.FreeChunk) && bind(handle, "Mix_PlayChannel", l.PlayChannel) &&
            bind(handle, "Mix_FadeInChannel", l.FadeInChannel) && bind(handle, "Mix_HaltChannel", l.HaltChannel) &&
            bind(handle, "Mix_Playing", l.Playing) && bind(handle, "Mix_Volume", l.Volume);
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
