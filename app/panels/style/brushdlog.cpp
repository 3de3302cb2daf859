#include "panels/style/brushdlog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kBrushDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr float kBrushDlogPi = 3.1415927f;
constexpr int32_t kBrushDlogFieldWidth = 48;
constexpr int32_t kBrushDlogNameWidth = 250;
constexpr int32_t kBrushDlogButtonWidth = 64;
constexpr int32_t kBrushDlogScrollWidth = 512;
constexpr int32_t kBrushDlogScrollHeight = 200;
constexpr float kBrushDlogWheelStep = 5.0f;
// The ranges OnValidate holds the fields to: degrees, degrees, percent.
constexpr float kBrushDlogMaxJitter = 360.0f;
constexpr float kBrushDlogMaxDrift = 10000.0f;
constexpr float kBrushDlogMaxSpacing = 1000.0f;
// The preview's stroke is at most this many units wide.
constexpr float kBrushDlogPreviewWidth = 24.0f;
constexpr int32_t kBrushDlogPackageKind = 7;
constexpr int32_t kBrushDlogContentFolderAsk = 1011;
constexpr const char* kBrushDlogFolderName = "Brushes";
// Numbered names stop here; a folder holding this many copies of a name is not sensible.
constexpr int32_t kBrushDlogMaxNumber = 10000;

float BrushDlogDegrees(float radians)
{
	return radians / kBrushDlogPi * 180.0f;
}

float BrushDlogRadians(float degrees)
{
	return degrees * kBrushDlogPi / 180.0f;
}

int32_t BrushDlogAskName(VD_Wnd* parent, const char* message, const char* informative,
    const char* label, VD_String& name, const char* button1, const char* button2,
    const char* button3)
{
	VD_SmartAlert alert;
	alert.fKind = VD_ALERT_QUESTION;
	alert.fMessage.Set(message);
	VD_String text(informative);
	text.Append("\n\n");
	text.Append(label);
	alert.fInformativeText.Set(text);
	alert.fHasTextField = true;
	alert.fText.Set(name);
	alert.fButton1.Set(button1);
	alert.fButton2.Set(button2);
	alert.fButton3.Set(button3);
	alert.fDefaultButton = BrushDlog::kSaveToContentFolder;
	alert.fCancelButton = BrushDlog::kCancelSave;
	const int32_t answer = alert.Show(parent);
	name.Set(alert.fText);
	return answer;
}

BrushDlog::NameQuestion sBrushDlogNameQuestion = &BrushDlogAskName;

// The path with ".N" before an extension (or at the end without one).
VD_Path BrushDlogNumbered(
    const VD_Path& folder, const VD_String& name, int32_t number, const char* extension)
{
	VD_String file(name);
	if (number >= 0) {
		file.Append(".");
		file.AppendInt(number);
	}
	if (extension != nullptr)
		file.Append(extension);
	VD_Path path(folder);
	path.Append(file);
	return path;
}

} // namespace

// #pragma mark - BrushPicker

BrushPicker::BrushPicker(BrushDlog* owner)
    : VD_View(kBrushDlogFollow)
    , fOwner(owner)
{
	SizeToBrushes();
}

int32_t BrushPicker::CellAt(VD_Point point)
{
	if (point.x < 0 || point.y < 0 || point.x >= kCellSize * kCellsPerRow)
		return -1;
	return point.x / kCellSize + (point.y / kCellSize) * kCellsPerRow;
}

void BrushPicker::SizeToBrushes()
{
	const int32_t cells = CountLoadedBrushes() + 1;
	const int32_t rows = (cells + kCellsPerRow - 1) / kCellsPerRow;
	SetSize(kCellSize * kCellsPerRow, kCellSize * rows);
}

void BrushPicker::MouseDown(VD_Point point, int32_t, int32_t, VD_Message*)
{
	const int32_t cell = CellAt(point);
	if (cell < 0 || cell > CountLoadedBrushes())
		return;
	fOwner->ChooseCell(cell);
}

void BrushPicker::Draw()
{
	if (VD_Graphics* graphics = GetGraphics())
		DrawCells(*graphics);
}

