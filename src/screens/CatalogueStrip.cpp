#include "screens/CatalogueStrip.h"

#include <cmath>

#include "platform/Rect.h"
#include "shell/AppContext.h"
#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeId.h"
#include "shell/Screen.h"

namespace lumetta {

CatalogueStrip::CatalogueStrip(AppContext& ctx, const platform::ScrollViewOptions& frame, Look look)
    : m_ctx(ctx), m_look(look), m_view(ctx.platform.display.newScrollView(frame)),
      m_tiles(ctx.platform.display.newGroup()), m_labels(ctx.platform.display.newGroup()),
      m_spentTouch(platform::Rect::make(0, 0)),
      m_nearby(std::make_unique<platform::NearbyPictures>(ctx.platform.display, ctx.platform.runtime.frames(), m_view,
                                                          platform::NearbyPictures::Options{.margin = frame.width})) {}

platform::ImagePtr CatalogueStrip::badge(const std::string& which) {
    // Every tile wears one of two badges: each file's header is read once per strip.
    auto [it, first] = m_badges.try_emplace(which);
    if (first) it->second = m_ctx.platform.display.newPicture("lumetta." + m_ctx.profile.language + "." + which + ".png",
                                                             platform::BaseDir::Documents);
    const platform::ImagePtr& model = it->second;
    return model ? platform::Image::makeUnloaded(model->pixelWidth(), model->pixelHeight(), model->path()) : nullptr;
}

bool CatalogueStrip::addTile(const EpisodeRecord& record) {
    // The file name comes from the stored library: only an episode's own picture name of the
    // documents directory is opened, never a path.
    if (!isEpisodeFileName(record.thumbnail, m_ctx.profile.language)) {
        // The id is named only when it is a kept one: a console line must not carry what it cannot show.
        m_ctx.log("[UI] недопустимое имя картинки: " + (isKeptEpisodeId(record.id) ? record.id : std::string("?")));
        return false;
    }
    auto thumbnail = m_ctx.platform.display.newPicture(record.thumbnail, platform::BaseDir::Documents);
    if (!thumbnail) return false;

    const double x = 2 + thumbnail->width() * m_look.stepFactor * m_count;
    const double y = 0;
    ++m_count;

    thumbnail->setName(record.id);
    thumbnail->setAnchor(platform::Anchor::TopLeft);
    thumbnail->setScale(m_look.tileScale, m_look.tileScale);
    thumbnail->setPosition(x, y);
    thumbnail->setTouchListener([this](const platform::TouchEvent& e) { return onThumbnailTouch(e); });
    m_tiles->insert(thumbnail);
    m_nearby->add(thumbnail);

    // A queued episode carries the pick badge and a progress line whatever else it is; a new
    // one shows the new badge; any other keeps its mark hidden.
    auto mark = badge(record.now_downloading ? "pick" : record.is_new ? "new" : "pick");
    if (mark) {
        mark->setName(record.id + "#2");
        mark->setAnchor(platform::Anchor::TopLeft);
        mark->setScale(m_look.tileScale, m_look.tileScale);
        mark->setPosition(x, y);
        mark->setAlpha(record.now_downloading || record.is_new ? 1 : 0);
        m_tiles->insert(mark);
        m_nearby->add(mark);
    }
    if (record.now_downloading) {
        if (auto label = m_ctx.screen->create(m_ctx.elements.store_page.find("progress_text"), " ",
                                              x + m_look.labelOffset.x, y + m_look.labelOffset.y)) {
            label->setName("#-" + record.id);
            m_labels->insert(label);
        }
    }
    return true;
}

void CatalogueStrip::mount() {
    m_view->insert(m_tiles);
    m_view->insert(m_labels);
}

std::vector<std::pair<std::string, platform::TextPtr>> CatalogueStrip::labels() const {
    std::vector<std::pair<std::string, platform::TextPtr>> out;
    for (const auto& label : m_labels->children()) {
        auto* block = dynamic_cast<platform::Group*>(label.get());
        if (!block || block->numChildren() == 0) continue;
        if (auto line = std::dynamic_pointer_cast<platform::Text>(block->child(0))) out.emplace_back(label->name(), line);
    }
    return out;
}

bool CatalogueStrip::onThumbnailTouch(const platform::TouchEvent& event) {
    auto& dispatcher = *m_ctx.dispatcher;
    if (event.phase != platform::TouchPhase::Moved) return dispatcher.onPressedButton(event);

    const bool scrolls = m_look.touchRule == TouchRule::AnyMoveScrolls ||
                         std::abs(event.point.x - event.start.x) > kTapSlack;
    if (scrolls) {
        m_view->takeFocus(event);
        return true;
    }
    // A finger that has barely moved has tapped: the episode opens now, and the rest of the
    // touch goes nowhere.
    m_ctx.platform.runtime.stage().setFocus(m_spentTouch, event.id);
    platform::TouchEvent tap = event;
    tap.phase = platform::TouchPhase::Ended;
    return dispatcher.onPressedButton(tap);
}

} // namespace lumetta
