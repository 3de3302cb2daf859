// The program-wide text-insertion record's defaults.
#include "lib_kovo/import/inserttextparams.h"

#include "vd_base/foundation/vd_objectgone.h"

InsertTextParams::~InsertTextParams()
{
	NotifyObjectGone(this, sizeof(*this));
}

void InsertTextParams::SetPreferenceDefaults()
{
	Font = 0;
	FontName.Set("");
	Text.Set("Text");
	Justification = 1;
	Fill = true;
	Stroke = false;
	OneFill = true;
	CenterH = true;
	LineCol = {255, 255, 255, 255};
	FillCol = {0, 0, 0, 255};
	LineWidth = 1.0f / 243.0f;
	Leading = 0;
	Kerning = 0;
	MakeLayer = false;
	BalloonStyle.Set("");
	BalloonFill = true;
	BalloonStroke = true;
	BalloonSize = 105;
	BalloonLineWidth = 1.0f / 243.0f;
	BalloonLineCol = {0, 0, 0, 255};
	BalloonFillCol = {255, 255, 255, 255};
	BalloonSizeProportional = true;
	BalloonPoses.Set("");
	TextSize = 60;
	BalloonFlipV = false;
	BalloonFlipH = false;
	CenterText = true;
	InheritedStyle1.Set("");
	InheritedStyle2.Set("");
}