void BrushPicker::DrawCells(VD_Graphics& target)
{
	VD_Graphics* graphics = &target;
	const int32_t count = CountLoadedBrushes();
	const int32_t chosen = fOwner->ChosenCell();
	const rgb_color white = {255, 255, 255, 255};
	const rgb_color black = {0, 0, 0, 255};
	auto cellRect = [](int32_t cell) {
		const int32_t x = (cell % kCellsPerRow) * kCellSize;
		const int32_t y = (cell / kCellsPerRow) * kCellSize;
		return VD_Rect(x, y, x + kCellSize - 1, y + kCellSize - 1);
	};
	for (int32_t cell = 0; cell <= count; cell++) {
		const VD_Rect r = cellRect(cell);
		graphics->SetColor(white);
		graphics->FillRect(r);
		if (cell == 0) {
			graphics->SetColor(black);
			VD_Font* kept = graphics->Font();
			graphics->SetFont(WidgetFont());
			graphics->DrawTextInRect(Localize("/Dialogs/BrushPicker/None=None"), r, 4, 4);
			graphics->SetFont(kept);
		} else if (const std::shared_ptr<Brush> brush = LoadedBrush(cell - 1)) {
			if (VD_BaseImage* image = brush->GetPreviewImage();
			    image != nullptr && image->HasPixels())
				// Tips are mostly transparent: laid over the white cell, not copied.
				graphics->CompositeImageInRect(image->Buffer(), float(r.left), float(r.top),
				    float(kCellSize), float(kCellSize), true, false);
			if (BrushDlog::HasSeveralTips(*brush)) {
				graphics->SetColor(black);
				for (int32_t dot : {2, 5, 8})
					graphics->FillRect(
					    VD_Rect(r.left + dot, r.top + 2, r.left + dot + 1, r.top + 3));
			}
		}
		if (cell == chosen) {
			rgb_color selection = VD_ThemeColors::Selection;
			selection.a = 128;
			graphics->SetColor(selection);
			graphics->FillRect(r);
		}
	}
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	for (int32_t cell = 0; cell <= count; cell++) {
		const VD_Rect r = cellRect(cell);
		graphics->DrawLine(float(r.right), float(r.top), float(r.right), float(r.bottom));
		graphics->DrawLine(float(r.left), float(r.bottom), float(r.right), float(r.bottom));
	}
	graphics->DrawLine(0.0f, 0.0f, float(Width() - 1), 0.0f);
	graphics->DrawLine(0.0f, 0.0f, 0.0f, float(Height() - 1));
	// Where the brushes of the user's own folder begin.
	for (int32_t index = 1; index < count; index++) {
		const std::shared_ptr<Brush> brush = LoadedBrush(index);
		if (brush == nullptr || brush->fSourceFlag == 0)
			continue;
		const VD_Rect before = cellRect(index);
		graphics->SetColor(VD_ThemeColors::HighlightColor);
		for (int32_t dx = -1; dx <= 1; dx++)
			graphics->DrawLine(float(before.right + dx), float(before.top),
			    float(before.right + dx), float(before.bottom));
		break;
	}
}

void BrushPicker::UpdateScreen()
{
	Draw();
	VD_View::UpdateScreen();
}

// #pragma mark - BrushPreview

BrushPreview::BrushPreview(BrushDlog* owner)
    : VD_View(kBrushDlogFollow)
    , fOwner(owner)
{
	SetSize(kWidth, kHeight);
}

void BrushPreview::Render(VD_PixelBuffer& target, int32_t pixelScale)
{
	if (target.width <= 0 || target.height <= 0)
		return;
	Brush* brush = fOwner->ChosenBrush();
	const bool colored = brush != nullptr && brush->fIsColor;
	XGraphics graphics(&target);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.SetSmoothing(true);
	graphics.BeginDraw();
	target.Fill(colored ? rgb_color {255, 255, 255, 255} : rgb_color {0, 0, 0, 255});
	graphics.SetColor(255, 255, 255, 255);
	if (brush != nullptr) {
		VD_BaseImage* image = brush->GetImage(colored ? Brush::kColorImage : Brush::kGreyImage);
		graphics.SetTexture(image->Buffer());
		if (colored)
			graphics.ClearTint();
		else
			graphics.SetTint(rgb_color {255, 255, 255, 255});
	}
	const float a = float(target.width) / float(target.height);
	const VD_Vector2 first[4] = {{-a, 1.0f}, {-a, -1.0f}, {-a / 2.0f, -1.0f}, {0.0f, 0.0f}};
	const VD_Vector2 second[4] = {{0.0f, 0.0f}, {a / 2.0f, 1.0f}, {a, 1.0f}, {a, -1.0f}};
	const float widest = kBrushDlogPreviewWidth * float(std::max(pixelScale, 1));
	if (brush != nullptr) {
		const bool align = fOwner->AlignBox()->Value();
		const float jitter = BrushDlogRadians(fOwner->JitterField()->FloatValue());
		const float drift = BrushDlogRadians(fOwner->DriftField()->FloatValue());
		const float spacing = fOwner->SpacingField()->FloatValue() / 100.0f;
		graphics.DrawBrushBezier(
		    first, 0.0f, widest, align, jitter, drift, spacing, true, 0.0f, 0.5f, -1.0f, 2.0f);
		graphics.DrawBrushBezier(
		    second, widest, 0.0f, align, jitter, drift, spacing, true, 0.5f, 1.0f, -1.0f, 2.0f);
		graphics.SetTexture(nullptr);
		graphics.ClearTint();
	} else {
		graphics.DrawFatLine(first, 0.0f, widest, -1.0f, 2.0f);
		graphics.DrawFatLine(second, widest, 0.0f, -1.0f, 2.0f);
	}
	graphics.EndDraw();
	// Every preview shows on white: plain strokes black, colour brushes in their own colours.
	if (!colored)
		target.InvertColors();
}

