// The steps of TGIFImage::Optimize on their own.
#pragma once

#include <cstdint>

#include "gif/gif_image.h"

// Applies the optimisation steps Options asks for, in Optimize's order, reporting progress per
// frame visited, without Optimize's stopping of painters and without its size check: the image
// may come out larger. Raises like Optimize.
void RunOptimizeSteps(TGIFImage& Image, TGIFOptimizeOptions Options, uint8_t ReductionMethod);
