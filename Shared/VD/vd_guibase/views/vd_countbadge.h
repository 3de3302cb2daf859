#pragma once

#include <cstdint>
#include <memory>

class VD_BaseImage;

// A copy of the image with the count in white on a red disc at its bottom-right corner, drawn
// at the pixel scale (the table's drag image of several rows). When even the smallest badge
// does not fit, the plain copy.
[[nodiscard]] std::unique_ptr<VD_BaseImage> DrawCountBadge(
    int32_t count, VD_BaseImage& image, int32_t pixelScale);
