#include "vd_base/foundation/vd_handlerdelivery.h"

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"

VD_HandlerDelivery::VD_HandlerDelivery(VD_Handler* handler, std::unique_ptr<VD_Message> message)
    : fHandler(handler)
    , fMessage(std::move(message))
{
}

VD_HandlerDelivery::~VD_HandlerDelivery() = default;

void VD_HandlerDelivery::Deliver(vdp::PumpTarget)
{
	fHandler->SendMessage(fMessage.get());
}
