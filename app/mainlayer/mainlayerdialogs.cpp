#include "mainlayer/mainlayerdialogs.h"

namespace mainlayerdialog {

namespace {

// Makers are registered at start-up (and by tests) on the interface thread, before any command.
Maker& MakerSlot(int32_t kind)
{
	static Maker sMakers[kKindCount] = {};
	return sMakers[kind];
}

} // namespace

void SetMaker(int32_t kind, Maker maker)
{
	if (kind >= 0 && kind < kKindCount)
		MakerSlot(kind) = maker;
}

Maker MakerOf(int32_t kind)
{
	return kind >= 0 && kind < kKindCount ? MakerSlot(kind) : nullptr;
}

VD_Dialog* Make(int32_t kind, const Request& request)
{
	Maker maker = MakerOf(kind);
	return maker != nullptr ? maker(request) : nullptr;
}

} // namespace mainlayerdialog