void BrushPreview::Draw()
{
	VD_Graphics* graphics = GetGraphics();
	VD_PixelBuffer* pixels = GetPixelBuffer();
	if (graphics == nullptr || pixels == nullptr)
		return;
	Render(*pixels, GetPixelScale());
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(VD_Rect(0, 0, Width() - 1, Height() - 1));
}

void BrushPreview::UpdateScreen()
{
	Draw();
	VD_View::UpdateScreen();
}

// #pragma mark - BrushDlog

void BrushDlog::SetNameQuestion(NameQuestion question)
{
	sBrushDlogNameQuestion = question != nullptr ? question : &BrushDlogAskName;
}

BrushDlog::BrushDlog(KovoDoc* document, K_Style* style, VD_Wnd* parent, int32_t changeMessage)
    : VD_Dialog(Localize("/Dialogs/BrushPicker/Title=Brush Settings"), parent)
    , fDocument(document)
    , fStyle(style)
    , fChangeMessage(changeMessage)
{
	SetWindowName("BrushDlog");
	if (fStyle != nullptr) {
		fSavedFields = _FieldsOf(*fStyle);
		fStyle->ForgetBrush();
		fBrush = FindBrushByName(fStyle->fBrushName.Buffer());
		if (fBrush != nullptr)
			(void)fBrush->GetImage(Brush::kTipImage);
	}
	_BuildControls();
	if (fDocument != nullptr) {
		// A full stack ignores the push: the dialog then owns no snapshot and must never restore
		// or commit another caller's.
		const int32_t depth = fDocument->TempStateDepth();
		fDocument->PushTempState(fDocument->GetDrawingLayer());
		if (fDocument->TempStateDepth() > depth)
			fSnapshotDepth = fDocument->TempStateDepth();
	}
}

BrushDlog::~BrushDlog()
{
	// A run that ended without OK or Cancel leaves the document as it was.
	if (!fEnded)
		_Revert();
}

