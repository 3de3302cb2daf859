#pragma once

#include <memory>

#include "vd_platform/pump/vdp_pumpmessage.h"

class VD_Handler;
class VD_Message;

// A message on its way to a handler through the pump, delivered on the pump's thread. It
// concerns its handler, so purging the handler drops it undelivered.
class VD_HandlerDelivery : public vdp::PumpMessage {
public:
	VD_HandlerDelivery(VD_Handler* handler, std::unique_ptr<VD_Message> message);
	~VD_HandlerDelivery() override;

	void Deliver(vdp::PumpTarget) override;
	bool Concerns(vdp::PumpTarget object) const override { return object == fHandler; }

private:
	VD_Handler* fHandler;
	std::unique_ptr<VD_Message> fMessage;
};
