#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Font;

// A fixed label, drawn in "Text" whether enabled or not, vertically centred. Alignments are those
// of DrawTextInRect: 1 right, 4 centred, 5 word-wrapped, anything else left.
class VD_StaticText : public VD_BaseWidget {
public:
	// A null font takes the widget font.
	VD_StaticText(const char* text, int32_t alignment = 0,
	    int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP, VD_Font* font = nullptr);
	VD_StaticText(const VD_StaticText& source);
	~VD_StaticText() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void DrawContent(VD_Graphics* graphics) override;

	const VD_String& Text() const { return fText; }
	int32_t TextAlignment() const { return fAlignment; }

private:
	VD_String fText;
	int32_t fAlignment;
};
