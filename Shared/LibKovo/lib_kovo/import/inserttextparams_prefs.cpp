// The program-wide text-insertion record's defaults and its preference keys.
#include "lib_kovo/import/inserttextparams.h"

#include "lib_kovo/layers/kovoprefs_p.h"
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

void InsertTextParams::SavePreferences(VD_Message& prefs) const
{
	using namespace kovoprefs;
	SaveText(prefs, "InsertTextFontName", FontName);
	SaveText(prefs, "InsertTextText", Text);
	SaveInt(prefs, "InsertText_Justification", Justification);
	SaveBool(prefs, "InsertTextFill", Fill);
	SaveBool(prefs, "InsertTextStroke", Stroke);
	SaveBool(prefs, "InsertTextOneFill", OneFill);
	SaveBool(prefs, "InsertText_CenterH", CenterH);
	SaveColor(prefs, "InsertText_LineCol", LineCol);
	SaveColor(prefs, "InsertText_FillCol", FillCol);
	SaveFloat(prefs, "InsertText_LineWidth", LineWidth);
	SaveInt(prefs, "InsertText_Leading", Leading);
	SaveInt(prefs, "InsertText_Kerning", Kerning);
	SaveBool(prefs, "InsertText_MakeLayer", MakeLayer);
	SaveText(prefs, "InsertText_BalloonStyle", BalloonStyle);
	SaveBool(prefs, "InsertText_BalloonFill", BalloonFill);
	SaveBool(prefs, "InsertText_BalloonStroke", BalloonStroke);
	SaveInt(prefs, "InsertText_BalloonSize", BalloonSize);
	SaveFloat(prefs, "InsertText_BalloonLineWidth", BalloonLineWidth);
	SaveColor(prefs, "InsertText_BalloonLineCol", BalloonLineCol);
	SaveColor(prefs, "InsertText_BalloonFillCol", BalloonFillCol);
	SaveBool(prefs, "InsertText_BalloonSizeProportional", BalloonSizeProportional);
	SaveText(prefs, "InsertText_BalloonPoses", BalloonPoses);
	SaveInt(prefs, "InsertText_TextSize", TextSize);
	SaveBool(prefs, "InsertText_BalloonFlipV", BalloonFlipV);
	SaveBool(prefs, "InsertText_BalloonFlipH", BalloonFlipH);
	SaveText(prefs, "InsertText_InheritedStyleName", InheritedStyle1);
	SaveText(prefs, "InsertText_InheritedStyleName2", InheritedStyle2);
}

void InsertTextParams::LoadPreferences(const VD_Message& prefs)
{
	using namespace kovoprefs;
	LoadText(prefs, "InsertTextFontName", FontName);
	LoadText(prefs, "InsertTextText", Text);
	LoadInt(prefs, "InsertText_Justification", Justification);
	LoadBool(prefs, "InsertTextFill", Fill);
	LoadBool(prefs, "InsertTextStroke", Stroke);
	LoadBool(prefs, "InsertTextOneFill", OneFill);
	LoadBool(prefs, "InsertText_CenterH", CenterH);
	LoadColor(prefs, "InsertText_LineCol", LineCol);
	LoadColor(prefs, "InsertText_FillCol", FillCol);
	LoadFloat(prefs, "InsertText_LineWidth", LineWidth);
	LoadInt(prefs, "InsertText_Leading", Leading);
	LoadInt(prefs, "InsertText_Kerning", Kerning);
	LoadBool(prefs, "InsertText_MakeLayer", MakeLayer);
	LoadText(prefs, "InsertText_BalloonStyle", BalloonStyle);
	LoadBool(prefs, "InsertText_BalloonFill", BalloonFill);
	LoadBool(prefs, "InsertText_BalloonStroke", BalloonStroke);
	LoadInt(prefs, "InsertText_BalloonSize", BalloonSize);
	LoadFloat(prefs, "InsertText_BalloonLineWidth", BalloonLineWidth);
	LoadColor(prefs, "InsertText_BalloonLineCol", BalloonLineCol);
	LoadColor(prefs, "InsertText_BalloonFillCol", BalloonFillCol);
	LoadBool(prefs, "InsertText_BalloonSizeProportional", BalloonSizeProportional);
	LoadText(prefs, "InsertText_BalloonPoses", BalloonPoses);
	LoadInt(prefs, "InsertText_TextSize", TextSize);
	LoadBool(prefs, "InsertText_BalloonFlipV", BalloonFlipV);
	LoadBool(prefs, "InsertText_BalloonFlipH", BalloonFlipH);
	LoadText(prefs, "InsertText_InheritedStyleName", InheritedStyle1);
	LoadText(prefs, "InsertText_InheritedStyleName2", InheritedStyle2);
}
