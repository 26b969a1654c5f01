#pragma once

#include <QPoint>
#include <QString>

// Where the program's images live in the resource library (pelo_resources).
namespace pelo::resources {

// Lengths of the image lists: tool-bar images by action image index, one image per speed
// (25, 50, 100, 200, 300 percent) and one per zoom mode (actual size, fit width, fit height).
inline constexpr int kToolBarImageCount = 13;
inline constexpr int kSpeedImageCount = 5;
inline constexpr int kZoomImageCount = 3;

// The hot images shade with exactly this grey, so that it can be swapped for the theme's
// button-shadow colour.
inline constexpr unsigned kHotShadeRgb = 0x808080;

// The "PICKCOLOR" cursor: a 32 x 32 eyedropper whose tip is at the hot spot.
inline constexpr QPoint kPickColorHotSpot{1, 30};

QString ToolBarImagePath(int index, bool hot);
QString SpeedImagePath(int index, bool hot);
QString ZoomImagePath(int index, bool hot);
QString PickColorCursorPath();
QString ApplicationIconPath();
QString CreditAnimationPath();

} // namespace pelo::resources
