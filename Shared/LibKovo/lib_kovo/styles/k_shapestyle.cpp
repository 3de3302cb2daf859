#include "lib_kovo/styles/k_shapestyle.h"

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
