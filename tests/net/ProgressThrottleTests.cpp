#include <gtest/gtest.h>

#include "platform/net/ProgressThrottle.h"

using platform::net::ProgressThrottle;

TEST(ProgressThrottle, ReportsAtMostOncePerIntervalCountedFromTheLastReport) {
    struct Step {
        std::int64_t elapsedUs;
        bool reported;
    };
    const Step steps[] = {
        {10'000, false},  // 10 ms after Began
        {99'999, false},
        {100'000, true},  // one interval after Began
        {150'000, false},
        {199'999, false},
        {200'000, true},
        {900'000, true},  // a long silence gives one report, not a burst
        {950'000, false},
    };
    ProgressThrottle throttle;
    throttle.restart(0);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.elapsedUs);
        EXPECT_EQ(throttle.shouldReport(step.elapsedUs), step.reported);
    }
}
