#include "vd_guibase/views/vd_labelcolors.h"

#include "vd_guibase/shell/vd_localize.h"

namespace {

struct Label {
	const char* key;
	rgb_color color;
};

constexpr Label kLabels[LabelColors::kCount] = {
    {"/Menus/LayerColor/Plain=Plain", {128, 128, 128, 255}},
    {"/Menus/LayerColor/Red=Red", {235, 94, 88, 255}},
    {"/Menus/LayerColor/Orange=Orange", {243, 171, 46, 255}},
    {"/Menus/LayerColor/Yellow=Yellow", {241, 231, 48, 255}},
    {"/Menus/LayerColor/Green=Green", {129, 219, 80, 255}},
    {"/Menus/LayerColor/Blue=Blue", {87, 123, 236, 255}},
    {"/Menus/LayerColor/Purple=Purple", {197, 130, 232, 255}},
    {"/Menus/LayerColor/Tan=Tan", {210, 180, 140, 255}},
    {"/Menus/LayerColor/Pink=Pink", {255, 192, 203, 255}},
    {"/Menus/LayerColor/Turquoise=Turquoise", {64, 224, 208, 255}},
    {"/Menus/LayerColor/CadetBlue=Cadet Blue", {95, 158, 160, 255}},
    {"/Menus/LayerColor/Coral=Coral", {255, 127, 80, 255}},
};

bool _InRange(int32_t index)
{
	return index >= 0 && index < LabelColors::kCount;
}

} // namespace

LabelColors::LabelColors()
{
	for (int32_t i = 0; i < kCount; i++)
		fColors[i] = kLabels[i].color;
}

const LabelColors& LabelColors::Get()
{
	// Note layers read the table from render threads too; the first call makes it once.
	static const LabelColors sTable;
	return sTable;
}

rgb_color LabelColors::ColorOf(int32_t index) const
{
	return fColors[_InRange(index) ? index : kPlain];
}

const char* LabelColorName(int32_t index)
{
	return Localize(kLabels[_InRange(index) ? index : LabelColors::kPlain].key);
}
