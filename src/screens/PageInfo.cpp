/*
 * Builds one episode's card as a display group, bottom element first, then keeps it alive with a
 * one-second tick. The build works from a copy of the record, because saving the library can
 * reorder it under the caller's reference. Differences between tablet and phones come from one
 * look table, chosen by profile. The build ends by clearing the episode's new flag and starting
 * the tick, which animates the dots, shows download progress and, when the library has changed,
 * hands over to the dispatcher for a fresh card. Each build replaces the groups and pointers held
 * here, so later ticks act on the latest card.
 */
#include "screens/PageInfo.h"

#include <cstdio>

#include "library/Library.h"
#include "platform/Rect.h"
#include "screens/Effects.h"
#include "screens/ScreensContext.h"
#include "shell/EpisodeFileNames.h"
#include "shell/Screen.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

constexpr double kBackSlideMs = 500;
// Shared by the action button and the dots, so that both arrive together.
constexpr double kActionSlideMs = 800;
constexpr double kDotsStartOffset = 600; // the dots come in from this far beyond the right edge

enum class Axis { X, Y };

// What differs between the profiles' cards.
struct CardLook {
    bool pointers;
    int pointerTouchAreas;
    platform::Point screenshot;
    double screenshotScale;
    platform::Size screenshotSize; // of the placeholder when the picture is missing, before scaling
    // Also decides where the size text stands: with a plate its x comes from lineX, without one
    // from the element's own descriptor.
    bool sizePlate;
    double plateX[2];  // not downloaded, downloaded (phones)
    // Indexed by download state like plateX, so the text moves along with its plate.
    double lineX[2];
    bool descriptionBox;
    double box[4];     // left, top, width, height
    Axis tagsSlide;    // share and delete buttons, favourite-off mark
    bool directWrite;  // the cleared new flag written as the library stands, unordered
};

// The zeros for plate, line and box are placeholders: sizePlate and descriptionBox are false, so
// they are not read.
const CardLook kTablet{.pointers = true, .pointerTouchAreas = 2, .screenshot = {82, 198}, .screenshotScale = 1,
                       .screenshotSize = {560, 350}, .sizePlate = false, .plateX = {0, 0}, .lineX = {0, 0},
                       .descriptionBox = false, .box = {0, 0, 0, 0}, .tagsSlide = Axis::Y, .directWrite = false};
const CardLook k800x480{.pointers = true, .pointerTouchAreas = 1, .screenshot = {80, 237}, .screenshotScale = 0.75,
                        .screenshotSize = {336, 210}, .sizePlate = true, .plateX = {150, 210}, .lineX = {304, 374},
                        .descriptionBox = true, .box = {130, 100, 500, 80}, .tagsSlide = Axis::X, .directWrite = true};
const CardLook k854x480{.pointers = false, .pointerTouchAreas = 0, .screenshot = {133, 237}, .screenshotScale = 0.75,
                        .screenshotSize = {336, 210}, .sizePlate = true, .plateX = {220, 250}, .lineX = {370, 404},
                        .descriptionBox = true, .box = {175, 90, 500, 100}, .tagsSlide = Axis::X, .directWrite = true};

// A phone whose device is anything but "854x480" gets the 800x480 look.
const CardLook& lookOf(const Profile& profile) {
    if (profile.isTablet()) return kTablet;
    return profile.device == "854x480" ? k854x480 : k800x480;
}

std::string numberText(double v) {
    char buffer[32];
    // %g drops trailing zeros, so 12.50 gives "12.5" and 30 gives "30". Even a negative number
    // with a three-digit exponent fits the 32 bytes.
    std::snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}

// Gives null for a null block, for one that is not a group, for an empty group and for a first
// child that is not text. Callers must therefore test the result.
platform::TextPtr firstLine(const platform::DisplayObjectPtr& block) {
    auto* group = dynamic_cast<platform::Group*>(block.get());
    if (!group || group->numChildren() == 0) return nullptr;
    return std::dynamic_pointer_cast<platform::Text>(group->child(0));
}

} // namespace

platform::GroupPtr PageInfo::newScreen(const std::string& id) {
    EpisodeRecord* record = m_ctx.findEpisode(id);
    // With an unknown id nothing is touched: the previous card's members and current_id stay as
    // they were.
    return record ? newScreen(*record) : nullptr;
}

