#include "vd_base/foundation/vd_dragdescription.h"

namespace {

// The formats a drag usually offers; the list grows past this when it must.
constexpr size_t kInitialFormats = 4;

} // namespace

VD_DragDescription::VD_DragDescription()
{
	formats.reserve(kInitialFormats);
}

VD_DragDescription::~VD_DragDescription() = default;

VD_DragDescription* VD_DragDescription::Get()
{
	// Kept for the rest of the run, as the drop hooks may be asked up to the last message.
	static VD_DragDescription* sDescription = new VD_DragDescription;
	return sDescription;
}

void VD_DragDescription::Clear()
{
	formats.clear();
	allowedEffects = 0;
	internalItem = nullptr;
	dataObject = nullptr;
}

VD_DragDescription* GetDragDescription()
{
	return VD_DragDescription::Get();
}

void ClearDragDescription()
{
	VD_DragDescription::Get()->Clear();
}
