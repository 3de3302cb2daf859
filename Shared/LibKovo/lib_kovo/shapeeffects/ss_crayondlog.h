#pragma once

#include "lib_kovo/shapeeffects/ss_crayon.h"
#include "lib_kovo/styles/styledlog.h"
#include "vd_base/foundation/vd_string.h"

class VD_CheckBox;
class VD_TextControl;

// The Crayon settings: line width in document pixels, density, erasing to the background and
// reduced frame-to-frame randomness. Numbers are keyed at their channels' current frames.
class SS_CrayonDlog : public StyleDlog {
public:
	SS_CrayonDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Crayon* edited);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void ApplyToEdited() override;

	SS_Crayon& WorkingCopy() { return fCopy; }
	VD_TextControl* LineWidthField() const { return fLineWidthField; }
	VD_TextControl* DensityField() const { return fDensityField; }

private:
	SS_Crayon fCopy;
	SS_Crayon* fEdited;
	VD_TextControl* fLineWidthField = nullptr;
	VD_TextControl* fDensityField = nullptr;
	VD_CheckBox* fEraseBox = nullptr;
	VD_CheckBox* fMinimizeBox = nullptr;
};
