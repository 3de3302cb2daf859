#include "vd_guibase/shell/vd_touchinput.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_touch.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"

bool MultitouchEnabled = false;

namespace {

// At most this many contacts are reported as touching in one message.
constexpr int32_t kMaxTouching = 10;
// At most this many messages wait behind the one being delivered.
constexpr size_t kMaxWaiting = 10;
// Two touch sequences that begin closer than this make a double touch.
constexpr float kDoubleTouchSeconds = 0.5f;
constexpr float kNoSequence = -1000;
// The delivery thread's idle passes.
constexpr auto kNoWindowPause = std::chrono::milliseconds(1000);
constexpr auto kPendingPause = std::chrono::milliseconds(5);
constexpr auto kEmptyPause = std::chrono::milliseconds(10);

std::atomic<bool> sDeliveryPending {false};

// A multitouch message of the queue. Once posted, its end (after delivery, or when the window's
// queue drops it) lets the thread post the next one, so a lost message never stops delivery.
class TouchMessage : public VD_Message {
public:
	TouchMessage()
	    : VD_Message(kMultitouchMessage)
	{
	}
	~TouchMessage() override
	{
		if (fPosted)
			ClearTouchDeliveryPending();
	}

	void MarkPosted() { fPosted = true; }

private:
	bool fPosted = false;
};

struct TouchState {
	bool running = false;
	int32_t sequenceState = kTouchLifted;
	bool forwarding = false;
	bool doubleTouch = false;
	float sequenceStart = kNoSequence;
	float previousStart = kNoSequence;
	VD_Stopwatch stopwatch;

	// The queue, oldest first; the delivery thread takes from it.
	std::mutex queueLock;
	std::vector<std::unique_ptr<TouchMessage>> queue;

	// The delivery thread and what wakes it early.
	std::thread thread;
	std::mutex wakeLock;
	std::condition_variable wake;
	bool stop = false;
	bool kicked = false;
};

TouchState& _State()
{
	static TouchState* sState = new TouchState;
	return *sState;
}

void _Kick()
{
	TouchState& state = _State();
	{
		std::lock_guard<std::mutex> lock(state.wakeLock);
		state.kicked = true;
	}
	state.wake.notify_all();
}

// Sleeps the pause unless stopped or kicked first; false when stopped.
template <typename Duration> bool _Pause(Duration pause)
{
	TouchState& state = _State();
	std::unique_lock<std::mutex> lock(state.wakeLock);
	state.wake.wait_for(lock, pause, [&state] { return state.stop || state.kicked; });
	state.kicked = false;
	return !state.stop;
}

bool _Stopping()
{
	TouchState& state = _State();
	std::lock_guard<std::mutex> lock(state.wakeLock);
	return state.stop;
}

// The next message to deliver: the first finger change, else the newest move; what lies in
// front of it goes, and at most kMaxWaiting stay behind it.
std::unique_ptr<TouchMessage> _TakeNext()
{
	TouchState& state = _State();
	std::lock_guard<std::mutex> lock(state.queueLock);
	auto& queue = state.queue;
	if (queue.empty())
		return nullptr;
	size_t position = queue.size() - 1;
	for (size_t i = 0; i < queue.size(); i++) {
		if (queue[i]->GetBool("FingerChange")) {
			position = i;
			break;
		}
	}
	queue.erase(queue.begin(), queue.begin() + ptrdiff_t(position));
	std::unique_ptr<TouchMessage> next = std::move(queue.front());
	queue.erase(queue.begin());
	if (queue.size() > kMaxWaiting)
		queue.erase(queue.begin(), queue.begin() + ptrdiff_t(queue.size() - kMaxWaiting));
	return next;
}

void TouchThreadMain()
{
	while (!_Stopping()) {
		VD_Wnd* target = frameworkMainWindow;
		if (target == nullptr) {
			(void)_Pause(kNoWindowPause);
			continue;
		}
		if (sDeliveryPending.load()) {
			(void)_Pause(kPendingPause);
			continue;
		}
		std::unique_ptr<TouchMessage> next = _TakeNext();
		if (next == nullptr) {
			(void)_Pause(kEmptyPause);
			continue;
		}
		sDeliveryPending.store(true);
		next->MarkPosted();
		// A message that cannot be handed over ends here and clears the pending flag.
		(void)VD_Wnd::PostUserMessage(target, std::move(next), false);
	}
}

int32_t _PrimaryScreenHeight()
{
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	if (system == nullptr)
		return 0;
	vdp::DisplayInfo first;
	bool haveFirst = false;
	for (int32_t i = 0; i < system->DisplayCount(); i++) {
		vdp::DisplayInfo info;
		if (!system->GetDisplay(i, info))
			continue;
		if (info.primary)
			return info.bottom - info.top;
		if (!haveFirst) {
			first = info;
			haveFirst = true;
		}
	}
	return haveFirst ? first.bottom - first.top : 0;
}

void _SetFloat(VD_Message& message, const char* prefix, int32_t number, float value)
{
	message.Set(VD_String("%s%i", prefix, number).Buffer(), value);
}

// Applied for each touching contact of a pointer-down.
void _ApplyDoubleTouchRule(TouchState& state)
{
	const float now = state.stopwatch.ElapsedSeconds();
	if (state.sequenceState == kTouchLifted) {
		state.doubleTouch = false;
		state.sequenceState = kTouchDown;
		state.previousStart = state.sequenceStart;
		state.sequenceStart = now;
	}
	if (std::fabs(state.sequenceStart - state.previousStart) < kDoubleTouchSeconds
	    && now - state.sequenceStart < kDoubleTouchSeconds)
		state.doubleTouch = true;
}

} // namespace

