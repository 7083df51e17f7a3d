#include "screens/PageCartoons.h"

#include <cmath>

#include "library/Library.h"
#include "outreach/Analytics.h"
#include "screens/Effects.h"
#include "screens/ScreensContext.h"
#include "screens/Virus.h"
#include "shell/EpisodeFileNames.h"
#include "shell/Screen.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

constexpr double kBackSlideMs = 500;
constexpr double kPromptFadeMs = 200;
constexpr double kPromptDimAlpha = 0.6;
constexpr double kFavouriteFirstMs = 300;
constexpr double kFavouriteSecondMs = 500;

struct RowsLook {
    double scale;
    double pitch; // of a picture's unscaled width
};

RowsLook rowsLook(bool tablet) { return tablet ? RowsLook{1, 1.1} : RowsLook{1.4, 1.4}; }

} // namespace

platform::GroupPtr PageCartoons::newScreen() {
    m_ctx.location = "back_button-m";
    m_ctx.needUpdatePage = false;
    m_group = m_ctx.platform.display.newGroup();
    m_nearby.clear();
    m_rows.clear();
    auto& screen = *m_ctx.screen;
    const auto& elements = m_ctx.elements;

    if (auto background = screen.create(elements.moregames_page.find("background"))) m_group->insert(background);
    addRibbons();
    if (auto overlay = screen.create(elements.cartoons_page.find("fon_verx"))) m_group->insert(overlay);
    if (auto back = screen.create(elements.main_page.find("back"))) {
        m_group->insert(back);
        screen.transition(back, {.x = 0.0, .time = kBackSlideMs});
    }
    if (auto lamp = screen.create(elements.cartoons_page.find("lamp1"))) m_group->insert(lamp);
    makeRows();
    screen.delay(kFillDelayMs, 1, [this](int) { fillRows(); });
    startIdleAnimation();
    startTick();
    return m_group;
}

void PageCartoons::addRibbons() {
    auto& screen = *m_ctx.screen;
    if (!m_ctx.profile.isTablet()) {
        if (auto ribbon = screen.create(m_ctx.elements.cartoons_page.find("lenta"))) m_group->insert(ribbon);
        return;
    }
    const ElementDescriptor* lenta = m_ctx.elements.store_page.find("lenta");
    for (const double y : {170.0, 180.0}) {
        double x = 0;
        for (int piece = 0; piece < 2; ++piece) {
            auto ribbon = screen.create(lenta, {}, x, y);
            if (!ribbon) break;
            m_group->insert(ribbon);
            x = ribbon->x() + ribbon->width();
            if (y == 180.0) {
                // Upside down about its bottom edge, so the lower strip hangs below the upper one
                // as its mirror: the pivot moves to the bottom-right corner where the piece lies.
                const platform::Bounds placed = ribbon->worldBounds();
                ribbon->setAnchor(platform::Anchor::BottomRight);
                ribbon->setPosition(placed.xMax, placed.yMax);
                ribbon->setRotation(180);
                ribbon->setScale(-1, 1);
            }
        }
    }
}

void PageCartoons::makeRows() {
    const double w = m_ctx.profile.contentWidth;
    std::vector<RowShape> shapes;
    if (m_ctx.profile.isTablet())
        shapes = {{60, 175, w - 240, 230}, {140, 440, w - 240, 230}};
    else
        shapes = {{90, 90, w - 200, 350}};
    for (const auto& s : shapes)
        m_rows.push_back(m_ctx.platform.display.newScrollView(
            {.left = s.left, .top = s.top, .width = s.width, .height = s.height, .verticalScrollDisabled = true}));
    // The phones' row lies above the background and the ribbon, below the top overlay.
    if (!m_ctx.profile.isTablet()) m_group->insert(2, m_rows.front());
}

