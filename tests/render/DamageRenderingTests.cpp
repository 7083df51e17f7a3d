// Repainting only what changed must give the very pixels of a full redraw. Random sequences of
// the changes screens make (moves, fades, turns, mirrors, restacking, hiding, adding, removing,
// new texts, scrolling) are drawn both ways on each screen size, at the content's own size and
// letterboxed, and compared byte for byte after every step.
#include <random>
#include <string>
#include <vector>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/Group.h"
#include "platform/Image.h"
#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Stage.h"
#include "platform/Text.h"
#include "platform/render/DamageRects.h"
#include "platform/render/SoftwareScreen.h"

using namespace platform;
using platform::render::Letterbox;
using platform::render::SdlBitmap;
using platform::render::SdlGraphics;
using platform::render::SoftwareScreen;

namespace {

// A picture with a colour ramp; opaque or with alpha falling off to the right.
BitmapPtr ramp(int w, int h, bool opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by pitch, since SDL may pad them beyond w * 4 bytes.
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 255 / w);
            p[1] = static_cast<Uint8>(y * 255 / h);
            // Wraps around at 256, so neighbours along a row differ by 7 and a picture drawn one
            // pixel off does not compare equal.
            p[2] = static_cast<Uint8>((x + y) * 7);
            // For the 50-wide picture alpha runs from 255 at x = 0 down to 255 - 196 = 59 at x =
            // 49, never fully clear.
            p[3] = opaque ? 255 : static_cast<Uint8>(255 - x * 200 / w);
        }
    return std::make_shared<SdlBitmap>(s);
}

// A picture stretched over the whole stage, under everything else.
void addBackground(Stage& stage, double width, double height) {
    auto background = Image::make(ramp(16, 16, true), "bg");
    // Makes the picture grow right and down from its position instead of around its centre.
    background->setAnchor(Anchor::TopLeft);
    background->setWidth(width);
    background->setHeight(height);
    stage.root().insert(background);
}

// The content's size in the app's own units and the screen it is shown on; where the two are equal
// the scale is 1.
struct ScreenCase {
    Size content;
    int pixelWidth, pixelHeight;
};

// A scene that changes by one random step at a time. Its random choices come from one seeded
// generator, so a failing seed and step can be replayed exactly, provided the order of the pick
// and uniform calls stays as it is.
class DamageScene {
public:
    DamageScene(SdlGraphics& graphics, Size content, unsigned seed)
        : m_graphics(graphics), m_stage(content), m_random(seed), m_content(content) {
        // Both pictures must exist before the first makeObject call, which shares them among the
        // images it makes.
        m_opaque = ramp(64, 48, true);
        m_translucent = ramp(50, 70, false);
        addBackground(m_stage, content.width, content.height);
        for (int i = 0; i < 3; ++i) {
            auto g = Group::make();
            g->setPosition(uniform(0, content.width / 2), uniform(0, content.height / 2));
            m_stage.root().insert(g);
            m_groups.push_back(g);
        }
        // On 1280x800 content this is a 512x240 window at (384, 320), in reach of many of the
        // objects scattered around it.
        m_view = ScrollView::make(m_stage, {.left = content.width * 0.3, .top = content.height * 0.4,
                                            .width = content.width * 0.4, .height = content.height * 0.3});
        m_stage.root().insert(m_view);
        for (int i = 0; i < 24; ++i) add();
        // These go into the view instead of a group, so step() also changes objects under a clip.
        // Replacements made by step() go to groups, so the view can lose content but never gains
        // any.
        for (int i = 0; i < 5; ++i) {
            auto r = makeObject();
            m_view->insertContent(r);
            m_objects.push_back(r);
        }
    }

    Group& root() { return m_stage.root(); }

