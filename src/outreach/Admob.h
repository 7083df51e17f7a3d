// The ad network banner (the global `admob`): a banner in a corner of the screen for the app's
// whole life, and a full-screen ad at every sixth opening of My cartoons. The ad unit id
// comes from the maker's server at every start, with a setting to fall back on. Every request
// to the ad library is marked as directed at children. Nothing happens in the simulator.
//
//   ctx.admob->Init();             // once, at the start event
//   ctx.admob->ShowFullScreen();   // at every switch to My cartoons
//
// The banner stands where no screen of the profile has anything a child touches, so a tap meant
// for a button never becomes an ad click: in the top-right corner on the phones (their list
// screens fill the bottom with the strip), in the bottom-right corner on the tablet (its top
// holds the back buttons and the card's hanging tags). The corner is the screen's, so a
// letterbox moves the banner further from the content, never onto it.
//
// After the ad library reports an error the banner is asked for again, at most kRetries times
// in a row, 30 s, 60 s and 120 s after the error; an event without the error flag ends the
// series, so a later failure starts a fresh one.
#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"
#include "platform/Http.h"
#include "platform/Services.h"
#include "platform/Timers.h"

namespace lumetta {

struct AppContext;

class Admob {
public:
    static constexpr int kRetries = 3;
    static constexpr double kFirstRetryMs = 30000;
    static constexpr const char* kUnitIdPath = "/admob/lumettaandroid";

    explicit Admob(AppContext& ctx);
    ~Admob();
    Admob(const Admob&) = delete;
    Admob& operator=(const Admob&) = delete;

    void Init();
    // Shows an ad of the type ("banner", "interstitial"); a missing x or y is the screen's origin.
    void Show(const std::string& adType, std::optional<double> x = {}, std::optional<double> y = {});
    // Every opening of My cartoons: counts it and shows the full-screen ad at every sixth.
    void ShowFullScreen();

    const std::optional<std::string>& unitId() const { return m_unitId; }
    int counter() const { return m_counter; }

private:
    void onUnitId(const platform::HttpResponse& response);
    void onAdEvent(const platform::AdEvent& event);
    void scheduleRetry();
    // The banner's top-left corner in content units.
    platform::Point bannerPosition() const;
    void showBanner();

    AppContext& m_ctx;
    const std::string m_provider = "admob";
    std::optional<std::string> m_unitId;
    bool m_simulator = true;
    int m_counter = 0;
    bool m_bannerShown = true;
    platform::HttpTransferPtr m_request;
    platform::TimerHandle m_retryTimer; // outside timerStash: the banner outlives every screen
    int m_retriesUsed = 0;
};

} // namespace lumetta
