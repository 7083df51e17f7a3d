/*
 * Shows a scrolling column of pictures that open links, built in steps so that the screen appears
 * before its list is ready. newScreen draws the scenery and registers a per-frame step; its first
 * run loads the stored list and starts a fetch, and later runs wait until the fetch reports its
 * end. Then the column is drawn, the back button slides in and the merged list is saved. A visit
 * ends when its group is removed, when a new one begins or when the object is destroyed, and each
 * of these stops both the frame step and the fetch.
 */
#include "screens/PageMoreGames.h"

#include <algorithm>

#include "library/Library.h"
#include "outreach/Analytics.h"
#include "screens/Effects.h"
#include "screens/ScreensContext.h"
#include "screens/Virus.h"
#include "shell/LocalFs.h"
#include "shell/ShapedTable.h"
#include "shell/SafeFileName.h"
#include "shell/SafeLink.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kArmSwing = 40;
constexpr double kBackSlideMs = 500;

// Gives an empty string when the item is not an object, the key is missing or the value is not a
// string. Without the type check, get would throw on a number, for example.
std::string stringMember(const nlohmann::json& item, const char* key) {
    if (!item.is_object()) return {};
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// Width and height are fractions of the content size, while left and top are plain coordinates.
struct ListFrame {
    double widthShare;
    double heightShare;
    double left;
    double top;
};

} // namespace

PageMoreGames::PageMoreGames(ScreensContext& ctx) : m_ctx(ctx), m_fetch(ctx) {}

// The frame step and the fetch callbacks hold `this`, so they must be stopped before the object
// goes.
PageMoreGames::~PageMoreGames() { endVisit(); }

bool PageMoreGames::isTablet() const { return m_ctx.profile.device == "1280x800"; }

platform::GroupPtr PageMoreGames::newScreen() {
    endVisit(); // a visit left half-way stops before the next begins
    m_ctx.location = "back_button-m";
    m_ctx.nn = 0;
    m_screen = m_ctx.platform.display.newGroup();
    m_nearby.reset();
    m_scroll.reset();
    m_content.reset();
    m_stored = nlohmann::json::array();
    m_pageStep = PageStep::Start;
    m_fetchEnded = false;
    // The first picture starts one gap below the top of the column.
    m_nextY = kColumnGap;
    // The tick flips the sign before using it, so the first swing goes to -40 and the next to 40.
    m_armAngle = kArmSwing;

    buildDecor();
    m_ctx.virus->start(m_ctx.elements.moregames_page.virus_coords);
    // Loading and fetching are left to this step, so newScreen returns with the scenery alone.
    m_pageFrame = m_ctx.platform.runtime.frames().add([this] { pageStep(); });
    return m_screen;
}

// Insertion order is drawing order: the arms go in before tuvik and so lie beneath it. An element
// that cannot be created is left out.
void PageMoreGames::buildDecor() {
    auto& screen = *m_ctx.screen;
    const Page& page = m_ctx.elements.moregames_page;
    const auto add = [&](const platform::DisplayObjectPtr& object) {
        if (object) m_screen->insert(object);
        return object;
    };
    add(screen.create(page.find("background")));
    add(screen.create(page.find("lenta")));
    add(screen.create(page.find("fon_verx")));
    // Taken from the main page's elements. completePage looks it up as back_button-m and slides it
    // in once the list is complete.
    add(screen.create(m_ctx.elements.main_page.find("back")));
    add(screen.create(page.find("tuvik_ruka")));
    if (isTablet()) {
        // The tablet's second arm reuses the first one's element, turned over on both axes. It
        // gets its own name so that the tick's search for tuvik_ruka finds the first arm; this one
        // does not swing.
        if (auto ruka2 = add(screen.create(page.find("tuvik_ruka"), {}, 1180.0, 600.0))) {
            ruka2->setScale(-1, -1);
            ruka2->setRotation(-20);
            ruka2->setName("ruka2");
        }
    }
    add(screen.create(page.find("tuvik")));
    screen.delay(kTickerMs, 0, [this](int n) { tick(n); });
    add(screen.create(page.find("screen1")));
    add(screen.create(page.find("screen2")));
    if (isTablet()) {
        add(screen.create(page.find("screen3")));
        add(screen.create(page.find("lamp1")));
    }
}

