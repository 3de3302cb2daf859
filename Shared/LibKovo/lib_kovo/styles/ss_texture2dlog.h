#pragma once

#include <cstdint>

#include "lib_kovo/styles/ss_texture2.h"
#include "lib_kovo/styles/styledlog.h"

class VD_Button;
class VD_CheckBox;
class VD_RadioButton;

// The image texture's settings: the picture or movie file, Tile or Don't Repeat, and through
// transparency. The working copy is copied to and from the edited effect member by member.
class SS_Texture2Dlog : public StyleDlog {
public:
	// The controls' messages.
	static constexpr int32_t kSelectImage = -454;
	static constexpr int32_t kTile = -455;
	static constexpr int32_t kDontRepeat = -456;

	// Drops the edited effect's picture, so that it loads again when next drawn.
	SS_Texture2Dlog(SS_Texture2* edited, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override { return true; }
	void HandleMessage(VD_Message* message) override;
	void ApplyToEdited() override;

	SS_Texture2& WorkingCopy() { return fCopy; }
	// Null before BuildWidgets.
	VD_Button* SelectButton() const { return fSelect; }
	VD_RadioButton* TileButton() const { return fTileButton; }
	VD_RadioButton* DontRepeatButton() const { return fDontRepeatButton; }
	VD_CheckBox* ThroughBox() const { return fThrough; }

private:
	void _ShowFileName();

	SS_Texture2 fCopy;
	SS_Texture2* fEdited;
	VD_Button* fSelect = nullptr;
	VD_RadioButton* fTileButton = nullptr;
	VD_RadioButton* fDontRepeatButton = nullptr;
	VD_CheckBox* fThrough = nullptr;
};