// Creates an info page element and puts it on top of the card so far. When nothing could be
// created the card goes on without it and null comes back, which is why callers that use the
// result test it first.
platform::DisplayObjectPtr PageInfo::add(const char* key, std::optional<std::string> text, std::optional<double> x,
                                         std::optional<double> y) {
    auto object = m_ctx.screen->create(m_ctx.elements.info_page.find(key), std::move(text), x, y);
    if (object) m_group->insert(object);
    return object;
}

platform::GroupPtr PageInfo::newScreen(EpisodeRecord& record) {
    // Checked before any member changes, so a refused record leaves the previous card's state
    // whole.
    if (record.id.empty()) return nullptr;
    m_ctx.current_id = record.id;
    // A copy, not a reference: the tick reads it long after the build, when the library may have
    // been reordered.
    m_record = record;
    m_group = m_ctx.platform.display.newGroup();
    m_dots = m_ctx.platform.display.newGroup();
    m_sizeLine = nullptr;
    m_box = nullptr;
    // The first tick then lights the first dot.
    m_phase = 0;

    // Bottom first, each element above the ones before it.
    add("background");
    addBackButton();
    addPointers();
    addScreenshot();
    addSizeLine();
    add("header_text", m_record.header);
    addDescription();
    if (auto share = add("social_button")) slideIn(share, 200, 600);
    // The box went in low, at index 2. Lifting it here puts it above the share button and
    // everything else added so far; the delete button, the favourite mark and the dots still come
    // above it.
    if (m_box) m_box->toFront();
    auto action = addAction();
    m_group->insert(m_dots);
    if (action) {
        // The index fixes the depth, and it depends on what was added before. On the tablet, with
        // every element present, the background, the back button, five pointer parts and the
        // screenshot fill 0 to 7, so the button lands just above the picture and under the size
        // text. Adding or dropping an earlier element shifts it.
        m_group->insert(8, action);
        m_ctx.screen->transition(action, {.x = m_ctx.profile.contentWidth, .time = kActionSlideMs});
    }
    if (m_dots->numChildren() > 0) {
        const ElementDescriptor* dot = m_ctx.elements.info_page.find("dot");
        // With a content width of 800 the group starts at x = 1400 and slides left to x_group, or
        // to 0 when the descriptor is missing that value.
        m_dots->setX(m_ctx.profile.contentWidth + kDotsStartOffset);
        m_ctx.screen->transition(m_dots, {.x = dot ? dot->extraOr("x_group", 0) : 0.0, .time = kActionSlideMs});
    }

    // Comes after all elements are built, since `record` may refer to another episode once this
    // returns.
    endNewState(record);
    startTick();
    return m_group;
}

// Does not use add(), which looks only among the info page's elements.
void PageInfo::addBackButton() {
    // A downloaded episode's card leads back to My cartoons, any other to the catalogue.
    const Page& page = m_record.is_downloaded ? m_ctx.elements.cartoons_page : m_ctx.elements.store_page;
    if (auto back = m_ctx.screen->create(page.find("back"))) {
        m_group->insert(back);
        m_ctx.screen->transition(back, {.x = 0.0, .time = kBackSlideMs});
    }
}

void PageInfo::addPointers() {
    const CardLook& look = lookOf(m_ctx.profile);
    if (!look.pointers) return;
    add("pointer1");
    // Built at the angle the pointer swing comes back to.
    if (auto pointer2 = add("pointer2")) pointer2->setRotation(-60);
    add("zaplatka_pointer");
    add("knopka_pointer_rect");
    // The same element a second time, with its position overridden, to give the tablet another
    // touch area.
    if (look.pointerTouchAreas > 1) add("knopka_pointer_rect", {}, 1098.0, 700.0);
}

void PageInfo::addScreenshot() {
    const CardLook& look = lookOf(m_ctx.profile);
    platform::DisplayObjectPtr picture;
    // The name comes from the stored library: only an episode's own picture of the documents directory.
    const bool plain = isEpisodeFileName(m_record.screenshot, m_ctx.profile.language);
    if (plain) picture = m_ctx.platform.display.newImage(m_record.screenshot, platform::BaseDir::Documents);
    if (!picture) {
        m_ctx.log("[UI] нет картинки " + (plain ? m_record.screenshot : std::string("?")) +
                  ": показана рамка");
        // The unscaled size goes in because the scale below applies to picture and placeholder
        // alike: 336 by 210 at 0.75 shows as 252 by 157.5.
        picture = screenshotPlaceholder(look.screenshotSize.width, look.screenshotSize.height);
    }
    picture->setName("screenshot");
    picture->setAnchor(platform::Anchor::TopLeft);
    picture->setScale(look.screenshotScale, look.screenshotScale);
    picture->setPosition(look.screenshot.x, look.screenshot.y);
    m_group->insert(picture);
}

