#include "vd_base/drawing/vd_rowtable.h"

#include <cstddef>

VD_RowTable::VD_RowTable()
    : fBase(nullptr)
    , fWidth(0)
    , fHeight(0)
    , fStride(0)
    , fCapacity(0)
{
}

VD_RowTable::VD_RowTable(uint8_t* base, uint32_t width, uint32_t height, int32_t stride)
    : VD_RowTable()
{
	Attach(base, width, height, stride);
}

VD_RowTable::~VD_RowTable() = default;

void VD_RowTable::Attach(uint8_t* base, uint32_t width, uint32_t height, int32_t stride)
{
	fBase = base;
	fWidth = width;
	fHeight = height;
	fStride = stride;
	if (height > fCapacity) {
		fRows = std::make_unique<uint8_t*[]>(height);
		fCapacity = height;
	}
	for (uint32_t i = 0; i < height; i++)
		fRows[i] = base != nullptr ? base + static_cast<ptrdiff_t>(i) * stride : nullptr;
}
