/*
 * Turns the name of a pressed object into the action it stands for. Touches enter at
 * onPressedButton, and rebuild and the menu and back keys make up a touch that enters there too,
 * so they share its log line, its sound and the one table of names in dispatch. Rows that change
 * the screen first let Screen::empty tear down the old one and keep the group it returns as
 * rootGroup, then insert the new screen and set isMain. That flag later decides whether a key
 * press may offer to leave the app.
 */
#include "app/Dispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "library/CatalogueUpdate.h"
#include "library/DownloadQueue.h"
#include "library/Playback.h"
#include "outreach/Admob.h"
#include "outreach/Analytics.h"
#include "outreach/Rating.h"
#include "outreach/Social.h"
#include "screens/Effects.h"
#include "screens/PageCartoons.h"
#include "screens/PageInfo.h"
#include "screens/PageMain.h"
#include "screens/PageMoreGames.h"
#include "screens/PageStore.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool isBackButton(const std::string& name) {
    // Cuts the last two characters, separator and page code, so "back_button-s" leaves
    // "back_button" and matches. The size test comes first because size() is unsigned and size() -
    // 2 would wrap on a shorter name.
    return name.size() >= 2 && name.substr(0, name.size() - 2) == "back_button";
}

// As the console has always shown numbers: 1, 0.9, and 0.8 rather than 0.80000000000000004.
std::string numberText(double v) {
    // Fourteen digits with sign, point, leading zeros and exponent stay well under 32 characters.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}

} // namespace

// Only the end of a touch acts; the other phases are reported as handled and change nothing.
bool Dispatcher::onPressedButton(const platform::TouchEvent& event) {
    if (event.phase != platform::TouchPhase::Ended) return true;
    std::string name = event.target ? event.target->name() : std::string{};
    // The placeholder gives the log something to show. It matches no named row in dispatch, so it
    // falls through to the episode lookup and never reaches a row that uses the target, which may
    // be null here.
    if (name.empty()) name = "не опознанный объект!";
    m_ctx.log("pressed: " + name);
    m_ctx.soundPlayer->play_sound_on_tap(name);
    dispatch(name, event.target);
    return true;
}

// Presses a button that need not be on the screen: a bare group carries the name through the same
// path as a real touch. Rows that hand the target on receive this empty group.
void Dispatcher::rebuild(const std::string& name) {
    auto bare = m_ctx.platform.display.newGroup();
    bare->setName(name);
    platform::TouchEvent event;
    event.phase = platform::TouchPhase::Ended;
    event.target = bare;
    onPressedButton(event);
}

// The rows in their order: the first that matches acts, and only it.
void Dispatcher::dispatch(const std::string& name, const platform::DisplayObjectPtr& target) {
    auto& effects = *m_ctx.effects;
    auto& home = *m_ctx.pageMain;

    // Prefix rows take every name that begins so, and the episode lookup comes last. An episode id
    // that starts with "lamp", "favourite" or "screen", or equals a name below, would never open
    // its card.
    if (startsWith(name, "lamp")) {
        effects.lightLamp(target);
    } else if (startsWith(name, "tablo_lamp")) {
        effects.lightTablo(target);
    } else if (name == "moregames") {
        // The teardown must come before newScreen, and its result must be stored before the
        // insert, or the new screen would go into the old group.
        m_ctx.rootGroup = m_ctx.screen->empty();
        m_ctx.rootGroup->insert(m_ctx.pageMoreGames->newScreen());
        m_ctx.isMain = false;
    } else if (name == "open_doYouKnow") {
        home.openDoYouKnow();
    } else if (name == "close_doYouKnow") {
        home.closeDoYouKnow();
    } else if (name == "dyk_tip") {
        home.nextFact();
    } else if (name == "store") {
        startStorePage();
    } else if (name == "cartoons") {
        startCartoonsPage();
    } else if (isBackButton(name)) {
        // Passes only the page code, the last character: "back_button-c" gives "c".
        startPage(name.substr(name.size() - 1));
    } else if (name == "kettlebot") {
        effects.rotate_kettlebot();
    } else if (name == "open_settings") {
        home.openSettings();
    } else if (name == "close_settings") {
        home.closeSettings();
    } else if (name == "sound_check") {
        flip(Switch::Sound);
    } else if (name == "music_check") {
        flip(Switch::Music);
    } else if (name == "rating") {
        showRatingMenu();
    } else if (name == "download") {
        // No episode is chosen while current_id is unset, so the press ends here, before anything
        // is counted or queued.
        if (!m_ctx.current_id) return;
        m_ctx.analytics->add("Загрузка: " + *m_ctx.current_id);
        m_ctx.downloadQueue->queueDownload(*m_ctx.current_id);
    } else if (name == "watch") {
        if (!m_ctx.current_id) return;
        m_ctx.analytics->add("Просмотр: " + *m_ctx.current_id);
        m_ctx.playback->play_movie(*m_ctx.current_id);
    } else if (name == "delete") {
        showDeleteQuestion();
    } else if (name == "social") {
        home.openSocial();
    } else if (name == "close_social") {
        home.closeSocial();
    } else if (startsWith(name, "favourite")) {
        const FavouriteMark mark = favouriteMark(name);
        m_ctx.pageCartoons->createFavourite(target, mark.state, mark.id);
    } else if (name == "fb" || name == "vk") {
        m_ctx.social->make_share(name);
    } else if (name == "knopka_pointer") {
        effects.rotate_pointers();
    } else if (name == "update") {
        m_ctx.catalogueUpdate->update();
    } else if (startsWith(name, "screen")) {
        effects.onScreen(name);
    } else {
        openEpisode(name);
    }
}

