// The More games screen: the maker's other apps as a column of pictures in a scroll view, each
// opening its app's link, around the laboratory decor with a swinging arm, flashing monitors
// and the idle animation. The list lives in "moregames.settings" and only grows: each visit
// fetches the server's list, takes the entries new to this device and meant for this kind of
// screen, downloads their pictures, stores them, and only then draws the whole column.
//
//   ctx.rootGroup->insert(ctx.pageMoreGames->newScreen());   // the dispatcher's "moregames"
//
// The page machine and the fetch are per-frame callbacks of the visit: once the screen is left
// they stop, and nothing more is drawn or downloaded for it. The column is laid out from the
// pictures' headers and decodes only the pictures on screen or near it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DisplayObject.h"
#include "platform/FrameListeners.h"
#include "platform/Group.h"
#include "platform/NearbyPictures.h"
#include "platform/ScrollView.h"
#include "platform/Touch.h"
#include "screens/MoreGamesFetch.h"

namespace lumetta {

struct ScreensContext;

class PageMoreGames {
public:
    static constexpr const char* kStoredFile = "moregames.settings";
    static constexpr double kTickerMs = 500;
    static constexpr double kColumnGap = 50;

    explicit PageMoreGames(ScreensContext& ctx);
    ~PageMoreGames();
    PageMoreGames(const PageMoreGames&) = delete;
    PageMoreGames& operator=(const PageMoreGames&) = delete;

    // An entry of the stored list that can be drawn: its picture's name is a plain file name.
    struct Entry {
        std::string img;
        std::string url;
    };
    // The drawable entries of a stored list, in its order; anything that is not one is skipped.
    static std::vector<Entry> drawableEntries(const nlohmann::json& stored);

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();

    // The stored list as this visit holds it (entries of `img` and `url`).
    const nlohmann::json& storedList() const { return m_stored; }
    const platform::ScrollViewPtr& scrollView() const { return m_scroll; }

private:
    enum class PageStep { Start, WaitForFetch, Done };

    bool isTablet() const;
    void buildDecor();
    void tick(int n);
    void pageStep();
    void completePage();
    void drawEntries();
    bool onPictureTouch(const platform::TouchEvent& event, const std::string& link);
    // True (after stopping the visit) when its screen has been taken down.
    bool visitOver();
    void endVisit();

    ScreensContext& m_ctx;
    platform::GroupPtr m_screen;
    platform::ScrollViewPtr m_scroll;
    platform::GroupPtr m_content;
    std::unique_ptr<platform::NearbyPictures> m_nearby;
    nlohmann::json m_stored = nlohmann::json::array();
    MoreGamesFetch m_fetch;
    platform::FrameListenerHandle m_pageFrame;
    PageStep m_pageStep = PageStep::Start;
    bool m_fetchEnded = false;
    double m_nextY = kColumnGap;
    double m_armAngle = 40; // the first swing goes to -40
};

} // namespace lumetta
