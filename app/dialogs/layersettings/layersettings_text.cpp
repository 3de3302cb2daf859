#include "dialogs/layersettings/layersettings.h"

#include <cmath>

#include "dialogs/text/textoptionsview.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text/textlayer.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

TextLayer* LsTextLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_TEXT ? static_cast<TextLayer*>(layer)
	                                                         : nullptr;
}

bool LsTextSameNumber(float a, float b)
{
	return std::fabs(a - b) <= 0.001f;
}

bool LsTextSameColor(const rgb_color& a, const rgb_color& b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Copies every field but the text from the typed settings into the working copy when copying
// all or when it differs from the reference's; true when anything was copied.
bool LsTextCopyFields(
    const InsertTextParams& typed, const InsertTextParams& reference, bool all, InsertTextParams& to)
{
	bool copied = false;
	const auto text = [&](const VD_String& from, const VD_String& ref, VD_String& into) {
		if (all || !from.Equals(ref)) {
			into = from;
			copied = true;
		}
	};
	const auto integer = [&](int32_t from, int32_t ref, int32_t& into) {
		if (all || from != ref) {
			into = from;
			copied = true;
		}
	};
	const auto flag = [&](bool from, bool ref, bool& into) {
		if (all || from != ref) {
			into = from;
			copied = true;
		}
	};
	const auto number = [&](float from, float ref, float& into) {
		if (all || !LsTextSameNumber(from, ref)) {
			into = from;
			copied = true;
		}
	};
	const auto color = [&](const rgb_color& from, const rgb_color& ref, rgb_color& into) {
		if (all || !LsTextSameColor(from, ref)) {
			into = from;
			copied = true;
		}
	};
	integer(typed.Font, reference.Font, to.Font);
	text(typed.FontName, reference.FontName, to.FontName);
	integer(typed.TextSize, reference.TextSize, to.TextSize);
	integer(typed.Justification, reference.Justification, to.Justification);
	flag(typed.Fill, reference.Fill, to.Fill);
	flag(typed.Stroke, reference.Stroke, to.Stroke);
	color(typed.FillCol, reference.FillCol, to.FillCol);
	color(typed.LineCol, reference.LineCol, to.LineCol);
	number(typed.LineWidth, reference.LineWidth, to.LineWidth);
	integer(typed.Leading, reference.Leading, to.Leading);
	integer(typed.Kerning, reference.Kerning, to.Kerning);
	text(typed.BalloonStyle, reference.BalloonStyle, to.BalloonStyle);
	flag(typed.BalloonFill, reference.BalloonFill, to.BalloonFill);
	flag(typed.BalloonStroke, reference.BalloonStroke, to.BalloonStroke);
	integer(typed.BalloonSize, reference.BalloonSize, to.BalloonSize);
	number(typed.BalloonLineWidth, reference.BalloonLineWidth, to.BalloonLineWidth);
	color(typed.BalloonLineCol, reference.BalloonLineCol, to.BalloonLineCol);
	color(typed.BalloonFillCol, reference.BalloonFillCol, to.BalloonFillCol);
	flag(typed.BalloonSizeProportional, reference.BalloonSizeProportional,
	    to.BalloonSizeProportional);
	text(typed.BalloonPoses, reference.BalloonPoses, to.BalloonPoses);
	flag(typed.BalloonFlipV, reference.BalloonFlipV, to.BalloonFlipV);
	flag(typed.BalloonFlipH, reference.BalloonFlipH, to.BalloonFlipH);
	text(typed.InheritedStyle1, reference.InheritedStyle1, to.InheritedStyle1);
	text(typed.InheritedStyle2, reference.InheritedStyle2, to.InheritedStyle2);
	return copied;
}

} // namespace

VD_View* LayerDlog::BuildTextTab()
{
	TextLayer* layer = LsTextLayer(fLayer);
	if (layer == nullptr)
		return nullptr;
	// The view edits the program-wide settings: they start as this layer's own.
	KovoModelState::Instance().insertText = layer->GetTextSettings();
	fTextOptions = new TextOptionsView(fDoc, layer, true, false);
	if (fMultipleSelection) {
		fTextCopyAll = new VD_CheckBox(
		    Localize("/Dialogs/LayerSettings/TextTab/CopyAllSettingsToOtherLayers=Copy all Text "
		             "settings to other selected layers (except Text)"),
		    0, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		fTextOptions->AddChild(fTextCopyAll, VD_View::ALIGN_LEFT, 0);
	}
	return fTextOptions;
}

void LayerDlog::UpdateTextTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kText] == nullptr || fTextOptions == nullptr)
		return;
	InsertTextParams& current = KovoModelState::Instance().insertText;
	if (!apply) {
		if (TextLayer* layer = LsTextLayer(fLayer)) {
			current = layer->GetTextSettings();
			fTextOptions->UpdateValues(false);
		}
		return;
	}
	TextLayer* to = LsTextLayer(target);
	TextLayer* from = LsTextLayer(reference);
	if (to == nullptr || from == nullptr)
		return;
	fTextOptions->UpdateValues(true);
	const InsertTextParams referenceSettings = from->GetTextSettings();
	InsertTextParams working = to->GetTextSettings();
	bool copied = false;
	// The text itself goes only where it was changed, even with copy-all.
	if (!current.Text.Equals(referenceSettings.Text)) {
		working.Text = current.Text;
		copied = true;
	}
	copied |= LsTextCopyFields(current, referenceSettings, _CopyAll(fTextCopyAll), working);
	if (copied)
		to->SetTextParams(&working);
}

void LayerDlog::_CommitTextEdits()
{
	if (fTextOptions == nullptr)
		return;
	(void)fTextOptions->Validate();
	// The live preview on the layer ends before the dialog changes it for good.
	fTextOptions->EndPreview();
}
