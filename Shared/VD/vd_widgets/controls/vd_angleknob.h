#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Graphics;
class VD_Message;
class VD_Object;

// The knob size: the interface font's ascent / 11 x 30, rounded half away from zero.
int32_t GetKnobSize();

// A round knob showing an angle as a pointer from its centre. Pressing or dragging points it at
// the mouse (Shift snaps to 45 degrees), the wheel turns it in steps. Angles are radians,
// counter-clockwise from 3 o'clock, wrapped into [0, 2 pi) unless the knob is unbounded.
class VD_AngleKnob : public VD_BaseWidget {
public:
	static constexpr int32_t kDefaultMessage = -1000;
	static constexpr float kTwoPi = 6.2831855f;
	static constexpr float kPi = 3.1415927f;

	VD_AngleKnob();
	VD_AngleKnob(const VD_AngleKnob& source);
	~VD_AngleKnob() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;
	using VD_BaseWidget::CopyFrom;
	virtual void CopyFrom(const VD_AngleKnob& source);

	// Wrapped into [0, 2 pi] unless unbounded.
	float Angle() const;
	float RawAngle() const { return fAngle; }
	float PreviousAngle() const { return fPreviousAngle; }
	// No message.
	void SetAngle(float angle, bool redraw, bool notify);
	void SetAngleFromPoint(VD_Point point, int32_t modifiers);
	bool IsUnbounded() const { return fUnbounded; }
	void SetUnbounded(bool unbounded) { fUnbounded = unbounded; }
	int32_t MessageCode() const { return fMessage; }
	void SetMessage(int32_t message) { fMessage = message; }

	// The angle moved into [0, 2 pi) by whole turns; 0 for a value that is not finite.
	static float Wrap(float angle);
	// A radian value read from a VD_Number, a VD_String, or kWidgetValueKey of a VD_Message;
	// 0 for anything else or unreadable text.
	static float AngleFromObject(VD_Object* object);

private:
	void _Track(VD_Point point, int32_t modifiers);

	bool fUnbounded = false;
	int32_t fMessage = kDefaultMessage;
	float fAngle = 0.0f;
	float fPreviousAngle = 0.0f;
};
