#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_StaticPicture;

// The colour message: code = the swatch's message number, "color" = "%d %d %d %d" of red,
// green, blue and alpha.
extern const char* const kColorMessageKey;
std::unique_ptr<VD_Message> MakeColorMessage(int32_t code, rgb_color color);
// Reads up to four numbers "%d %d %d %d", each clamped to 0..255; components missing from the
// text keep the bytes of fallback. False when the text holds no number at all.
bool ParseColorText(const char* text, rgb_color fallback, rgb_color& color);

// The colour well: a rounded face showing the colour over a checkerboard, with an eyedropper
// picture at its right end. A click on the face opens the colour picker; a drag from the
// eyedropper samples the screen. New colours go to the owner as colour messages, optionally
// framed by a begin and an end code (modal messages).
class VD_ColorSwatch : public VD_BaseWidget {
public:
	static constexpr int32_t kDefaultWidth = 56;
	static constexpr int32_t kDefaultHeight = 32;

	VD_ColorSwatch(rgb_color color, int32_t message, bool hasAlpha);
	VD_ColorSwatch(const VD_ColorSwatch& source);
	~VD_ColorSwatch() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetSize(int32_t width, int32_t height) override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void EnabledChanged(bool enabled) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	rgb_color Value() const { return fColor; }
	// Always redraws, whatever redraw says; sends no message.
	void SetValue(rgb_color color, bool redraw, bool notify);
	// Taken over by the picker at its next opening.
	void SetConstantMessages(bool on) { fConstantMessages = on; }
	// Turns modal messages on for good.
	void SetModalMessages(int32_t begin, int32_t end);
	// Runs the colour picker modally for this swatch.
	void OpenPicker();
	// Reads the screen under the mouse: a preview without commit, else the new colour with
	// its messages. Nothing happens when the screen cannot be read.
	void SampleScreenColor(bool commit);

	rgb_color PreviousValue() const { return fPrevColor; }
	int32_t Message() const { return fMessage; }
	bool HasAlpha() const { return fHasAlpha; }
	bool ConstantMessages() const { return fConstantMessages; }
	bool ModalMessages() const { return fModalMessages; }
	bool IsDragging() const { return fDragging; }
	VD_StaticPicture* Eyedropper() const { return fEyedropper; }
	const VD_Rect& EyedropperArea() const { return fEyedropperArea; }
	// The rounded face: the bounds, up to 4 left of the eyedropper area when there is one.
	VD_Rect FaceRect() const;

private:
	void _MakeEyedropper();
	void _PlaceEyedropper();
	void _SetColorQuietly(rgb_color color);
	void _SendColor(rgb_color color);
	// The owner's modal sequence after an edit: the old colour, the end code, the new colour.
	void _FinishModalEdit(rgb_color old, rgb_color now);
	void _SetEyedropperCursor(bool on);

	rgb_color fColor;
	rgb_color fPrevColor;
	int32_t fMessage;
	int32_t fBeginMessage = 0;
	int32_t fEndMessage = 0;
	bool fHasAlpha;
	bool fConstantMessages = false;
	bool fModalMessages = false;
	bool fEyedropperEnabled = true;
	VD_StaticPicture* fEyedropper = nullptr;
	VD_Rect fEyedropperArea;
	bool fDragging = false;
	rgb_color fDragStartColor {};
	bool fEyedropperPlaced = false;
};
