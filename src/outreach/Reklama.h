// The cross-promotion banner (the global `reklama`): now and then a banner for another app of
// the maker slides in from the left or the right, a picture in the bottom corner with a slanted
// headline and text. Touching the text opens the app's link; any other touch takes the banner
// away. The ads come from a list kept in "ru.reklama.json", replaced by the server's list
// whenever that has entries; without a stored list the app starts from one built-in ad. A list
// is held to crossPromotionMaxEntries entries and each text to textMaxBytes.
//
// Its 200 ms timer starts when the module is made and runs for the app's life, outside the
// screens' stashes, so the banner shows on every screen.
//
//   ctx.reklama->adsLoad();          // at start, from the library's start-up
//   ctx.reklama->adsLoadFromNet();   // at start and after the catalogue request; ignored while a fetch runs
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FrameListeners.h"
#include "platform/Group.h"
#include "platform/Http.h"
#include "platform/Timers.h"
#include "platform/Touch.h"
#include "platform/Transitions.h"
#include "shell/RandomSource.h"

namespace lumetta {

struct AppContext;

struct AdEntry {
    std::string name; // the headline, also the key an entry is picked by
    std::string text;
    std::string url;
};

class Reklama {
public:
    static constexpr double kTickMs = 200;
    static constexpr double kSlideMs = 1000;
    static constexpr double kOffScreenX = 700;
    static constexpr const char* kListPath = "/ads/android/lumetta/";

    // The loader's states, with the numbers they have always had.
    enum class Loader { Idle = 0, Waiting = 99, Downloaded = 1, Finished = 2 };

    explicit Reklama(AppContext& ctx);
    ~Reklama();
    Reklama(const Reklama&) = delete;
    Reklama& operator=(const Reklama&) = delete;

    void adsLoad();
    // The list from a stored table: false (nothing changed) when it is not an array.
    bool adsRead(const nlohmann::json& table);
    void adsSave();
    // One step of the fetch of the server's list; also its own per-frame callback.
    void adsLoadFromNet();

    void adsInit();
    // Appends an entry (text, link, headline in this order) when all three are non-empty and
    // the link is one the system may open (and no longer than textMaxBytes); the texts are cut
    // to textMaxBytes. Makes the list if it is absent.
    void set(const std::string& text, const std::string& link, const std::string& headline);
    int adsSize() const;
    void adsClear();
    // The first entry with the headline, or with the headline of an entry drawn at random.
    std::optional<AdEntry> getValue(const std::optional<std::string>& headline = {});

    void adsShow();
    void adsHide();
    // One decision of the timer: away if out, else out with a chance of 1 in 5.
    void adsStart();
    bool closeAds(const platform::TouchEvent& event);
    bool adsOnTouch(const platform::TouchEvent& event, const std::string& link);
    void cancelAllAdsTransitions();

    const std::optional<std::vector<AdEntry>>& list() const { return m_list; }
    const platform::GroupPtr& banner() const { return m_banner; }
    bool isBusy() const { return m_busy; }
    int side() const { return m_side; }
    int pictureNumber() const { return m_pictureNumber; }
    Loader loader() const { return m_loader; }
    RandomSource& random() { return m_random; }

private:
    void onListDownloaded(const platform::HttpResponse& response);
    void readDownloadedList();
    void appendFrom(const nlohmann::json& item);
    // At most crossPromotionMaxEntries of a list's items, with a console line for the rest.
    void appendAll(const nlohmann::json& items);
    void keepBelowNewScreens();
    std::string storedFileName() const;
    std::size_t listBytes() const;

    AppContext& m_ctx;
    std::optional<std::vector<AdEntry>> m_list;

    platform::TimerHandle m_timer;
    platform::GroupPtr m_banner;
    bool m_busy = false;
    int m_side = 0;
    double m_offScreenX = 0;
    int m_pictureNumber = 1;
    std::vector<platform::TransitionHandle> m_slides;
    // The screen the banner was shown over: a screen opened later is drawn above the banner.
    std::weak_ptr<platform::Group> m_screenBelow;
    platform::FrameListenerHandle m_stacking;

    Loader m_loader = Loader::Idle;
    platform::FrameListenerHandle m_loaderFrame;
    platform::HttpTransferPtr m_download;
    RandomSource m_random;
};

} // namespace lumetta
