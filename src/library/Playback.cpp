#include "library/Playback.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "library/Library.h"
#include "library/LibraryContext.h"
#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeId.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"

namespace lumetta {

void Playback::play_movie(const std::string& id) {
    if (id.empty()) return;
    const EpisodeRecord* record = m_ctx.findEpisode(id);
    if (!record) {
        m_ctx.log("Не найдена запись: " + id);
        return;
    }
    const std::string& file = record->videoFile;
    // A stored record's file name only becomes a path when it is an episode's own video name.
    if (!isEpisodeFileName(file, m_ctx.profile.language)) {
        m_ctx.log("[UI] недопустимое имя видеофайла у записи " + (isKeptEpisodeId(id) ? id : std::string("?")));
        return;
    }
    if (!m_ctx.library->exist(file)) {
        m_ctx.log("Видеофайл [" + file + "] не найден!");
        return;
    }
    m_ctx.log("проигрывание: " + file);
    m_ctx.platform.audio.stop(SoundPlayer::kMusicChannel);
    m_ctx.platform.video.play(m_ctx.platform.files.path(file, platform::BaseDir::Documents),
                              [this] { m_ctx.soundPlayer->play_music(); });
}

bool Playback::delete_video(const platform::AlertAnswer& answer) {
    if (answer.dismissed || answer.buttonIndex < 1) return true;
    if (answer.buttonIndex == 2) {
        m_ctx.log("нажата Cancel");
        return true;
    }
    if (answer.buttonIndex != 1) return true;
    m_ctx.log("нажата OK");
    if (!m_ctx.current_id) {
        m_ctx.log("this id is nil");
        return false;
    }
    const std::string& id = *m_ctx.current_id;
    const auto find = [this](const std::string& name) { return Screen::getObject(m_ctx.rootGroup, name); };
    auto watch = find("watch");
    auto favouriteOff = find("favourite_of-" + id);
    auto favouriteOn = favouriteOff ? nullptr : find("favourite_on-" + id);
    auto bin = find("delete");
    auto social = find("social");
    if (!watch || !(favouriteOff || favouriteOn) || !bin || !social) {
        deleteCurrent();
        m_ctx.dispatcher->startCartoonsPage();
        return true;
    }

    // Each button goes back to where the card brought it in from; the deletion waits for the
    // last of them, so the card never shows a button for a file that is already gone. Leaving,
    // they take no more taps: a film started now would lose its file when the slide ends.
    for (const auto& button : {watch, favouriteOff ? favouriteOff : favouriteOn, bin, social})
        button->setTouchListener({});
    const Page& info = m_ctx.elements.info_page;
    const auto restX = [&](const char* key, const platform::DisplayObjectPtr& object) {
        const ElementDescriptor* d = info.find(key);
        return d ? d->x : object->x();
    };
    // Owed moves: the card's twenty-minute reset finishes them (and so the deletion) at once.
    auto& screen = *m_ctx.screen;
    screen.transitionToEnd(watch, {.x = restX("button_watch", watch), .time = kSlideOutMs});
    if (favouriteOff) {
        screen.transitionToEnd(favouriteOff, {.x = restX("favourite_off", favouriteOff), .time = kSlideOutMs});
    } else {
        const ElementDescriptor* d = info.find("favourite_on");
        screen.transitionToEnd(favouriteOn, {.alpha = d ? d->alpha : 0.0, .time = kSlideOutMs});
    }
    screen.transitionToEnd(bin, {.x = restX("bin", bin), .time = kSlideOutMs});
    screen.transitionToEnd(social, {.x = restX("social_button", social), .time = kSlideOutMs,
                                    .onComplete = [this] { deleteCurrent(); }});
    return true;
}

void Playback::deleteCurrent() {
    if (!m_ctx.current_id) return;
    EpisodeRecord* record = m_ctx.findEpisode(*m_ctx.current_id);
    if (!record) return;
    // The record is stored as not downloaded before its files go: a process killed in between
    // leaves a film the library does not know, never an episode marked downloaded without one.
    // Whatever the removal then gives, a vanished file must not keep it off the catalogue.
    const std::string video = record->videoFile;
    record->is_downloaded = false;
    record->is_favourite = false;
    m_ctx.library->save_settings(); // orders the library: `record` may now be another one
    deleteFile(video, platform::BaseDir::Documents);
    // A download that never finished leaves its partial file behind; it goes with the episode.
    if (isEpisodeFileName(video, m_ctx.profile.language)) {
        const std::string partial = m_ctx.platform.files.path(partialName(video), platform::BaseDir::Documents);
        std::remove(partial.c_str());
        std::remove(platform::resumeValidatorPath(partial).c_str());
    }
}

bool Playback::deleteFile(const std::string& name, platform::BaseDir dir) {
    m_ctx.needUpdatePage = true;
    if (!isEpisodeFileName(name, m_ctx.profile.language)) {
        m_ctx.log("[UI] недопустимое имя файла: не удален");
        return false;
    }
    const std::string path = m_ctx.platform.files.path(name, dir);
    if (std::remove(path.c_str()) == 0) {
        m_ctx.log(name + " успешно удален");
        return true;
    }
    m_ctx.log(name + " не удален: \t" + std::strerror(errno));
    return false;
}

} // namespace lumetta