    void step() {
        // pick() needs at least one element to choose from.
        if (m_objects.empty()) add();
        auto& object = m_objects[pick(m_objects.size())];
        switch (pick(11)) {
        case 0: object->setPosition(object->x() + uniform(-40, 40), object->y() + uniform(-40, 40)); break;
        // A quarter of the time back to fully opaque, a value the random range leaves out at its
        // upper end.
        case 1: object->setAlpha(pick(4) == 0 ? 1.0 : uniform(0, 1)); break;
        case 2: object->setRotation(uniform(-180, 180)); break;
        // A negative x scale mirrors the object; the y scale stays positive.
        case 3: object->setXScale(uniform(-1.5, 1.5)); object->setYScale(uniform(0.3, 1.7)); break;
        case 4: object->toFront(); break;
        case 5: object->setVisible(!object->isVisible()); break;
        case 6: {
            // Leaves the tree first, while the reference still names this object: after the erase
            // it would name the next element or the end of the list. The add() keeps the number of
            // objects steady.
            object->removeSelf();
            m_objects.erase(std::find(m_objects.begin(), m_objects.end(), object));
            add();
            break;
        }
        case 7:
            if (auto text = std::dynamic_pointer_cast<Text>(object)) text->setText(pick(2) ? "Загрузка (42%)" : "Ожидание...");
            else object->setPosition(std::round(object->x()) + 1, object->y());
            break;
        // Shifts the view's content without touching the objects in it, so the damage has to
        // follow from the scroll alone.
        case 8: m_view->scrollTo({uniform(0, 200), uniform(0, 200)}); break;
        case 9: {
            // Moving or fading a group changes how its children look although their own properties
            // stay the same.
            auto& g = m_groups[pick(m_groups.size())];
            g->setPosition(g->x() + uniform(-30, 30), g->y() + uniform(-30, 30));
            if (pick(3) == 0) g->setAlpha(uniform(0.2, 1));
            break;
        }
        default: break; // a frame where nothing changed
        }
    }

private:
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(m_random); }
    // Gives 0 to n - 1; n must not be 0, since n - 1 would wrap to the largest size_t.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }

    // Makes and places an object but leaves inserting it to the caller, which picks the parent:
    // the view in the constructor, a group in add().
    DisplayObjectPtr makeObject() {
        DisplayObjectPtr o;
        switch (pick(5)) {
        case 0: o = Image::make(m_opaque, "opaque"); break;
        case 1: o = Image::make(m_translucent, "translucent"); break;
        case 2: {
            auto r = Rect::make(uniform(5, 120), uniform(5, 90));
            // Half the fills are opaque and half are see-through, apart from any alpha that step()
            // sets on the object.
            r->setFill(Color{static_cast<std::uint8_t>(pick(256)), 90, 200, static_cast<std::uint8_t>(pick(2) ? 255 : 128)});
            o = r;
            break;
        }
        case 3: {
            auto r = Rect::make(30, 30); // no fill: draws nothing
            o = r;
            break;
        }
        default: o = Text::make(m_graphics, "Мультики 7", "", uniform(12, 40)); break;
        }
        // Starting at -50 puts some objects partly over the left or top edge. The position is
        // relative to the parent, so a group's own offset can push them past the right or bottom
        // edge too.
        o->setPosition(uniform(-50, m_content.width), uniform(-50, m_content.height));
        return o;
    }

    void add() {
        auto o = makeObject();
        auto& group = m_groups[pick(m_groups.size())];
        // A random index slips the new object among older ones instead of stacking it on top. The
        // max keeps pick() valid for an empty group, where the index is 0.
        group->insert(pick(std::max<std::size_t>(1, group->children().size())), o);
        m_objects.push_back(o);
    }

    SdlGraphics& m_graphics;
    Stage m_stage;
    std::mt19937 m_random;
    Size m_content;
    BitmapPtr m_opaque, m_translucent;
    std::vector<GroupPtr> m_groups;
    std::shared_ptr<ScrollView> m_view;
    // The objects step() may change, wherever they sit in the tree; background, groups and view
    // are not in it.
    std::vector<DisplayObjectPtr> m_objects;
};

std::size_t firstDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Buffers of different sizes count as differing at byte 0, so a mismatch fails the comparison
    // like a wrong pixel; SIZE_MAX stands for equal.
    if (a.size() != b.size()) return 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return i;
    return SIZE_MAX;
}

} // namespace

