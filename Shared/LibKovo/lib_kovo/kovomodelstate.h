#pragma once

#include <cstdint>

// Application state the document model reads, filled by the application (preferences and the
// like). The model never includes from the application; the application writes these fields.
class KovoModelState {
public:
	// The process-wide instance.
	static KovoModelState& Instance();

	// When on, a layer's All Channels entry also counts the document marker and camera entries.
	bool useMasterAnimChannel = false;
	// The view's display-quality bits (LDQ_...), as chosen in the main window.
	uint32_t displayQualityFlags = 0xFFE;
};
