#pragma once

#include "lib_kovo/shapeeffects/ss_sketchy.h"
#include "lib_kovo/styles/styledlog.h"

class VD_TextControl;

// The Sketchy settings: the blur radius in document pixels. The effect has no channels, so the
// working copy takes the radius directly.
class SS_SketchyDlog : public StyleDlog {
public:
	SS_SketchyDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Sketchy* edited);
	~SS_SketchyDlog() override;

	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void BuildWidgets(VD_LayoutView* layout) override;
	void ApplyToEdited() override;

	SS_Sketchy& WorkingCopy() { return fCopy; }
	// Null until the dialog's content is built.
	VD_TextControl* RadiusField() const { return fRadiusField; }

private:
	SS_Sketchy fCopy;
	SS_Sketchy* fEdited;
	VD_TextControl* fRadiusField = nullptr;
};
