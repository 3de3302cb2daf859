#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Font;

// A filled label box showing one text or number; its value is the text.
class VD_Placard : public VD_BaseWidget {
public:
	// Without a font, the interface's large secondary font. Sized to the text plus 12 by the
	// standard control height plus 8.
	VD_Placard(const char* text, int32_t followFlags, VD_Font* font = nullptr);
	VD_Placard(const VD_Placard& source);
	~VD_Placard() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;
	std::unique_ptr<VD_View> Clone() const override;
	// A VD_String's text, a VD_Number's text form, else empty.
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void DrawContent(VD_Graphics* graphics) override;

	const VD_String& Text() const { return fText; }
	const VD_String& PreviousText() const { return fPrevText; }
	int32_t TextAlignment() const { return fAlignment; }
	void SetTextAlignment(int32_t alignment) { fAlignment = alignment; }

private:
	VD_String fText;
	VD_String fPrevText;
	int32_t fAlignment = 0;
};
