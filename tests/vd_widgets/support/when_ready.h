#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"

// Posted to the interface thread's pump: looks again, message by message (a modal loop's too),
// until the condition holds, then takes the step. For display tests, where the X server and
// SDL deliver in their own time.
class WhenReady : public vdp::PumpMessage {
public:
	WhenReady(std::function<bool()> ready, std::function<void()> step)
	    : fReady(std::move(ready))
	    , fStep(std::move(step))
	{
	}
	void Deliver(vdp::PumpTarget target) override
	{
		if (fReady()) {
			fStep();
			return;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		vdp::MessagePump::Shared().Post(
		    target, std::make_unique<WhenReady>(std::move(fReady), std::move(fStep)));
	}

private:
	std::function<bool()> fReady;
	std::function<void()> fStep;
};
