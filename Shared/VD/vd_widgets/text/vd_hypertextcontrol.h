#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/text/vd_textcontrol.h"

// A read-only text field drawn as a link: underlined, a pointing hand over it, another colour
// while pressed, and its message number sent when the mouse is released over it. It answers as,
// and clones into, a plain VD_TextControl.
class VD_HyperTextControl : public VD_TextControl {
public:
	VD_HyperTextControl(const VD_TextControlSettings& field, const char* link,
	    int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP);
	~VD_HyperTextControl() override;

	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;

	// Kept for the owner; the control never uses it.
	const VD_String& Link() const { return fLink; }
	bool IsHovered() const { return fHover; }
	bool IsPressed() const { return fPressed; }

private:
	bool _Inside(VD_Point point) const;

	VD_String fLink;
	bool fHover = false;
	bool fPressed = false;
};
