#pragma once

#include <cstdint>

class KovoDoc;

namespace referencescene {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 48;
constexpr int32_t kShapes = 200;

// The reference scene of the frame-cost figures: 200 closed 24-point shapes, each filled and
// outlined (about 10 px), turning and drifting over frames 1 to 48 at 1920 x 1080. Other shape
// counts (a multiple of 20) fill the same grid's width with more rows.
void Build(KovoDoc& document, int32_t shapes = kShapes);

} // namespace referencescene
