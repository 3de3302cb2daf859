#pragma once

#include <cstdint>
#include <memory>

class KovoLayer;

// A new layer of the kind of the type id, in its default state. Ids outside LT_VECTOR to
// LT_TEXT give a vector layer, so the answer is never null.
[[nodiscard]] std::unique_ptr<KovoLayer> CreateLayerByType(int32_t type);
// A new layer of the named class (exact, case-sensitive), or null, with a console line, when the
// name is not a class of the layer creator registry.
[[nodiscard]] std::unique_ptr<KovoLayer> CreateLayerByClassName(const char* className);
