// Opening a shared library late, by name, and binding its functions, for the parts of the
// desktop that load a library only when they first need it (the video player, the mixer, the
// font engine, the HTTP client).
//
//   void* handle = openSharedLibrary({"libmpv.so.2", "libmpv.so.1"});
//   bool ok = handle && bindSymbol(handle, "mpv_create", create);
//
//   switch (openLateLibrary({"libmpv.so.2"}, table, [](void* h, Table& t) { return bindSymbol(h, "mpv_create", t.create); }))
#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace platform {

// The first of the names that opens (its own symbols kept to itself), or null when none does.
inline void* openSharedLibrary(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
    return nullptr;
}

// Sets `slot` to the function of that name; false when the library has none.
template <typename F>
bool bindSymbol(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

enum class LateLibrary { Opened, NotInstalled, Incomplete };

// Opens the first of `names` that opens and has `bind` fill a table with its functions; `table`
// is set only when every one was found, and a library that lacks one is closed again. One that
// opened stays open for the life of the process: what was made through it (an audio thread,
// fonts, a player's threads) may outlive any one user.
template <typename Table, typename Bind>
LateLibrary openLateLibrary(std::initializer_list<const char*> names, Table& table, Bind bind) {
    void* handle = openSharedLibrary(names);
    if (!handle) return LateLibrary::NotInstalled;
    Table bound;
    if (!bind(handle, bound)) {
        dlclose(handle);
        return LateLibrary::Incomplete;
    }
    table = bound;
    return LateLibrary::Opened;
}

} // namespace platform
