#pragma once

#include <cstdint>

#include "lib_kovo/textures/ss_texture.h"
#include "lib_kovo/textures/texturedlog.h"

// The older image texture's settings: the picture file and Tile or Stretch.
class SS_TextureDlog : public TextureDlog {
public:
	static constexpr int32_t kStretch = kOtherMode;

	// Drops the edited effect's picture, so that it loads again when next drawn.
	SS_TextureDlog(SS_Texture* edited, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth);

	void UpdateValues(bool store) override;
	void ApplyToEdited() override;

	SS_Texture& WorkingCopy() { return fCopy; }
	VD_RadioButton* StretchButton() const { return OtherModeButton(); }

protected:
	void _SetFile(const char* path) override;

private:
	SS_Texture fCopy;
	SS_Texture* fEdited;
};
