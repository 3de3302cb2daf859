#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/widgets/vd_basewidget.h"

// An integer value between a minimum and a maximum, chosen by dragging a thumb along a
// horizontal or vertical track (minimum at the left or top), with optional tick marks and
// snapping to them. While dragged it sends its message at every change (constant messages, the
// default) and once more at the release.
class VD_Slider : public VD_BaseWidget {
public:
	static constexpr const char* kMinimumKey = "SliderMinValueKey";
	static constexpr const char* kMaximumKey = "SliderMaxValueKey";

	VD_Slider(int32_t length, bool vertical, bool showTicks, int32_t message, int32_t followFlags);
	// The copy's previous value is its value.
	VD_Slider(const VD_Slider& source);
	~VD_Slider() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	// A VD_Message may also carry a new range under kMinimumKey and kMaximumKey.
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	int32_t Value() const { return fValue; }
	int32_t PreviousValue() const { return fPreviousValue; }
	// Clamped, then snapped to the ticks when they show and snapping is on or Alt is held. Sends
	// no message.
	void SetValue(int32_t value, bool redraw, bool notify);
	// Clamps the value quietly.
	void SetRange(int32_t minimum, int32_t maximum, bool redraw);
	int32_t Minimum() const { return fMinimum; }
	int32_t Maximum() const { return fMaximum; }
	void SetShowTicks(bool show);
	bool GetShowTicks() const { return fShowTicks; }
	// The current value snaps at once.
	void SetSnapToTicks(bool snap);
	bool GetSnapToTicks() const { return fSnapToTicks; }
	// 0 is one tick per integer. No redraw.
	void SetNumTicks(int32_t count) { fNumTicks = count; }
	int32_t GetNumTicks() const { return fNumTicks; }
	void SetFatSlider(bool fat) { fFat = fat; }
	bool IsFatSlider() const { return fFat; }
	void SetConstantMessages(bool on) { fConstantMessages = on; }
	bool HasConstantMessages() const { return fConstantMessages; }
	bool IsVertical() const { return fVertical; }
	int32_t ThumbSize() const { return fThumbSize; }
	int32_t Message() const { return fMessage; }

	// The value under a point: the thumb's centre follows the pointer.
	int32_t ValueFromPoint(VD_Point point) const;
	// Where the thumb's centre lies along the axis for the current value.
	int32_t ThumbPosition() const;

private:
	int32_t _Clamp(int32_t value) const;
	float _Fraction(int32_t value) const;
	// Extent along the axis, one less than the width or height.
	int32_t _AxisLength() const { return fVertical ? Height() - 1 : Width() - 1; }
	void _TrackPoint(VD_Point point);

	bool fVertical;
	bool fShowTicks;
	bool fConstantMessages = true;
	bool fFat = false;
	bool fSnapToTicks = false;
	int32_t fPreviousValue = 1;
	int32_t fThumbSize;
	int32_t fMessage;
	int32_t fMinimum = 1;
	int32_t fMaximum = 10;
	int32_t fValue = 1;
	int32_t fNumTicks = 0;
};
