#pragma once

#include <cstdint>

class KovoDoc;

// Units shared by the shape effects. Their lengths are fractions of the document's height, and
// their blur radii had a unit of their own in the older text format before version 38.

// The only version written with blur radii in the older unit.
constexpr int32_t kLegacyBlurUnitVersion = 37;
// Streams older than this hold blur radii in the older unit.
constexpr int32_t kFirstCurrentBlurUnitVersion = 38;

// A blur radius of the older text format in the current unit, and back. Both work on the radius in
// pixels of a 486-pixel-high document and scale by a factor interpolated between breakpoints; the
// second inverts the first at every breakpoint, not inside the first two segments.
[[nodiscard]] float BlurRadiusFromLegacy(float x);
[[nodiscard]] float BlurRadiusToLegacy(float x);

// The document height in pixels that effect lengths are fractions of: a new document's height
// when there is no document or it has no height.
[[nodiscard]] float EffectDocumentHeight(const KovoDoc* document);

// The nearest integer, halves away from zero, saturated to the int32_t range (NaN gives 0).
[[nodiscard]] int32_t EffectRound(float value);