// A quiet frame where the picture would be, so the card keeps its shape without it.
platform::DisplayObjectPtr PageInfo::screenshotPlaceholder(double width, double height) {
    constexpr double kBorder = 8;
    auto frame = m_ctx.platform.display.newGroup();
    auto outer = m_ctx.platform.display.newRect(width, height);
    outer->setFill(platform::Color{150, 140, 160, 255});
    outer->setAnchor(platform::Anchor::TopLeft);
    // The border is taken off on both sides: a 560 by 350 frame gets an inner part of 544 by 334,
    // set in by 8.
    auto inner = m_ctx.platform.display.newRect(width - 2 * kBorder, height - 2 * kBorder);
    inner->setFill(platform::Color{225, 220, 232, 255});
    inner->setAnchor(platform::Anchor::TopLeft);
    inner->setPosition(kBorder, kBorder);
    inner->setName("screenshot_placeholder");
    frame->insert(outer);
    frame->insert(inner);
    return frame;
}

void PageInfo::addSizeLine() {
    const CardLook& look = lookOf(m_ctx.profile);
    // Index into plateX and lineX. On the 800x480 look a downloaded episode moves the plate from
    // 150 to 210 and the text from 304 to 374.
    const int state = m_record.is_downloaded ? 1 : 0;
    if (look.sizePlate) add("size_fon", {}, look.plateX[state]);
    const std::string text = m_ctx.T->text("m_size", m_ctx.profile.language, 1) + numberText(m_record.size) +
                             m_ctx.T->text("m_size", m_ctx.profile.language, 2);
    const std::optional<double> x = look.sizePlate ? std::optional<double>(look.lineX[state]) : std::nullopt;
    // Kept so that the tick can replace the size with the download's progress.
    m_sizeLine = firstLine(add("size_text", text, x));
}

void PageInfo::addDescription() {
    const CardLook& look = lookOf(m_ctx.profile);
    if (!look.descriptionBox) {
        add("description_text", m_record.text);
        return;
    }
    m_ctx.numStr = 0; // an empty description wraps nothing
    auto description = m_ctx.screen->create(m_ctx.elements.info_page.find("description_text"), m_record.text, 10.0, 0.0);
    // Creating the text leaves its number of wrapped lines in numStr, so this must be read before
    // another text is created. Two lines leave the box locked; three make it scroll and bring the
    // up_and_down mark.
    const bool scrolls = description && m_ctx.numStr >= 3;
    const std::string mask = m_ctx.profile.device2 + "/" + m_ctx.profile.language + "/info/mask.png";
    auto box = m_ctx.platform.display.newScrollView({.left = look.box[0], .top = look.box[1], .width = look.box[2],
                                                     .height = look.box[3], .horizontalScrollDisabled = true,
                                                     .locked = !scrolls, .maskFile = mask});
    box->setName("description_box");
    auto content = m_ctx.platform.display.newGroup();
    if (description) content->insert(description);
    box->insert(content);
    m_group->insert(2, box);
    m_box = box;
    if (scrolls) add("up_and_down");
}

// The targets are resting positions, not distances: y 0 on the tablet, x at the content's right
// edge on the phones.
void PageInfo::slideIn(const platform::DisplayObjectPtr& object, double delay, double time) {
    const bool alongY = lookOf(m_ctx.profile).tagsSlide == Axis::Y;
    platform::TransitionOptions move{.time = time, .delay = delay};
    if (alongY) move.y = 0.0;
    else move.x = m_ctx.profile.contentWidth;
    m_ctx.screen->transition(object, move);
}