void BrushDlog::_BuildControls()
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kBrushDlogFollow);

	fScroller = new VD_ScrollingView(kBrushDlogScrollWidth, kBrushDlogScrollHeight,
	    kBrushDlogFollow, VD_ScrollingView::kVerticalBar);
	fPicker = new BrushPicker(this);
	fScroller->SetDocumentView(fPicker, false);
	fScroller->UpdateScrollBars();
	layout->AddChild(fScroller, VD_View::ALIGN_LEFT, 0);

	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_TOP, 4);
	fNameText = new VD_DynamicText("", kBrushDlogNameWidth);
	layout->AddChild(fNameText, VD_View::ALIGN_LEFT, 0);
	fAlign = new VD_CheckBox(Localize("/Dialogs/BrushPicker/AlignBrush=Align brush with curve"),
	    kSettingChanged, kBrushDlogFollow);
	layout->AddChild(fAlign, VD_View::ALIGN_LEFT, 0);
	auto field = [](int32_t kind) {
		auto* made
		    = new VD_TextControl(kBrushDlogFieldWidth, "", kSettingChanged, kind, kBrushDlogFollow);
		made->SetWheelInc(kBrushDlogWheelStep);
		made->SetConstantMessages(true);
		return made;
	};
	fJitter = field(FIELD_UFLOAT);
	fDrift = field(FIELD_FLOAT);
	fSpacing = field(FIELD_UFLOAT);
	auto row = [&](const char* label, VD_TextControl* control, const char* after) {
		layout->PushH(VD_View::ALIGN_RIGHT, 4);
		layout->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_CENTER, 0);
		layout->AddChild(control, VD_View::ALIGN_CENTER, 0);
		if (after != nullptr)
			layout->AddChild(new VD_StaticText(after), VD_View::ALIGN_CENTER, 0);
		layout->Pop();
	};
	row("/Dialogs/BrushPicker/JitterAngle=Brush jitter angle", fJitter, nullptr);
	row("/Dialogs/BrushPicker/AngleDrift=Brush angle drift", fDrift, nullptr);
	row("/Dialogs/BrushPicker/Spacing=Brush spacing", fSpacing, "%");
	layout->Pop();
	layout->AddPadding(32);
	layout->PushV(VD_View::ALIGN_TOP, 4);
	layout->AddChild(new VD_StaticText(""), VD_View::ALIGN_LEFT, 0);
	fMinimize = new VD_CheckBox(
	    Localize("/Dialogs/BrushPicker/MinimizeRandomness=Minimize frame-to-frame randomness"), 0,
	    kBrushDlogFollow);
	fMerge = new VD_CheckBox(
	    Localize("/Dialogs/BrushPicker/MergeAlpha=Merge alpha"), 0, kBrushDlogFollow);
	fTint = new VD_CheckBox(
	    Localize("/Dialogs/BrushPicker/TintBrushUsingStrokeColor=Tint brush using stroke color"), 0,
	    kBrushDlogFollow);
	fRandomOrder = new VD_CheckBox(Localize("/Dialogs/BrushPicker/RandomOrder=Random order"),
	    kSettingChanged, kBrushDlogFollow);
	for (VD_CheckBox* box : {fMinimize, fMerge, fTint, fRandomOrder})
		layout->AddChild(box, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();

	fPreview = new BrushPreview(this);
	layout->AddChild(fPreview, VD_View::ALIGN_LEFT, 0);

	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	fSaveButton = new VD_Button(
	    Localize("/Dialogs/BrushPicker/SaveBrush=Save Brush..."), kSaveBrush, 0, false);
	layout->AddChild(fSaveButton, VD_View::ALIGN_RIGHT, 0);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kBrushDlogButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kBrushDlogButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
}

BrushDlog::BrushFields BrushDlog::_FieldsOf(const K_Style& style)
{
	BrushFields fields;
	fields.name.Set(style.fBrushName);
	fields.isColor = style.fBrushIsColor;
	fields.align = style.fBrushAlign;
	fields.jitter = style.fBrushJitter;
	fields.spacing = style.fBrushSpacing;
	fields.drift = style.fBrushAngleDrift;
	fields.randomize = style.fBrushRandomize;
	fields.tint = style.fBrushTint;
	fields.randomOrder = style.fBrushRandomOrder;
	fields.mergedAlpha = style.fBrushMergedAlpha;
	return fields;
}

void BrushDlog::_PutFields(const BrushFields& fields, K_Style& style)
{
	style.fBrushName.Set(fields.name);
	style.fBrushIsColor = fields.isColor;
	style.fBrushAlign = fields.align;
	style.fBrushJitter = fields.jitter;
	style.fBrushSpacing = fields.spacing;
	style.fBrushAngleDrift = fields.drift;
	style.fBrushRandomize = fields.randomize;
	style.fBrushTint = fields.tint;
	style.fBrushRandomOrder = fields.randomOrder;
	style.fBrushMergedAlpha = fields.mergedAlpha;
	style.ForgetBrush();
	style.LoadBrush(false);
}

bool BrushDlog::HasSeveralTips(const Brush& brush)
{
	return brush.IsFolder() || brush.CountImageFiles() > 1;
}

int32_t BrushDlog::ChosenCell() const
{
	if (fBrush == nullptr)
		return 0;
	const int32_t count = CountLoadedBrushes();
	for (int32_t i = 0; i < count; i++) {
		if (LoadedBrush(i) == fBrush)
			return i + 1;
	}
	return -1;
}

bool BrushDlog::AppliesLive() const
{
	return fDocument == nullptr || SnapshotPushed();
}

void BrushDlog::_EnableOptions(bool enable)
{
	for (VD_View* view : std::initializer_list<VD_View*> {
	         fAlign, fJitter, fDrift, fSpacing, fMinimize, fMerge, fTint, fRandomOrder})
		view->Enable(enable);
}