void PageMoreGames::tick(int n) {
    if (auto arm = Screen::getObject(m_screen, "tuvik_ruka")) {
        m_armAngle = -m_armAngle;
        // The swing lasts exactly one tick, so the arm is still moving when the next one turns it
        // back.
        m_ctx.screen->transition(arm, {.rotation = m_armAngle, .time = kTickerMs});
    }
    // The periods differ so that the effects seldom coincide: tick 15 plays screen3 alone, tick 30
    // adds screen2, and all three screens meet at tick 60.
    if (isTablet() && n % 15 == 0) m_ctx.effects->onScreen("screen3");
    if (n % 20 == 0) m_ctx.effects->onScreen("screen1");
    if (n % 30 == 0) m_ctx.effects->onScreen("screen2");
    if (isTablet() && n % 19 == 0) m_ctx.effects->lightLamp(Screen::getObject(m_screen, "lamp1"));
}

// More than a question: when the group is missing or already removed from the display, it also
// stops the visit's work.
bool PageMoreGames::visitOver() {
    if (m_screen && !m_screen->isRemoved()) return false;
    endVisit();
    return true;
}

// Can be called when no visit is running, as happens before the first screen is built.
void PageMoreGames::endVisit() {
    if (m_pageFrame) m_pageFrame->cancel();
    m_pageFrame.reset();
    m_fetch.stop();
}

void PageMoreGames::pageStep() {
    if (visitOver()) return;
    if (m_pageStep == PageStep::Start) {
        const double W = m_ctx.profile.contentWidth;
        const double H = m_ctx.profile.contentHeight;
        // With a content size of 800 by 480 the last frame gives a list 640 wide and 312 high.
        const ListFrame frame = isTablet()                             ? ListFrame{0.6, 0.65, 300, 120}
                                : m_ctx.profile.device == "854x480" ? ListFrame{0.7, 0.7, 168, 52}
                                                                       : ListFrame{0.8, 0.65, 145, 52};
        m_scroll = m_ctx.platform.display.newScrollView({.left = frame.left,
                                                         .top = frame.top,
                                                         .width = frame.widthShare * W,
                                                         .height = frame.heightShare * H,
                                                         .horizontalScrollDisabled = true});
        m_scroll->setName("moregames_list");
        m_screen->insert(2, m_scroll); // above the background and the ribbon, under the top overlay
        m_content = m_ctx.platform.display.newGroup();

        // Held to what the server's answer may be: a list of a hundred entries is far less.
        auto table = loadShapedTable(*m_ctx.localfs, kStoredFile, isListTable, platform::BaseDir::Documents,
                                     static_cast<std::size_t>(m_ctx.settings.httpMaxRequestBytes));
        if (table) {
            m_stored = std::move(*table);
            m_ctx.log("[MoreGames] Локальные настройки успешно загружены");
            // A negative setting counts as 0, since converting it directly to an unsigned size
            // would turn it into a huge limit.
            const auto most = static_cast<std::size_t>(std::max<long>(0, m_ctx.settings.moreGamesMaxEntries));
            if (m_stored.size() > most) {
                // A list stored before it had a bound: the entries past it are let go.
                m_ctx.log("[MoreGames] в списке " + std::to_string(m_stored.size()) + " записей, оставлено " +
                          std::to_string(most));
                // The earliest entries stay: with a limit of 100 and 130 stored, indexes 100 to
                // 129 go.
                m_stored.erase(m_stored.begin() + static_cast<std::ptrdiff_t>(most), m_stored.end());
            }
        } else {
            // A file that is absent or not shaped as a list does not stop the visit; the fetch
            // starts from an empty list.
            m_stored = nlohmann::json::array();
            m_ctx.log("[MoreGames] Локальные настройки не обнаружены!!!");
        }
        // The same test as visitOver but without ending anything, so the fetch can ask it freely.
        const auto visitGoesOn = [this] { return m_screen && !m_screen->isRemoved(); };
        // The callback only stores the new entries and raises the flag. Drawing waits for the next
        // frame step, so it does not matter whether the callback comes before or after start
        // returns.
        m_fetch.start(m_stored, visitGoesOn, [this](std::vector<nlohmann::json> added) {
            for (auto& entry : added) m_stored.push_back(std::move(entry));
            m_fetchEnded = true;
        });
        m_pageStep = PageStep::WaitForFetch;
        return;
    }
    if (m_pageStep == PageStep::WaitForFetch && m_fetchEnded) completePage();
}

