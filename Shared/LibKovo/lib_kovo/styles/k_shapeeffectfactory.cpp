#include "lib_kovo/styles/k_shapeeffectfactory.h"

#include <array>
#include <mutex>

#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

// Filled by the effect kinds; read by every style reader.
std::array<ShapeEffectCreator, kShapeEffectTypeCount> sCreators {};
std::once_flag sBuiltInKinds;
// Set while the built-in kinds register, whose calls come back through SetShapeEffectCreator.
thread_local bool sRegistering = false;

void _RegisterBuiltInKinds()
{
	if (sRegistering)
		return;
	std::call_once(sBuiltInKinds, [] {
		sRegistering = true;
		RegisterGradient2Effect();
		RegisterShadedEffect();
		RegisterSoftEffect();
		RegisterHaloEffect();
		RegisterSketchyEffect();
		RegisterShadowEffect();
		// The image textures.
		RegisterTexture2Effect();
		RegisterTextureEffect();
		RegisterSplotchyEffect();
		RegisterSpotsEffect();
		RegisterGradientEffect();
		RegisterAngledPenEffect();
		RegisterCrayonEffect();
		RegisterVertexGradientEffect();
		sRegistering = false;
	});
}

// One menu line: a label key and its command; a null key is a separator.
struct EffectMenuItem {
	const char* key;
	int32_t command;
};

std::unique_ptr<VD_Menu> _BuildEffectMenu(const char* title, const EffectMenuItem* items, size_t count)
{
	auto menu = std::make_unique<VD_Menu>(title);
	for (size_t i = 0; i < count; i++) {
		if (items[i].key == nullptr)
			menu->AddSeparator();
		else
			menu->AddItem(Localize(items[i].key), 0, items[i].command);
	}
	menu->SetEnabled(kShapeEffectLegacyHeading, false);
	menu->SetChecked(kShapeEffectNone, true);
	return menu;
}

} // namespace

void SetShapeEffectCreator(int32_t typeID, ShapeEffectCreator creator)
{
	_RegisterBuiltInKinds();
	if (typeID < 0 || typeID >= kShapeEffectTypeCount)
		return;
	sCreators[typeID] = creator;
}

K_ShapeStyle* CreateShapeEffect(int32_t command)
{
	_RegisterBuiltInKinds();
	if (command < kShapeEffectFirst || command > kShapeEffectLast)
		return nullptr;
	ShapeEffectCreator creator = sCreators[command - kShapeEffectFirst];
	return creator != nullptr ? creator() : nullptr;
}

K_ShapeStyle* CreateShapeEffectByType(int32_t typeID)
{
	// Computed in 64 bits so a stored id near the integer limit cannot wrap into range.
	const int64_t command = static_cast<int64_t>(typeID) + kShapeEffectFirst;
	if (command < kShapeEffectFirst || command > kShapeEffectLast)
		return nullptr;
	return CreateShapeEffect(static_cast<int32_t>(command));
}

std::unique_ptr<VD_Menu> BuildFillStyleMenu()
{
	static constexpr EffectMenuItem kItems[] = {
	    {"/Menus/FillStyle/Plain=<plain>", kShapeEffectNone},
	    {nullptr, 0},
	    {"/Menus/FillStyle/Shaded=Shaded", 10203},
	    {"/Menus/FillStyle/SoftEdge=Soft Edge", 10205},
	    {"/Menus/FillStyle/Halo=Halo", 10207},
	    {"/Menus/FillStyle/Gradient=Gradient", 10212},
	    {"/Menus/FillStyle/ImageTexture=Image Texture", 10213},
	    {"/Menus/FillStyle/DropShadow=Drop Shadow", 10214},
	    {"/Menus/FillStyle/Crayon=Crayon", 10215},
	    {nullptr, 0},
	    // The heading's key lives under the line menu's path in both menus.
	    {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kShapeEffectLegacyHeading},
	    {"/Menus/FillStyle/Splotchy=Splotchy", 10204},
	    {"/Menus/FillStyle/Spots=Spots", 10206},
	};
	return _BuildEffectMenu("Fill Style", kItems, std::size(kItems));
}

std::unique_ptr<VD_Menu> BuildLineStyleMenu()
{
	static constexpr EffectMenuItem kItems[] = {
	    {"/Menus/LineStyle/Plain=<plain>", kShapeEffectNone},
	    {nullptr, 0},
	    {"/Menus/LineStyle/Shaded=Shaded", 10203},
	    {"/Menus/LineStyle/SoftEdge=Soft Edge", 10205},
	    {"/Menus/LineStyle/Halo=Halo", 10207},
	    {"/Menus/LineStyle/Gradient=Gradient", 10212},
	    {"/Menus/LineStyle/ImageTexture=Image Texture", 10213},
	    {"/Menus/LineStyle/DropShadow=Drop Shadow", 10214},
	    {nullptr, 0},
	    {"/Menus/LineStyle/LegacyEffects=Legacy Effects", kShapeEffectLegacyHeading},
	    {"/Menus/LineStyle/Splotchy=Splotchy", 10204},
	    {"/Menus/LineStyle/Spots=Spots", 10206},
	    {"/Menus/LineStyle/Sketchy=Sketchy", 10210},
	    {"/Menus/LineStyle/AngledPen=Angled Pen", 10211},
	};
	return _BuildEffectMenu("Line Style", kItems, std::size(kItems));
}
