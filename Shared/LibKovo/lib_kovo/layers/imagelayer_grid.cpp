// The size record of the view drawing's bone-warp grid, which every frame change rebuilds once
// the drawing has used the grid. The grid's vertices belong to the view drawing.
#include "lib_kovo/layers/imagelayer.h"

void ImageLayer::BuildWarpGrid(int32_t cells)
{
	if (fDocument == nullptr)
		return;
	fWarpGridSize = cells;
}