void BrushDlog::_ShowBrushLimits(bool tint, bool randomOrder)
{
	if (fBrush->fIsColor) {
		fTint->Enable(true);
		fTint->SetValue(tint, true, false);
	} else {
		// A plain brush always takes the stroke colour.
		fTint->SetValue(true, true, false);
		fTint->Enable(false);
	}
	if (HasSeveralTips(*fBrush)) {
		fRandomOrder->Enable(true);
		fRandomOrder->SetValue(randomOrder, true, false);
	} else {
		fRandomOrder->SetValue(false, true, false);
		fRandomOrder->Enable(false);
	}
}

void BrushDlog::_RedrawPreview()
{
	if (fPreview != nullptr)
		fPreview->UpdateScreen();
}

void BrushDlog::UpdateValues(bool store)
{
	if (fStyle == nullptr)
		return;
	if (!store) {
		fAlign->SetValue(fStyle->fBrushAlign, true, false);
		fJitter->SetValue(BrushDlogDegrees(fStyle->fBrushJitter), true, false);
		fDrift->SetValue(BrushDlogDegrees(fStyle->fBrushAngleDrift), true, false);
		fSpacing->SetValue(fStyle->fBrushSpacing * 100.0f, true, false);
		fMinimize->SetValue(!fStyle->fBrushRandomize, true, false);
		fMerge->SetValue(fStyle->fBrushMergedAlpha, true, false);
		if (fBrush != nullptr) {
			_EnableOptions(true);
			fNameText->SetValue(fBrush->Name(), true, false);
			_ShowBrushLimits(fStyle->fBrushTint, fStyle->fBrushRandomOrder);
			fSaveButton->Enable(true);
		} else {
			fNameText->SetValue("", true, false);
			_EnableOptions(false);
			fSaveButton->Enable(false);
		}
		_RedrawPreview();
		return;
	}
	// Without a snapshot of its own the dialog records an ordinary undo step before the change.
	if (fDocument != nullptr && !SnapshotPushed() && !fUndoPrepared) {
		fDocument->PrepUndo(fDocument->GetDrawingLayer());
		fUndoPrepared = true;
	}
	K_Style& style = *fStyle;
	style.fBrushName.Set(fBrush != nullptr ? fBrush->Name() : "");
	style.fBrushIsColor = fBrush != nullptr && fBrush->fIsColor;
	style.fBrushAlign = fAlign->Value();
	style.fBrushJitter = BrushDlogRadians(fJitter->FloatValue());
	style.fBrushAngleDrift = BrushDlogRadians(fDrift->FloatValue());
	style.fBrushSpacing = fSpacing->FloatValue() / 100.0f;
	style.fBrushRandomize = !fMinimize->Value();
	style.fBrushMergedAlpha = fMerge->Value();
	style.fBrushTint = fTint->Value();
	style.fBrushRandomOrder = fRandomOrder->Value();
	style.ForgetBrush();
	style.LoadBrush(false);
	if (fDocument == nullptr)
		return;
	KovoLayer* layer = fDocument->GetDrawingLayer();
	if (layer == nullptr || layer->LayerType() != LT_VECTOR)
		return;
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	if (mesh == nullptr)
		return;
	for (int32_t i = 0; i < mesh->CountShapes(); i++) {
		K_Shape* shape = mesh->Shape(i);
		if (shape != nullptr && shape->fSelected && &shape->fMyStyle != &style)
			_PutFields(_FieldsOf(style), shape->fMyStyle);
	}
}

bool BrushDlog::OnValidate()
{
	bool valid = true;
	valid &= Validate(fJitter, 0.0f, kBrushDlogMaxJitter);
	valid &= Validate(fDrift, -kBrushDlogMaxDrift, kBrushDlogMaxDrift);
	valid &= Validate(fSpacing, 0.0f, kBrushDlogMaxSpacing);
	return valid;
}

void BrushDlog::_Revert()
{
	if (fStyle != nullptr)
		_PutFields(fSavedFields, *fStyle);
	// Only the snapshot this dialog pushed, and only while it is the newest.
	if (SnapshotPushed() && fDocument->TempStateDepth() == fSnapshotDepth)
		fDocument->RestoreTempState(false);
	fSnapshotDepth = 0;
}

