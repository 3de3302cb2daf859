#include "lib_kovo/styles/k_shapestyle.h"

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"

bool K_ShapeStyle::ReadJSON(VD_JSONDocReader&, const K_EffectContext&)
{
	return true;
}

bool K_ShapeStyle::ReadLegacy(VD_IoStream&, const K_EffectContext&)
{
	return true;
}

void K_ShapeStyle::WriteJSON(VD_JSONDocWriter&, const K_EffectContext&) const
{
}

void K_ShapeStyle::WriteLegacy(VD_IoStream&, const K_EffectContext&) const
{
}

void K_ShapeStyle::SetCurFrame(int32_t, bool)
{
}

void K_ShapeStyle::FilterPixels(VD_PixelBuffer&, VD_Rect, VD_PixelBuffer, KovoDoc*, float)
{
}

void K_ShapeStyle::Draw(VD_Graphics&, VD_PixelBuffer& region, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer*, float scale, K_Shape*, bool,
    VD_BaseImage*)
{
	// The older effects work on the region alone, with the area and scratch made relative to it.
	const VD_Rect relative(0, 0, area.right - area.left, area.bottom - area.top);
	VD_PixelBuffer work = scratch;
	work.width = region.width;
	work.height = region.height;
	FilterPixels(region, relative, work, document, scale);
}

void K_ShapeStyle::EditSettings(rgb_color, rgb_color, float, VD_Wnd*, KovoDoc*)
{
}
