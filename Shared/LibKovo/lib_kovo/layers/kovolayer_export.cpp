// A layer's part of a scene export. The base passes the export on through group-like layers;
// layer kinds that write something answer for themselves.

#include "lib_kovo/layers/kovolayer.h"

#include "lib_kovo/layers/grouplayer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"

bool KovoLayer::SupportsExportPass(int32_t kind) const
{
	const auto* group = IsGroupType() ? dynamic_cast<const GroupLayer*>(this) : nullptr;
	if (group == nullptr)
		return false;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (group->Layer(i)->SupportsExportPass(kind))
			return true;
	}
	return false;
}

void KovoLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	auto* group = IsGroupType() ? dynamic_cast<GroupLayer*>(this) : nullptr;
	if (group == nullptr)
		return;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child->SupportsExportPass(kind) && child->IsVisible() && !child->IsEditOnly())
			child->ExportPass(stream, kind, options);
	}
}
