#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"

// A fixed-size empty view: the padding a layout view inserts between its children.
class VD_PadView : public VD_View {
public:
	VD_PadView(int32_t width, int32_t height, int32_t followFlags);

	VD_Point MinimumSize() override;
	VD_Point PreferredSize() override;
	VD_Point MaximumSize() override;

private:
	VD_Point fSize;
};