// Inserts the delete button and favourite mark itself but returns the main button uninserted,
// because newScreen places that one at a fixed depth. The dots go into their own group, which
// newScreen inserts afterwards.
platform::DisplayObjectPtr PageInfo::addAction() {
    const auto& info = m_ctx.elements.info_page;
    auto& s = *m_ctx.screen;
    if (!m_record.is_downloaded) {
        if (!m_record.now_downloading) return s.create(info.find("button_download"));
        addDots();
        return s.create(info.find("button_downloading"));
    }
    auto watch = s.create(info.find("button_watch"));
    if (auto bin = add("bin")) slideIn(bin, 300, 500);
    const char* mark = m_record.is_favourite ? "favourite_on" : "favourite_off";
    if (auto favourite = add(mark)) {
        favourite->setName(favourite->name() + "-" + m_record.id);
        // A set mark fades in where it stands; an unset one slides to 0 along the profile's axis.
        if (m_record.is_favourite) {
            s.transition(favourite, {.alpha = 1.0, .time = 300, .delay = 200});
        } else if (lookOf(m_ctx.profile).tagsSlide == Axis::Y) {
            s.transition(favourite, {.y = 0.0, .time = 300, .delay = 200});
        } else {
            s.transition(favourite, {.x = 0.0, .time = 300, .delay = 200});
        }
    }
    return watch;
}

void PageInfo::addDots() {
    const ElementDescriptor* dot = m_ctx.elements.info_page.find("dot");
    // The dots' group then stays empty, and the tick takes an empty group to mean that there is no
    // download to show.
    if (!dot) return;
    const double interval = dot->extraOr("interval", 0);
    for (int i = 1; i <= 3; ++i) {
        // Counting starts at 1, so the first dot is already one interval past the descriptor's x:
        // with x 100 and interval 30 they stand at 130, 160 and 190.
        if (auto d = m_ctx.screen->create(dot, {}, dot->x + interval * i)) {
            d->setName(dot->id + "-" + std::to_string(i));
            m_dots->insert(d);
        }
    }
}

void PageInfo::endNewState(EpisodeRecord& record) {
    // Reopening an episode that is no longer new writes nothing to storage.
    if (!record.is_new) return;
    record.is_new = false;
    m_record.is_new = false;
    if (!lookOf(m_ctx.profile).directWrite) {
        m_ctx.library->save_settings(); // orders the library: `record` may now be another one
        return;
    }
    // The phones write the library as it stands, without ordering it first.
    if (m_ctx.library->writeUnordered()) m_ctx.log("Настройки успешно сохранены");
    else m_ctx.log("Не удалось сохранить настройки!!!");
}

void PageInfo::startTick() {
    m_ctx.screen->delay(kTickMs, 0, [this](int n) { tick(n); });
}

void PageInfo::tick(int n) {
    if (m_ctx.needUpdatePage) {
        // Cleared before the rebuild, so that the new card's tick does not find it set and rebuild
        // again.
        m_ctx.needUpdatePage = false;
        const std::string id = m_record.id; // the rebuild overwrites the record held here
        m_ctx.dispatcher->rebuild(id);      // this card is gone once it returns
        return;
    }
    if (m_dots->numChildren() > 0) {
        // Only the episode at the head of the download list has its progress shown; one waiting
        // further back keeps its size text.
        if (!m_ctx.list.empty() && m_ctx.list.front().id == m_record.id && m_sizeLine)
            m_sizeLine->setText(m_ctx.list.front().progress.text);
        moveDots();
    }
    if (lookOf(m_ctx.profile).pointers && n % 20 == 0) m_ctx.effects->rotate_pointers();
    // Reached at tick 1201, after about twenty minutes. This tick's own timer is cancelled too, so
    // a new one must be started, and n counts from the beginning again.
    if (n > kResetAfterTicks) {
        m_ctx.screen->cancelAllTimers();
        m_ctx.screen->cancelAllTransitions();
        startTick();
        // A confirmed deletion's slide, a favourite's swap or the back button's slide caught
        // mid-way ends now. Last: the back button's leads to another screen, which must not
        // get this card's tick.
        m_ctx.screen->finishOwedTransitions();
    }
}

void PageInfo::moveDots() {
    // Over four seconds: the first dot, the first two, all three, none.
    if (m_phase == 3) {
        for (const auto& dot : m_dots->children()) dot->setAlpha(0);
    } else if (static_cast<std::size_t>(m_phase) < m_dots->numChildren()) {
        // Lights one more dot and leaves the earlier ones lit. The bound covers a card on which
        // fewer than three dots could be created; the phase still moves on, so the cycle stays
        // four ticks long.
        m_dots->child(static_cast<std::size_t>(m_phase))->setAlpha(1);
    }
    m_phase = (m_phase + 1) % 4;
}

} // namespace lumetta
