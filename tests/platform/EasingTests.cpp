/*
 * Checks the easing curves against known points of each curve and against the height of the
 * ease-out overshoot.
 */
#include <gtest/gtest.h>

#include "platform/Easing.h"

using platform::Easing;

namespace {

struct Case {
    Easing easing;
    double t;
    double expected;
};

// Reference values of the back curves with the usual overshoot of 1.70158.
const Case kCases[] = {
    {Easing::Linear, 0, 0},      {Easing::Linear, 0.5, 0.5},       {Easing::Linear, 1, 1},
    {Easing::OutBack, 0, 0},     {Easing::OutBack, 0.5, 1.0876975}, {Easing::OutBack, 1, 1},
    {Easing::InBack, 0, 0},      {Easing::InBack, 0.5, -0.0876975}, {Easing::InBack, 1, 1},
};

} // namespace

TEST(Easing, MatchesTheTableOfValues) {
    for (const Case& c : kCases)
        EXPECT_NEAR(platform::ease(c.easing, c.t), c.expected, 1e-6) << "easing " << static_cast<int>(c.easing) << " t " << c.t;
}

// The curve peaks near t = 0.58 at almost exactly 1.1, so sampling every 0.01 comes close enough
// to the top for the narrow 1.09 to 1.11 window.
TEST(Easing, BackOutOvershootsAboutTenPercentBetweenHalfAndFourFifths) {
    double peak = 0;
    for (double t = 0.5; t <= 0.8; t += 0.01) peak = std::max(peak, platform::easeOutBack(t));
    EXPECT_GT(peak, 1.09);
    EXPECT_LT(peak, 1.11);
}
