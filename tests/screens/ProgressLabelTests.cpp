// The catalogue while downloads run, on every profile with its seeded pictures: each queued
// tile's progress line lies on that tile (so a child can tell which episode is coming), even
// at its longest, "Загрузка (100%)"; on the phones the tiles fill their strip. Pictured as
// catalogue-downloading-<profile>.png in this build folder.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "HomeFixture.h"
#include "app/Dispatcher.h"
#include "platform/Text.h"
#include "shell/AppContext.h"
#include "shell/Texts.h"

namespace {

using lumetta::testing::AppHarness;
using lumetta::testing::kProfiles;
using lumetta::testing::ProfileCase;
using platform::Bounds;

bool inside(const Bounds& inner, const Bounds& outer) {
    return inner.xMin >= outer.xMin && inner.yMin >= outer.yMin && inner.xMax <= outer.xMax && inner.yMax <= outer.yMax;
}

bool apart(const Bounds& a, const Bounds& b) {
    return a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin;
}

class ProgressLabels : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProgressLabels, EachQueuedTileCarriesItsOwnProgressLine) {
    const ProfileCase& p = GetParam();
    AppHarness app({.screenLong = p.screenLong, .screenShort = p.screenShort});
    const auto& settings = app.ctx().settings;
    app.fakeHttp().answer(settings.probeLink, {.status = 200, .delayMs = 50});
    app.fakeHttp().answer(settings.download_link(), {.status = 200, .body = "[]"});
    // Three slow videos: the first is under way for the whole test, the others wait.
    for (int pk = 1; pk <= 3; ++pk)
        app.fakeHttp().answer(settings.download_link() + std::to_string(pk) + "/video/",
                              {.body = std::string(100'000, 'v'), .delayMs = 600'000, .progressSteps = 100});
    app.start();
    app.advance(1100);

    std::vector<std::string> queued;
    for (int n = 1; n <= 3; ++n) {
        queued.push_back(app.ctx().T->text("m_id", "ru", n));
        app.ctx().dispatcher->rebuild(queued.back());
        app.ctx().dispatcher->rebuild("download");
    }
    app.advance(100'000); // the head at about a sixth
    app.ctx().dispatcher->rebuild("store");
    app.advance(1600);

    auto& stage = app.backend().stage();
    const auto labelOf = [&](const std::string& id) { return stage.findFrontmost("#-" + id); };
    ASSERT_TRUE(labelOf(queued[0]));
    const auto head = std::dynamic_pointer_cast<platform::Group>(labelOf(queued[0]));
    ASSERT_TRUE(head && head->numChildren() > 0);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::Text>(head->child(0))->text().rfind("Загрузка (", 0), 0u);
    EXPECT_TRUE(app.screenshot(std::string(LUMETTA_SCREENSHOT_DIR) + "/catalogue-downloading-" + p.device + ".png"));

    std::vector<Bounds> tiles;
    for (const auto& record : *app.ctx().mediaStash)
        if (auto tile = stage.findFrontmost(record.id)) tiles.push_back(tile->worldBounds());
    for (const std::string& text : {std::string(), std::string("Загрузка (100%)")}) {
        SCOPED_TRACE(text.empty() ? "as shown" : text);
        for (const std::string& id : queued) {
            auto label = std::dynamic_pointer_cast<platform::Group>(labelOf(id));
            auto tile = stage.findFrontmost(id);
            ASSERT_TRUE(label && tile) << id;
            if (!text.empty()) std::dynamic_pointer_cast<platform::Text>(label->child(0))->setText(text);
            const Bounds own = tile->worldBounds();
            const Bounds line = label->worldBounds();
            EXPECT_TRUE(inside(line, own)) << id << ": the line runs off its tile";
            for (const Bounds& other : tiles) {
                const bool isOwn = other.xMin == own.xMin && other.yMin == own.yMin;
                EXPECT_TRUE(isOwn || apart(line, other)) << id << ": the line reaches onto another tile";
            }
        }
    }
    if (p.screenLong != 1280) {
        // The strip is 350 high; the tiles take most of it, down to the update button's plate.
        for (const Bounds& tile : tiles) EXPECT_GE(tile.height(), 0.85 * 350);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, ProgressLabels, ::testing::ValuesIn(kProfiles), lumetta::testing::profileName);

} // namespace
