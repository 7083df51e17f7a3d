// The tablet's layout table. Every position matches a point drawn in the tablet art
// (art/generate.py draws the laboratory around the same numbers).
#include "layouts/Descriptors.h"
#include "layouts/Layouts.h"
#include "layouts/VirusCoords.h"

namespace lumetta::layouts {

namespace {

// Page size in layout units. Full-screen pieces are placed at half of each, (640, 400), and parked
// pieces are written as an offset past an edge, such as kH + 500, so the intent stays readable.
constexpr double kW = 1280;
constexpr double kH = 800;
// Only alpha and action are set here; the anchor stays empty, so an element using this look gets
// no explicit reference point.
const Look kTap{.alpha = 0.01, .action = true};
const Look kButton{.alpha = 1, .action = true};

// Expects dir to end in a slash, since folder and file names are appended directly. Map keys name
// the slot in the page, while the first builder argument is the element's own id: the slot
// "moregames_rect" holds the id "moregames". Renaming one does not rename the other.
Page mainPage(const std::string& dir) {
    Page p;
    auto& e = p.elements;
    const std::string m = dir + "main/";
    e["splash"] = image("splash", dir + "splash.jpg", kW / 2, kH / 2);
    e["background"] = image("background", m + "fon.jpg", kW / 2, kH / 2);
    e["lamp1"] = image("lamp1", m + "svet3.png", 86, 26, {Anchor::Center, 0.01, true});
    e["lamp2"] = image("lamp2", m + "svet1.png", 1116, 234, {Anchor::Center, 0.01, true});
    e["lamp3"] = image("lamp3", m + "svet2.png", 1145, 489, {Anchor::Center, 0.01, true});
    e["screen1"] = image("screen1", m + "monitor2.png", 780, 750, {Anchor::Center, 0.01, true});
    e["screen2"] = image("screen2", m + "monitor1.png", 366, 755, {Anchor::Center, 0.01, true});
    // These four start at alpha 0 and are not tappable, because the omitted third field of Look is
    // false. Their y falls from 588 through 546 and 470 to 348, so each one stands higher than the
    // one before.
    e["dym1"] = image("dym1", m + "dim1.png", 154, 588, {Anchor::Center, 0});
    e["dym2"] = image("dym2", m + "dim2.png", 122, 546, {Anchor::Center, 0});
    e["dym3"] = image("dym3", m + "dim3.png", 130, 470, {Anchor::Center, 0});
    e["dym4"] = image("dym4", m + "dim4.png", 114, 348, {Anchor::Center, 0});
    // The games sign on the right wall leads to the other games.
    e["moregames_rect"] = rect("moregames", 1212, 385, 140, 140, kTap);
    // Both pictures share the point (740, 557). Moving one without the other would put them out of
    // register.
    e["person1"] = image("person1", m + "person1.png", 740, 557);
    e["person2"] = image("person2", m + "person2.png", 740, 557);
    e["kettlebot"] = image("kettlebot", m + "kettlebot.png", 560, 590, {Anchor::Center, 1, true});
    // The walker's home; its far end (1050, 645) is fixed by the walk itself. Hips 15 below the body's centre.
    e["leiko"] = image("leiko1", m + "leiko.png", 610, 645, {Anchor::Center, 1, true});
    // The two pieces hang by their top centres 10 to either side of leiko's x: 610 - 10 = 600 and
    // 610 + 10 = 620. The numbers are written out, so a move of leiko has to be repeated here by
    // hand.
    e["leiko1noga1"] = image("leiko1noga1", m + "leiko1noga1.png", 600, 660, {Anchor::TopCenter});
    e["leiko1noga2"] = image("leiko1noga2", m + "leiko1noga2.png", 620, 660, {Anchor::TopCenter});
    // Waving figures: the orange virus on the television, the goggled friend on the table.
    // Each arm's picture corner is its shoulder, hidden behind the body.
    e["virus3"] = image("virus3", m + "virus3.png", 640, 130, {Anchor::Center, 1, true});
    // The offset from virus3 is (+40, -10): 680 - 640 and 120 - 130. The phone table uses the same
    // offset scaled by 0.6, so a change here belongs there too.
    e["virus3ruka"] = image("virus3ruka", m + "virus3ruka.png", 680, 120, {Anchor::BottomLeft, 1, true});
    e["leiko2"] = image("leiko2", m + "leiko2.png", 930, 505, {Anchor::Center, 1, true});
    // Mirrors the other arm: anchored at its bottom right, 44 left of leiko2 and 6 above it (930 -
    // 44 = 886, 505 - 6 = 499).
    e["leiko2ruka"] = image("leiko2ruka", m + "leiko2ruka.png", 886, 499, {Anchor::BottomRight, 1, true});
    // This and the next four areas keep rect's default look, nearly transparent and tappable.
    // Positions are centres, so this one spans x 490 to 790 and y 175 to 425.
    e["cartoons_rect"] = rect("cartoons", 640, 300, 300, 250);
    e["store_rect"] = rect("store", 340, 400, 240, 560);
    e["dyk_open_rect"] = rect("open_doYouKnow", 950, 130, 220, 180);
    e["settings_rect"] = rect("open_settings", 120, 180, 150, 150);
    e["bottle_rect"] = rect("bottle", 1050, 450, 120, 230);
    e["rating"] = image("rating", m + "rating.png", 1210, 70, kButton);

    // Covers the whole page but is laid out at alpha 0.01, so the black fill hardly shows until
    // the alpha is raised. The social group's dimmer starts at 0.6 instead.
    e["dyk_back_rect"] = rect("close_doYouKnow", kW / 2, kH / 2, kW, kH, kTap, kBlack);
    e["dyk_popup"] = image("dyk_popup", m + "dyk_popup.png", kW / 2, 330);
    // The header starts 55 above the description (235 against 290). That holds one line of size 34
    // but not two, which would need at least 68.
    e["dyk_header_text"] = textElement("dyk_header_text", kW / 2, 235,
                                       {.width = 760, .size = 34, .color = kPink, .font = kTitleFont, .anchor = Anchor::TopCenter});
    e["dyk_description_text"] = textElement("dyk_description_text", kW / 2, 290,
                                            {.width = 780, .size = 27, .color = kInk, .font = kTitleFont, .justify = true,
                                             .anchor = Anchor::TopCenter});
    // Catches taps on the panel so they do not reach the dimmer below.
    e["dyk_zaglushka_rect"] = rect("dyk_zaglushka", kW / 2, 330, 920, 600);
    // This point lies inside the panel's tap catcher, which spans x 180 to 1100 and y 30 to 630.
    // The tip therefore has to sit above the catcher to receive its own taps.
    e["dyk_tip"] = image("dyk_tip", m + "dyk_tip.png", 1040, 570, kButton);

    // Both figures are parked at y 1300, 500 below the bottom edge, so they start out of sight
    // even though their alpha is 1.
    e["virus1"] = image("virus1", m + "virus1.png", 300, kH + 500, kButton);
    e["virus2"] = image("virus2", m + "virus2.png", 900, kH + 500, kButton);
    // The anchor puts the picture's left edge at x -150, so it starts hidden as long as it is no
    // wider than 150. The store and cartoons pages use the same point through backButton.
    e["back"] = image("back_button-m", m + "back.png", -150, 80, {Anchor::CenterLeft, 1, true});

    // A group is a Page of its own with its own element map. That lets this group and the social
    // one both use the keys "close_rect" and "window" without clashing; their ids differ.
    Page settings;
    settings.elements["close_rect"] = rect("close_settings", kW / 2, kH / 2, kW, kH, kTap, kBlack);
    settings.elements["window"] = image("settings_window", m + "settings_window.png", kW / 2, kH / 2);
    settings.elements["sound_check"] = image("sound_check", m + "check.png", 830, 360, kButton);
    settings.elements["music_check"] = image("music_check", m + "check.png", 830, 500, kButton);
    // The group is copied into the page here, so its elements must be added before this line.
    // Later changes to the local would not reach p.
    p.groups["settings_group"] = settings;

    Page social;
    social.elements["close_rect"] = rect("close_social", kW / 2, kH / 2, kW, kH, {.alpha = 0.6, .action = true}, kBlack);
    social.elements["window"] = image("social_window", m + "social_window.png", kW / 2, kH / 2);
    // The two areas sit 130 to either side of the centre (640 - 130 = 510, 640 + 130 = 770) and 50
    // below it, to match the window picture centred on the page.
    social.elements["fb_rect"] = rect("fb", 510, 450, 190, 190);
    social.elements["vk_rect"] = rect("vk", 770, 450, 190, 190);
    p.groups["social_group"] = social;

    // The figures peek in nowhere near the bottom-right corner, which the ad banner takes.
    p.virus_coords = peekingPaths(kW, kH, 1.0, {470, 420, 560, 780, 600, 300});
    return p;
}

// The caller supplies the id, so the store and cartoons buttons can be told apart from each other
// and from the main page's "back_button-m" while sharing one picture.
ElementDescriptor backButton(const std::string& dir, const char* id) {
    return image(id, dir + "main/back.png", -150, 80, {Anchor::CenterLeft, 1, true});
}

Page storePage(const std::string& dir) {
    Page p;
    auto& e = p.elements;
    const std::string s = dir + "store/";
    e["back"] = backButton(dir, "back_button-s");
    e["lenta"] = image("lenta", s + "lenta.png", 0, 170, {Anchor::TopLeft});
    e["fon_verx"] = image("fon_verx", s + "fon_verx.png", kW / 2, kH / 2);
    // The three pictures stand 70 apart on one line: x 236, 306 and 376 at y 72.
    e["tablo_lamp1"] = image("tablo_lamp1", s + "tablo_lamp1.png", 236, 72, kTap);
    e["tablo_lamp2"] = image("tablo_lamp2", s + "tablo_lamp2.png", 306, 72, kTap);
    e["tablo_lamp3"] = image("tablo_lamp3", s + "tablo_lamp3.png", 376, 72, kTap);
    // The plate rises from below the screen; the button comes to rest on its upper half.
    e["update_fon"] = image("update_fon", s + "update_fon.png", 470, kH + 130, {Anchor::BottomCenter});
    // Shares the plate's x of 470, so the two stay aligned when they rise. It starts at y 1000, 70
    // below the plate's lower edge at 930.
    e["update_button"] = image("update", s + "update.png", 470, kH + 200, kButton);
    // The table fixes only the style here; the origin and the missing width say nothing about
    // where the text belongs on the page.
    e["progress_text"] = textElement("progress_text", 0, 0, {.size = 20, .color = kWhite, .font = kTitleFont});
    // The same picture and point serve as lamp1 on the cartoons and moregames pages, so replacing
    // store/lamp.png changes all three.
    e["lamp1"] = image("lamp1", s + "lamp.png", 700, 30, kTap);
    e["leiko"] = image("leiko1", s + "leiko.png", 106, 720, kButton);
    e["zaglushka"] = image("zaglushka", s + "zaglushka.png", 1190, 297);
    // Borrows its picture from the moregames folder and stands at the same point, (860, 75), as on
    // that page.
    e["screen1"] = image("screen1", dir + "moregames/screen1.png", 860, 75, kTap);
    e["kettlebot"] = image("kettlebot", s + "kettlebot.png", 466, 90);
    e["pointer"] = image("pointer", s + "pointer.png", 784, 718, {Anchor::BottomCenter});
    p.virus_coords = peekingPaths(kW, kH, 1.0, {640, 300, 560, 1000, 300, 560});
    return p;
}

Page cartoonsPage(const std::string& dir) {
    Page p;
    auto& e = p.elements;
    e["back"] = backButton(dir, "back_button-c");
    e["fon_verx"] = image("fon_verx", dir + "cartoons/fon_verx.png", kW / 2, kH / 2);
    e["lamp1"] = image("lamp1", dir + "store/lamp.png", 700, 30, kTap);
    // Starts fully transparent and not tappable, because {.alpha = 0} replaces rect's whole
    // default look. The prompt after it also starts at alpha 0, but with action set. Its id is
    // "store", the same as the main page's store area.
    e["go_to_store_rect"] = rect("go_to_store_rect", kW / 2, kH / 2, kW, kH, {.alpha = 0}, kBlack);
    // The empty screen's prompt leads to the catalogue.
    e["go_to_store"] = image("store", dir + "cartoons/go_to_store.png", kW / 2, kH / 2, {Anchor::Center, 0, true});
    p.virus_coords = peekingPaths(kW, kH, 1.0, {640, 300, 420, 1000, 300, 560});
    return p;
}

Page infoPage(const std::string& dir) {
    Page p;
    auto& e = p.elements;
    const std::string i = dir + "info/";
    e["background"] = image("background", i + "fon.jpg", kW / 2, kH / 2);
    e["size_text"] = textElement("size_text", 110, 572, {.size = 26, .color = kInk, .font = kTitleFont});
    e["header_text"] = textElement("header_text", 690, 190, {.width = 530, .size = 34, .color = kPink, .font = kTitleFont});
    e["description_text"] = textElement("description_text", 690, 250,
                                        {.width = 530, .size = 21, .color = kInk, .font = kTitleFont, .justify = true});
    // The tags hang from the top edge and drop in to y = 0; the action tabs come in from the right edge.
    e["social_button"] = image("social", i + "social.png", 1000, -185, {Anchor::TopCenter, 1, true});
    // The right edge starts at 1280 + 330 = 1610, so a tab up to 330 wide is fully off the page.
    // The download, downloading and watch tabs share this place, so one can stand in for another;
    // only the downloading one is not tappable.
    e["button_download"] = image("download", i + "download.png", kW + 330, 600, {Anchor::CenterRight, 1, true});
    e["button_downloading"] = image("downloading", i + "downloading.png", kW + 330, 600, {Anchor::CenterRight});
    // Built as a local so that extra can be filled before the descriptor is copied into the table.
    // Values set on dot after that copy would be lost.
    ElementDescriptor dot = image("dot", i + "dot.png", 1105, 600, {Anchor::Center, 0});
    dot.extra["interval"] = 45;
    dot.extra["x_group"] = 0;
    e["dot"] = dot;
    e["button_watch"] = image("watch", i + "watch.png", kW + 330, 600, {Anchor::CenterRight, 1, true});
    e["bin"] = image("delete", i + "bin.png", 1150, -185, {Anchor::TopCenter, 1, true});
    // Hidden in a different way from its partner: this one is already in place at y 0 but
    // transparent, while favourite_off is opaque and waits above the top edge. Both use x 850, so
    // they line up once shown.
    e["favourite_on"] = image("favourite_on", i + "favourite_on.png", 850, 0, {Anchor::TopCenter, 0, true});
    e["favourite_off"] = image("favourite_of", i + "favourite_off.png", 850, -185, {Anchor::TopCenter, 1, true});
    // The knopka_pointer tap area is centred on this x, 880, so the two have to move together.
    e["pointer1"] = image("pointer1", i + "pointer1.png", 880, 745, {Anchor::BottomCenter});
    e["pointer2"] = image("pointer2", i + "pointer2.png", 1098, 745, {Anchor::BottomCenter});
    // Centred halfway between the two pointers: (880 + 1098) / 2 = 989. Its y matches their lower
    // ends at 745.
    e["zaplatka_pointer"] = image("zaplatka_pointer", i + "zaplatka_pointer.png", 989, 745);
    // Ends above the bottom band (from y 750) where the ad banner stands.
    e["knopka_pointer_rect"] = rect("knopka_pointer", 880, 700, 190, 100);
    return p;
}

Page moregamesPage(const std::string& dir) {
    Page p;
    auto& e = p.elements;
    const std::string g = dir + "moregames/";
    e["background"] = image("background", g + "fon.jpg", kW / 2, kH / 2);
    e["lenta"] = image("lenta", g + "lenta.png", 684, 380);
    e["fon_verx"] = image("fon_verx", g + "fon_verx.png", kW / 2, kH / 2);
    // Anchored by its bottom-left corner, 60 right of tuvik's centre and 40 above it. Moving tuvik
    // means moving this by the same amount.
    e["tuvik_ruka"] = image("tuvik_ruka", g + "tuvik_ruka.png", 210, 520, {Anchor::BottomLeft});
    e["tuvik"] = image("tuvik", g + "tuvik.png", 150, 560);
    // The three screens are spaced 140 apart: x 860, 1000 and 1140, all at y 75.
    e["screen1"] = image("screen1", g + "screen1.png", 860, 75, kTap);
    e["screen2"] = image("screen2", g + "screen2.png", 1000, 75, kTap);
    e["screen3"] = image("screen3", g + "screen3.png", 1140, 75, kTap);
    e["lamp1"] = image("lamp1", dir + "store/lamp.png", 700, 30, kTap);
    p.virus_coords = peekingPaths(kW, kH, 1.0, {840, 260, 420, 560, 700, 700});
    return p;
}

} // namespace

// Builds one picture prefix from the device and language, for instance "1280x800/en/", and hands
// it to each page builder. The closing slash is needed because the builders append names such as
// "main/" directly. Unlike the phone tables, this one does not read device2.
LayoutTable make1280x800(const Profile& profile) {
    const std::string dir = profile.device + "/" + profile.language + "/";
    LayoutTable t;
    t.main_page = mainPage(dir);
    t.store_page = storePage(dir);
    t.cartoons_page = cartoonsPage(dir);
    t.info_page = infoPage(dir);
    t.moregames_page = moregamesPage(dir);
    return t;
}

} // namespace lumetta::layouts
