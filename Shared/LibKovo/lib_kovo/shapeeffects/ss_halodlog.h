#pragma once

#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/styles/styledlog.h"

class VD_CheckBox;
class VD_ColorSwatch;
class VD_TextControl;

// The Halo settings: the inset radius in whole document pixels, the blur radius in document
// pixels, the halo colour with its alpha and halo-only.
class SS_HaloDlog : public StyleDlog {
public:
	SS_HaloDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Halo* edited);
	~SS_HaloDlog() override;

	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void BuildWidgets(VD_LayoutView* layout) override;
	void ApplyToEdited() override;

	SS_Halo& WorkingCopy() { return fCopy; }
	// Null until the dialog's content is built.
	VD_TextControl* InsetField() const { return fInsetField; }
	VD_TextControl* BlurField() const { return fBlurField; }
	VD_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
	VD_CheckBox* HaloOnlyBox() const { return fHaloOnlyBox; }

private:
	SS_Halo fCopy;
	SS_Halo* fEdited;
	VD_TextControl* fInsetField = nullptr;
	VD_TextControl* fBlurField = nullptr;
	VD_ColorSwatch* fColorSwatch = nullptr;
	VD_CheckBox* fHaloOnlyBox = nullptr;
};