TEST(DamageRendering, RepaintingWhatChangedGivesTheFullRedrawsPixels) {
    // The first three run at scale 1. 1280x800 on 1440x900 scales by 1.125 with no bars; 854x480
    // on 1000x700 scales by about 1.17 and leaves bars above and below.
    const ScreenCase cases[] = {
        {{1280, 800}, 1280, 800}, {{854, 480}, 854, 480}, {{800, 480}, 800, 480},
        {{1280, 800}, 1440, 900}, {{854, 480}, 1000, 700}, {{800, 480}, 533, 320},
    };
    SdlGraphics graphics;
    for (const auto& c : cases) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            DamageScene scene(graphics, c.content, seed);
            // Both screens live through all 100 steps. The damaged one keeps its earlier pixels,
            // so a spot it failed to repaint stays wrong and is caught by the comparison.
            SoftwareScreen damaged(graphics, c.pixelWidth, c.pixelHeight), full(graphics, c.pixelWidth, c.pixelHeight);
            const Letterbox box = Letterbox::fit(c.content, c.pixelWidth, c.pixelHeight);
            for (int step = 0; step < 100; ++step) {
                scene.step();
                damaged.drawDamage(scene.root(), box);
                full.draw(scene.root(), box);
                const std::size_t at = firstDifference(damaged.pixels(), full.pixels());
                // The index counts bytes, four to a pixel: 5764 on a 1280-wide screen is pixel
                // 1441, at (161, 1).
                ASSERT_EQ(at, SIZE_MAX) << c.content.width << "x" << c.content.height << " on " << c.pixelWidth << "x"
                                        << c.pixelHeight << ", seed " << seed << ", step " << step << ", pixel ("
                                        << (at / 4) % c.pixelWidth << ", " << (at / 4) / c.pixelWidth << ")";
            }
        }
    }
}

TEST(DamageRendering, RepaintsOnlyAroundWhatChanged) {
    SdlGraphics graphics;
    Stage stage({1280, 800});
    addBackground(stage, 1280, 800);
    auto lamp = Rect::make(20, 20);
    lamp->setFill(Color{255, 255, 0, 255});
    lamp->setPosition(100, 100);
    stage.root().insert(lamp);
    SoftwareScreen screen(graphics, 1280, 800);
    const Letterbox box = Letterbox::fit({1280, 800}, 1280, 800);

    const auto first = screen.drawDamage(stage.root(), box);
    ASSERT_EQ(first.size(), 1u) << "the first draw paints everything";
    EXPECT_EQ(first[0].w * first[0].h, 1280 * 800);

    EXPECT_TRUE(screen.drawDamage(stage.root(), box).empty()) << "nothing changed, nothing painted";

    // The lamp goes from tile column 64..127 to one reaching into 128..191, both in tile row
    // 64..127, so two tiles of 4096 pixels are enough.
    lamp->setPosition(130, 100);
    const auto moved = screen.drawDamage(stage.root(), box);
    long area = 0;
    for (const auto& r : moved) area += long(r.w) * r.h;
    EXPECT_GT(area, 0);
    // The software renderer paints in 64-pixel tiles: the lamp's old and new places touch two.
    EXPECT_LE(area, 2L * 64 * 64) << "only around the old and the new place of a 20x20 lamp";

    lamp->setAlpha(0.5);
    stage.root().insert(Rect::make(5, 5)); // unfilled: paints nothing, so damages nothing
    const auto faded = screen.drawDamage(stage.root(), box);
    ASSERT_EQ(faded.size(), 1u);
    EXPECT_LE(faded[0].w * faded[0].h, 2 * 64 * 64);
}

