#pragma once

#include <cstdint>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"

// The settings of one text to be turned into vector shapes. A new record has empty texts and
// every other field zero; its makers fill it.
struct InsertTextParams {
	VD_String FontName;
	VD_String Text;
	// 0 left, 1 centred, any other value right.
	int32_t Justification = 0;
	bool Fill = false;
	bool Stroke = false;
	// The whole text makes one shape instead of one per glyph.
	bool OneFill = false;
	rgb_color FillCol = {0, 0, 0, 0};
	rgb_color LineCol = {0, 0, 0, 0};
	// Extra space between lines and between letters, in percent.
	int32_t Leading = 0;
	int32_t Kerning = 0;
};
