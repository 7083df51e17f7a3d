// The idle animation: its tick sends at most one figure a second, never two on one spot; the
// two figures vanish at their different moments; stop ends a visit at once; its group sits
// above the screens and below the borders.
#include "HomeFixture.h"

namespace lumetta::testing {
namespace {

constexpr double kStart[] = {100, 700, 0};  // x, y, r of the start spot of slot 1
constexpr double kFinish[] = {200, 600, 30};

VirusCoords slots(int n) {
    VirusCoords c;
    for (int i = 0; i < n; ++i) {
        c.start.x.push_back(kStart[0] + 100 * i);
        c.start.y.push_back(kStart[1]);
        c.start.r.push_back(kStart[2]);
        c.finish.x.push_back(kFinish[0] + 100 * i);
        c.finish.y.push_back(kFinish[1]);
        c.finish.r.push_back(kFinish[2]);
    }
    return c;
}

// The home screen's animation stopped, then started afresh on chosen spots: its ticks fall on
// whole seconds from now.
class Idle : public HomeScreen {
public:
    explicit Idle(int slotCount) : HomeScreen(kTablet) {
        virus().stop();
        virus().random().clearScript();
        virus().start(slots(slotCount));
    }
    double hidden() { return contentHeight() + 500; }
    double y(int figure) { return virus().figure(figure)->y(); }
};

TEST(Virus, InitMakesTheFiguresInAGroupAboveTheScreensAndBelowTheBorders) {
    HomeScreen s(kTablet);
    EXPECT_TRUE(s.app.containsLine("[Viruses] инициализация"));
    s.app.advance(kFrameMs);
    auto& stage = s.app.backend().stage().root();
    const auto screens = stage.indexOf(*s.ctx().rootGroup);
    const auto figures = stage.indexOf(*s.virus().group());
    const auto borders = stage.indexOf(*s.app.app().borders());
    ASSERT_TRUE(screens && figures && borders);
    EXPECT_LT(*screens, *figures);
    EXPECT_LT(*figures, *borders);
    EXPECT_EQ(s.virus().group()->child(0)->name(), "virus1");
    EXPECT_EQ(s.virus().group()->child(1)->name(), "virus2");
}

TEST(Virus, FigureOneRestsFiftyMsAtItsStartSpotFigureTwoVanishesAsItArrives) {
    for (const int figure : {1, 2}) {
        Idle s(2);
        s.virus().random().script({3, figure, 1}); // a stay of 3 s on slot 1
        s.app.advance(1000);                       // the sending tick
        EXPECT_EQ(s.virus().slot(figure), 1);
        s.app.advance(1100);
        EXPECT_DOUBLE_EQ(s.virus().figure(figure)->x(), kFinish[0]);
        EXPECT_DOUBLE_EQ(s.y(figure), kFinish[1]);
        EXPECT_DOUBLE_EQ(s.virus().figure(figure)->rotation(), kFinish[2]);

        s.app.advance(3000 + 2 * kFrameMs); // the return ended at 4100 ms
        EXPECT_DOUBLE_EQ(s.y(figure), figure == 1 ? kStart[1] : s.hidden()) << "figure " << figure;
        if (figure == 1) {
            EXPECT_DOUBLE_EQ(s.virus().figure(1)->x(), kStart[0]);
        }
        s.app.advance(50); // past 4150 ms
        EXPECT_DOUBLE_EQ(s.y(figure), s.hidden()) << "figure " << figure;

        s.app.advance(4240 - 4100 - 2 * kFrameMs - 50);
        EXPECT_EQ(s.virus().slot(figure), 1);
        s.app.advance(10);
        EXPECT_EQ(s.virus().slot(figure), 0) << "free 1250 ms after the stay";
    }
}

TEST(Virus, WithOneSlotTheSecondFigureNeverComesOutBesideTheFirst) {
    Idle s(1);
    s.virus().random().script({3, 1, 1,   // tick 1: figure 1 out on slot 1
                               7, 2, 1,   // tick 2: figure 2 drew the taken slot and stays in
                               7, 1,      // tick 3: figure 1 is out: nothing, and no slot drawn
                               5, 2, 1}); // tick 4: figure 2 again draws the taken slot
    s.app.advance(4000);
    EXPECT_EQ(s.virus().slot(1), 1);
    EXPECT_EQ(s.virus().slot(2), 0);
    EXPECT_DOUBLE_EQ(s.y(2), s.hidden());
}

TEST(Virus, ATickThatDrawsABusyFigureDoesNothingEvenWithTheOtherIdle) {
    Idle s(3);
    s.virus().random().script({7, 1, 2, 3, 1, 3, 2, 3});
    s.app.advance(2000);
    EXPECT_EQ(s.virus().slot(1), 2);
    EXPECT_EQ(s.virus().slot(2), 0);
    s.app.advance(1000); // tick 3 reads 3, 2, 3: figure 2 out on slot 3
    EXPECT_EQ(s.virus().slot(2), 3);
}

TEST(Virus, StopMidVisitHidesBothAtOnceAndANewStartSendsAtItsFirstTick) {
    Idle s(2);
    s.virus().random().script({3, 1, 1});
    s.app.advance(2500);
    ASSERT_EQ(s.virus().slot(1), 1);
    s.virus().stop();
    EXPECT_DOUBLE_EQ(s.y(1), s.hidden());
    EXPECT_DOUBLE_EQ(s.y(2), s.hidden());
    EXPECT_EQ(s.virus().slot(1), 0);
    s.app.advance(3000);
    EXPECT_DOUBLE_EQ(s.y(1), s.hidden()) << "the visit's return is cancelled too";

    s.virus().start(slots(2));
    s.virus().random().script({3, 1, 2});
    s.app.advance(1000 + 200);
    EXPECT_EQ(s.virus().slot(1), 2);
    EXPECT_NE(s.y(1), s.hidden());
}

TEST(Virus, ASecondStartWithoutStopKeepsOneTick) {
    Idle s(2);
    s.virus().start(slots(2));
    EXPECT_TRUE(s.app.containsLine("[Viruses] уже выполняется"));
    s.virus().random().script({3, 1, 1, 3, 2, 2});
    s.app.advance(1000);
    EXPECT_EQ(s.virus().slot(1), 1);
    EXPECT_EQ(s.virus().slot(2), 0) << "a second tick would have sent figure 2";
}

TEST(Virus, StartWithoutCoordinatesStaysStopped) {
    Idle s(2);
    s.virus().stop();
    s.virus().start(std::nullopt);
    EXPECT_TRUE(s.app.containsLine("[Viruses] отсутствуют координаты"));
    EXPECT_FALSE(s.virus().isRunning());
}

TEST(Virus, AScreenChangeStopsItAndTheFiguresStayAway) {
    Idle s(2);
    s.virus().random().script({3, 2, 1});
    s.app.advance(1500);
    ASSERT_NE(s.y(2), s.hidden());
    const auto stops = s.app.countLines("[Viruses] стоп");
    s.ctx().rootGroup = s.ctx().screen->empty(); // as the info screen is built
    EXPECT_EQ(s.app.countLines("[Viruses] стоп"), stops + 1);
    EXPECT_DOUBLE_EQ(s.y(2), s.hidden());
    s.app.advance(10000);
    EXPECT_DOUBLE_EQ(s.y(1), s.hidden());
    EXPECT_DOUBLE_EQ(s.y(2), s.hidden());
}

} // namespace
} // namespace lumetta::testing
