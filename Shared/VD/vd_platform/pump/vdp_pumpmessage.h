#pragma once

// What the message pump carries from any thread to its own: a message that knows how to deliver
// itself. The pump owns it from the moment it is queued and deletes it after delivery, or
// undelivered when it is purged.
namespace vdp {

// The object a queued message is meant for (a window, a handler); the pump only compares it.
using PumpTarget = const void*;

class PumpMessage {
public:
	PumpMessage() = default;
	PumpMessage(const PumpMessage&) = delete;
	PumpMessage& operator=(const PumpMessage&) = delete;
	virtual ~PumpMessage() = default;

	// Runs on the pump's thread, with the target the message was queued for.
	virtual void Deliver(PumpTarget target) = 0;
	// Whether the message must also go when this object goes, besides its target (a message
	// queued for a window on behalf of another handler names that handler here).
	virtual bool Concerns(PumpTarget object) const
	{
		(void)object;
		return false;
	}
};

} // namespace vdp