void BrushDlog::Ended(int32_t result)
{
	fEnded = true;
	if (result == MSG_OK) {
		if (fDocument != nullptr) {
			fDocument->MarkModified();
			if (SnapshotPushed() && fDocument->TempStateDepth() == fSnapshotDepth)
				fDocument->CommitTempState();
		}
		fSnapshotDepth = 0;
	} else {
		_Revert();
	}
	VD_Dialog::Ended(result);
}

void BrushDlog::_SendChange()
{
	if (fChangeMessage == 0)
		return;
	VD_Message change(fChangeMessage);
	VD_Dialog::HandleMessage(&change);
}

void BrushDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	switch (message->fWhat) {
	case kSettingChanged:
		fSaveButton->Enable(fBrush != nullptr);
		_RedrawPreview();
		if (fChangeMessage != 0 && AppliesLive()) {
			UpdateValues(true);
			_SendChange();
		}
		return;
	case kSaveBrush:
		SaveBrush(message);
		return;
	case MSG_CANCEL:
		if (IsPopup()) {
			ClosePopup();
			return;
		}
		break;
	default:
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void BrushDlog::ChooseCell(int32_t cell)
{
	if (cell < 0 || cell > CountLoadedBrushes())
		return;
	fBrush = cell == 0 ? nullptr : LoadedBrush(cell - 1);
	if (fPicker != nullptr)
		fPicker->UpdateScreen();
	if (fBrush != nullptr) {
		(void)fBrush->GetImage(Brush::kTipImage);
		fNameText->SetValue(fBrush->Name(), true, false);
		fAlign->SetValue(fBrush->fAlign, true, false);
		fJitter->SetValue(BrushDlogDegrees(fBrush->fJitter), true, false);
		fDrift->SetValue(BrushDlogDegrees(fBrush->fAngleDrift), true, false);
		fSpacing->SetValue(fBrush->fSpacing * 100.0f, true, false);
		fMinimize->SetValue(!fBrush->fRandomize, true, false);
		fMerge->SetValue(fBrush->fMergedAlpha, true, false);
		// The fields too: after None they would stay disabled.
		_EnableOptions(true);
		_ShowBrushLimits(false, fBrush->fRandomOrder);
	} else {
		fNameText->SetValue("", true, false);
		_EnableOptions(false);
	}
	VD_Message changed(kSettingChanged);
	HandleMessage(&changed);
}

// #pragma mark - Saving a copy

VD_String BrushDlog::DefaultSaveName(const Brush* brush)
{
	VD_String name(brush != nullptr ? brush->Name() : "");
	if (const char* underscore = std::strchr(name.Buffer(), '_'))
		name = name.Left(int32_t(underscore - name.Buffer()));
	if (name.IsEmpty())
		name.Set(Localize("/Dialogs/BrushPicker/Brush=Brush"));
	const VD_String extension = VD_Path(name.Buffer()).Extension();
	if (!extension.IsEmpty()) {
		const VD_String kinds = DocumentKindExtension(kBrushDlogPackageKind, false);
		std::unique_ptr<VD_StringList> list(kinds.Split(";*."));
		for (int32_t i = 0; list != nullptr && i < list->Count(); i++) {
			if (extension.Equals(list->StringAt(i))) {
				name = name.Left(name.Length() - extension.Length() - 1);
				break;
			}
		}
	}
	return name;
}

VD_String BrushDlog::CleanSaveName(const char* entered)
{
	VD_String name(entered != nullptr ? entered : "");
	(void)name.ReplaceChar('_', '-');
	name.TrimRight();
	name.TrimLeft();
	name.SafeFileName();
	return name;
}

void BrushDlog::SaveBrush(VD_Message* message)
{
	if (message->HasKey("path"))
		_SaveInto(message);
	else
		_StartSave();
}

void BrushDlog::_Alert(const char* message, const char* detail)
{
	(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, message, nullptr, detail,
	    Localize("/Strings/OK=OK"));
}

void BrushDlog::_StartSave()
{
	fSaveName.Set("");
	VD_String name = DefaultSaveName(fBrush.get());
	VD_Wnd* window = DialogWindow() != nullptr ? DialogWindow() : Owner();
	int32_t answer = -1;
	for (;;) {
		answer = sBrushDlogNameQuestion(window,
		    Localize("/Dialogs/BrushPicker/ChooseWhereToSaveThisBrush=Choose where to save a copy "
		             "of the selected brush with the current settings applied."),
		    Localize("/Dialogs/BrushPicker/BrushesMayBeSavedToContentFolderOrChosenFolder=Brushes "
		             "may be saved to your custom content folder or a folder of your choosing."),
		    Localize("/Dialogs/BrushPicker/EnterANameForYourBrush=Enter a name for your brush:"),
		    name,
		    Localize("/Dialogs/BrushPicker/SaveInCustomContentFolder=Save To Custom Content "
		             "Folder"),
		    Localize("/Strings/Cancel=Cancel"),
		    Localize("/Dialogs/BrushPicker/ChooseFolder=Choose Folder..."));
		if (answer != kSaveToContentFolder && answer != kChooseFolder)
			return;
		const VD_String cleaned = CleanSaveName(name.Buffer());
		if (!cleaned.IsEmpty()) {
			fSaveName.Set(cleaned);
			break;
		}
		_Alert(Localize("/Dialogs/BrushPicker/PleaseEnterAValidName=Please enter a valid name for "
		                "your brush"),
		    Localize("/Dialogs/BrushPicker/NameMustBeValidFilenameForYourSystem=The name must be a "
		             "valid file name for your system"));
	}
	if (answer == kChooseFolder) {
		(void)SelectFolder(window,
		    Localize("/Dialogs/BrushPicker/ChooseWhereToSave=Choose where to save:"), this,
		    kSaveBrush);
		return;
	}
	const VD_Path destination = _ContentBrushesFolder();
	if (destination.IsEmpty()) {
		_Alert(Localize("/Dialogs/BrushPicker/SaverFailedCreatingBrushesFolder=Save failed! The "
		                "brushes folder could not be created!"),
		    nullptr);
		return;
	}
	VD_Message save(kSaveBrush);
	save.Set("path", destination.Buffer());
	save.Set("reload", "TRUE");
	HandleMessage(&save);
}

VD_Path BrushDlog::_ContentBrushesFolder()
{
	VD_Path content = KovoModelState::Instance().editableFilesDir;
	if (content.IsEmpty() || !content.IsFolder()) {
		VD_Message ask(kBrushDlogContentFolderAsk);
		ask.Set("ask", "");
		if (VD_App* app = VD_App::Instance())
			app->HandleMessage(&ask);
		content = KovoModelState::Instance().editableFilesDir;
	}
	if (content.IsEmpty() || !content.IsFolder())
		return VD_Path();
	// The loader reads the user's brushes from this folder.
	VD_Path brushes(content);
	brushes.Append(kBrushDlogFolderName);
	if (!brushes.IsFolder() && !brushes.CreateFolder(false, false))
		return VD_Path();
	return brushes;
}

void BrushDlog::_SaveInto(VD_Message* message)
{
	VD_String path;
	(void)message->FindString("path", path);
	if (CopyBrushFiles(path.Buffer()) != kCopyDone) {
		_Alert(Localize("/Dialogs/BrushPicker/FileSystemErrorPreventedSavingBrush=A file system "
		                "error prevented saving the brush."),
		    nullptr);
		return;
	}
	if (!message->GetBool("reload"))
		return;
	const int32_t answer = ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 2,
	    Localize("/Dialogs/BrushPicker/BrushSavedToCustomContentFolder=The brush is saved to your "
	             "custom content folder. Do you want to reload brushes now?"),
	    Localize("/Dialogs/BrushPicker/SelectNotNowToReloadLater=If you select Not Now the saved "
	             "brush will appear the next time brushes are reloaded from disk"),
	    nullptr, Localize("/Dialogs/BrushPicker/NotNow=Not Now"),
	    Localize("/Dialogs/BrushPicker/ReloadBrushes=Reload Brushes"));
	if (answer != 1)
		return;
	fReloadRequested = true;
	if (fReloadNote != nullptr)
		*fReloadNote = true;
	// Ends the dialog as OK does; the caller reloads once it is closed.
	VD_Message ok(MSG_OK);
	VD_Dialog::HandleMessage(&ok);
}

