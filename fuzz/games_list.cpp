// The More games list as stored ("moregames.settings"), of any content: the screen is built
// from it, runs its steps for a while (the server answers nothing here) and is taken down.
#include "FuzzApp.h"
#include "screens/PageMoreGames.h"
#include "shell/Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    auto& ctx = app.ctx();
    app.store(lumetta::PageMoreGames::kStoredFile, data, size);
    if (auto screen = ctx.pageMoreGames->newScreen()) ctx.rootGroup->insert(screen);
    app.backend().advance(200);
    ctx.rootGroup = ctx.screen->empty();
    return 0;
}
