#pragma once

#include <cstdint>

struct _FcPattern;

// What the font files of this folder share about fontconfig.
namespace vdp {

// Starts fontconfig once for the process; false when it cannot.
bool StartFontconfig();
// A request for the family (style as FontStyle, pixel size 0 for fontconfig's default) for
// outline faces, with the configuration's and the default substitutions made; null when
// fontconfig cannot start. The caller destroys it.
_FcPattern* RequestPattern(const char* family, double pixelSize, int32_t style);

} // namespace vdp