void PageMoreGames::completePage() {
    // Marked done and taken off the frames first, so the column cannot be drawn twice.
    m_pageStep = PageStep::Done;
    if (m_pageFrame) m_pageFrame->cancel();
    m_pageFrame.reset();
    drawEntries();
    // Inserted after drawing, so the list shows its entries all at once.
    m_scroll->insertContent(m_content);
    if (auto back = Screen::getObject(m_screen, "back_button-m"))
        m_ctx.screen->transition(back, {.x = 0.0, .time = kBackSlideMs});
    // Saves the whole list, including entries that could not be drawn. If writing fails, the page
    // stays usable and only the log tells.
    if (m_ctx.localfs->saveTable(m_stored, kStoredFile)) {
        m_ctx.log("[MoreGames] Настройки успешно сохранены");
        m_ctx.library->backUpOff();
    } else {
        m_ctx.log("[MoreGames] Не удалось сохранить настройки!");
    }
}

// Keeps the stored order and any duplicates. Links are not checked here but when a picture is
// tapped.
std::vector<PageMoreGames::Entry> PageMoreGames::drawableEntries(const nlohmann::json& stored) {
    std::vector<Entry> entries;
    if (!stored.is_array()) return entries;
    for (const auto& entry : stored) {
        std::string img = stringMember(entry, "img");
        // The stored file is outside input too: a name that could leave the documents is not loaded.
        if (!isSafeFileName(img)) continue;
        entries.push_back({std::move(img), stringMember(entry, "url")});
    }
    return entries;
}

void PageMoreGames::drawEntries() {
    auto& display = m_ctx.platform.display;
    // The margin is one list height, so it follows the profile's frame size.
    m_nearby = std::make_unique<platform::NearbyPictures>(display, m_ctx.platform.runtime.frames(), m_scroll,
                                                          platform::NearbyPictures::Options{.margin = m_scroll->height()});
    for (const auto& entry : drawableEntries(m_stored)) {
        auto picture = display.newPicture(entry.img, platform::BaseDir::Documents);
        // Skipped before m_nextY moves, so a picture that cannot be made leaves no hole in the
        // column.
        if (!picture) continue;
        picture->setName(entry.img);
        picture->setAnchor(platform::Anchor::TopLeft);
        picture->setPosition(0, m_nextY);
        // The link is copied into the listener because the entries exist only for the length of
        // this loop.
        picture->setTouchListener([this, url = entry.url](const platform::TouchEvent& e) { return onPictureTouch(e, url); });
        m_content->insert(picture);
        m_nearby->add(picture);
        // With a gap of 10 and pictures 100 high, the tops fall at 10, 120 and 230.
        m_nextY += picture->height() + kColumnGap;
    }
}

bool PageMoreGames::onPictureTouch(const platform::TouchEvent& event, const std::string& link) {
    if (event.phase == platform::TouchPhase::Moved) {
        // A moving finger means scrolling, so the list takes the touch over from the picture.
        if (m_scroll) m_scroll->takeFocus(event);
        return true;
    }
    // Only a touch that ends on the picture opens it: one the list took over (or the system
    // cancelled) is no choice of the user's.
    if (event.phase != platform::TouchPhase::Ended) return true;
    // The link comes from stored or fetched data, so it is checked on each tap. A refused one goes
    // no further than the log, in printable form.
    if (!isOpenableLink(link)) {
        m_ctx.log("[MoreGames] Ссылка отклонена: " + printableLink(link));
        return true;
    }
    m_ctx.analytics->add("Переход: " + link);
    m_ctx.platform.system.openUrl(link);
    return true;
}

} // namespace lumetta
