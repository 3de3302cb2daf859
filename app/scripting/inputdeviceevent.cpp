#include "scripting/inputdeviceevent.h"

#include "vd_base/foundation/vd_objectgone.h"

InputDeviceEvent::~InputDeviceEvent()
{
	NotifyObjectGone(this, sizeof(*this));
}
