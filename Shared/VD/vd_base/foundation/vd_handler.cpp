#include "vd_base/foundation/vd_handler.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_platform/pump/vdp_messagepump.h"

VD_Handler::VD_Handler() = default;

VD_Handler::~VD_Handler()
{
	// Leaving the registry first: a worker queues a delivery only for a registered handler, so
	// once this is done nothing new can be queued and the purge catches the rest.
	VD_NotificationCenter::ForgetHandler(this);
	vdp::MessagePump::Shared().Purge(this);
}

const char* VD_Handler::ClassName() const
{
	return "VD_Handler";
}

bool VD_Handler::IsKindOf(const char* name) const
{
	return (name != nullptr && strcmp(name, "VD_Handler") == 0) || VD_Object::IsKindOf(name);
}

void VD_Handler::HandleMessage(VD_Message*)
{
}

void VD_Handler::SendMessage(int32_t code)
{
	VD_Message message(code);
	SendMessage(&message);
}

void VD_Handler::SendMessage(VD_Message* message)
{
	HandleMessage(message);
}

VD_Handler& VD_Handler::Assign(const VD_Handler& other)
{
	if (&other == this)
		return *this;
	VD_Object::operator=(other);
	kind = other.kind;
	return *this;
}

bool VD_Handler::MakeDragItem(VD_Point, int32_t, DragInfo**)
{
	return false;
}

void VD_Handler::DragItemNotify(VD_Point, DragInfo*, int32_t)
{
}

void VD_Handler::DragItemEnded(VD_Point, DragInfo*, int32_t)
{
}

int32_t VD_Handler::DragOver(VD_DragDescription*, VD_Point, int32_t)
{
	return 0;
}

bool VD_Handler::DragExited(VD_DragDescription*, VD_Point, int32_t)
{
	return false;
}

bool VD_Handler::Drop(VD_DragDescription*, VD_Point, int32_t)
{
	return false;
}