int32_t BrushDlog::CopyBrushFiles(const char* destination)
{
	const VD_Path folder(destination != nullptr ? destination : "");
	if (fSaveName.IsEmpty() || folder.IsEmpty() || !folder.IsFolder() || fBrush == nullptr)
		return kNoNameOrFolder;
	VD_Path target;
	const int32_t copied
	    = HasSeveralTips(*fBrush) ? _CopySeveralTips(folder, target) : _CopyOneTip(folder, target);
	if (copied != kCopyDone)
		return copied;
	// A copy without its settings package is no saved brush: the user hears of it.
	if (!WriteBrushPackage(folder.Buffer(), target.Buffer()))
		return kFileSystemFailed;
	return kCopyDone;
}

int32_t BrushDlog::_CopySeveralTips(const VD_Path& destination, VD_Path& target)
{
	int32_t number = 0;
	target = BrushDlogNumbered(destination, fSaveName, -1, nullptr);
	while (target.Exists()) {
		if (++number > kBrushDlogMaxNumber)
			return kFileSystemFailed;
		target = BrushDlogNumbered(destination, fSaveName, number, nullptr);
	}
	if (!target.CreateFolder(false, false))
		return kFileSystemFailed;
	auto copyInto = [&](const VD_Path& source, const char* name) {
		VD_Path into(target);
		into.Append(name);
		if (std::strcmp(source.Buffer(), into.Buffer()) == 0)
			return true;
		return source.IsFile() && source.CopyTo(into);
	};
	const VD_Path source(fBrush->ListsFiles() && fBrush->CountImageFiles() > 0
	        ? fBrush->ImageFile(0)
	        : fBrush->Path());
	if (source.IsFolder()) {
		VD_DirIterator entries(source.Buffer(), true);
		while (const char* name = entries.Next()) {
			VD_Path entry(source);
			entry.Append(name);
			const VD_String kept(name);
			if (!copyInto(entry, kept.Buffer()))
				return kFileSystemFailed;
		}
		return kCopyDone;
	}
	// A package listing its tip files: the listed files are gathered.
	for (int32_t i = 0; i < fBrush->CountImageFiles(); i++) {
		const VD_Path file(fBrush->ImageFile(i));
		if (!copyInto(file, VD_Path(file).FileName().Buffer()))
			return kFileSystemFailed;
	}
	return kCopyDone;
}