void Dispatcher::flip(Switch which) {
    // Creates default settings if none are loaded yet, so the reference below has an object to
    // point into.
    if (!m_ctx.sounds) m_ctx.sounds = SoundSettings{};
    bool& value = which == Switch::Sound ? m_ctx.sounds->isSound : m_ctx.sounds->isMusic;
    // Flipped in the shared settings first, so the player, the marks and the save after it all
    // work with the new value.
    value = !value;
    m_ctx.soundPlayer->play_music();
    m_ctx.pageMain->refreshSettingsMarks();
    m_ctx.soundPlayer->save_sounds();
}

void Dispatcher::showRatingMenu() {
    const auto alert = [this](int n) { return m_ctx.T ? m_ctx.T->text("m_alerts", m_ctx.profile.language, n) : std::string{}; };
    m_ctx.platform.dialogs.showAlert(alert(28), "", {alert(29), alert(30), alert(31)},
                                     [this](const platform::AlertAnswer& answer) {
                                         // Runs when the user answers, after this method has
                                         // returned, so the dispatcher must still exist then.
                                         m_ctx.rating->onRate(answer);
                                     });
}

void Dispatcher::showDeleteQuestion() {
    const auto alert = [this](int n) { return m_ctx.T ? m_ctx.T->text("m_alerts", m_ctx.profile.language, n) : std::string{}; };
    m_ctx.platform.dialogs.showAlert(alert(20), alert(21), {"OK", "Cancel"},
                                     [this](const platform::AlertAnswer& answer) {
                                         // Nothing is deleted on the press itself. The whole
                                         // answer is handed on, so telling OK from Cancel is left
                                         // to delete_video.
                                         m_ctx.playback->delete_video(answer);
                                     });
}

// The last row: a name that is an episode id opens that episode's card; any other does nothing.
void Dispatcher::openEpisode(const std::string& id) {
    // Tested before the teardown, so that a press on an unknown name leaves the current screen
    // standing.
    if (!m_ctx.findEpisode(id)) return;
    m_ctx.rootGroup = m_ctx.screen->empty();
    // Looked up again after the teardown: the card is built on the record as the library holds it now.
    if (EpisodeRecord* record = m_ctx.findEpisode(id))
        if (auto card = m_ctx.pageInfo->newScreen(*record)) m_ctx.rootGroup->insert(card);
    m_ctx.isMain = false;
}

void Dispatcher::startMainPage() {
    m_ctx.rootGroup = m_ctx.screen->empty();
    m_ctx.rootGroup->insert(m_ctx.pageMain->newScreen());
    // Lets onKey offer the exit question; the methods that open another screen clear it.
    m_ctx.isMain = true;
}

void Dispatcher::startStorePage() {
    m_ctx.rootGroup = m_ctx.screen->empty();
    // Cleared between the teardown and the build, so the store page is made with it off.
    m_ctx._rotating = false;
    m_ctx.rootGroup->insert(m_ctx.pageStore->newScreen());
    m_ctx.isMain = false;
}

void Dispatcher::startCartoonsPage() {
    m_ctx.rootGroup = m_ctx.screen->empty();
    m_ctx.rootGroup->insert(m_ctx.pageCartoons->newScreen());
    m_ctx.isMain = false;
    // Asked for last, once the new screen is in place.
    m_ctx.admob->ShowFullScreen();
}

