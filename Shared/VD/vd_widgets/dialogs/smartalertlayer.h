#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_layer.h"

class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_Font;
class VD_SmartAlert;
class VD_StaticPicture;
class VD_TextControl;
struct VD_PixelBuffer;

// The content of an alert, laid out once from its model by fixed rules: the icon on the left,
// the message and the informative text in a column wrapped to the room there is, the text field
// and the check box below, and the buttons in a row at the bottom, right-aligned (a fourth
// button at the left). Return, Escape and the buttons' first letters press the buttons.
class SmartAlertLayer : public VD_Layer {
public:
	static constexpr int32_t kPressPauseMs = 200;

	// The model is not owned.
	explicit SmartAlertLayer(VD_SmartAlert* model);
	// A picture over an OK button; no letters.
	SmartAlertLayer(VD_SmartAlert* model, VD_PixelBuffer* image);
	~SmartAlertLayer() override;

	// Focuses the text field with its whole text selected.
	void AttachToWindow() override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	// A vertical gradient behind the views.
	void DrawViews() override;

	// Index 0 to 3; null for an absent button.
	VD_Button* Button(int32_t index) const;
	// The letter that presses the button; 0 or -1 for none.
	int32_t Shortcut(int32_t index) const;
	VD_CheckBox* CheckBox() const { return fCheckBox; }
	VD_TextControl* TextField() const { return fTextField; }
	VD_StaticPicture* Icon() const { return fIcon; }
	VD_DynamicText* MessageText() const { return fMessageText; }
	VD_DynamicText* InformativeText() const { return fInformativeText; }

	// The lines a text takes wrapped at width in the font: each part between line feeds counts 1
	// when it has no width, else width / wrap (at least 1) and 1 more for a remainder.
	static int32_t CountWrappedLines(const char* text, VD_Font* font, int32_t wrapWidth);
	// The widest alert for the owner: a third of its monitor's width (1024 without one), at
	// least 600.
	static int32_t MaximumWidth(VD_Wnd* owner);

private:
	// A visible press: down at (1, 1), a pause, up.
	void _Press(int32_t index);

	VD_SmartAlert* fModel;
	VD_Button* fButtons[4] = {};
	VD_CheckBox* fCheckBox = nullptr;
	VD_StaticPicture* fIcon = nullptr;
	VD_DynamicText* fMessageText = nullptr;
	VD_DynamicText* fInformativeText = nullptr;
	int32_t fShortcuts[4] = {-1, -1, -1, -1};
	VD_TextControl* fTextField = nullptr;
};
