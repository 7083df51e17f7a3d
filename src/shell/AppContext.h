// The app's shared state: the globals that several modules read and write, and the modules
// themselves, so that each module reaches the others through one object.
//
// One event thread: nothing here is locked. Each field names its owner module in a comment;
// only the owner changes it unless its comment says otherwise.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/EpisodeRecord.h"
#include "platform/Platform.h"
#include "shell/Buttons.h"
#include "shell/Element.h"
#include "shell/Profile.h"
#include "shell/Settings.h"

namespace lumetta {

// Modules (each its own header). Null until made at load.
class Screen;          // create, autoWrappedText, delay, remove, empty, getObject (shell/Screen.h)
class Dispatcher;      // onPressedButton, startPage, onKey, onExit (app/Dispatcher.h)
class LocalFs;         // saveTable, loadTable (shell/LocalFs.h)
class Texts;           // T (shell/Texts.h)
class SoundPlayer;     // play_sound, play_sound_on_tap, play_music, save/load_sounds (shell/SoundPlayer.h)
class Library;         // openLibrary, save_settings, sort_media, exist, copyResourceFile, backUpOff (library/Library.h)
class CatalogueUpdate; // update (library/CatalogueUpdate.h)
class DownloadQueue;   // queueDownload, downloadVideo, checkConnection (library/DownloadQueue.h)
class Playback;        // play_movie, delete_video, deleteFile (library/Playback.h)
class Analytics;       // add, post (outreach/Analytics.h)
class Virus;           // the idle animation (screens/Virus.h)
class Effects;         // lightLamp, lightTablo, onScreen, rotate_pointers, rotate_kettlebot (screens/Effects.h)
class PageMain;        // home screen and its panel and windows (screens/PageMain.h)
class PageStore;
class PageCartoons;
class PageInfo;
class PageMoreGames;
class ShareWindow;     // the share window over an episode card (screens/ShareWindow.h)
class Social;          // make_share, facebook and vkontakte clients (outreach/Social.h)
class Rating;          // check, make, onRate (outreach/Rating.h)
class Admob;           // Init, Show, ShowFullScreen (outreach/Admob.h)
class Reklama;         // cross-promotion banner (outreach/Reklama.h)
class PushNotifications; // notification listener, device registration (outreach/Push.h)

struct SoundSettings {
    bool isMusic = true;
    bool isSound = true;
};

// One entry of the download queue `list`.
struct QueueEntry {
    std::string id;
    std::string link;
    std::string file;
    struct Progress {
        std::string text;
        double percent = 0;
    } progress;
};

struct AppContext {
    // Defined in shell/AppContext.cpp: an inline constructor would need every module type
    // complete in each file that includes this header (to destroy the members on unwinding).
    AppContext(platform::Platform& platform, Settings settings, Profile profile);

    platform::Platform& platform;
    Settings settings;
    Profile profile;          // device, device2, update_device, language (start-up)
    LayoutTable elements;     // the profile's layout table, read-only after load

    // Start-up
    std::string dateBuild = "24.02.2014";
    bool _DEBUG = false;
    bool simulator = true;
    platform::GroupPtr rootGroup;

    // Screen elements
    std::vector<platform::TimerHandle> timerStash;
    std::vector<platform::TransitionHandle> transitionStash;
    int numStr = 0;
    int numObj = 0;

    // Navigation
    std::string location;
    bool isMain = false;
    std::optional<std::string> current_id; // set by the info screen, cleared by empty()

    // Sounds
    std::optional<SoundSettings> sounds;   // none until the start event

    // Library
    std::optional<std::vector<EpisodeRecord>> mediaStash; // none until openLibrary
    bool needUpdatePage = false;
    std::vector<std::string> backupList;
    std::vector<platform::TimerHandle> timerBU;
    int iterBU = 0;

    // Catalogue update
    bool is_updating = false;
    bool not_first_update = false;
    bool _rotating = false;

    // Download queue
    std::vector<QueueEntry> list;
    bool now_downloading = false;
    bool first_popup = false;

    // Home screen
    double pos_rot = 0;
    // More games
    int nn = 0;

    // Modules
    std::unique_ptr<Screen> screen;
    std::unique_ptr<Buttons> dispatcher; // the top's Dispatcher (app/Dispatcher.h)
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

    // Shorthands
    void log(const std::string& line) { platform.console.print(line); }
    EpisodeRecord* findEpisode(const std::string& id); // getArrayObject on mediaStash

    ~AppContext(); // defined where every module type is complete (shell/AppContext.cpp)
};

} // namespace lumetta
