// The rating prompt at start and the feedback menu behind the home screen's "rating" button.
//
//   ctx.rating->check(ctx.dateBuild, title, message, agree, decline); // once, at the start event
//   ctx.rating->onRate(answer);                                       // the menu's answer
//
// The prompt's count lives in "lumetta.build.settings": the prompt shows once more than three
// starts were counted, until the user agrees for the build in hand.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/Dialogs.h"

namespace lumetta {

struct AppContext;

class Rating {
public:
    static constexpr const char* kFileName = "lumetta.build.settings";
    static constexpr int kThreshold = 3;
    // Far past the threshold and far below where counting on could overflow: a stored count
    // beyond it (or below 0) is taken as this (or 0) before anything is added to it.
    static constexpr int kMaxCount = 1000000;

    explicit Rating(AppContext& ctx) : m_ctx(ctx) {}

    // Empty texts fall back to the generic English ones.
    void check(const std::string& build, std::string title, std::string message, std::string agree,
               std::string decline);
    // Opens the store's rate-this-app popup for the package.
    void make(const std::string& packageId);
    // The answer of the three-button menu behind the button named rating.
    void onRate(const platform::AlertAnswer& answer);

private:
    void save();
    void openMailComposer();

    AppContext& m_ctx;
    nlohmann::json m_record; // {"build": text, "iter": whole number}
};

} // namespace lumetta
