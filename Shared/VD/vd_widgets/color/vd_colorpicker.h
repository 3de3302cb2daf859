#pragma once

#include <cstdint>

#include "vd_base/drawing/hsv_color.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class VD_ColorSwatch;
class VD_PadView;
class VD_StaticPicture;
class VD_TextControl;

// The modal dialog in which a colour swatch's colour is chosen: by hue, saturation and value in
// a square and a hue bar, by red, green, blue and alpha numbers, by hexadecimal text, or by
// sampling the screen with its eyedropper. With constant messages every change goes to the
// swatch at once; when it ends it reports the final colour, or after Cancel the colour it
// opened with.
class VD_ColorPicker : public VD_Dialog {
public:
	static constexpr int32_t kNumberChanged = -1000;
	static constexpr int32_t kHexChanged = -1001;

	// The swatch only receives the colour messages, with message as their code.
	VD_ColorPicker(
	    rgb_color color, bool hasAlpha, VD_ColorSwatch* swatch, int32_t message, VD_Wnd* owner);
	~VD_ColorPicker() override;

	void HandleMessage(VD_Message* message) override;
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	void AttachToWindow() override;
	void DetachFromWindow() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawViews() override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void Ended(int32_t result) override;

	void SetConstantMessages(bool on) { fConstantMessages = on; }
	// The screen's colour under the mouse becomes the colour; nothing when it cannot be read.
	void SampleScreen();

	rgb_color Color() const { return fColor; }
	rgb_color InitialColor() const { return fInitialColor; }
	hsv_color Hsva() const { return fHsva; }
	bool HasAlpha() const { return fHasAlpha; }
	bool ConstantMessages() const { return fConstantMessages; }
	VD_TextControl* RedField() const { return fRedField; }
	VD_TextControl* GreenField() const { return fGreenField; }
	VD_TextControl* BlueField() const { return fBlueField; }
	VD_TextControl* AlphaField() const { return fAlphaField; }
	VD_TextControl* HexField() const { return fHexField; }
	VD_StaticPicture* EyedropperPicture() const { return fEyedropper; }
	VD_PadView* AlphaBarView() const { return fAlphaView; }
	const VD_Rect& SquareRect() const { return fSquareRect; }
	const VD_Rect& HueBarRect() const { return fHueRect; }
	const VD_Rect& AlphaBarRect() const { return fAlphaRect; }
	const VD_Rect& PreviewRect() const { return fPreviewRect; }
	const VD_Rect& EyedropperRect() const { return fEyedropperRect; }

private:
	enum class Area { kSquare, kHue, kAlpha, kPreview };

	void _BuildControls();
	// The area's pixels inside the layer's image; false without them.
	bool _AreaPixels(const VD_Rect& rect, VD_PixelBuffer& out);
	void _Fill(Area area);
	void _FillAll();
	void _DrawSaturationValueMarker();
	void _DrawHueMarker();
	void _DrawAlphaMarker();
	void _DrawMarkers();
	void _DrawBarMarker(const VD_Rect& bar, int32_t y);
	void _DrawSunkenFrame(const VD_Rect& rect);
	void _SetNumberFields();
	void _SetHexField();
	void _SendLiveColor();
	void _SendColor(rgb_color color);
	// After the colour changed from one side: the square, bars, preview and fields follow.
	void _ColorChanged(bool refillHue);
	void _SetSaturationValueAt(VD_Point point);
	void _SetHueAt(VD_Point point);
	void _SetAlphaAt(VD_Point point);
	void _ReturnToInitial();

	rgb_color fColor;
	rgb_color fInitialColor;
	hsv_color fHsva;
	hsv_color fInitialHsva;
	bool fHasAlpha;
	bool fConstantMessages = false;
	VD_ColorSwatch* fSwatch;
	int32_t fMessage;
	VD_PadView* fSquareView = nullptr;
	VD_PadView* fHueView = nullptr;
	VD_PadView* fAlphaView = nullptr;
	VD_PadView* fPreviewView = nullptr;
	VD_TextControl* fRedField = nullptr;
	VD_TextControl* fGreenField = nullptr;
	VD_TextControl* fBlueField = nullptr;
	VD_TextControl* fAlphaField = nullptr;
	VD_TextControl* fHexField = nullptr;
	VD_StaticPicture* fEyedropper = nullptr;
	VD_Rect fSquareRect;
	VD_Rect fHueRect;
	VD_Rect fAlphaRect;
	VD_Rect fPreviewRect;
	VD_Rect fEyedropperRect;
	bool fDraggingSquare = false;
	bool fDraggingHue = false;
	bool fDraggingAlpha = false;
	bool fEyedropperActive = false;
};
