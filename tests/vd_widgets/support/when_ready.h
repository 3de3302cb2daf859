#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/pump/vdp_pumpmessage.h"
#include "vd_platform/window/vdp_nativewindow.h"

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

// The condition of a step on a window the server maps and paints in its own time (slowly on a
// busy machine): the window find gives is visible, and from 100 ms on onScreen (which looks at
// the screen) holds, or ten seconds have passed.
inline std::function<bool()> ShownOnScreen(
    std::function<VD_Wnd*()> find, std::function<bool(VD_Wnd*)> onScreen)
{
	auto since = std::make_shared<std::chrono::steady_clock::time_point>();
	return [find = std::move(find), onScreen = std::move(onScreen), since] {
		VD_Wnd* window = find();
		if (window == nullptr || window->GetHWND() == nullptr || !window->GetHWND()->IsVisible()) {
			*since = {};
			return false;
		}
		const auto now = std::chrono::steady_clock::now();
		if (*since == std::chrono::steady_clock::time_point {})
			*since = now;
		if (now - *since < std::chrono::milliseconds(100))
			return false;
		return onScreen(window) || now - *since > std::chrono::seconds(10);
	};
}
