// The element factory and the screen teardown on a bare context (no layout table needed).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Rect.h"
#include "platform/headless/HeadlessBackend.h"
#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {
namespace {

// Runs a Screen against a headless backend, with a context holding only default settings, a
// profile and a root group. Tests build descriptors, turn them into display objects with create,
// insert them under ctx.rootGroup themselves, and then search or tear down the tree. Time moves
// only through backend().advance, so timers and transitions are checked to the millisecond.
// Teardown goes through empty(), which also changes state in ctx: the root group, the stashes, the
// object count and the current id.
class ScreenOps : public ::testing::Test {
protected:
    // The root group has to be on the stage before a test body runs, because empty() is expected
    // to put its replacement at the same place among the stage's children.
    ScreenOps() : ctx(backend().platform(), Settings{}, chooseProfile(1280)), screen(ctx) {
        ctx.rootGroup = backend().display().newGroup();
        backend().stage().root().insert(ctx.rootGroup);
    }

    // Static, so it can be called while m_backend is being initialised, before the other members
    // exist.
    static platform::headless::HeadlessOptions options() {
        platform::headless::HeadlessOptions o;
        o.resourcesDir = LUMETTA_TEST_RESOURCES;
        return o;
    }
    platform::headless::HeadlessBackend& backend() { return m_backend; }
    // Compares whole lines, so a line that merely contains the text does not count.
    bool logged(const std::string& line) {
        const auto& lines = m_backend.console().lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // A rectangle needs no picture file or text, which makes it the cheapest element to create.
    // Action and reference point keep their defaults unless a test sets them.
    static ElementDescriptor rect(std::string id, double x, double y) {
        ElementDescriptor d;
        d.id = std::move(id);
        d.typee = ElementType::Rectangle;
        d.width = 100;
        d.height = 40;
        d.x = x;
        d.y = y;
        return d;
    }

    // Must stay declared before ctx and screen: members are built in declaration order, and ctx
    // takes its platform from here, then screen takes ctx. They are destroyed in reverse, so the
    // backend outlives both.
    platform::headless::HeadlessBackend m_backend{options()};
    AppContext ctx;
    Screen screen;
};

TEST_F(ScreenOps, CreatePlacesByTheDefaultAnchorOfEachKind) {
    ElementDescriptor image;
    image.id = "splash";
    image.image = "1280x800/ru/splash.jpg";
    image.x = 640;
    image.y = 400;
    image.alpha = 0.5;
    auto img = screen.create(&image);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->name(), "splash");
    EXPECT_EQ(img->anchor(), platform::Anchor::Center);
    EXPECT_DOUBLE_EQ(img->alpha(), 0.5);

    auto r = rect("zone", 50, 60);
    auto zone = screen.create(&r);
    EXPECT_EQ(zone->anchor(), platform::Anchor::Center);
    EXPECT_DOUBLE_EQ(zone->worldBounds().xMin, 0);   // centre at (50, 60), 100 x 40
    EXPECT_DOUBLE_EQ(zone->worldBounds().yMin, 40);

