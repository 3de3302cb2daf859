#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_ToolTip;

// Two arrow buttons in one rounded box that step an integer value up or down on the release.
// Vertical: the upper half increases; horizontal: the right half increases. With Alt the step is
// the Alt step, and with align on Alt the value also moves to a multiple of it.
class VD_Stepper : public VD_BaseWidget {
public:
	// StandardWidgetHeight across, twice that along; range 1..10, value 1, steps 1, beeping at
	// the limits.
	VD_Stepper(bool vertical, int32_t message, int32_t followFlags);
	~VD_Stepper() override;

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	int32_t Value() const { return fValue; }
	// Clamped and redrawn; no notification, no message.
	void SetValue(int32_t value);
	void SetRange(int32_t minimum, int32_t maximum);
	int32_t Minimum() const { return fMinimum; }
	int32_t Maximum() const { return fMaximum; }
	// Each at least 1: aligning divides by them.
	void SetSteps(int32_t step, int32_t altStep);
	void SetBeepAtLimits(bool beep) { fBeepAtLimits = beep; }
	void SetAlignOnAlt(bool align) { fAlignOnAlt = align; }
	void SetToolTipText(const char* text) { fToolTipText.Set(text); }
	bool IsFirstPressed() const { return fFirstPressed; }
	bool IsSecondPressed() const { return fSecondPressed; }
	bool IsVertical() const { return fVertical; }
	int32_t Message() const { return fMessage; }
	VD_ToolTip* OwnToolTip() const { return fToolTip.get(); }

private:
	bool _Inside(VD_Point point) const;
	// The first arrow is the upper half (vertical) or the left half (horizontal).
	bool _InFirstHalf(VD_Point point) const;
	bool _Increases(bool firstHalf) const { return fVertical == firstHalf; }
	void _PressFrom(VD_Point point);

	bool fVertical;
	bool fBeepAtLimits = true;
	bool fAlignOnAlt = false;
	VD_String fToolTipText;
	std::unique_ptr<VD_ToolTip> fToolTip;
	int32_t fMessage;
	int32_t fMinimum = 1;
	int32_t fMaximum = 10;
	int32_t fValue = 1;
	int32_t fStep = 1;
	int32_t fAltStep = 1;
	bool fFirstPressed = false;
	bool fSecondPressed = false;
	rgb_color fGradient1;
	rgb_color fGradient2;
	rgb_color fOutline1;
	rgb_color fOutline2;
};
