/*
 * Builds the catalogue screen in two stages, then keeps it moving from one repeating timer.
 * newScreen lays out the decor and empty strips at once; fill adds the tiles half a second later,
 * and tick writes the queue's progress on the strips' labels and plays the lamps. Tiles are made
 * only in fill, so a library change reaches the screen through needUpdatePage, on which tick has
 * the dispatcher build everything anew. Timers and slides go through the shared Screen, which lets
 * reset cancel them together.
 */
#include "screens/PageStore.h"

#include <cmath>

#include "screens/Effects.h"
#include "screens/ScreensContext.h"
#include "screens/Virus.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kBackSlideMs = 500;
constexpr double kUpdateSlideMs = 700;
constexpr double kSwayMs = 400;

// The strips' windows onto their tiles: the tablet's two above and below the middle of the
// film, the phones' one over theirs.
platform::ScrollViewOptions stripFrame(double left, double top, double width, double height) {
    return {.left = left, .top = top, .width = width, .height = height, .verticalScrollDisabled = true};
}

const CatalogueStrip::Look kTabletTiles{.tileScale = 1, .stepFactor = 1.1, .labelOffset = {180, 166},
                                        .touchRule = CatalogueStrip::TouchRule::AnyMoveScrolls};
const CatalogueStrip::Look kPhoneTiles{.tileScale = 1.4, .stepFactor = 1.4, .labelOffset = {230, 230},
                                       .touchRule = CatalogueStrip::TouchRule::SmallMoveIsATap};

// lround gives no specified result for NaN or infinity, so those read 0; 41.6 reads 42.
std::string percentText(double percent) {
    return std::isfinite(percent) ? std::to_string(std::lround(percent)) : std::string("0");
}

} // namespace

PageStore::PageStore(ScreensContext& ctx) : m_ctx(ctx) {}
PageStore::~PageStore() = default;

platform::DisplayObjectPtr PageStore::add(const Page& page, const char* key, std::optional<double> x,
                                          std::optional<double> y) {
    auto object = m_ctx.screen->create(page.find(key), {}, x, y);
    if (object) m_group->insert(object);
    return object;
}

platform::GroupPtr PageStore::newScreen() {
    m_group = m_ctx.platform.display.newGroup();
    m_strips.clear();
    const bool tablet = m_ctx.profile.isTablet();
    // Only its emptiness counts: the back key leaves from here by the back button.
    m_ctx.location = tablet ? "store" : "back_button-m";
    // This build shows the current library, so a pending request is met by it; left set, the flag
    // would make the first tick rebuild the screen again.
    m_ctx.needUpdatePage = false;

    if (tablet) buildTablet();
    else buildPhone();

    m_ctx.screen->delay(kFillDelayMs, 1, [this](int) { fill(); });
    startIdleAnimation();
    startTick();
    return m_group;
}

void PageStore::buildTablet() {
    const auto& store = m_ctx.elements.store_page;
    const double w = m_ctx.profile.contentWidth;
    const double h = m_ctx.profile.contentHeight;
    add(m_ctx.elements.moregames_page, "background");

    // The film: two rows of two pieces, the lower row flipped top to bottom so that its
    // sprockets face the upper row's.
    for (double rowY : {170.0, 180.0}) {
        double x = 0;
        for (int piece = 0; piece < 2; ++piece) {
            auto film = add(store, "lenta", x, rowY);
            if (!film) break;
            const double width = film->width();
            if (rowY == 180.0) {
                // Turned half round about its bottom-right corner and mirrored about the same point.
                film->setAnchor(platform::Anchor::BottomRight);
                // The half turn throws the picture right of and below the anchor, and the
                // mirroring brings it back over its own columns: it covers x to x + width,
                // starting at rowY + height. With a height of 250 the lower row spans 430 to 680.
                film->setPosition(x + width, rowY + film->height());
                film->setRotation(180);
                film->setXScale(-1);
            }
            x += width;
        }
    }

    add(store, "fon_verx");
    slideBackButtonIn();
    for (const char* key : {"tablo_lamp1", "tablo_lamp2", "tablo_lamp3", "leiko", "zaglushka", "screen1"}) add(store, key);
    if (auto k = add(store, "kettlebot", 466, 90)) k->setRotation(10);
    if (auto k = add(store, "kettlebot", 592, 150)) k->setRotation(180);
    add(store, "lamp1");
    add(store, "pointer", 784, 718);
    add(store, "pointer", 1104, 747);

    if (auto plate = add(store, "update_fon")) {
        m_ctx.screen->transition(plate, {.y = h, .time = kUpdateSlideMs});
        // The button's resting place is worked out from the plate, so without a plate it is not
        // made: with h 768 and a plate 240 high it stops at 768 - 100 = 668.
        if (auto button = add(store, "update_button"))
            m_ctx.screen->transition(button, {.y = h - plate->height() / 2.4, .time = kUpdateSlideMs});
    }

    // Made last, placed above the film and beneath the frame.
    const double stripWidth = w - 240;
    m_strips.push_back(std::make_unique<CatalogueStrip>(m_ctx, stripFrame(60, 175, stripWidth, 230), kTabletTiles));
    m_strips.push_back(std::make_unique<CatalogueStrip>(m_ctx, stripFrame(140, 440, stripWidth, 230), kTabletTiles));
    // Indexes count from 0 at the bottom: background 0, film pieces 1 to 4, so the strips land at
    // 5 and 6 and push fon_verx up to 7. Adding or dropping an object before fon_verx means
    // changing both numbers.
    m_group->insert(5, m_strips[0]->view());
    m_group->insert(6, m_strips[1]->view());
}

