#include "outreach/ReklamaBanner.h"

#include <cmath>

#include "outreach/Reklama.h"
#include "shell/AppContext.h"
#include "shell/Screen.h"
#include "shell/TextWrap.h"

namespace lumetta {

namespace {

const char* const kFont = "Rotonda Bold";

} // namespace

platform::GroupPtr makeReklamaBanner(AppContext& ctx, const AdEntry& entry, const ReklamaBannerLook& look) {
    auto& display = ctx.platform.display;
    const double W = ctx.profile.contentWidth;
    const double H = ctx.profile.contentHeight;
    // Each profile's pictures are sized for its screen (in the art folder the phones share), so
    // the picture and the text set by its height keep clear of the buttons in the corners.
    const std::string pictureFile = ctx.profile.device2 + "/MoreInfo/" + std::to_string(look.pictureNumber) + ".png";
    auto picture = display.newImage(pictureFile);
    if (!picture) {
        ctx.log("[UI] не удалось создать объект reklama: нет картинки " + pictureFile);
        return nullptr;
    }

    auto group = display.newGroup();
    group->setName("reklama");

    // Invisible, touchable, and large enough to cover the screen wherever the group slides.
    const double m = look.coverMargin;
    auto cover = display.newRect(W + 2 * m, H + 2 * m);
    cover->setFill(platform::Color{0, 0, 0, 255});
    cover->setAnchor(platform::Anchor::TopLeft);
    cover->setPosition(-m, -m);
    cover->setAlpha(0.01);
    cover->setName("reklama_close");
    cover->setTouchListener(look.onClose);
    group->insert(cover);

    picture->setName("reklama_picture");
    picture->setAnchor(platform::Anchor::BottomRight);
    group->insert(picture);
    const double w = picture->width();
    const double h = picture->height();

    auto texts = display.newGroup();
    texts->setName("reklama_text");
    const double textWidth = std::floor(h / 1.6 / 4) * 4;
    const auto carryLink = [&](const platform::DisplayObjectPtr& object) {
        object->setTouchListener(
            [onText = look.onText, link = entry.url](const platform::TouchEvent& e) { return onText && onText(e, link); });
    };
    if (auto headline = ctx.screen->autoWrappedText(entry.name, kFont, h / 19, RGB{255, 255, 255}, textWidth)) {
        headline->setName("reklama_headline");
        headline->setPosition(0, 0);
        carryLink(headline);
        texts->insert(headline);
    }
    const double bodyTop = texts->numChildren() > 0 ? texts->childrenBounds().yMax : 0;
    // The body's box has a fixed height: lines below it are not made, as a fixed-height text box
    // shows none.
    if (auto body = autoWrappedText(display, ctx.numStr, entry.text,
                                    {.font = kFont, .size = h / 20, .color = RGB{232, 246, 117}, .width = textWidth,
                                     .maxHeight = h / 3.75})) {
        body->setName("reklama_body");
        body->setPosition(0, bodyTop);
        carryLink(body);
        texts->insert(body);
    }
    texts->setAnchor(platform::Anchor::Center);
    group->insert(texts);

    if (look.side == 1) {
        picture->setPosition(0, H);
        picture->setXScale(-1); // mirrored, so it fills the bottom-left corner
        texts->setRotation(50);
        texts->setPosition(0.58 * w, H - h / 1.85);
    } else {
        picture->setPosition(W, H);
        texts->setRotation(-50);
        texts->setPosition(W - 0.55 * w, H - h / 1.75);
    }
    return group;
}

} // namespace lumetta