void PageCartoons::fillRows() {
    if (!m_ctx.mediaStash || m_ctx.mediaStash->empty()) return;
    bool anyDownloaded = false;
    for (const auto& record : *m_ctx.mediaStash) anyDownloaded = anyDownloaded || record.is_downloaded;
    if (!anyDownloaded) {
        showPrompt();
        return;
    }

    const bool tablet = m_ctx.profile.isTablet();
    const RowsLook look = rowsLook(tablet);
    const std::string markFile = "lumetta." + m_ctx.profile.language + ".love.png";
    std::vector<platform::GroupPtr> contents(m_rows.size());
    std::vector<int> pairs(m_rows.size(), 0);
    for (auto& content : contents) content = m_ctx.platform.display.newGroup();

    auto& display = m_ctx.platform.display;
    // Pictures are laid out from their headers and decoded only near the row's window.
    m_nearby.clear();
    for (const auto& row : m_rows)
        m_nearby.push_back(std::make_unique<platform::NearbyPictures>(
            display, m_ctx.platform.runtime.frames(), row, platform::NearbyPictures::Options{.margin = row->width()}));
    const auto heart = display.newPicture(markFile, platform::BaseDir::Documents);
    std::size_t position = 0;
    for (const auto& record : *m_ctx.mediaStash) {
        ++position;
        if (!record.is_downloaded) continue;
        // A stored name only becomes a path when it is an episode's own picture name.
        if (!isEpisodeFileName(record.thumbnail, m_ctx.profile.language)) continue;
        auto picture = display.newPicture(record.thumbnail, platform::BaseDir::Documents);
        if (!picture) continue;
        const std::size_t row = tablet ? (position % 2 == 1 ? 0 : 1) : 0;
        const double x = 2 + pairs[row] * look.pitch * picture->width();
        ++pairs[row];

        picture->setName(record.id);
        picture->setAnchor(platform::Anchor::TopLeft);
        picture->setScale(look.scale, look.scale);
        picture->setPosition(x, 0);
        std::weak_ptr<platform::ScrollView> area = m_rows[row];
        picture->setTouchListener([this, area](const platform::TouchEvent& e) { return onPictureTouch(e, area); });
        contents[row]->insert(picture);
        m_nearby[row]->add(picture);

        if (auto mark = heart ? platform::Image::makeUnloaded(heart->pixelWidth(), heart->pixelHeight(), heart->path())
                              : nullptr) {
            mark->setName(record.id + "#1");
            mark->setAnchor(platform::Anchor::TopLeft);
            mark->setScale(look.scale, look.scale);
            mark->setPosition(x, 0);
            mark->setAlpha(record.is_favourite ? 1 : 0);
            mark->setHitTestable(false); // a tap on the heart is a tap on the picture below
            contents[row]->insert(mark);
            m_nearby[row]->add(mark);
        }
    }

    for (std::size_t r = 0; r < m_rows.size(); ++r) m_rows[r]->insertContent(contents[r]);
    // Above the background and the four ribbon pieces, below the overlay, the back button and the lamp.
    if (tablet) {
        m_group->insert(5, m_rows[0]);
        m_group->insert(6, m_rows[1]);
    }
}

void PageCartoons::showPrompt() {
    auto& screen = *m_ctx.screen;
    if (auto dimmer = screen.create(m_ctx.elements.cartoons_page.find("go_to_store_rect"))) {
        m_group->insert(dimmer);
        screen.transition(dimmer, {.alpha = kPromptDimAlpha, .time = kPromptFadeMs});
    }
    if (auto prompt = screen.create(m_ctx.elements.cartoons_page.find("go_to_store"))) {
        m_group->insert(prompt);
        screen.transition(prompt, {.alpha = 1.0, .time = kPromptFadeMs, .delay = kPromptFadeMs});
    }
}

bool PageCartoons::onPictureTouch(const platform::TouchEvent& event, const std::weak_ptr<platform::ScrollView>& row) {
    using platform::TouchPhase;
    if (event.phase == TouchPhase::Moved) {
        auto area = row.lock();
        const bool scrolls =
            m_ctx.profile.isTablet() || std::abs(event.point.x - event.start.x) > kPhoneScrollThreshold;
        if (scrolls) {
            if (area && !area->isRemoved()) area->takeFocus(event);
            return true;
        }
        // On a phone a finger that stays put opens the episode without waiting to be lifted.
        platform::TouchEvent ended = event;
        ended.phase = TouchPhase::Ended;
        m_ctx.dispatcher->onPressedButton(ended);
        // The rest of this touch belongs to the new screen's bare group, so the finger lifting
        // over one of the card's buttons does not press it.
        if (m_ctx.rootGroup) m_ctx.platform.display.stage().setFocus(m_ctx.rootGroup, event.id);
        return true;
    }
    if (event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled)
        return m_ctx.dispatcher->onPressedButton(event);
    return true;
}

void PageCartoons::startTick() {
    m_ctx.screen->delay(kTickMs, 0, [this](int n) { tick(n); });
}

void PageCartoons::startIdleAnimation() {
    m_ctx.virus->start(m_ctx.elements.cartoons_page.virus_coords);
}

