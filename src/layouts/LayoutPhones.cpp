// The two phone layout tables. 854x480 is the 800x480 composition widened: the scene keeps its
// left edge, the list screens' art (854 wide) is centred, and most pictures come from the
// 800x480 folder (device2). The home scene's fixed points differ per profile, as its own art does.
#include "layouts/Descriptors.h"
#include "layouts/Layouts.h"
#include "layouts/VirusCoords.h"

namespace lumetta::layouts {

namespace {

// These two looks are local to this file and equal to the tablet's pair, so a change meant for
// both kinds of device has to be made in both files.
const Look kTap{.alpha = 0.01, .action = true};
const Look kButton{.alpha = 1, .action = true};
// Both phone profiles share this height; only the width varies, through Phone. That is why
// vertical positions can be plain numbers while most horizontal ones are computed.
constexpr double kH = 480;
constexpr double kScale = 0.6; // phone pictures are the tablet's at this scale

// What differs between the two phone profiles.
struct Phone {
    // The makers at the end of the file fill this struct by field name, which requires the
    // declared order. A field left out there becomes zero without an error, so a new one must be
    // added to both profiles.
    double width;
    // Half the extra width: (854 - 800) / 2 = 27, and 0 for the narrower profile. The store,
    // cartoons and moregames builders add it to x values written for the 800-wide page.
    double shift; // how far the centred 854-wide list art moves right of its 800x480 place
    // These are final page positions for each profile; shift is not added to them.
    struct { double x, y; } lamp1, lamp2, leiko, zaplatka, dym1, dym2, dym3, dym4;
    // home scene furniture (drawn at these points in the profile's own main picture)
    struct { double x, y; } cabinet, tv, board, gear, bottle, rating, virus3, leiko2;
    // info screen
    struct { double x, y; } header;
    double sizeText;       // size line x as laid out (the screen moves it by the episode's state)
    // The left edge of the backing picture, since it is anchored at centre left.
    double sizeFon;
    // Decides whether the info page gets its two pointers, their cover and their tap area. When
    // false the keys are absent from the map, so a lookup has to allow for that.
    bool pointers;
};

// Works with two folders: own holds the profile's splash and background, shared holds the
// remaining pictures of the page. The shared prefix already includes "main/", unlike the dir
// passed to the other builders.
Page mainPage(const Profile& profile, const Phone& ph) {
    const std::string own = profile.device + "/" + profile.language + "/";
    const std::string shared = profile.device2 + "/" + profile.language + "/main/";
    const double cx = ph.width / 2;
    const double cy = kH / 2;
    Page p;
    auto& e = p.elements;
    e["splash"] = image("splash", own + "splash.jpg", cx, cy);
    // The file depends on the device name: 854x480 keeps main.jpg directly in its language folder,
    // and another device uses main/fon.jpg. With language "en" that gives "854x480/en/main.jpg" or
    // "800x480/en/main/fon.jpg".
    e["background"] = image("background", own + (profile.device == "854x480" ? "main.jpg" : "main/fon.jpg"), cx, cy);
    e["lamp1"] = image("lamp1", shared + "svet1.png", ph.lamp1.x, ph.lamp1.y, {Anchor::Center, 0.01, true});
    e["lamp2"] = image("lamp2", shared + "svet2.png", ph.lamp2.x, ph.lamp2.y, {Anchor::Center, 0.01, true});
    e["dym1"] = image("dym1", shared + "dim1.png", ph.dym1.x, ph.dym1.y, {Anchor::Center, 0});
    e["dym2"] = image("dym2", shared + "dim2.png", ph.dym2.x, ph.dym2.y, {Anchor::Center, 0});
    e["dym3"] = image("dym3", shared + "dim3.png", ph.dym3.x, ph.dym3.y, {Anchor::Center, 0});
    e["dym4"] = image("dym4", shared + "dim4.png", ph.dym4.x, ph.dym4.y, {Anchor::Center, 0});
    // Uses the same key as on the tablet, but with action false, overriding rect's default. As
    // laid out it is not a tappable area.
    e["moregames_rect"] = rect("moregames", 0, 0, 200, 200, {.alpha = 0.01, .action = false});
    e["leiko"] = image("leiko1", shared + "leiko.png", ph.leiko.x, ph.leiko.y, {Anchor::Center, 1, true});
    e["zaplatka"] = image("zaplatka", shared + "zaplatka.png", ph.zaplatka.x, ph.zaplatka.y, {Anchor::TopCenter});
    // Arms: the picture corner is the shoulder, 40 x 10 tablet units from the body's centre.
    e["virus3"] = image("virus3", shared + "virus3.png", ph.virus3.x, ph.virus3.y, {Anchor::Center, 1, true});
    // Derived from the body, so it follows virus3 in both profiles. At width 800 the body is at
    // (400, 212) and the arm at (400 + 24, 212 - 6) = (424, 206).
    e["virus3ruka"] = image("virus3ruka", shared + "virus3ruka.png", ph.virus3.x + 40 * kScale, ph.virus3.y - 10 * kScale,
                            {Anchor::BottomLeft, 1, true});
    e["leiko2"] = image("leiko2", shared + "leiko2.png", ph.leiko2.x, ph.leiko2.y, {Anchor::Center, 1, true});
    // This shoulder uses its own offset, 44 left and 6 up in tablet units. At width 800 that gives
    // (740 - 26.4, 226 - 3.6) = (713.6, 222.4).
    e["leiko2ruka"] = image("leiko2ruka", shared + "leiko2ruka.png", ph.leiko2.x - 44 * kScale, ph.leiko2.y - 6 * kScale,
                            {Anchor::BottomRight, 1, true});
    e["cartoons_rect"] = rect("cartoons", ph.tv.x, ph.tv.y, 180, 160);
    // The size is the tablet's 240 x 560 times 0.6. Only the centre comes from the profile, so the
    // two phones share one tap size.
    e["store_rect"] = rect("store", ph.cabinet.x, ph.cabinet.y, 144, 336);
    // The board's lower part: its top lies in the band the ad banner takes (to y 50).
    e["dyk_open_rect"] = rect("open_doYouKnow", ph.board.x, ph.board.y + 10, 132, 88);
    e["settings_rect"] = rect("open_settings", ph.gear.x, ph.gear.y, 90, 90);
    // The area is centred 66 above the profile's point, which lies near its lower end: with y 470
    // the centre is 404 and the area runs from 334 to 474.
    e["bottle_rect"] = rect("bottle", ph.bottle.x, ph.bottle.y - 66, 70, 140);
    e["rating"] = image("rating", shared + "rating.png", ph.rating.x, ph.rating.y, kButton);

    e["dyk_back_rect"] = rect("close_doYouKnow", cx, cy, ph.width, kH, kTap, kBlack);
    // The panel hangs below the ad banner's band.
    e["dyk_popup"] = image("dyk_popup", shared + "dyk_popup.png", cx, 238);
    // Leaves 35 units above the description (185 to 220), room for one line of size 20 but not for
    // two.
    e["dyk_header_text"] = textElement("dyk_header_text", cx, 185,
                                       {.width = 456, .size = 20, .color = kPink, .font = kTitleFont, .anchor = Anchor::TopCenter});
    e["dyk_description_text"] = textElement("dyk_description_text", cx, 220,
                                            {.width = 468, .size = 16, .color = kInk, .font = kTitleFont, .justify = true,
                                             .anchor = Anchor::TopCenter});
    // Has the popup's centre and the tablet panel's size times 0.6. It spans y 58 to 418, and x
    // 124 to 676 at width 800.
    e["dyk_zaglushka_rect"] = rect("dyk_zaglushka", cx, 238, 552, 360);
    // The offset from the popup's centre is the tablet's (400, 240) times 0.6: 240 across and 144
    // down, so 238 + 144 = 382. It lies within the tap catcher above.
    e["dyk_tip"] = image("dyk_tip", shared + "dyk_tip.png", cx + 240, 382, kButton);

    // Parked 500 below the bottom edge, at y 980. The x values are the same for both widths.
    e["virus1"] = image("virus1", shared + "virus1.png", 200, kH + 500, kButton);
    e["virus2"] = image("virus2", shared + "virus2.png", 600, kH + 500, kButton);
    // The tablet's (-150, 80) times 0.6, which keeps a picture up to 90 wide hidden past the left
    // edge.
    e["back"] = image("back_button-m", shared + "back.png", -90, 48, {Anchor::CenterLeft, 1, true});

    Page settings;
    settings.elements["close_rect"] = rect("close_settings", cx, cy, ph.width, kH, kTap, kBlack);
    settings.elements["window"] = image("settings_window", shared + "settings_window.png", cx, cy);
    // The check marks are placed from the centre so that they stay on the window at either width.
    // The offsets are the tablet's (190, -40) and (190, 100) times 0.6.
    settings.elements["sound_check"] = image("sound_check", shared + "check.png", cx + 114, cy - 24, kButton);
    settings.elements["music_check"] = image("music_check", shared + "check.png", cx + 114, cy + 60, kButton);
    p.groups["settings_group"] = settings;

    Page social;
    social.elements["close_rect"] = rect("close_social", cx, cy, ph.width, kH, {.alpha = 0.6, .action = true}, kBlack);
    social.elements["window"] = image("social_window", shared + "social_window.png", cx, cy);
    social.elements["fb_rect"] = rect("fb", cx - 78, cy + 30, 114, 114);
    social.elements["vk_rect"] = rect("vk", cx + 78, cy + 30, 114, 114);
    // Stored by copy, so the group has to be complete at this point.
    p.groups["social_group"] = social;

    // The figures peek in from the top left of the top-right corner, which the ad banner takes.
    p.virus_coords = peekingPaths(ph.width, kH, kScale, {ph.tv.x + 80, 250, 330, ph.width / 2 - 40, ph.width - 140, 150});
    return p;
}

// Here dir is the language folder without "main/", unlike the shared prefix used in mainPage, so
// the folder name is added.
ElementDescriptor backButton(const std::string& dir, const char* id) {
    return image(id, dir + "main/back.png", -90, 48, {Anchor::CenterLeft, 1, true});
}

// The caller passes the device2 folder, so both profiles draw the same pictures and differ only in
// placement.
Page storePage(const std::string& dir, const Phone& ph) {
    const double cx = ph.width / 2;
    Page p;
    auto& e = p.elements;
    const std::string s = dir + "store/";
    e["back"] = backButton(dir, "back_button-s");
    e["lenta"] = image("lenta", s + "lenta.png", cx, 175);
    e["fon_verx"] = image("fon_verx", s + "fon_verx.png", cx, kH / 2);
    // Written for the 800-wide page and moved by shift: x 200, 240 and 280 become 227, 267 and 307
    // at width 854.
    e["tablo_lamp1"] = image("tablo_lamp1", s + "tablo_lamp1.png", 200 + ph.shift, 40, kTap);
    e["tablo_lamp2"] = image("tablo_lamp2", s + "tablo_lamp2.png", 240 + ph.shift, 40, kTap);
    e["tablo_lamp3"] = image("tablo_lamp3", s + "tablo_lamp3.png", 280 + ph.shift, 40, kTap);
    // The plate slides in from the left edge at the bottom; the button settles on it.
    e["update_fon"] = image("update_fon", s + "update_fon.png", -180, kH - 78, {Anchor::TopLeft});
    // The plate's top is at 480 - 78 = 402, and the button's y is 402 + 78 / 2.5 = 433.2. As the
    // plate slides in sideways, the button already has its final height and only x has to change.
    e["update_button"] = image("update", s + "update.png", -100, kH - 78 + 78 / 2.5, kButton);
    e["progress_text"] = textElement("progress_text", 0, 0, {.size = 16, .color = kInk, .font = kTitleFont});
    p.virus_coords = peekingPaths(ph.width, kH, kScale, {cx, 300, 380, cx - 30, ph.width - 100, 200});
    return p;
}

Page cartoonsPage(const std::string& dir, const Phone& ph) {
    const double cx = ph.width / 2;
    Page p;
    auto& e = p.elements;
    e["back"] = backButton(dir, "back_button-c");
    e["lenta"] = image("lenta", dir + "cartoons/lenta.png", cx, 175);
    e["fon_verx"] = image("fon_verx", dir + "cartoons/fon_verx.png", cx, kH / 2);
    // Left of the top-right corner, which the ad banner takes (the list art hangs the lamp there).
    e["lamp1"] = image("lamp1", dir + "store/lamp.png", 360 + ph.shift, 22, kTap);
    // Starts transparent and not tappable, since the Look passed here replaces rect's tappable
    // default. It covers the full width of either profile.
    e["go_to_store_rect"] = rect("go_to_store_rect", cx, kH / 2, ph.width, kH, {.alpha = 0}, kBlack);
    e["go_to_store"] = image("store", dir + "cartoons/go_to_store.png", cx, kH / 2, {Anchor::Center, 0, true});
    p.virus_coords = peekingPaths(ph.width, kH, kScale, {cx + 120, 300, 250, cx - 100, 200, 380});
    return p;
}

// Takes the profile as well as dir because the background comes from the profile's own folder,
// while the other pictures come from the shared one.
Page infoPage(const Profile& profile, const std::string& dir, const Phone& ph) {
    const std::string own = profile.device + "/" + profile.language + "/";
    const std::string i = dir + "info/";
    const double w = ph.width;
    Page p;
    auto& e = p.elements;
    e["background"] = image("background", own + (profile.device == "854x480" ? "info.jpg" : "info/fon.jpg"), w / 2, kH / 2);
    // Positions on this page do not follow shift: between the two profiles this edge moves by 70
    // (150 to 220) and the header by 46 (154 to 200). Each has to be set per profile.
    e["size_fon"] = image("size_fon", i + "size_fon.png", ph.sizeFon, 440, {Anchor::CenterLeft});
    e["size_text"] = textElement("size_text", ph.sizeText, 430, {.size = 18, .color = kInk, .font = kTitleFont});
    e["header_text"] = textElement("header_text", ph.header.x, ph.header.y, {.width = 470, .size = 22, .color = kPink, .font = kTitleFont});
    // The y of 0 is above the header's 58 or 46, so this point cannot be read as a place below the
    // header. Check how the info screen uses it before changing it.
    e["description_text"] = textElement("description_text", 10, 0,
                                        {.width = 470, .size = 16, .color = kInk, .font = kTitleFont, .justify = true});
    e["up_and_down"] = image("up_and_down", i + "up_and_down.png", profile.device == "854x480" ? 705 : 660, 140);
    // Tabs come in from the right edge (share, delete, the action) and from the left (favourite).
    e["social_button"] = image("social", i + "social.png", w + 96, 110, {Anchor::CenterRight, 1, true});
    e["bin"] = image("delete", i + "bin.png", w + 96, 200, {Anchor::CenterRight, 1, true});
    // The right edge starts 198 past the page (330 tablet units times 0.6), at 998 or 1052. The
    // three action tabs share the place, and the downloading one is not tappable.
    e["button_download"] = image("download", i + "download.png", w + 198, 330, {Anchor::CenterRight, 1, true});
    e["button_downloading"] = image("downloading", i + "downloading.png", w + 198, 330, {Anchor::CenterRight});
    e["button_watch"] = image("watch", i + "watch.png", w + 198, 330, {Anchor::CenterRight, 1, true});
    // Placed 105 from the right edge, the tablet's 175 times 0.6, giving x 695 or 749. The extra
    // values are filled in before the descriptor is copied into the table.
    ElementDescriptor dot = image("dot", i + "dot.png", w - 105, 330, {Anchor::Center, 0});
    dot.extra["interval"] = 25;
    dot.extra["x_group"] = 0;
    e["dot"] = dot;
    // Waits in place at the left edge but transparent, while favourite_off is opaque and parked 96
    // past that edge. Both keep y 170, so they meet at the same spot.
    e["favourite_on"] = image("favourite_on", i + "favourite_on.png", 0, 170, {Anchor::CenterLeft, 0, true});
    e["favourite_off"] = image("favourite_of", i + "favourite_off.png", -96, 170, {Anchor::CenterLeft, 1, true});
    // The cover stands midway between the pointers, (440 + 560) / 2 = 500. The tap area spans x
    // 370 to 630 and so takes in both, whereas the tablet's is centred on the first pointer. These
    // numbers are fixed and fit only the profile that sets the flag.
    if (ph.pointers) {
        e["pointer1"] = image("pointer1", i + "pointer1.png", 440, 350, {Anchor::BottomCenter});
        e["pointer2"] = image("pointer2", i + "pointer2.png", 560, 350, {Anchor::BottomCenter});
        e["zaplatka_pointer"] = image("zaplatka_pointer", i + "zaplatka_pointer.png", 500, 350);
        e["knopka_pointer_rect"] = rect("knopka_pointer", 500, 322, 260, 100);
    }
    return p;
}

// The list centre is passed in because it follows neither the page centre nor shift: the profiles
// use (465, 208) and (467, 220). It also steers the peeking paths, so moving the list moves those.
Page moregamesPage(const std::string& dir, const Phone& ph, double listCentreX, double listCentreY) {
    Page p;
    auto& e = p.elements;
    const std::string g = dir + "moregames/";
    e["background"] = image("background", g + "fon.jpg", ph.width / 2, kH / 2);
    e["lenta"] = image("lenta", g + "lenta.png", listCentreX, listCentreY);
    e["fon_verx"] = image("fon_verx", g + "fon_verx.png", ph.width / 2, kH / 2);
    // Stays 36 right of tuvik's centre and 24 above it, the tablet's 60 and 40 times 0.6. Both add
    // shift, so the pair holds together at either width.
    e["tuvik_ruka"] = image("tuvik_ruka", g + "tuvik_ruka.png", 106 + ph.shift, 376, {Anchor::BottomLeft});
    e["tuvik"] = image("tuvik", g + "tuvik.png", 70 + ph.shift, 400);
    // The screens are stacked in a column here, 100 apart, rather than set in a row as on the
    // tablet. There is no screen3 or lamp1 on this page.
    e["screen1"] = image("screen1", g + "screen1.png", 70 + ph.shift, 130, kTap);
    e["screen2"] = image("screen2", g + "screen2.png", 70 + ph.shift, 230, kTap);
    p.virus_coords = peekingPaths(ph.width, kH, kScale, {listCentreX, 150, 300, listCentreX - 100, ph.width - 80, 280});
    return p;
}

// Every page takes pictures from device2, so the profile must set it even when it equals device;
// an empty one would give paths starting with "/". mainPage gets no dir2 because it builds its own
// prefixes from the profile.
LayoutTable makePhone(const Profile& profile, const Phone& ph, double listCentreX, double listCentreY) {
    const std::string dir2 = profile.device2 + "/" + profile.language + "/";
    LayoutTable t;
    t.main_page = mainPage(profile, ph);
    t.store_page = storePage(dir2, ph);
    t.cartoons_page = cartoonsPage(dir2, ph);
    t.info_page = infoPage(profile, dir2, ph);
    t.moregames_page = moregamesPage(dir2, ph, listCentreX, listCentreY);
    return t;
}

} // namespace

LayoutTable make800x480(const Profile& profile) {
    // With shift 0, the x values written in the shared builders apply unchanged.
    Phone ph{.width = 800, .shift = 0,
             .lamp1 = {512, 112}, .lamp2 = {598, 215}, .leiko = {300, 120}, .zaplatka = {263, 40},
             .dym1 = {104, 330}, .dym2 = {68, 304}, .dym3 = {80, 236}, .dym4 = {90, 128},
             .cabinet = {190, 310}, .tv = {420, 320}, .board = {700, 90}, .gear = {420, 58},
             .bottle = {575, 470}, .rating = {750, 430}, .virus3 = {400, 212}, .leiko2 = {740, 226},
             .header = {154, 58}, .sizeText = 304, .sizeFon = 150, .pointers = true};
    return makePhone(profile, ph, 465, 208);
}

LayoutTable make854x480(const Profile& profile) {
    // The home scene's points are not the other profile's plus 27: leiko moves by 48, the tv by 40
    // and lamp1 by 57, while dym1 goes left from 104 to 87. They must match this profile's own
    // background, so tune them one by one.
    Phone ph{.width = 854, .shift = 27,
             .lamp1 = {569, 112}, .lamp2 = {647, 215}, .leiko = {348, 120}, .zaplatka = {316, 44},
             .dym1 = {87, 330}, .dym2 = {68, 290}, .dym3 = {80, 236}, .dym4 = {90, 148},
             .cabinet = {215, 310}, .tv = {460, 320}, .board = {752, 90}, .gear = {462, 58},
             .bottle = {620, 470}, .rating = {805, 430}, .virus3 = {440, 212}, .leiko2 = {795, 226},
             .header = {200, 46}, .sizeText = 370, .sizeFon = 220, .pointers = false};
    return makePhone(profile, ph, 467, 220);
}

} // namespace lumetta::layouts
