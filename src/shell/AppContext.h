// The app's shared state: the globals that several modules read and write, and the shell's
// modules, so that each module reaches the others through one object. The modules above the
// shell are reached through the contexts of their layers, each this one with that layer's
// modules added (outreach/OutreachContext.h, library/LibraryContext.h, screens/ScreensContext.h):
// a module takes the context of the lowest layer that holds what it uses, so it can reach
// nothing above it. The top (app/Modules.h) makes and owns every module and points the
// context at each; the context owns none.
//
//   explicit Screen(AppContext& ctx);          // a shell module takes this one
//   explicit Library(LibraryContext& ctx);     // a library module, the library's
//   ctx.findEpisode(id)->is_favourite = true;
//
// One event thread: nothing here is locked. Each field names its owner module in a comment;
// only the owner changes it unless its comment says otherwise.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Platform.h"
#include "shell/Buttons.h"
#include "shell/Element.h"
#include "shell/EpisodeRecord.h"
#include "shell/Profile.h"
#include "shell/QueueEntry.h"
#include "shell/Settings.h"
#include "shell/SoundSettings.h"

namespace lumetta {

// The shell's modules (each its own header).
class Screen;          // create, autoWrappedText, delay, remove, empty, getObject (shell/Screen.h)
class LocalFs;         // saveTable, loadTable (shell/LocalFs.h)
class Texts;           // T (shell/Texts.h)
class SoundPlayer;     // play_sound, play_sound_on_tap, play_music, save/load_sounds (shell/SoundPlayer.h)

struct AppContext {
    AppContext(platform::Platform& platform, Settings settings, Profile profile);
    // One blackboard: a copy would be a second one that no module writes to.
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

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

    // The shell's modules and the dispatcher's interface; null until made at load.
    Screen* screen = nullptr;
    Buttons* dispatcher = nullptr; // the top's Dispatcher (app/Dispatcher.h)
    LocalFs* localfs = nullptr;
    Texts* T = nullptr;
    SoundPlayer* soundPlayer = nullptr;

    // Shorthands
    void log(const std::string& line) { platform.console.print(line); }
    EpisodeRecord* findEpisode(const std::string& id); // getArrayObject on mediaStash
};

} // namespace lumetta
