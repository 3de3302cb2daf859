#pragma once

#include "lib_kovo/styles/ss_shaded.h"
#include "lib_kovo/styles/styledlog.h"

class VD_AngleWidget;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_TextControl;

// The Shaded settings: the light angle, the offset in whole document pixels, the blur in document
// pixels, the shade colour with its alpha, shadow-only and hardening.
class SS_ShadedDlog : public StyleDlog {
public:
	SS_ShadedDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Shaded* edited);
	~SS_ShadedDlog() override;

	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void BuildWidgets(VD_LayoutView* layout) override;
	void ApplyToEdited() override;

	SS_Shaded& WorkingCopy() { return fCopy; }
	// Null until the dialog's content is built.
	VD_AngleWidget* AngleControl() const { return fAngleControl; }
	VD_TextControl* OffsetField() const { return fOffsetField; }
	VD_TextControl* BlurField() const { return fBlurField; }
	VD_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
	VD_CheckBox* ShadowOnlyBox() const { return fShadowOnlyBox; }
	VD_CheckBox* ThresholdBox() const { return fThresholdBox; }

private:
	SS_Shaded fCopy;
	SS_Shaded* fEdited;
	VD_String fFileBase;
	VD_AngleWidget* fAngleControl = nullptr;
	VD_TextControl* fOffsetField = nullptr;
	VD_TextControl* fBlurField = nullptr;
	VD_ColorSwatch* fColorSwatch = nullptr;
	VD_CheckBox* fShadowOnlyBox = nullptr;
	VD_CheckBox* fThresholdBox = nullptr;
};
