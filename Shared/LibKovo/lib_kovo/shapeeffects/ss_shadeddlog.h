#pragma once

#include "lib_kovo/shapeeffects/offsetcopydlog.h"
#include "lib_kovo/shapeeffects/ss_shaded.h"

class VD_CheckBox;

// The Shaded settings: the light angle, the offset in whole document pixels, the blur in document
// pixels, the shade colour with its alpha, shadow-only and hardening.
class SS_ShadedDlog : public OffsetCopyDlog {
public:
	SS_ShadedDlog(VD_Wnd* window, KovoDoc* document, rgb_color shapeColor, rgb_color backColor,
	    float lineWidth, SS_Shaded* edited);
	~SS_ShadedDlog() override;

	SS_Shaded& WorkingCopy() { return fCopy; }
	// Null until the dialog's content is built.
	VD_CheckBox* ShadowOnlyBox() const { return fShadowOnlyBox; }

protected:
	void _AddOptions(VD_LayoutView* layout) override;
	bool _OptionsBuilt() const override { return fShadowOnlyBox != nullptr; }
	void _UpdateOptions(bool toModel) override;

private:
	SS_Shaded fCopy;
	VD_CheckBox* fShadowOnlyBox = nullptr;
};
