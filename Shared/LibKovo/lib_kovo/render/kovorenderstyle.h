#pragma once

#include <cstdint>

// Fill styles of the global render style.
enum : int32_t {
	RS_FILL_NORMAL = 0,
	RS_FILL_NONE = 1,
	RS_FILL_BACKGROUND = 2,
	RS_FILL_BACKGROUND_SHOWTHROUGH = 3,
	RS_FILL_CRAYON = 4,
	RS_FILL_HATCHED = 5,
	RS_FILL_PEN = 6,
	RS_FILL_CHALK = 7
};

// Line styles of the global render style.
enum : int32_t { RS_LINE_NORMAL = 0, RS_LINE_CHALK = 6 };

// Layer styles of the global render style.
enum : int32_t { RS_LAYER_NORMAL = 0, RS_LAYER_HEAVY_OUTLINE = 1, RS_LAYER_CUTOUT = 2 };

// The document's global render style: a look applied over every layer while rendering.
struct KovoRenderStyle {
	int32_t fFillStyle = RS_FILL_NORMAL;
	int32_t fLineStyle = RS_LINE_NORMAL;
	int32_t fLayerStyle = RS_LAYER_NORMAL;
	bool fMinimizeRandomness = true;
};
