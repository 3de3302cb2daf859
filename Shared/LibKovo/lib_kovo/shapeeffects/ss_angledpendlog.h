#pragma once

#include "lib_kovo/shapeeffects/ss_angledpen.h"
#include "lib_kovo/styles/styledlog.h"

class VD_AngleWidget;
class VD_TextControl;

// The Angled Pen settings: smear radius in document pixels (1 to 8) and the pen angle.
class SS_AngledPenDlog : public StyleDlog {
public:
	SS_AngledPenDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor,
	    rgb_color backColor, float lineWidth, SS_AngledPen* edited);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void ApplyToEdited() override;

	SS_AngledPen& WorkingCopy() { return fCopy; }
	VD_TextControl* RadiusField() const { return fRadius; }

private:
	SS_AngledPen fCopy;
	SS_AngledPen* fEdited;
	VD_TextControl* fRadius = nullptr;
	VD_AngleWidget* fAngle = nullptr;
};
