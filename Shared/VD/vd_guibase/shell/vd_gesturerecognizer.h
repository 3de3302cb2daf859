#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_point.h"

class VD_Handler;
class VD_Message;
class VD_Stopwatch;

// One finger a recognizer has seen; times are seconds on the recognizer's clock.
struct FingerState {
	int32_t id = -1;
	// 0 when unset.
	float downTime = 0;
	// 0 while the finger is down.
	float upTime = 0;
	VD_Point startPoint;
	VD_Point lastPoint;
	VD_Point currentPoint;
};

// Watches the multitouch messages (code -1016) and decides when the fingers have performed one
// gesture. When it has, the target, if any, is sent a message of the recognizer's code (above
// 0) whose "GestureRecognizer" is the recognizer's address ("%lld"). Interface thread only.
class VD_GestureRecognizer {
public:
	// The state while the target is told of a recognized gesture.
	static constexpr int32_t kRecognized = 3;

	VD_GestureRecognizer();
	virtual ~VD_GestureRecognizer() = 0;
	VD_GestureRecognizer(const VD_GestureRecognizer&) = delete;
	VD_GestureRecognizer& operator=(const VD_GestureRecognizer&) = delete;

	virtual const char* GestureName() const = 0;
	// Back to state 0 with no fingers.
	virtual void Reset();
	// Feeds one multitouch message (null only evaluates); true when the gesture has just been
	// recognized.
	virtual bool HandleTouchMessage(const VD_Message* message) = 0;
	virtual void Cancel();
	virtual bool IsEnabled() const;
	// Also resets.
	virtual void SetEnabled(bool enabled);
	virtual int32_t GetState() const;
	virtual VD_Handler* GetTarget() const;
	// Not owned.
	virtual void SetTarget(VD_Handler* target);
	virtual int32_t GetMessageCode() const;
	virtual void SetMessageCode(int32_t code);
	virtual void SetState(int32_t state);
	virtual void NotifyTarget();

	int32_t CountFingers() const { return int32_t(fFingers.size()); }
	const FingerState* FingerAt(int32_t index) const;

protected:
	// The recognizer's clock: seconds since construction.
	virtual float Now();
	// The finger state with that id (the last one when several have it), or null.
	FingerState* FindFinger(int32_t id);
	FingerState* AddFinger(int32_t id);

	bool fEnabled = true;
	VD_Handler* fTarget = nullptr;
	int32_t fMessageCode = 0;
	int32_t fState = 0;
	std::vector<std::unique_ptr<FingerState>> fFingers;
	std::unique_ptr<VD_Stopwatch> fStopwatch;
};

// "FiveFingerHold": five fingers each held on the screen from one to four seconds and lifted.
class VD_FiveFingerHoldGestureRecognizer : public VD_GestureRecognizer {
public:
	VD_FiveFingerHoldGestureRecognizer();
	~VD_FiveFingerHoldGestureRecognizer() override;

	const char* GestureName() const override;
	bool HandleTouchMessage(const VD_Message* message) override;

	float fMinimumHold = 1.0f;
	float fMaximumHold = 4.0f;
};
