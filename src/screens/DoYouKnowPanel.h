// The did-you-know panel of the home screen: it drops from the top over a dimmer and shows one
// fact, a question as its header and the answer below it; its button turns and shows another,
// drawn at random. Closing slides it up and fades the dimmer out; only when the dimmer is gone
// (1.5 s) can the panel open again. A move that the home screen's twenty-minute reset cuts
// short ends at once.
//
//   panel.reset(homeGroup);   // at every build of the home screen: no panel
//   panel.open();             // the tap area "open_doYouKnow"
//   panel.nextTip();          // its button "dyk_tip"
//   panel.close();            // the dimmer "close_doYouKnow"
#pragma once

#include <optional>

#include "platform/Group.h"
#include "shell/RandomSource.h"

namespace lumetta {

struct AppContext;

class DoYouKnowPanel {
public:
    explicit DoYouKnowPanel(AppContext& ctx) : m_ctx(ctx) {}

    void reset(const platform::GroupPtr& home);
    void open();
    void close();
    void nextTip();

    bool isOpen() const { return m_panel != nullptr; }
    const platform::GroupPtr& panel() const { return m_panel; }
    const platform::DisplayObjectPtr& header() const { return m_header; }
    const platform::DisplayObjectPtr& answer() const { return m_answer; }
    // The turn of the next-fact button, kept across openings and builds: unset, then 180 or 0.
    std::optional<double> angle() const { return m_angle; }
    RandomSource& random() { return m_random; }

private:
    int drawFact();
    // The header where its anchor goes, and the answer 7 units below its bottom.
    platform::DisplayObjectPtr makeHeader(int fact, double x, double y);
    platform::DisplayObjectPtr makeAnswer(int fact, double x, const platform::DisplayObjectPtr& header);

    AppContext& m_ctx;
    platform::GroupPtr m_home;
    platform::GroupPtr m_panel;
    platform::DisplayObjectPtr m_header; // the fact on show
    platform::DisplayObjectPtr m_answer;
    bool m_closing = false;
    std::optional<double> m_angle;
    RandomSource m_random;
};

} // namespace lumetta
