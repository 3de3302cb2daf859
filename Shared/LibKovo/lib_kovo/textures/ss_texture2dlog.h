#pragma once

#include <cstdint>

#include "lib_kovo/textures/ss_texture2.h"
#include "lib_kovo/textures/texturedlog.h"

class VD_CheckBox;

// The image texture's settings: the picture or movie file, Tile or Don't Repeat, and through
// transparency. The working copy is copied to and from the edited effect member by member.
class SS_Texture2Dlog : public TextureDlog {
public:
	static constexpr int32_t kDontRepeat = kOtherMode;

	// Drops the edited effect's picture, so that it loads again when next drawn.
	SS_Texture2Dlog(SS_Texture2* edited, VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth);

	void UpdateValues(bool store) override;
	void ApplyToEdited() override;

	SS_Texture2& WorkingCopy() { return fCopy; }
	// Null before BuildWidgets.
	VD_RadioButton* DontRepeatButton() const { return OtherModeButton(); }
	VD_CheckBox* ThroughBox() const { return fThrough; }

protected:
	void _AddOptions(VD_LayoutView* layout) override;
	VD_String _FilePatterns() const override;
	void _SetFile(const char* path) override;

private:
	SS_Texture2 fCopy;
	SS_Texture2* fEdited;
	VD_CheckBox* fThrough = nullptr;
};
