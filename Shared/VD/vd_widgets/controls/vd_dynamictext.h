#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_Font;

// A label whose text the program changes, optionally word-wrapped from the top-left corner and
// optionally clickable (a release anywhere sends its message).
class VD_DynamicText : public VD_BaseWidget {
public:
	static constexpr int32_t kDefaultMessage = -1000;

	// A null font takes the widget font.
	VD_DynamicText(const char* text, int32_t minimumWidth, int32_t alignment = 0,
	    int32_t followFlags = FOLLOW_LEFT | FOLLOW_TOP, bool wrapped = false,
	    VD_Font* font = nullptr);
	VD_DynamicText(const VD_DynamicText& source);
	~VD_DynamicText() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void DrawContent(VD_Graphics* graphics) override;
	// A wrapped text keeps the size its owner gave it: its lines are laid out in that width.
	VD_Point PreferredSize() override;
	// Null and unknown objects give an empty text.
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool HasValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* ValueForKey(const char* key) const override;
	[[nodiscard]] VD_Message* PriorValueForKey(const char* key) const override;

	void SetValue(const char* text, bool redraw, bool notify);
	// "%d".
	void SetValue(int32_t value, bool redraw, bool notify);
	// "%0.2f".
	void SetValue(float value, bool redraw, bool notify);
	const VD_String& Value() const { return fText; }
	const VD_String& PreviousValue() const { return fPreviousText; }
	void SetTextColor(rgb_color color);
	void SetClickable(bool clickable) { fClickable = clickable; }
	bool IsClickable() const { return fClickable; }
	void SetMessage(int32_t message) { fMessage = message; }
	int32_t Message() const { return fMessage; }
	bool IsWrapped() const { return fWrapped; }

	// The lines of a wrapped text at a width, each trimmed of white space: lines grow word by
	// word while they fit and end at line breaks; a first word wider than the width is cut. Every
	// line takes at least one character, so the layout ends at any width.
	static std::vector<std::string> WrapLines(VD_Font* font, const char* text, int32_t width);

private:
	VD_String fText;
	VD_String fPreviousText;
	int32_t fAlignment;
	bool fClickable = false;
	int32_t fMessage = kDefaultMessage;
	bool fHasTextColor = false;
	rgb_color fTextColor;
	bool fWrapped;
};