int32_t BrushDlog::_CopyOneTip(const VD_Path& destination, VD_Path& target)
{
	int32_t number = 0;
	target = BrushDlogNumbered(destination, fSaveName, -1, ".png");
	while (target.Exists()) {
		if (number > kBrushDlogMaxNumber)
			return kFileSystemFailed;
		target = BrushDlogNumbered(destination, fSaveName, number++, ".png");
	}
	const VD_Path source(fBrush->CountImageFiles() > 0 ? fBrush->ImageFile(0) : fBrush->Path());
	if (!source.IsFile() || !source.CopyTo(target))
		return kFileSystemFailed;
	return kCopyDone;
}

bool BrushDlog::WriteBrushPackage(const char* destination, const char* target)
{
	if (fBrush == nullptr || destination == nullptr || target == nullptr)
		return false;
	// The copy's flags and defaults, its own tip files, then the dialog's settings.
	Brush copy(*fBrush);
	if (!copy.Load(target))
		return false;
	copy.fAlign = fAlign->Value();
	copy.fJitter = BrushDlogRadians(fJitter->FloatValue());
	copy.fAngleDrift = BrushDlogRadians(fDrift->FloatValue());
	copy.fSpacing = fSpacing->FloatValue() / 100.0f;
	copy.fRandomize = !fMinimize->Value();
	copy.fMergedAlpha = fMerge->Value();
	copy.fRandomOrder = fRandomOrder->Value();
	VD_String file(fSaveName);
	file.Append(DocumentKindExtension(kBrushDlogPackageKind, true));
	VD_Path package(destination);
	package.Append(file);
	// A package saved before under the name keeps its place: this one takes "name 1" and on.
	package = package.MakeUnique(" ");
	return copy.WritePackage(package.Buffer());
}

// #pragma mark - Running

bool RunBrushSettingsDialog(
    KovoDoc* document, K_Style* style, VD_Wnd* parent, int32_t changeMessage)
{
	if (style == nullptr)
		return false;
	auto* dialog = new BrushDlog(document, style, parent, changeMessage);
	// The dialog is gone once it has run: it notes a reload here first.
	bool reload = false;
	dialog->SetReloadNote(&reload);
	const int32_t result = MainLayer::RunDialog(dialog);
	if (reload) {
		auto* main = VD_App::Instance() != nullptr
		    ? dynamic_cast<KovoWnd*>(VD_App::Instance()->MainWindow())
		    : nullptr;
		if (main != nullptr && main->GetMainLayer() != nullptr)
			main->GetMainLayer()->ReloadScripts();
	}
	return result == VD_Dialog::MSG_OK;
}
