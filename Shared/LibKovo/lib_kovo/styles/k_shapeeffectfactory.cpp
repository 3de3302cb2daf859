#include "lib_kovo/styles/k_shapeeffectfactory.h"

#include <array>

namespace {

// Filled by the effect kinds; read by every style reader, so set them up before documents load.
std::array<ShapeEffectCreator, kShapeEffectTypeCount> sCreators {};

} // namespace

void SetShapeEffectCreator(int32_t typeID, ShapeEffectCreator creator)
{
	if (typeID < 0 || typeID >= kShapeEffectTypeCount)
		return;
	sCreators[typeID] = creator;
}

K_ShapeStyle* CreateShapeEffect(int32_t command)
{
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
