#include "vd_base/foundation/vd_handler.h"

#include <cstring>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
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
