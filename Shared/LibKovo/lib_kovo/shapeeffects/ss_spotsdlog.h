#pragma once

#include "lib_kovo/shapeeffects/ss_spots.h"
#include "lib_kovo/styles/styledlog.h"

class VD_AngleWidget;
class VD_ColorSwatch;
class VD_TextControl;

// The Spots settings: spot size and spacings in document pixels, the row angle and the colour.
class SS_SpotsDlog : public StyleDlog {
public:
	SS_SpotsDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Spots* edited);

	void BuildWidgets(VD_LayoutView* layout) override;
	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void ApplyToEdited() override;

	SS_Spots& WorkingCopy() { return fCopy; }
	// 0 spot length, 1 spot width, 2 length spacing, 3 width spacing; null before BuildWidgets.
	VD_TextControl* Field(int32_t index) const;

private:
	SS_Spots fCopy;
	SS_Spots* fEdited;
	VD_TextControl* fFields[4] = {};
	VD_AngleWidget* fAngle = nullptr;
	VD_ColorSwatch* fColor = nullptr;
};
