#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

struct VD_PixelBuffer;

// The push button: a label, an image or both; optionally a toggle, optionally repeating its
// message while held. A release inside sends the message (the alternate one with Alt held); a
// release outside sends nothing.
class VD_Button : public VD_BaseWidget {
public:
	static constexpr const char* kImageKey = "VD_ButtonImageKey";

	// A text button in the button font: label width + StandardButtonHeight wide (at least
	// minimumWidth when that is > 0).
	VD_Button(const char* label, int32_t message, int32_t minimumWidth, bool isDefault);
	// An image button of the image's size; the image is borrowed.
	VD_Button(VD_PixelBuffer* image, const char* toolTip, bool isToggle, int32_t message,
	    int32_t followFlags);
	VD_Button(const VD_Button& source);
	~VD_Button() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void HandleMessage(VD_Message* message) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DetachedFromWindow() override;
	void DrawContent(VD_Graphics* graphics) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	void SetLabel(const char* label, bool resize);
	const VD_String& Label() const { return fLabel; }
	// width and height > 0: a scaled copy of the image is kept and used; both 0 while a scaled
	// copy exists: the image is scaled to that copy's size and the button keeps its size;
	// otherwise the image is borrowed as it is.
	void SetImage(VD_PixelBuffer* image, int32_t width, int32_t height, bool redraw);
	VD_PixelBuffer* Image() const { return fImage; }
	void SizeToContent();
	void SetAlternateMessage(int32_t message) { fAlternateMessage = message; }
	// > 0: the message repeats every that many seconds while the button is held.
	void SetContinuousMessages(float seconds) { fRepeatInterval = seconds; }
	// A press and a release at (1, 1), 200 ms apart, as if made with the mouse; with
	// pauseAfter another 200 ms afterwards.
	void Click(bool pauseAfter);
	bool Value() const { return fValue; }
	void SetValue(bool value, bool redraw, bool notify);
	bool IsDefault() const { return fIsDefault; }
	void SetDefault(bool isDefault) { fIsDefault = isDefault; }
	bool IsToggle() const { return fIsToggle; }
	void SetToggle(bool toggle) { fIsToggle = toggle; }
	int32_t Message() const { return fMessage; }
	void SetMessage(int32_t message) { fMessage = message; }
	bool IsPressed() const { return fPressed; }
	bool IsBorderless() const { return fBorderless; }
	void SetBorderless(bool borderless) { fBorderless = borderless; }

private:
	void _StopRepeat();

	bool fIsDefault = false;
	VD_String fLabel;
	VD_PixelBuffer* fImage = nullptr;
	VD_BaseImage fOwnImage;
	bool fIsToggle = false;
	int32_t fMessage = 0;
	int32_t fAlternateMessage = 0;
	bool fValue = false;
	float fRepeatInterval = -1.0f;
	int32_t fRepeatTimer = 0;
	bool fBorderless = false;
	bool fPressed = false;
	int32_t fHorizontalPadding = 4;
	int32_t fVerticalPadding = 4;
	rgb_color fGradient1 {};
	rgb_color fGradient2 {};
	rgb_color fShadow {};
	rgb_color fMark {};
	rgb_color fOutline {};
	rgb_color fText {};
	rgb_color fDisabledText {};
};
