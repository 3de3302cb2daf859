#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoLayer;

// A layer's reference to a layer of another document (or of its own). An empty fLayerUUID means
// no reference.
struct KovoLayerRef {
	bool fSameDoc = false;
	VD_Path fDocPath;
	VD_String fLayerUUID;
	// The referenced layer once found; not owned.
	KovoLayer* layer = nullptr;
	// Modification date of the referenced document when the layer was last updated from it.
	int32_t modificationDate = 0;
};