void PageCartoons::tick(int n) {
    if (m_ctx.needUpdatePage) {
        m_ctx.needUpdatePage = false;
        m_ctx.dispatcher->rebuild("cartoons");
        return;
    }
    if (n % 20 == 0) m_ctx.effects->lightLamp(Screen::getObject(m_group, "lamp1"));
    if (n > kResetAfterTicks) reset();
}

void PageCartoons::reset() {
    m_ctx.screen->cancelAllTimers();
    m_ctx.screen->cancelAllTransitions();
    m_ctx.virus->stop();
    startTick();
    startIdleAnimation();
    // Last, as every reset does: the back button's slide ends here, and the screen it leads to
    // must not get this one's timers.
    m_ctx.screen->finishOwedTransitions();
}

void PageCartoons::createFavourite(const platform::DisplayObjectPtr& button, const std::string& state,
                                   const std::string& id) {
    if (!button || state.empty() || id.empty() || !m_ctx.findEpisode(id)) return;
    const auto text = [this](int n) { return m_ctx.T->text("m_alerts", m_ctx.profile.language, n); };
    const bool mark = state == "of";
    if (!mark && state != "on") return;
    // Held until the answer: a screen change meanwhile removes the button, and then nothing moves.
    platform::DisplayObjectPtr tapped = button;
    m_ctx.platform.dialogs.showAlert(text(mark ? 5 : 7), text(mark ? 6 : 8), {"OK", "Cancel"},
                                     [this, tapped, id, mark](const platform::AlertAnswer& answer) {
                                         if (answer.dismissed) return;
                                         if (answer.buttonIndex == 2) {
                                             m_ctx.log("нажата Cancel");
                                             return;
                                         }
                                         if (answer.buttonIndex != 1) return;
                                         m_ctx.log("нажата OK");
                                         if (tapped->isRemoved()) return;
                                         if (mark) markFavourite(tapped, id);
                                         else unmarkFavourite(tapped, id);
                                     });
}

// The card brings its favourite-off mark in from above on the tablet and from the left edge on
// the phones; its swap moves along the same axis, or a phone's new mark would stay out of sight.
bool PageCartoons::favouriteSlidesAlongX() const { return !m_ctx.profile.isTablet(); }

// The button of the other state takes the old one's place, at the top of the screen.
platform::DisplayObjectPtr PageCartoons::replaceFavouriteButton(const platform::DisplayObjectPtr& old,
                                                                const char* key, const std::string& name) {
    auto fresh = m_ctx.screen->create(m_ctx.elements.info_page.find(key));
    m_ctx.screen->remove(old);
    if (fresh) {
        fresh->setName(name);
        m_ctx.rootGroup->insert(fresh);
    }
    return fresh;
}

// Records are looked up again when a move ends: a save in between re-orders the library. The
// moves are owed ones: the card's twenty-minute reset finishes a swap it cuts short.
void PageCartoons::markFavourite(const platform::DisplayObjectPtr& button, const std::string& id) {
    const ElementDescriptor* off = m_ctx.elements.info_page.find("favourite_off");
    platform::TransitionOptions away{.time = kFavouriteFirstMs};
    if (favouriteSlidesAlongX()) away.x = off ? off->x : button->x();
    else away.y = off ? off->y : button->y();
    away.onComplete = [this, button, id] {
        auto fresh = replaceFavouriteButton(button, "favourite_on", "favourite_on-" + id);
        if (auto* record = m_ctx.findEpisode(id)) record->is_favourite = true;
        m_ctx.analytics->add("Любимый: " + id);
        if (fresh) m_ctx.screen->transitionToEnd(fresh, {.alpha = 1.0, .time = kFavouriteSecondMs});
        m_ctx.library->save_settings();
    };
    m_ctx.screen->transitionToEnd(button, std::move(away));
}

void PageCartoons::unmarkFavourite(const platform::DisplayObjectPtr& button, const std::string& id) {
    const ElementDescriptor* on = m_ctx.elements.info_page.find("favourite_on");
    m_ctx.screen->transitionToEnd(button, {.alpha = on ? on->alpha : 0.0, .time = kFavouriteFirstMs, .onComplete = [this, button, id] {
        auto fresh = replaceFavouriteButton(button, "favourite_off", "favourite_of-" + id);
        if (auto* record = m_ctx.findEpisode(id)) record->is_favourite = false;
        if (fresh) {
            platform::TransitionOptions in{.time = kFavouriteSecondMs};
            if (favouriteSlidesAlongX()) in.x = 0.0;
            else in.y = 0.0;
            m_ctx.screen->transitionToEnd(fresh, std::move(in));
        }
        m_ctx.library->save_settings();
    }});
}

} // namespace lumetta
