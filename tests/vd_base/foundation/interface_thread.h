#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"

// Makes the test's thread the interface thread and, while it lives, stands in for the main
// window that messages from other threads travel through.
class ScopedMainWindow : public VD_Handler {
public:
	ScopedMainWindow()
	{
		RecordMainThread();
		SetMessageTargetWindow(this);
	}
	~ScopedMainWindow() override { SetMessageTargetWindow(nullptr); }
};

// Runs work on a thread of its own while this (the interface) thread drains the message pump,
// as the interface thread's loop would; returns when the work is done.
inline void RunOnWorkerWhilePumping(const std::function<void()>& work)
{
	std::atomic<bool> done {false};
	std::thread worker([&] {
		work();
		done = true;
		vdp::MessagePump::Shared().Wake();
	});
	while (!done.load())
		vdp::MessagePump::Shared().PumpOne(true);
	worker.join();
}
