// An ad library that records its set-up and what is shown where, with the audience each request
// was marked for; the test sends the network's events (a loaded ad, a failure) to the listener
// given at init. What stands on the screen follows a device's library: a banner stays until a
// full-screen ad takes its place, and the full-screen ad until it is closed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Services.h"

namespace platform::headless {

class FakeAds : public Ads {
public:
    struct Init {
        std::string provider;
        std::string unitId;
        AdAudience audience = AdAudience::General;
    };
    struct Shown {
        std::string adType;
        double x = 0, y = 0;
        AdAudience audience = AdAudience::General;
    };

    void init(const std::string& provider, const std::string& unitId, AdAudience audience,
              std::function<void(const AdEvent&)> listener) override {
        m_inits.push_back({provider, unitId, audience});
        m_listener = std::move(listener);
    }
    void show(const std::string& adType, double x, double y, AdAudience audience) override {
        m_shown.push_back({adType, x, y, audience});
        m_visible = true;
        if (adType == "interstitial") {
            m_interstitial = m_shown.back();
            m_banner.reset();
        } else if (adType == "banner") {
            m_banner = m_shown.back();
        }
    }
    void hide() override {
        ++m_hides;
        m_visible = false;
        m_banner.reset();
        m_interstitial.reset();
    }
    // The user closes the full-screen ad (its close control, on a device).
    void closeInterstitial() { m_interstitial.reset(); }

    bool send(const AdEvent& event) {
        if (!m_listener) return false;
        m_listener(event);
        return true;
    }
    const std::vector<Init>& inits() const { return m_inits; }
    const std::vector<Shown>& shown() const { return m_shown; }
    int hides() const { return m_hides; }
    bool isVisible() const { return m_visible; }
    // What stands on the screen now.
    const std::optional<Shown>& banner() const { return m_banner; }
    const std::optional<Shown>& interstitial() const { return m_interstitial; }

private:
    std::function<void(const AdEvent&)> m_listener;
    std::vector<Init> m_inits;
    std::vector<Shown> m_shown;
    int m_hides = 0;
    bool m_visible = false;
    std::optional<Shown> m_banner;
    std::optional<Shown> m_interstitial;
};

} // namespace platform::headless