void PageStore::buildPhone() {
    const auto& store = m_ctx.elements.store_page;
    const double w = m_ctx.profile.contentWidth;
    add(m_ctx.elements.moregames_page, "background");
    add(store, "lenta");
    add(store, "fon_verx");
    slideBackButtonIn();
    for (const char* key : {"tablo_lamp1", "tablo_lamp2", "tablo_lamp3"}) add(store, key);

    const ElementDescriptor* plateEntry = store.find("update_fon");
    if (auto plate = add(store, "update_fon")) {
        m_ctx.screen->transition(plate, {.x = 0.0, .time = kUpdateSlideMs});
        if (auto button = add(store, "update_button"))
            m_ctx.screen->transition(button, {.x = plate->width() / 2.4, .y = plateEntry->y + plate->height() / 2.5,
                                              .time = kUpdateSlideMs});
    }

    m_strips.push_back(std::make_unique<CatalogueStrip>(m_ctx, stripFrame(90, 90, w - 200, 350), kPhoneTiles));
    m_group->insert(2, m_strips[0]->view());
}

void PageStore::slideBackButtonIn() {
    if (auto back = add(m_ctx.elements.main_page, "back")) m_ctx.screen->transition(back, {.x = 0.0, .time = kBackSlideMs});
}

void PageStore::fill() {
    if (!m_ctx.mediaStash || m_strips.empty()) return;
    // A tile's strip follows the episode's place in the whole library, downloaded ones counted.
    int position = 0;
    for (const auto& record : *m_ctx.mediaStash) {
        // Counted before the skip, so a download leaves the other tiles in their rows: with five
        // records and the second downloaded, 1, 3 and 5 go to the upper strip and 4 to the lower.
        // A single strip takes them all.
        ++position;
        if (record.is_downloaded) continue;
        auto& strip = m_strips.size() > 1 && position % 2 == 0 ? *m_strips[1] : *m_strips[0];
        strip.addTile(record);
    }
    for (auto& strip : m_strips) strip->mount();
}

void PageStore::startTick() {
    m_ctx.screen->delay(kTickMs, 0, [this](int n) { tick(n); });
}

void PageStore::startIdleAnimation() {
    if (m_ctx.virus) m_ctx.virus->start(m_ctx.elements.store_page.virus_coords);
}

void PageStore::tick(int n) {
    if (m_ctx.needUpdatePage) {
        m_ctx.needUpdatePage = false;
        m_ctx.dispatcher->rebuild("store"); // this screen is gone once it returns
        return;
    }
    showProgress();
    decorate(n);
    // reset cancels the very timer this call runs from and starts a fresh one, so it stays the
    // last step here.
    if (n > kResetAfterTicks) reset();
}

// Only the front of the queue shows a percentage, its label found by name: id 57 gives "#-57". An
// empty queue leaves head null, hence the test before its percent is read.
void PageStore::showProgress() {
    const QueueEntry* head = m_ctx.list.empty() ? nullptr : &m_ctx.list.front();
    const std::string headLabel = head ? "#-" + head->id : std::string{};
    for (const auto& strip : m_strips)
        for (const auto& [name, line] : strip->labels())
            line->setText(head && name == headLabel ? "Загрузка (" + percentText(head->progress.percent) + "%)"
                                                    : "Ожидание...");
}

// The unequal periods keep the lamps from flashing in step: 12 and 15 meet every 60 ticks, and all
// three tablo lamps first meet at tick 1140.
void PageStore::decorate(int n) {
    auto& effects = *m_ctx.effects;
    const auto find = [this](const char* name) { return Screen::getObject(m_group, name); };
    if (n % 12 == 0) effects.lightTablo(find("tablo_lamp1"));
    if (n % 15 == 0) effects.lightTablo(find("tablo_lamp2"));
    if (n % 19 == 0) effects.lightTablo(find("tablo_lamp3"));
    if (!m_ctx.profile.isTablet()) return;
    if (n % 20 == 0) effects.lightLamp(find("lamp1"));
    if (n % 22 == 0) effects.lightTablo(find("screen1"));
    if (n % 17 == 0 && m_random.between(1, 2) == 1) sway();
}

void PageStore::sway() {
    // The angle is shared with the home screen's figure and outlives this screen.
    m_ctx.pos_rot = m_ctx.pos_rot == -40 ? 0 : -40;
    // Angle -40 puts the figure at x = 106 - 52 = 54, and angle 0 brings it back to 106.
    if (auto figure = Screen::getObject(m_group, "leiko1"))
        m_ctx.screen->transition(figure, {.x = 106 + 1.3 * m_ctx.pos_rot, .rotation = m_ctx.pos_rot, .time = kSwayMs});
}

void PageStore::reset() {
    // The old timers go before startTick, or the new tick would be cancelled along with them.
    m_ctx.screen->cancelAllTimers();
    m_ctx.screen->cancelAllTransitions();
    // start returns at once while the animation is running, so it must be stopped before it can
    // begin afresh.
    if (m_ctx.virus) m_ctx.virus->stop();
    startTick();
    startIdleAnimation();
    // Last, as every reset does: the back button's slide ends here, and the screen it leads to
    // must not get this one's timers.
    m_ctx.screen->finishOwedTransitions();
}

} // namespace lumetta
