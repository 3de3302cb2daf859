#pragma once

#include <cstdint>

class KovoDoc;

namespace referencescene {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr int32_t kFrames = 48;

// The reference scene of the frame-cost figures: 200 closed 24-point shapes, each filled and
// outlined (about 10 px), turning and drifting over frames 1 to 48 at 1920 x 1080.
void Build(KovoDoc& document);

} // namespace referencescene
