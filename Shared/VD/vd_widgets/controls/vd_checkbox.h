#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

struct VD_PixelBuffer;

// The two-state check box: a square box with a check mark, and a label beside it. A release
// inside flips the value (with notification) and sends the message.
class VD_CheckBox : public VD_BaseWidget {
public:
	VD_CheckBox(const char* label, int32_t message, int32_t followFlags);
	// The cell template of tables: no label, message 0, as wide as the box.
	VD_CheckBox();
	VD_CheckBox(const VD_CheckBox& source);
	~VD_CheckBox() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	bool Value() const { return fValue; }
	void SetValue(bool value, bool redraw, bool notify);
	void SetLabel(const char* label) { fLabel.Set(label); }
	const VD_String& Label() const { return fLabel; }
	// The check mark in this colour instead of "HighlightColor".
	void SetMarkColor(rgb_color color);
	// Drawn at (1, 1) in place of the mark and the label, faded while off; borrowed.
	void SetImage(VD_PixelBuffer* image) { fImage = image; }
	int32_t Message() const { return fMessage; }
	void SetMessage(int32_t message) { fMessage = message; }
	int32_t BoxSize() const { return fBoxSize; }
	bool IsPressed() const { return fPressed; }

private:
	bool fValue = false;
	VD_String fLabel;
	bool fHasMarkColor = false;
	rgb_color fMarkColor {};
	VD_PixelBuffer* fImage = nullptr;
	int32_t fMessage = 0;
	int32_t fBoxSize = 0;
	bool fPressed = false;
};
