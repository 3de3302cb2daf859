#pragma once

#include <cstdint>

#include "lib_kovo/styles/ss_texture.h"
#include "lib_kovo/styles/styledlog.h"

class VD_Button;
class VD_RadioButton;

// The older image texture's settings: the picture file and Tile or Stretch.
class SS_TextureDlog : public StyleDlog {
public:
	static constexpr int32_t kSelectImage = -454;
	static constexpr int32_t kTile = -455;
	static constexpr int32_t kStretch = -456;

	// Drops the edited effect's picture, so that it loads again when next drawn.
	SS_TextureDlog(SS_Texture* edited, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override { return true; }
	void HandleMessage(VD_Message* message) override;
	void ApplyToEdited() override;

	SS_Texture& WorkingCopy() { return fCopy; }
	VD_Button* SelectButton() const { return fSelect; }
	VD_RadioButton* TileButton() const { return fTileButton; }
	VD_RadioButton* StretchButton() const { return fStretchButton; }

private:
	void _ShowFileName();

	SS_Texture fCopy;
	SS_Texture* fEdited;
	VD_Button* fSelect = nullptr;
	VD_RadioButton* fTileButton = nullptr;
	VD_RadioButton* fStretchButton = nullptr;
};
