#pragma once

#include "vd_base/foundation/rgb_color.h"

class KovoDocReader;

// A colour object read member by member ("r", "g", "b", "a"); the first missing member ends the
// read and it and the following ones keep their values.
void ReadMesh3DColor(KovoDocReader& reader, const char* key, rgb_color& color);

// The stored defaults of material 0 when a file gives none, and of a mesh without materials.
inline constexpr float kMesh3DDefaultEdgeWidth = 0.004115226f;
