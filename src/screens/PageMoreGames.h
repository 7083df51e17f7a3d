// The More games screen: the maker's other apps as a column of pictures in a scroll view, each
// opening its app's link, around the laboratory decor with a swinging arm, flashing monitors
// and the idle animation. The list lives in "moregames.settings" and only grows: each visit
// fetches the server's list, takes the entries new to this device and meant for this kind of
// screen, downloads their pictures, stores them, and only then draws the whole column.
//
//   ctx.rootGroup->insert(ctx.pageMoreGames->newScreen());   // the dispatcher's "moregames"
//
// The page machine and the fetch are per-frame callbacks of the visit: once the screen is left
// they stop, and nothing more is drawn or downloaded for it.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DisplayObject.h"
#include "platform/FrameListeners.h"
#include "platform/Group.h"
#include "platform/Http.h"
#include "platform/ScrollView.h"
#include "platform/Touch.h"

namespace lumetta {

struct AppContext;

class PageMoreGames {
public:
    static constexpr const char* kStoredFile = "moregames.settings";
    static constexpr const char* kServerListFile = "moregames.global.settings";
    static constexpr double kTickerMs = 500;
    static constexpr double kColumnGap = 50;

    explicit PageMoreGames(AppContext& ctx) : m_ctx(ctx) {}
    ~PageMoreGames();
    PageMoreGames(const PageMoreGames&) = delete;
    PageMoreGames& operator=(const PageMoreGames&) = delete;

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();

    // The stored list as this visit holds it (entries of `img` and `url`).
    const nlohmann::json& storedList() const { return m_stored; }
    const platform::ScrollViewPtr& scrollView() const { return m_scroll; }

private:
    enum class PageStep { Start, WaitForFetch, Done };
    enum class FetchStep { Download, WaitForList, Read, Pick, WaitForPictures, End, Done };
    struct NewEntry {
        std::string pk;
        std::string url;
        std::string img;
    };
    // The console lines of the fetch, which differ by profile.
    struct FetchLines {
        const char* listNetworkError;
        const char* listOk;
        const char* listFailed;
        const char* pictureNetworkError;
        const char* pictureOk;
        const char* pictureFailed;
    };

    bool isTablet() const;
    const FetchLines& lines() const;
    void buildDecor();
    void tick(int n);
    void pageStep();
    void fetchStep();
    void onList(const platform::HttpResponse& response);
    void pickNewEntries(const nlohmann::json& serverList);
    void startPictures();
    void onPicture(const NewEntry& entry, const platform::HttpResponse& response);
    void completePage();
    void drawEntries();
    bool onPictureTouch(const platform::TouchEvent& event, const std::string& link);
    // True (after stopping the visit) when its screen has been taken down.
    bool visitOver();
    void endVisit();

    AppContext& m_ctx;
    platform::GroupPtr m_screen;
    platform::ScrollViewPtr m_scroll;
    platform::GroupPtr m_content;
    nlohmann::json m_stored = nlohmann::json::array();
    std::vector<NewEntry> m_new;
    std::vector<platform::HttpTransferPtr> m_transfers;
    platform::FrameListenerHandle m_pageFrame;
    platform::FrameListenerHandle m_fetchFrame;
    PageStep m_pageStep = PageStep::Start;
    FetchStep m_fetchStep = FetchStep::Download;
    nlohmann::json m_serverList;
    bool m_fetchEnded = false;
    double m_nextY = kColumnGap;
    double m_armAngle = 40; // the first swing goes to -40
};

} // namespace lumetta
