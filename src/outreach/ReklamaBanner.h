// The cross-promotion banner's display group, as Reklama slides it in: an invisible touchable
// layer that covers the screen wherever the group stands, the picture in the bottom corner of
// its side (mirrored on the left), and the slanted text group of headline and body in
// "Rotonda Bold", both texts carrying the ad's link.
//
//   auto group = makeReklamaBanner(ctx, entry, {.side = 2, .pictureNumber = 1,
//                                              .onClose = close, .onText = open});
//   if (group) stage.insert(group);
#pragma once

#include <functional>
#include <string>

#include "platform/Group.h"
#include "platform/Touch.h"

namespace lumetta {

struct AppContext;
struct AdEntry;

struct ReklamaBannerLook {
    int side = 1;          // 1 left, 2 right
    int pictureNumber = 1; // "{art folder}/MoreInfo/{n}.png"
    double coverMargin = 700; // how far beyond the content the touchable layer reaches
    platform::TouchListener onClose; // the touchable layer's listener
    std::function<bool(const platform::TouchEvent&, const std::string& link)> onText;
};

// Null (with a console line) when the picture cannot be loaded.
platform::GroupPtr makeReklamaBanner(AppContext& ctx, const AdEntry& entry, const ReklamaBannerLook& look);

} // namespace lumetta
