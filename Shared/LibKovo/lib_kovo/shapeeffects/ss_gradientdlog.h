#pragma once

#include "lib_kovo/shapeeffects/ss_gradient.h"
#include "lib_kovo/styles/styledlog.h"
#include "vd_base/foundation/vd_string.h"

class VD_AngleWidget;
class VD_CheckBox;
class VD_ColorSwatch;

// The older gradient's settings, edited at the document's current frame: angle, two colours,
// radial.
class SS_GradientDlog : public StyleDlog {
public:
	SS_GradientDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Gradient* edited);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override { return true; }
	void ApplyToEdited() override;

	SS_Gradient& WorkingCopy() { return fCopy; }

private:
	// The document's frame, where the values are shown and keyed.
	int32_t _Frame() const;

	SS_Gradient fCopy;
	SS_Gradient* fEdited;
	VD_AngleWidget* fAngle = nullptr;
	VD_ColorSwatch* fColor1 = nullptr;
	VD_ColorSwatch* fColor2 = nullptr;
	VD_CheckBox* fRadialBox = nullptr;
};
