#pragma once

#include <cstdint>

#include "lib_kovo/styles/styledlog.h"

class K_OffsetCopyStyle;
class VD_AngleWidget;
class VD_CheckBox;
class VD_ColorSwatch;
class VD_TextControl;

// The settings of the effects that draw a moved copy of the shape: the light angle, the offset
// in whole document pixels, the blur in document pixels, the colour with its alpha, the effect's
// own check boxes and hardening.
class OffsetCopyDlog : public StyleDlog {
public:
	// The localisation keys of the dialog's title and labels.
	struct Labels {
		const char* title;
		const char* lightAngle;
		const char* offset;
		const char* blur;
		const char* color;
	};

	~OffsetCopyDlog() override;

	void UpdateValues(bool toModel) override;
	bool OnValidate() override;
	void BuildWidgets(VD_LayoutView* layout) override;
	void ApplyToEdited() override;

	// Null until the dialog's content is built.
	VD_AngleWidget* AngleControl() const { return fAngleControl; }
	VD_TextControl* OffsetField() const { return fOffsetField; }
	VD_TextControl* BlurField() const { return fBlurField; }
	VD_ColorSwatch* ColorSwatch() const { return fColorSwatch; }
	VD_CheckBox* ThresholdBox() const { return fThresholdBox; }

protected:
	// copy is the derived dialog's working copy; the derived constructor calls _TakeEdited once
	// the copy is built. The offset field accepts minOffsetPixels to 256, the range the effect's
	// drawing clamps to, and shows no less than a positive minimum.
	OffsetCopyDlog(const Labels& labels, int32_t minOffsetPixels, VD_Wnd* window,
	    KovoDoc* document, rgb_color shapeColor, rgb_color backColor, float lineWidth,
	    K_OffsetCopyStyle* copy, K_OffsetCopyStyle* edited);

	// The edited effect into the working copy, at the drawing layer's frame.
	void _TakeEdited();
	// The effect's own check boxes, between the colour and the hardening: built, whether they
	// are, and their values shown or stored.
	virtual void _AddOptions(VD_LayoutView*) { }
	virtual bool _OptionsBuilt() const { return true; }
	virtual void _UpdateOptions(bool /*toModel*/) { }

private:
	Labels fLabels;
	int32_t fMinOffsetPixels;
	K_OffsetCopyStyle* fOffsetCopy;
	K_OffsetCopyStyle* fEdited;
	VD_AngleWidget* fAngleControl = nullptr;
	VD_TextControl* fOffsetField = nullptr;
	VD_TextControl* fBlurField = nullptr;
	VD_ColorSwatch* fColorSwatch = nullptr;
	VD_CheckBox* fThresholdBox = nullptr;
};
