// The zoom steps the window moves through with its zoom-in and zoom-out keys. A zoom is the
// number of device pixels one picture pixel covers: 1 is actual size.
#pragma once

#include <span>

// The steps from the smallest to the largest zoom.
std::span<const double> ZoomSteps();
double MinZoom();
double MaxZoom();

// The first step above Zoom, or the largest step when none is. A zoom between two steps (a best
// fit, a fit to the width) goes to the next step, not by a fixed factor, so that zooming in and out
// again lands on round figures.
double ZoomInStep(double Zoom);
// The first step below Zoom, or the smallest step when none is.
double ZoomOutStep(double Zoom);
// The zoom that shows a picture of PictureWidth x PictureHeight whole in a client area of
// AreaWidth x AreaHeight (both in device pixels), never above actual size nor below the smallest
// step.
double BestFitZoom(int PictureWidth, int PictureHeight, int AreaWidth, int AreaHeight);
