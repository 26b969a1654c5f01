// The zoom steps: every key press lands on a step, in and out retrace each other, and the ends
// hold.
#include <algorithm>

#include <gtest/gtest.h>

#include "viewer/zoom_steps.h"

namespace {

TEST(ZoomStepsTest, StepsRiseFromTenPercentToThirtyTwoTimesThroughActualSize) {
    const auto steps = ZoomSteps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_DOUBLE_EQ(steps.front(), 0.10);
    EXPECT_DOUBLE_EQ(steps.back(), 32.0);
    EXPECT_NE(std::find(steps.begin(), steps.end(), 1.0), steps.end());
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LT(steps[i - 1], steps[i]) << i;
}

TEST(ZoomStepsTest, InAndOutGoToTheNeighbouringStep) {
    struct Case {
        double From;
        double In;
        double Out;
    };
    const Case cases[] = {
        {1.0, 1.25, 0.75},     // on a step
        {0.37, 0.50, 1.0 / 3}, // between steps, as a best fit leaves it
        {0.3334, 0.50, 0.25},  // a third measured from widget sizes counts as the step
        {0.10, 0.15, 0.10},    // the smallest holds
        {32.0, 32.0, 24.0},    // the largest holds
        {0.05, 0.10, 0.10},    // below every step
        {50.0, 32.0, 32.0},    // above every step
        {7.0, 8.0, 6.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ZoomInStep(c.From), c.In) << c.From;
        EXPECT_DOUBLE_EQ(ZoomOutStep(c.From), c.Out) << c.From;
    }
}

TEST(ZoomStepsTest, InThenOutReturnsToEveryStep) {
    const auto steps = ZoomSteps();
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        EXPECT_DOUBLE_EQ(ZoomInStep(steps[i]), steps[i + 1]);
        EXPECT_DOUBLE_EQ(ZoomOutStep(ZoomInStep(steps[i])), steps[i]);
    }
}

TEST(ZoomStepsTest, BestFitShrinksToTheAreaAndNeverEnlarges) {
    struct Case {
        int PictureWidth, PictureHeight, AreaWidth, AreaHeight;
        double Zoom;
    };
    const Case cases[] = {
        {100, 50, 800, 600, 1.0},     // small picture: actual size, not enlarged
        {1600, 600, 800, 600, 0.5},   // the width limits
        {400, 1200, 800, 600, 0.5},   // the height limits
        {800, 600, 800, 600, 1.0},    // exactly fits
        {100000, 10, 800, 600, 0.10}, // never below the smallest step
        {0, 0, 800, 600, 1.0},        // nothing to fit
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(BestFitZoom(c.PictureWidth, c.PictureHeight, c.AreaWidth, c.AreaHeight),
                         c.Zoom)
            << c.PictureWidth << "x" << c.PictureHeight << " in " << c.AreaWidth << "x"
            << c.AreaHeight;
}

} // namespace
