#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

// The one-line strip of the main layer: the current tool's description on the left, the frame
// indicator on the right. It keeps no document state; the main layer and its tools hand it the
// two texts.
class StatusBar : public VD_View {
public:
	// Space between the main text's end and the right-hand text.
	static constexpr int32_t kRightTextGap = 16;
	// Inset of both texts from the bar's left and right edges.
	static constexpr int32_t kTextInset = 4;

	// Inclusive edges; follows left and right, and the bottom or the top edge.
	StatusBar(const VD_Rect& rect, bool atBottom);
	~StatusBar() override;

	const char* ClassName() const override;
	void HandleMessage(VD_Message* message) override;
	void Draw() override;

	// Each replaces its text (null: empty), draws the bar at once and shows it; the text it
	// already holds changes nothing.
	void SetText(const char* text);
	void SetRightText(const char* text);
	const VD_String& Text() const { return fText; }
	const VD_String& RightText() const { return fRightText; }

	// Where the main text is drawn (and clipped) in a bar of the bounds when the right-hand
	// text is rightWidth wide.
	static VD_Rect MainTextRect(const VD_Rect& bounds, int32_t rightWidth);

private:
	void _Show();

	VD_String fText;
	VD_String fRightText;
};
