/*
 * Holds a fixed ascending table of zoom factors. Answers the step above or below a zoom, the
 * table's ends, and a best fit clamped between the smallest step and actual size.
 */
#include "viewer/zoom_steps.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array Steps{0.10, 0.15, 0.20, 0.25, 1.0 / 3, 0.50, 2.0 / 3, 0.75, 1.0,  1.25,
                           1.50, 2.0,  3.0,  4.0,  6.0,     8.0,  12.0,    16.0, 24.0, 32.0};

// A zoom this close to a step counts as that step: a zoom computed from widget sizes is never
// exactly 1/3 or 2/3.
constexpr double Tolerance = 1e-3;

} // namespace

std::span<const double> ZoomSteps() {
    return Steps;
}

double MinZoom() {
    return Steps.front();
}

double MaxZoom() {
    return Steps.back();
}

double ZoomInStep(double Zoom) {
    for (const double step : Steps)
        if (step > Zoom * (1 + Tolerance))
            return step;
    return Steps.back();
}

double ZoomOutStep(double Zoom) {
    for (auto step = Steps.rbegin(); step != Steps.rend(); ++step)
        if (*step < Zoom * (1 - Tolerance))
            return *step;
    return Steps.front();
}

double BestFitZoom(int PictureWidth, int PictureHeight, int AreaWidth, int AreaHeight) {
    if (PictureWidth <= 0 || PictureHeight <= 0)
        return 1.0;
    // A 2000 x 1000 picture in an 800 x 800 area fits at min(0.4, 0.8) = 0.4. An empty area counts
    // as 1 pixel, which clamps to the smallest step.
    const double fit = std::min(static_cast<double>(std::max(AreaWidth, 1)) / PictureWidth,
                                static_cast<double>(std::max(AreaHeight, 1)) / PictureHeight);
    return std::clamp(fit, MinZoom(), 1.0);
}
