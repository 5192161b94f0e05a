// test-labels: viewer-core
#include "ui/widgets/AnimatedFloat.h"

#include "support/PlatformTesting.h"

#include <gtest/gtest.h>

using namespace tesvara;
using tesvara::test::TestClock;

namespace {

// A start time whose doubles resolve nanoseconds, so a read at exactly the
// end of an animation lands at the end and not a rounding error short of it.
const double kStart = 1048576.0;

// One sample of an animation under the test clock: the time since its start,
// the value expected then and whether it is still animating after the read.
struct Sample {
    double at;
    float value;
    bool animating;
};

// 1.0 eased to 0.5 over 0.2 s: 1 - 0.5 * (0.5 - 0.5 cos(pi t / 0.2)).
const Sample kFadeToHalf[] = {
    {0.00, 1.0f, true},
    {0.05, 0.9267767f, true},
    {0.10, 0.75f, true},
    {0.15, 0.5732233f, true},
    {0.1999, 0.5000003f, true},
    {0.20, 0.5f, false},
    {0.35, 0.5f, false},
};

TEST(AnimatedFloat, EasesAlongTheCosineCurve)
{
    TestClock clock(kStart);
    AnimatedFloat alpha;
    alpha.animateTo(1.0f, false, 0.0f);
    alpha.animateTo(0.5f, true, 0.2f);
    for (const Sample& sample : kFadeToHalf) {
        SCOPED_TRACE(sample.at);
        clock.set(kStart + sample.at);
        EXPECT_NEAR(alpha.value(), sample.value, 1.5e-7f);
        EXPECT_EQ(alpha.isAnimating(), sample.animating);
    }
}

TEST(AnimatedFloat, AtRestGivesTargetAndFullProgress)
{
    AnimatedFloat value;
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(value.value(), 0.0f);
    value.animateTo(0.25f, false, 0.3f);
    EXPECT_EQ(value.value(), 0.25f);
    EXPECT_EQ(value.progress(), 1.0);
    EXPECT_FALSE(value.isAnimating());
}

TEST(AnimatedFloat, EndsOnlyAtTheFirstReadAfterItsTime)
{
    TestClock clock(kStart);
    AnimatedFloat value;
    value.animateTo(2.0f, true, 0.1f);
    clock.step(5.0);
    // Reading nothing leaves it running however long ago it ended.
    EXPECT_TRUE(value.isAnimating());
    EXPECT_EQ(value.progress(), 1.0);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(value.value(), 2.0f);
}

TEST(AnimatedFloat, RetargetStartsFromTheCurrentValueWithAFullDuration)
{
    TestClock clock(kStart);
    AnimatedFloat value;
    value.animateTo(1.0f, true, 0.2f);
    clock.step(0.1);
    const float halfway = value.value();
    EXPECT_NEAR(halfway, 0.5f, 1e-6f);

    value.animateTo(0.0f, true, 0.4f);
    EXPECT_NEAR(value.value(), halfway, 1e-6f);
    clock.step(0.2);
    EXPECT_NEAR(value.value(), halfway * 0.5f, 1e-6f);
    // The old animation would have ended by now; the new one runs 0.4 s.
    clock.step(0.1999);
    EXPECT_GT(value.value(), 0.0f);
    EXPECT_TRUE(value.isAnimating());
    clock.step(0.0001);
    EXPECT_EQ(value.value(), 0.0f);
    EXPECT_FALSE(value.isAnimating());
}

TEST(AnimatedFloat, SameTargetLeavesARunningAnimationAlone)
{
    for (bool animated : {true, false}) {
        SCOPED_TRACE(animated);
        TestClock clock(kStart);
        AnimatedFloat value;
        value.animateTo(1.0f, true, 0.2f);
        clock.step(0.1);
        value.animateTo(1.0f, animated, 1.0f);
        EXPECT_TRUE(value.isAnimating());
        EXPECT_NEAR(value.value(), 0.5f, 1e-6f);
        clock.step(0.1);
        EXPECT_EQ(value.value(), 1.0f);
        EXPECT_FALSE(value.isAnimating());
    }
}

TEST(AnimatedFloat, UnanimatedSetJumpsAndStopsTheAnimation)
{
    TestClock clock(kStart);
    AnimatedFloat value;
    value.animateTo(1.0f, true, 0.2f);
    clock.step(0.05);
    value.animateTo(3.0f, false, 0.2f);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(value.value(), 3.0f);
}

TEST(AnimatedFloat, ZeroOrNegativeDurationTakesTheTargetAtOnce)
{
    for (float duration : {0.0f, -0.5f}) {
        SCOPED_TRACE(duration);
        TestClock clock(kStart);
        AnimatedFloat value;
        value.animateTo(4.0f, true, duration);
        EXPECT_EQ(value.value(), 4.0f);
        EXPECT_FALSE(value.isAnimating());

        AnimatedRect rect;
        rect.animateTo(Rect(1, 2, 3, 4), true, duration);
        EXPECT_EQ(rect.progress(), 1.0);
        EXPECT_FALSE(rect.isAnimating());
        EXPECT_EQ(rect.value().height, 4.0f);
    }
}

TEST(AnimatedPoint, EasesBothCoordinatesWithOneProgress)
{
    TestClock clock(kStart);
    AnimatedPoint point;
    point.animateTo(Vec2(10.0f, -20.0f), false, 0.0f);
    point.animateTo(Vec2(30.0f, 20.0f), true, 0.4f);
    // A quarter of the time: 0.5 - 0.5 cos(pi / 4) of the way.
    clock.step(0.1);
    const Vec2 quarter = point.value();
    EXPECT_NEAR(quarter.x, 10.0f + 20.0f * 0.1464466f, 1e-4f);
    EXPECT_NEAR(quarter.y, -20.0f + 40.0f * 0.1464466f, 1e-4f);
    clock.step(0.3);
    EXPECT_EQ(point.value().x, 30.0f);
    EXPECT_EQ(point.value().y, 20.0f);
    EXPECT_FALSE(point.isAnimating());
}

TEST(AnimatedPoint, OneDifferingCoordinateIsANewTarget)
{
    TestClock clock(kStart);
    AnimatedPoint point;
    point.animateTo(Vec2(0.0f, 5.0f), true, 0.2f);
    EXPECT_TRUE(point.isAnimating());
    point.animateTo(Vec2(0.0f, 5.0f), false, 0.0f);
    EXPECT_TRUE(point.isAnimating());
    point.animateTo(Vec2(1.0f, 5.0f), false, 0.0f);
    EXPECT_FALSE(point.isAnimating());
    EXPECT_EQ(point.value().x, 1.0f);
}

TEST(AnimatedRect, InterpolatesEachNumberLinearlyInTheEase)
{
    TestClock clock(kStart);
    AnimatedRect rect(Rect(0, 0, 100, 50));
    rect.animateTo(Rect(20, -10, 60, 150), true, 0.2f);
    clock.step(0.1);
    const Rect half = rect.value();
    EXPECT_NEAR(half.x, 10.0f, 1e-4f);
    EXPECT_NEAR(half.y, -5.0f, 1e-4f);
    EXPECT_NEAR(half.width, 80.0f, 1e-4f);
    EXPECT_NEAR(half.height, 100.0f, 1e-4f);
    // Only the height differs: still a new target, started from `half`.
    rect.animateTo(Rect(20, -10, 60, 100), true, 0.2f);
    EXPECT_NEAR(rect.value().height, 100.0f, 1e-4f);
    EXPECT_NEAR(rect.value().x, 10.0f, 1e-4f);
    clock.step(0.2);
    EXPECT_EQ(rect.value().x, 20.0f);
    EXPECT_FALSE(rect.isAnimating());
}

} // namespace
