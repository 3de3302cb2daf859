#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// The standard scroll-bar thickness: 0.889 x StandardWidgetHeight, rounded half away from zero.
int32_t GetScrollBarThickness();
// The same for a given standard widget height.
int32_t ScrollBarThicknessFor(int32_t standardHeight);

// A horizontal or vertical scroll bar: an arrow at each end, a track and a thumb of fixed length
// (twice the thickness, whatever the range). Arrows and track step by a line or a page, repeated
// every 0.11 s while held; the thumb follows the mouse. Every change the user makes sends the
// message number.
class VD_ScrollBar : public VD_BaseWidget {
public:
	// Part codes, one at a time.
	static constexpr int32_t kPartNone = 0;
	static constexpr int32_t kPartFirstArrow = 1;
	static constexpr int32_t kPartSecondArrow = 2;
	static constexpr int32_t kPartThumb = 4;
	static constexpr int32_t kPartTrackBefore = 8;
	static constexpr int32_t kPartTrackAfter = 16;
	static constexpr int32_t kRepeatMessage = -1004;
	static constexpr float kRepeatSeconds = 0.11f;

	VD_ScrollBar(int32_t length, bool vertical, int32_t message, int32_t followFlags);
	// Nothing pressed or hot, no timer, previous value := value.
	VD_ScrollBar(const VD_ScrollBar& source);
	~VD_ScrollBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DetachedFromWindow() override;
	// Disabling ends a press: a disabled bar ignores the release that would stop the repeat.
	void EnabledChanged(bool enabled) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	int32_t GetValue() const { return fValue; }
	int32_t PreviousValue() const { return fPreviousValue; }
	// No message.
	void SetValue(int32_t value, bool redraw, bool notify);
	// Redraws, sends the message number inside the change notification.
	void SetValueWithMessage(int32_t value);
	// Clamps the value quietly, keeping the previous value.
	void SetRange(int32_t minimum, int32_t maximum, bool redraw);
	void GetRange(int32_t& minimum, int32_t& maximum) const;
	void SetSteps(int32_t lineStep, int32_t pageStep);
	int32_t LineStep() const { return fLineStep; }
	int32_t PageStep() const { return fPageStep; }
	void Step(bool forward, bool page, bool withMessage);
	void SetSquareEnds();
	bool HasSquareEnds() const { return fSquareEnds; }
	bool IsVertical() const { return fVertical; }
	int32_t Message() const { return fMessage; }

	int32_t PressedPart() const { return fPressedPart; }
	int32_t HotPart() const { return fHotPart; }
	int32_t RepeatTimer() const { return fRepeatTimer; }

	// Geometry in the bar's coordinates.
	int32_t HitTest(VD_Point point) const;
	VD_Rect ThumbRect() const;
	VD_Rect TrackRect() const;
	VD_Rect FirstArrowRect() const;
	VD_Rect SecondArrowRect() const;
	int32_t ValueFromPoint(VD_Point point) const;

private:
	int32_t _Thickness() const { return fVertical ? Width() : Height(); }
	int32_t _Length() const { return fVertical ? Height() : Width(); }
	int32_t _Clamp(int32_t value) const;
	// A rectangle spanning the thickness from start to end along the axis.
	VD_Rect _Span(int32_t start, int32_t end) const;
	int32_t _Along(VD_Point point) const { return fVertical ? point.y : point.x; }
	// Previous value kept, change announced, clamped value stored, redraw, then the message
	// (when not 0) before the change completes.
	void _ChangeValue(int32_t value, bool redraw, bool notify, int32_t message);
	void _StopRepeat();
	void _DrawArrow(VD_Graphics* graphics, const VD_Rect& square, bool first);

	bool fVertical;
	bool fSquareEnds = false;
	int32_t fPressedPart = kPartNone;
	int32_t fHotPart = kPartNone;
	VD_Point fLastMousePoint;
	int32_t fRepeatTimer = 0;
	int32_t fMessage;
	int32_t fMinimum = 0;
	int32_t fMaximum = 100;
	int32_t fValue = 0;
	int32_t fLineStep = 5;
	int32_t fPageStep = 20;
	int32_t fPreviousValue = 0;
};