void ClearTouchDeliveryPending()
{
	if (sDeliveryPending.exchange(false))
		_Kick();
}

bool HandlePointerTouch(uint32_t kind, uintptr_t wParam, VD_Wnd* window)
{
	if (frameworkMainWindow == nullptr || window == nullptr)
		return false;
	int32_t action = 0;
	switch (kind) {
	case vdp::kWmPointerDown:
		action = kTouchDown;
		break;
	case vdp::kWmPointerUpdate:
		action = kTouchHeld;
		break;
	case vdp::kWmPointerUp:
		action = kTouchLifted;
		break;
	default:
		return false;
	}
	TouchState& state = _State();
	if (state.sequenceState == kTouchDown)
		state.sequenceState = kTouchHeld;

	auto message = std::make_unique<TouchMessage>();
	message->Set("DeviceType", "Screen Multitouch");
	message->Set("IntegratedDisplay", true);
	const int32_t fingerCount = window->CountPointerSlots();
	const int32_t pointerId = int32_t(wParam & 0xFFFF);

	int32_t touching = 0;
	bool fingerChange = false;
	int32_t number = 0;
	for (int32_t slot = 0; slot < VD_Wnd::kPointerSlots && touching < kMaxTouching; slot++) {
		const int32_t id = window->GetPointerSlot(slot);
		if (id == -1)
			continue;
		// A contact the system cannot describe keeps its number but gets no keys.
		const int32_t n = number++;
		vdp::TouchContact contact;
		if (!vdp::Touch::ContactInfo(id, contact))
			continue;
		const bool lifted = action == kTouchLifted && id == pointerId;
		message->Set(VD_String("FingerID_%i", n).Buffer(), id);
		_SetFloat(*message, "X_", n, contact.x);
		_SetFloat(*message, "Y_", n, contact.y);
		_SetFloat(*message, "Width_", n, contact.right);
		_SetFloat(*message, "Height_", n, contact.bottom);
		_SetFloat(*message, "Orientation_", n, contact.orientation);
		message->Set(VD_String("Confidence_%i", n).Buffer(), true);
		message->Set(VD_String("TouchState_%i", n).Buffer(), lifted ? "3" : "2");
		if (action != kTouchHeld)
			fingerChange = true;
		if (lifted)
			continue;
		touching++;
		if (action == kTouchDown)
			_ApplyDoubleTouchRule(state);
	}
	if (touching == 0)
		state.sequenceState = kTouchLifted;
	message->Set("FingerCount", fingerCount);
	message->Set("FingersTouching", touching);
	message->Set("FingerChange", fingerChange);
	message->Set("MultitouchState", state.sequenceState);
	message->Set("DeviceHeight", _PrimaryScreenHeight());
	message->Set("DoubleTouch", state.doubleTouch);

	bool tookOver = false;
	bool queue = false;
	if (touching < 2 && !state.forwarding) {
		tookOver = false;
	} else if (window->GetTouchTarget() == nullptr) {
		state.forwarding = false;
	} else if (fingerCount > 0) {
		queue = true;
		tookOver = true;
		state.forwarding = true;
	} else {
		// Nothing listed any more: a lift still closes the sequence.
		queue = action == kTouchLifted;
		tookOver = true;
	}
	if (touching == 0)
		state.forwarding = false;
	// Without the delivery thread nothing would ever take the queue's messages.
	if (queue && state.running) {
		{
			std::lock_guard<std::mutex> lock(state.queueLock);
			state.queue.push_back(std::move(message));
		}
		_Kick();
	}
	return tookOver;
}

void StartTouchInput()
{
	TouchState& state = _State();
	state.stopwatch.Start();
	state.sequenceStart = kNoSequence;
	state.previousStart = kNoSequence;
	state.running = true;
	vdp::WindowSystem* windows = vdp::WindowSystem::Current();
	const bool device = windows != nullptr && windows->TouchDeviceCount() > 0;
	if (device)
		MultitouchEnabled = true;
	if (!state.thread.joinable()) {
		{
			std::lock_guard<std::mutex> lock(state.wakeLock);
			state.stop = false;
			state.kicked = false;
		}
		state.thread = std::thread(TouchThreadMain);
	}
	// Whoever shows the touch state (the main layer's Multitouch box) follows it.
	if (device)
		VD_NotificationCenter::Get()->NotifyCode(kTouchInputStartedNotification);
}

void StopTouchInput()
{
	TouchState& state = _State();
	if (state.running) {
		if (state.thread.joinable()) {
			{
				std::lock_guard<std::mutex> lock(state.wakeLock);
				state.stop = true;
			}
			state.wake.notify_all();
			state.thread.join();
			state.sequenceState = kTouchLifted;
		}
		state.running = false;
	}
	std::vector<std::unique_ptr<TouchMessage>> dropped;
	{
		std::lock_guard<std::mutex> lock(state.queueLock);
		dropped.swap(state.queue);
	}
}

bool IsTouchInputRunning()
{
	return _State().running;
}

int32_t CountQueuedTouchMessages()
{
	TouchState& state = _State();
	std::lock_guard<std::mutex> lock(state.queueLock);
	return int32_t(state.queue.size());
}