void Dispatcher::startPage(const std::string& code) {
    const Page* page = code == "m"   ? &m_ctx.elements.main_page
                       : code == "s" ? &m_ctx.elements.store_page
                       : code == "c" ? &m_ctx.elements.cartoons_page
                                     : nullptr;
    // An unknown page code is ignored and the screen stays as it is.
    if (!page) return;

    auto button = findOnScreen("back_button-" + code);
    // With no button to slide there is no transition to wait for, so the home screen opens at
    // once.
    if (!button) {
        startMainPage();
        return;
    }
    // Back to where the screen slid the button in from; the next screen follows the slide. The
    // user asked to leave: a screen's twenty-minute reset that catches the slide ends it, and so
    // leaves, instead of keeping the button part-way and the press lost.
    const ElementDescriptor* descriptor = page->find("back");
    // Without a "back" descriptor the button's own position is the goal: it stays put, but the
    // transition still completes and opens the page. The code is captured by value because that
    // happens after this call has returned.
    const double restX = descriptor ? descriptor->x : button->x();
    m_ctx.screen->transitionToEnd(button, {.x = restX, .time = kBackSlideMs, .onComplete = [this, code] {
                                          if (code == "s") startStorePage();
                                          else if (code == "c") startCartoonsPage();
                                          else startMainPage();
                                      }});
}

platform::DisplayObjectPtr Dispatcher::findOnScreen(const std::string& name) const {
    // Searches the current screen's group only, so the borders, which hang on the stage beside it,
    // are not seen.
    return Screen::getObject(m_ctx.rootGroup, name);
}

// Menu and back act on release, by pressing a button found on the screen; the volume keys act on
// the other phases. Every key is reported as handled.
bool Dispatcher::onKey(const platform::KeyEvent& event) {
    const std::string& key = event.keyName;
    if (event.phase == platform::KeyPhase::Up) {
        platform::DisplayObjectPtr target;
        if (key == "menu") {
            // Trying the close button first makes the menu key a toggle: it closes open settings
            // and otherwise opens them.
            target = findOnScreen("close_settings");
            if (!target) target = findOnScreen("open_settings");
        } else if (key == "back") {
            // Open settings are closed before the screen is left. The page buttons are tried only
            // while a location is set.
            target = findOnScreen("close_settings");
            if (!target && !m_ctx.location.empty()) {
                for (const char* back : {"back_button-m", "back_button-c", "back_button-s"})
                    if ((target = findOnScreen(back))) break;
            }
        }
        if (target) {
            platform::TouchEvent press;
            press.phase = platform::TouchPhase::Ended;
            press.target = target;
            // Goes through the touch path, so a key press logs, sounds and acts as a tap on that
            // button would.
            onPressedButton(press);
        } else if ((key == "back" || key == "menu" || key == "search") && m_ctx.isMain) {
            // Reached only when no button was found, and only on the home screen; elsewhere such a
            // key does nothing.
            onExit();
        }
        return true;
    }

    auto& audio = m_ctx.platform.audio;
    if (key == "volumeUp" || key == "volumeDown") {
        const double volume = audio.masterVolume();
        // Logs the volume as it was before this press.
        m_ctx.log("volume:\t" + numberText(volume));
        // Steps of a tenth on the tenths' grid, kept within 0 and 1, so that ten presses reach
        // either end exactly instead of stopping a rounding error short of it.
        const auto step = [](double v) { return std::clamp(std::round(v * 10) / 10, 0.0, 1.0); };
        // From 0.72 a press up gives 0.82, rounded to 0.8; a press down gives 0.62, rounded to
        // 0.6.
        if (key == "volumeUp" && volume < 1) audio.setMasterVolume(step(volume + 0.1));
        if (key == "volumeDown" && volume > 0) audio.setMasterVolume(step(volume - 0.1));
    }
    return true;
}

Dispatcher::FavouriteMark Dispatcher::favouriteMark(const std::string& name) {
    // Reads by fixed positions: nine letters of "favourite", a separator, two characters of state,
    // a separator, then the id. "favourite-xx-ep7" gives state "xx" and id "ep7". The size tests
    // leave missing parts empty, where substr would throw if it started past the end.
    return {.state = name.size() > 10 ? name.substr(10, 2) : std::string{},
            .id = name.size() > 13 ? name.substr(13) : std::string{}};
}

void Dispatcher::onExit() {
    m_ctx.platform.dialogs.showAlert("Выход", "Вы действительно хотите выйти из приложения?", {"OK", "Отмена"},
                                     [this](const platform::AlertAnswer& answer) {
                                         // Checked first, so closing the question without a choice
                                         // never reaches the button tests.
                                         if (answer.dismissed) return;
                                         // Buttons are numbered from 1 in the order of the list
                                         // above, so 1 is OK and 2 is the cancel button.
                                         if (answer.buttonIndex == 1) {
                                             m_ctx.log("нажата OK");
                                             m_ctx.platform.system.exit();
                                         } else if (answer.buttonIndex == 2) {
                                             m_ctx.log("нажата Cancel");
                                         }
                                     });
}

} // namespace lumetta