    ElementDescriptor text;
    text.id = "header_text";
    text.typee = ElementType::Text;
    text.width = 400;
    text.size = 24;
    text.x = 100;
    text.y = 200;
    auto label = screen.create(&text, std::string("Заголовок"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->name(), "header_text");
    EXPECT_NEAR(label->worldBounds().xMin, 100, 1e-9); // top-left at (x, y)
    EXPECT_NEAR(label->worldBounds().yMin, 200, 1e-9);
}

TEST_F(ScreenOps, ReferencePointAndCoordinateOverridesEachOnTheirOwn) {
    auto d = rect("zone", 50, 60);
    d.referencePoint = platform::Anchor::TopLeft;
    // The third argument replaces x and the fourth y; the empty second one is the text. Here 300
    // replaces 50 while y keeps the descriptor's 60.
    auto xOnly = screen.create(&d, {}, 300.0);
    EXPECT_EQ(xOnly->anchor(), platform::Anchor::TopLeft);
    EXPECT_DOUBLE_EQ(xOnly->x(), 300);
    EXPECT_DOUBLE_EQ(xOnly->y(), 60);
    auto yOnly = screen.create(&d, {}, {}, 10.0);
    EXPECT_DOUBLE_EQ(yOnly->x(), 50);
    EXPECT_DOUBLE_EQ(yOnly->y(), 10);
}

TEST_F(ScreenOps, CreateFailsWithoutCrashing) {
    EXPECT_EQ(screen.create(nullptr), nullptr);

    // The picture path leads to no file, so the failure comes from loading and not from the
    // descriptor.
    ElementDescriptor missing;
    missing.id = "ghost";
    missing.image = "1280x800/ru/nothing_here.png";
    EXPECT_EQ(screen.create(&missing), nullptr);

    // A text element created without its string also gives null.
    ElementDescriptor emptyText;
    emptyText.typee = ElementType::Text;
    EXPECT_EQ(screen.create(&emptyText), nullptr);
}

TEST_F(ScreenOps, ActionlessElementsIgnoreTouches) {
    auto plain = rect("plain", 10, 10);
    EXPECT_FALSE(screen.create(&plain)->hasTouchListener());
    auto button = rect("store", 10, 10);
    button.action = true;
    EXPECT_TRUE(screen.create(&button)->hasTouchListener());
}

// Both of create's own lines belong to the debug switch; a release build writes neither.
TEST_F(ScreenOps, OnlyTheDebugBuildNamesWhatCreateBuildsOrCannotBuild) {
    for (const bool debug : {false, true}) {
        ctx._DEBUG = debug;
        m_backend.console().setKeepLines(true);
        // The console already holds earlier lines, so the count taken here lets the comparison
        // cover just what the two create calls add, in order.
        const auto before = m_backend.console().lines().size();
        auto d = rect(debug ? "lamp1" : "lamp2", 0, 0);
        screen.create(&d);
        screen.create(nullptr);
        const std::vector<std::string> lines(m_backend.console().lines().begin() + before, m_backend.console().lines().end());
        const std::vector<std::string> expected =
            debug ? std::vector<std::string>{"[UI] создан lamp1", "[UI] не удалось создать объект!"} : std::vector<std::string>{};
        EXPECT_EQ(lines, expected) << "debug " << debug;
    }
}

TEST_F(ScreenOps, EmptyCountsEveryGroupAndLeafAndGivesAFreshRootInPlace) {
    // rootGroup { a, inner { b, c, deeper {} } } is 6 objects.
    auto inner = backend().display().newGroup();
    auto deeper = backend().display().newGroup();
    for (const char* id : {"b", "c"}) {
        auto d = rect(id, 0, 0);
        inner->insert(screen.create(&d));
    }
    inner->insert(deeper);
    auto a = rect("a", 0, 0);
    ctx.rootGroup->insert(screen.create(&a));
    ctx.rootGroup->insert(inner);
    auto above = backend().display().newGroup(); // a top-level layer, e.g. the idle figures
    backend().stage().root().insert(above);
    ctx.current_id = "ep1";
    // Keeps the old root alive past empty(), which replaces ctx.rootGroup; the removal checks
    // below need it.
    auto old = ctx.rootGroup;

    auto fresh = screen.empty();
    EXPECT_TRUE(logged("[UI] удалено 6 объектов"));
    // Groups count as well as leaves: rootGroup, a, inner, b, c and the childless deeper make six.
    EXPECT_EQ(ctx.numObj, 6);
    EXPECT_FALSE(ctx.current_id.has_value());
    EXPECT_TRUE(old->isRemoved());
    EXPECT_TRUE(deeper->isRemoved());
    EXPECT_EQ(fresh->numChildren(), 0u);
    EXPECT_EQ(ctx.rootGroup, fresh);
    auto& stage = backend().stage().root();
    // A lower index is drawn further back. A root simply appended to the stage would land after
    // the layer inserted above it and cover it.
    EXPECT_LT(*stage.indexOf(*fresh), *stage.indexOf(*above)) << "the new screen must stay below the layers above";
}

TEST_F(ScreenOps, RemoveOfNothingDoesNothing) {
    ctx.numObj = 0;
    screen.remove(nullptr);
    EXPECT_EQ(ctx.numObj, 0);
}

TEST_F(ScreenOps, GetObjectSearchesGroupsButNeverReturnsOneWithChildren) {
    // The tree holds "close_settings" twice, once inside panel and once directly under the root
    // after it, so the result shows the search order.
    auto panel = backend().display().newGroup();
    panel->setName("panel");
    auto d = rect("close_settings", 0, 0);
    panel->insert(screen.create(&d));
    auto emptyGroup = backend().display().newGroup();
    emptyGroup->setName("slot");
    ctx.rootGroup->insert(panel);
    ctx.rootGroup->insert(emptyGroup);
    auto duplicate = rect("close_settings", 5, 5);
    ctx.rootGroup->insert(screen.create(&duplicate));

    auto hit = Screen::getObject(ctx.rootGroup, "close_settings");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->parent(), panel.get()) << "depth first: the one inside the panel comes first";
    // A group with children is only searched through; its own name is not matched. The childless
    // "slot" below is treated as a leaf and is found.
    EXPECT_EQ(Screen::getObject(ctx.rootGroup, "panel"), nullptr);
    EXPECT_EQ(Screen::getObject(ctx.rootGroup, "slot"), emptyGroup);
    EXPECT_EQ(Screen::getObject(ctx.rootGroup, ""), nullptr);
    EXPECT_EQ(Screen::getObject(nullptr, "panel"), nullptr);
    EXPECT_EQ(Screen::getObject(hit, "close_settings"), hit) << "a leaf matches by its own name";
}

TEST_F(ScreenOps, GetArrayObjectFindsTheFirstRecordById) {
    std::vector<EpisodeRecord> list(3);
    list[0].id = "ep1";
    list[1].id = "ep2";
    list[2].id = "ep2";
    // The result points into the caller's list, and the first of the two "ep2" records wins. An
    // unknown id, an empty id or a null list gives null.
    EXPECT_EQ(Screen::getArrayObject(&list, "ep2"), &list[1]);
    EXPECT_EQ(Screen::getArrayObject(&list, "ep9"), nullptr);
    EXPECT_EQ(Screen::getArrayObject(&list, ""), nullptr);
    EXPECT_EQ(Screen::getArrayObject(nullptr, "ep1"), nullptr);
    // The assignment copies the list, so the pointer expected from findEpisode is into the stash
    // and not into the local vector.
    ctx.mediaStash = list;
    EXPECT_EQ(ctx.findEpisode("ep1"), &ctx.mediaStash->at(0));
}

TEST_F(ScreenOps, EndlessDelayFiresEverySecondUntilCancelled) {
    std::vector<int> firings;
    // A count of 0 means no end, and the callback receives the firing number, starting at 1.
    screen.delay(1000, 0, [&](int n) { firings.push_back(n); });
    backend().advance(999);
    EXPECT_TRUE(firings.empty());
    backend().advance(1);
    EXPECT_EQ(firings, std::vector<int>{1});
    backend().advance(4000);
    EXPECT_EQ(firings, (std::vector<int>{1, 2, 3, 4, 5}));
    screen.cancelAllTimers();
    EXPECT_TRUE(ctx.timerStash.empty());
    backend().advance(5000);
    EXPECT_EQ(firings.size(), 5u);
}

TEST_F(ScreenOps, EmptyCancelsStashedTransitionsWithoutTheirCompletion) {
    auto d = rect("back_button-m", 0, 0);
    auto back = screen.create(&d);
    ctx.rootGroup->insert(back);
    bool completed = false;
    // The transition lasts 500 ms and empty() comes at 100 ms, so it is cut while running. The
    // later 1000 ms would carry it well past its end if it had survived.
    screen.transition(back, {.x = 100.0, .time = 500, .onComplete = [&] { completed = true; }});
    bool stopped = false;
    // empty() is expected to call this hook, so animation started outside the stashes stops too.
    screen.stopIdleAnimation = [&] { stopped = true; };
    backend().advance(100);
    screen.empty();
    backend().advance(1000);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(ctx.transitionStash.empty());
}

TEST_F(ScreenOps, EmptyStopsEveryTimerOfTheOldScreenButNotThoseOfTheNewOne) {
    struct Timer {
        double period;
        int count;
    };
    // An endless one, one midway through its firings, and one that has not fired yet.
    const Timer oldTimers[] = {{1000, 0}, {300, 5}, {5000, 1}};
    int oldFirings = 0;
    for (const auto& t : oldTimers) screen.delay(t.period, t.count, [&](int) { ++oldFirings; });
    backend().advance(1000);
    const int firedBefore = oldFirings;
    // In 1000 ms the endless timer fires once, the 300 ms one at 300, 600 and 900, and the 5000 ms
    // one not yet.
    EXPECT_EQ(firedBefore, 1 + 3);

    ctx.rootGroup = screen.empty();
    EXPECT_TRUE(ctx.timerStash.empty());
    int newFirings = 0;
    screen.delay(1000, 0, [&](int) { ++newFirings; });
    // Long enough for each old timer to show itself if it had survived: the 300 ms one has two
    // firings left and the 5000 ms one its single firing. The new timer fires 20000 / 1000 = 20
    // times.
    backend().advance(20000);
    EXPECT_EQ(oldFirings, firedBefore) << "a timer of the old screen fired after empty()";
    EXPECT_EQ(newFirings, 20);
}

} // namespace
} // namespace lumetta
