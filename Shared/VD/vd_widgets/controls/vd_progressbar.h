#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_animatedwidget.h"

// A rounded bar filled in the theme's selection colour up to the fraction it shows, over a pale
// track whose colour pulses gently toward a blue every two seconds while the bar is in a window,
// with an optional text centred on it, dark or light wherever it lies to stand out.
class VD_ProgressBar : public VD_AnimatedWidget {
public:
	// The pulse's far colour, and how far toward it the track goes: far enough to show that the
	// work goes on, not so far that the track outshines the finished part.
	static constexpr rgb_color kPulseColor = {94, 143, 255, 255};
	static constexpr float kPulseDepth = 0.35f;

	// StandardWidgetHeight high; animates from the moment it is in a window.
	VD_ProgressBar(int32_t width, int32_t followFlags);
	VD_ProgressBar(const VD_ProgressBar& source);
	~VD_ProgressBar() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	// A VD_Number, the "%f" of a VD_String or of a VD_Message's kWidgetValueKey; anything else
	// gives 0. The flags are not used: SetValue neither redraws nor asks.
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;
	// The pulse of the background.
	void DrawFrame(VD_Graphics* graphics, int32_t frame, float seconds, float fps) override;

	// Stored as given (drawing clamps); observers of kWidgetValueKey are told. No redraw.
	void SetValue(float value);
	float GetValue() const { return fValue; }
	float PreviousValue() const { return fPreviousValue; }
	// No redraw.
	void SetText(const char* text);
	const VD_String& Text() const { return fText; }
	rgb_color BackgroundColor() const { return fBackground; }
	// The last column the fill reaches for the current value and width.
	int32_t FillEdge() const;

	// The background colour at t seconds after the animation started.
	static rgb_color PulseColor(float seconds);
	// The finished part's colours, top and bottom.
	static rgb_color FillTopColor();
	static rgb_color FillBottomColor();
	// Black or white, whichever stands out on the colour.
	static rgb_color TextColorOn(rgb_color color);

private:
	float fValue = 0.0f;
	float fPreviousValue = 0.0f;
	rgb_color fBackground;
	VD_String fText;
};
