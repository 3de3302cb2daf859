#pragma once

#include "lib_kovo/shapeeffects/ss_soft.h"
#include "lib_kovo/styles/styledlog.h"

class VD_CheckBox;
class VD_TextControl;

// The Soft Edge settings: the blur radius in document pixels and hardening.
class SS_SoftDlog : public StyleDlog {
public:
	SS_SoftDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Soft* edited);
	~SS_SoftDlog() override;

	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void BuildWidgets(VD_LayoutView* layout) override;
	void ApplyToEdited() override;

	SS_Soft& WorkingCopy() { return fCopy; }
	// Null until the dialog's content is built.
	VD_TextControl* RadiusField() const { return fRadiusField; }
	VD_CheckBox* ThresholdBox() const { return fThresholdBox; }

private:
	SS_Soft fCopy;
	SS_Soft* fEdited;
	VD_TextControl* fRadiusField = nullptr;
	VD_CheckBox* fThresholdBox = nullptr;
};
