#include "vd_guibase/shell/vd_gesturerecognizer.h"

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stopwatch.h"
#include "vd_base/foundation/vd_string.h"

namespace {

constexpr int32_t kFingerDown = 1;
constexpr int32_t kFingerHeld = 2;
constexpr int32_t kFingerLifted = 3;
constexpr int32_t kFingersOfTheGesture = 5;

} // namespace

VD_GestureRecognizer::VD_GestureRecognizer()
    : fStopwatch(std::make_unique<VD_Stopwatch>())
{
	fFingers.reserve(4);
	fStopwatch->Start();
}

VD_GestureRecognizer::~VD_GestureRecognizer()
{
	(void)fStopwatch->Stop();
}

void VD_GestureRecognizer::Reset()
{
	SetState(0);
	fFingers.clear();
}

void VD_GestureRecognizer::Cancel()
{
	Reset();
}

bool VD_GestureRecognizer::IsEnabled() const
{
	return fEnabled;
}

void VD_GestureRecognizer::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	Reset();
}

int32_t VD_GestureRecognizer::GetState() const
{
	return fState;
}

VD_Handler* VD_GestureRecognizer::GetTarget() const
{
	return fTarget;
}

void VD_GestureRecognizer::SetTarget(VD_Handler* target)
{
	fTarget = target;
}

int32_t VD_GestureRecognizer::GetMessageCode() const
{
	return fMessageCode;
}

void VD_GestureRecognizer::SetMessageCode(int32_t code)
{
	fMessageCode = code;
}

void VD_GestureRecognizer::SetState(int32_t state)
{
	fState = state;
}

void VD_GestureRecognizer::NotifyTarget()
{
	if (fTarget == nullptr || fMessageCode <= 0)
		return;
	VD_Message gesture(fMessageCode);
	gesture.Set("GestureRecognizer",
	    VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(this))).Buffer());
	fTarget->SendMessage(&gesture);
}

const FingerState* VD_GestureRecognizer::FingerAt(int32_t index) const
{
	if (index < 0 || index >= CountFingers())
		return nullptr;
	return fFingers[size_t(index)].get();
}

float VD_GestureRecognizer::Now()
{
	return fStopwatch->ElapsedSeconds();
}

FingerState* VD_GestureRecognizer::FindFinger(int32_t id)
{
	for (auto finger = fFingers.rbegin(); finger != fFingers.rend(); ++finger) {
		if ((*finger)->id == id)
			return finger->get();
	}
	return nullptr;
}

FingerState* VD_GestureRecognizer::AddFinger(int32_t id)
{
	auto finger = std::make_unique<FingerState>();
	finger->id = id;
	fFingers.push_back(std::move(finger));
	return fFingers.back().get();
}

VD_FiveFingerHoldGestureRecognizer::VD_FiveFingerHoldGestureRecognizer() = default;

VD_FiveFingerHoldGestureRecognizer::~VD_FiveFingerHoldGestureRecognizer() = default;

const char* VD_FiveFingerHoldGestureRecognizer::GestureName() const
{
	return "FiveFingerHold";
}

bool VD_FiveFingerHoldGestureRecognizer::HandleTouchMessage(const VD_Message* message)
{
	if (!fEnabled)
		return false;
	int32_t count = 0;
	if (message != nullptr && message->FindInt("FingerCount", count)) {
		for (int32_t j = 0; j < count; j++) {
			int32_t id = 0;
			int32_t touchState = 0;
			if (!message->FindInt(VD_String("FingerID_%i", j).Buffer(), id)
			    || !message->FindInt(VD_String("TouchState_%i", j).Buffer(), touchState))
				continue;
			FingerState* finger = FindFinger(id);
			switch (touchState) {
			case kFingerDown:
				if (finger == nullptr)
					finger = AddFinger(id);
				finger->upTime = 0;
				finger->downTime = Now();
				break;
			case kFingerHeld:
				if (finger == nullptr) {
					finger = AddFinger(id);
					finger->downTime = Now();
				}
				break;
			case kFingerLifted:
				if (finger != nullptr)
					finger->upTime = Now();
				break;
			default:
				break;
			}
		}
	}

	if (fFingers.empty()) {
		Reset();
		return false;
	}
	int32_t down = 0;
	int32_t lifted = 0;
	int32_t goodHolds = 0;
	bool heldTooLong = false;
	for (const auto& finger : fFingers) {
		if (finger->downTime == 0)
			continue;
		if (finger->upTime == 0) {
			down++;
			continue;
		}
		lifted++;
		const float hold = finger->upTime - finger->downTime;
		if (hold > fMaximumHold)
			heldTooLong = true;
		else if (hold >= fMinimumHold)
			goodHolds++;
	}
	// A finger held too long spoils this attempt; the list still ends as usual below, so the
	// gesture can be made again once every finger is lifted.
	bool recognized = false;
	if (!heldTooLong && goodHolds == kFingersOfTheGesture) {
		SetState(kRecognized);
		NotifyTarget();
		Reset();
		recognized = true;
	}
	if (down > kFingersOfTheGesture || lifted > kFingersOfTheGesture)
		Reset();
	// The list lives until every finger it holds has been lifted.
	if (down == 0)
		Reset();
	return recognized;
}
