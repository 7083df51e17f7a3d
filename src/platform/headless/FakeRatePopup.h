// Records each time the app asks the user to rate it, with the package and stores it named.
#pragma once

#include <string>
#include <vector>

#include "platform/Services.h"

namespace platform::headless {

class FakeRatePopup : public RatePopup {
public:
    struct Shown {
        std::string packageId;
        std::vector<std::string> stores;
    };
    void show(const std::string& packageId, const std::vector<std::string>& stores) override {
        m_shown.push_back({packageId, stores});
    }
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    std::vector<Shown> m_shown;
};

} // namespace platform::headless
