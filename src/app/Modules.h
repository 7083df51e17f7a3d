// Every module of the app, owned at the top so that no layer below needs a type above it. Made
// at load in the order the modules expect to find one another, each pointed to from the context
// of its layer (the context itself owns none), and destroyed in the reverse order, each pointer
// cleared before its module goes, so none outlives one it was given.
//
//   modules.make(ctx);                              // App::load's step 4
//   modules.downloadQueue->queueDownload(id);       // the same object as ctx.downloadQueue
#pragma once

#include <memory>

namespace lumetta {

struct ScreensContext;
class Screen;
class Dispatcher;
class LocalFs;
class Texts;
class SoundPlayer;
class Library;
class CatalogueUpdate;
class DownloadQueue;
class Playback;
class Analytics;
class Virus;
class Effects;
class PageMain;
class PageStore;
class PageCartoons;
class PageInfo;
class PageMoreGames;
class ShareWindow;
class Social;
class Rating;
class Admob;
class Reklama;
class PushNotifications;

struct Modules {
    Modules();
    ~Modules();
    Modules(const Modules&) = delete;
    Modules& operator=(const Modules&) = delete;

    // Makes every module for `ctx` and wires the seams between layers (a callback where a
    // module below needs a behaviour of one above). Once.
    void make(ScreensContext& ctx);

    std::unique_ptr<Screen> screen;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<LocalFs> localfs;
    std::unique_ptr<Texts> T;
    std::unique_ptr<SoundPlayer> soundPlayer;
    std::unique_ptr<Library> library;
    std::unique_ptr<CatalogueUpdate> catalogueUpdate;
    std::unique_ptr<DownloadQueue> downloadQueue;
    std::unique_ptr<Playback> playback;
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<Virus> virus;
    std::unique_ptr<Effects> effects;
    std::unique_ptr<PageMain> pageMain;
    std::unique_ptr<PageStore> pageStore;
    std::unique_ptr<PageCartoons> pageCartoons;
    std::unique_ptr<PageInfo> pageInfo;
    std::unique_ptr<PageMoreGames> pageMoreGames;
    std::unique_ptr<ShareWindow> shareWindow;
    std::unique_ptr<Social> social;
    std::unique_ptr<Rating> rating;
    std::unique_ptr<Admob> admob;
    std::unique_ptr<Reklama> reklama;
    std::unique_ptr<PushNotifications> push;

private:
    ScreensContext* m_ctx = nullptr; // the one made for, whose pointers go with the modules
};

} // namespace lumetta
