// The one touch handler of every button, the screen changes, and the hardware keys: the
// implementation of shell/Buttons.h that the top of the app makes and every module reaches
// through ctx.dispatcher.
//
// onPressedButton acts on the tapped object's name alone: the first matching row of its table
// (Dispatcher.cpp) acts, every other name only plays its tap sound.
#pragma once

#include <string>

#include "platform/DisplayObject.h"
#include "shell/Buttons.h"

namespace lumetta {

struct ScreensContext;

class Dispatcher final : public Buttons {
public:
    static constexpr double kBackSlideMs = 500;

    explicit Dispatcher(ScreensContext& ctx) : m_ctx(ctx) {}

    // Buttons (shell/Buttons.h says what each does).
    bool onPressedButton(const platform::TouchEvent& event) override;
    void rebuild(const std::string& name) override;
    void startMainPage() override;
    void startStorePage() override;
    void startCartoonsPage() override;
    void startPage(const std::string& code) override;
    bool onKey(const platform::KeyEvent& event) override;
    void onExit() override;

    // What the favourite row hands to createFavourite: "favourite_on-ID" / "favourite_of-ID"
    // give the name's 11th and 12th characters ("on" or "of") and the rest from its 14th.
    struct FavouriteMark {
        std::string state;
        std::string id;
    };
    static FavouriteMark favouriteMark(const std::string& name);

private:
    void dispatch(const std::string& name, const platform::DisplayObjectPtr& target);
    enum class Switch { Sound, Music };
    void flip(Switch which);
    void showRatingMenu();
    void showDeleteQuestion();
    void openEpisode(const std::string& id);
    platform::DisplayObjectPtr findOnScreen(const std::string& name) const;

    ScreensContext& m_ctx;
};

} // namespace lumetta
