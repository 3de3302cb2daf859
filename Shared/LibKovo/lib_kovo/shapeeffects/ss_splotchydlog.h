#pragma once

#include "lib_kovo/shapeeffects/ss_splotchy.h"
#include "lib_kovo/styles/styledlog.h"

class VD_CheckBox;
class VD_TextControl;

// The Splotchy settings: magnitude, blotch size in document pixels, monochrome.
class SS_SplotchyDlog : public StyleDlog {
public:
	SS_SplotchyDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Splotchy* edited);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void ApplyToEdited() override;

	SS_Splotchy& WorkingCopy() { return fCopy; }
	VD_TextControl* MagnitudeField() const { return fMagnitude; }
	VD_TextControl* ScaleField() const { return fScale; }
	VD_CheckBox* MonoBox() const { return fMono; }

private:
	SS_Splotchy fCopy;
	SS_Splotchy* fEdited;
	VD_TextControl* fMagnitude = nullptr;
	VD_TextControl* fScale = nullptr;
	VD_CheckBox* fMono = nullptr;
};