// Whatever the desktop draws over the repainted rectangles afterwards (the half-transparent
// backdrop of an alert) is drawn once over each; two changes whose tiles meet must therefore
// come back as rectangles that never overlap, or the shared tile is darkened twice.
TEST(DamageRendering, RepaintedRectanglesNeverOverlap) {
    SdlGraphics graphics;
    Stage stage({1280, 800});
    addBackground(stage, 1280, 800);
    // A long bar along the top and a tall one down the side, apart but in tiles that meet at
    // one corner tile (joined into one box they would waste most of it, so they stay two).
    auto bar = Rect::make(500, 20), post = Rect::make(20, 470);
    for (auto& r : {bar, post}) {
        r->setAnchor(Anchor::TopLeft);
        r->setFill(Color{255, 255, 0, 255});
        stage.root().insert(r);
    }
    // The bar covers x 0..500, y 0..20 and the post x 470..490, y 30..500, so both need the tile
    // at (448, 0). Their common box would be 250000 pixels for 19400 changed.
    bar->setPosition(0, 0);
    post->setPosition(470, 30);
    SoftwareScreen screen(graphics, 1280, 800);
    const Letterbox box = Letterbox::fit({1280, 800}, 1280, 800);
    // Uses up the first full paint; later calls can then report changes alone.
    screen.drawDamage(stage.root(), box);

    bar->setFill(Color{255, 0, 0, 255});
    post->setFill(Color{0, 0, 255, 255});
    const auto areas = screen.drawDamage(stage.root(), box);
    ASSERT_FALSE(areas.empty());
    for (std::size_t i = 0; i < areas.size(); ++i)
        for (std::size_t j = i + 1; j < areas.size(); ++j)
            EXPECT_FALSE(SDL_HasIntersection(&areas[i], &areas[j]))
                << i << " and " << j << " overlap: (" << areas[i].x << "," << areas[i].y << " " << areas[i].w << "x"
                << areas[i].h << ") (" << areas[j].x << "," << areas[j].y << " " << areas[j].w << "x" << areas[j].h << ")";
    // One point in the bar and one in the post: dropping a rectangle would also avoid overlaps,
    // but would leave a change unpainted.
    for (const SDL_Point p : {SDL_Point{10, 10}, SDL_Point{480, 400}}) {
        const bool covered = std::any_of(areas.begin(), areas.end(), [&](const SDL_Rect& r) { return SDL_PointInRect(&p, &r); });
        EXPECT_TRUE(covered) << "the change at " << p.x << "," << p.y << " was painted";
    }
}

TEST(DamageRects, JoinsOverlapsAndFallsBackToTheWholeTarget) {
    using platform::render::mergeDamage;
    const SDL_Rect target{0, 0, 1000, 1000};
    // Adds plain areas, counting shared pixels twice; the overlap check below is what makes the
    // sum a true coverage.
    auto total = [](const std::vector<SDL_Rect>& rs) {
        long a = 0;
        for (const auto& r : rs) a += long(r.w) * r.h;
        return a;
    };
    struct Case {
        const char* what;
        std::vector<SDL_Rect> in;
        std::size_t count;
        long area;
    };
    // A joined pair becomes its bounding box: the two overlapping squares cover 17500 pixels, but
    // their box is 150 x 150 = 22500. Clipping leaves 10x10 of the rectangle at (990, 990), and a
    // rectangle over 80% of the target grows to the whole of it.
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"empty and outside rectangles vanish", {{10, 10, 0, 5}, {2000, 0, 10, 10}, {-50, -50, 20, 20}}, 0, 0},
        {"clipped to the target", {{990, 990, 50, 50}}, 1, 100},
        {"far apart stay apart", {{0, 0, 10, 10}, {500, 500, 10, 10}}, 2, 200},
        {"overlapping join", {{0, 0, 100, 100}, {50, 50, 100, 100}}, 1, 150 * 150},
        {"touching neighbours join", {{0, 0, 100, 10}, {100, 0, 100, 10}}, 1, 2000},
        {"most of the target becomes all of it", {{0, 0, 1000, 800}}, 1, 1000 * 1000},
    };
    for (const auto& c : cases) {
        const auto out = mergeDamage(c.in, target);
        EXPECT_EQ(out.size(), c.count) << c.what;
        EXPECT_EQ(total(out), c.area) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i)
            for (std::size_t j = i + 1; j < out.size(); ++j)
                EXPECT_FALSE(SDL_HasIntersection(&out[i], &out[j])) << c.what;
    }
    std::vector<SDL_Rect> scattered;
    // Eight columns and five rows of small squares with wide gaps. They cover just 2560 of 1000000
    // pixels, so this row checks the limit on count, not area.
    for (int i = 0; i < 40; ++i) scattered.push_back({(i % 8) * 120, (i / 8) * 180, 8, 8});
    EXPECT_LE(mergeDamage(scattered, target).size(), platform::render::kMaxDamageRects);
}
