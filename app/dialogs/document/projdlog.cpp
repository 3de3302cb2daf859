#include "dialogs/document/projdlog.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kProjFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kProjFieldWidth = 64;
constexpr int32_t kProjStyleMenuWidth = 128;
constexpr int32_t kProjButtonWidth = 64;
constexpr int32_t kProjSpacing = 8;
constexpr int32_t kProjVertical = 1;
// The refresh messages of the main window: redraw everything, panels update, main layer update.
constexpr int32_t kProjRedrawAll = 1001;
constexpr int32_t kProjPanelsUpdate = 1006;
constexpr int32_t kProjMainLayerUpdate = 1000;

// Ranges OnValidate holds the fields to.
constexpr int32_t kProjMinSize = 8;
constexpr int32_t kProjMaxSize = 9000;
constexpr int32_t kProjMaxFrame = 1000000;
constexpr float kProjMinFps = 1.0f;
constexpr float kProjMaxFps = 120.0f;
constexpr float kProjMaxBlur = 256.0f;
constexpr int32_t kProjMaxNoise = 128;
constexpr int32_t kProjMaxPixelation = 1024;

// The factory project defaults Restore Defaults writes (antialiasing keeps its default).
constexpr int32_t kProjFactoryWidth = 1280;
constexpr int32_t kProjFactoryHeight = 720;
constexpr float kProjFactoryFps = 24.0f;
constexpr int32_t kProjFactoryStart = 1;
constexpr int32_t kProjFactoryEnd = 240;
constexpr rgb_color kProjFactoryBack = {234, 234, 234, 255};
constexpr float kProjFactoryFocusDistance = 2.0f;
constexpr float kProjFactoryFocusRange = 1.0f;
constexpr float kProjFactoryBlurPixels = 12.0f;

const ProjDlog::Preset kProjPresets[ProjDlog::kPresetCount] = {
    {"/Dialogs/ProjectSettings/PresetsMenu/Custom=Custom", 0, 0},
    {"/Dialogs/ProjectSettings/PresetsMenu/NTSCD1_720x534=NTSC D1 (720x534)", 720, 534},
    {"/Dialogs/ProjectSettings/PresetsMenu/NTSCD1Widescreen_872x486=NTSC D1 Widescreen "
     "(872x486)",
        872, 486},
    {"/Dialogs/ProjectSettings/PresetsMenu/PALD1DV_788x576=PAL D1/DV (788x576)", 788, 576},
    {"/Dialogs/ProjectSettings/PresetsMenu/PALD1DVWidescreen_1050x576=PAL D1/DV Widescreen "
     "(1050x576)",
        1050, 576},
    {"/Dialogs/ProjectSettings/PresetsMenu/480pWidescreen_852x480=480p Widescreen (852x480)", 852,
        480},
    {"/Dialogs/ProjectSettings/PresetsMenu/HDVHDTV720p_1280x720=720p HDV/HDTV (1280x720)", 1280,
        720},
    {"/Dialogs/ProjectSettings/PresetsMenu/HDTV1080p_1920x1080=1080p HDTV (1920x1080)", 1920, 1080},
    {"/Dialogs/ProjectSettings/PresetsMenu/4KUltraHD_3840x2160=4K Ultra HD (3840x2160)", 3840,
        2160},
    {"/Dialogs/ProjectSettings/PresetsMenu/4KDigitalCinema_4096x2160=4K Digital Cinema "
     "(4096x2160)",
        4096, 2160},
    {"/Dialogs/ProjectSettings/PresetsMenu/VGA_640x480=VGA (640x480)", 640, 480},
    {"/Dialogs/ProjectSettings/PresetsMenu/Web_320x240=Web (320x240)", 320, 240},
    {"/Dialogs/ProjectSettings/PresetsMenu/WebWidescreen_426x240=Web Widescreen (426x240)", 426,
        240},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTube_640x480=YouTube (640x480)", 640, 480},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTubeHD720p_1280x720=YouTube 720p (1280x720)", 1280,
        720},
    {"/Dialogs/ProjectSettings/PresetsMenu/YouTubeHD1080p_1920x1080=YouTube 1080p (1920x1080)",
        1920, 1080},
};

const char* const kProjFillStyles[] = {"/Dialogs/ProjectSettings/FillStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/FillStyleMenu/None=None",
    "/Dialogs/ProjectSettings/FillStyleMenu/Background=Background",
    "/Dialogs/ProjectSettings/FillStyleMenu/BackTransparent=Back Transparent",
    "/Dialogs/ProjectSettings/FillStyleMenu/Crayon=Crayon",
    "/Dialogs/ProjectSettings/FillStyleMenu/Hatched=Hatched",
    "/Dialogs/ProjectSettings/FillStyleMenu/Pen=Pen"};
const char* const kProjLineStyles[] = {"/Dialogs/ProjectSettings/StrokeStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/None=None",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/BasicBlack=Basic Black",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Sketchy=Sketchy",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Crayon=Crayon",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Pen=Pen",
    "/Dialogs/ProjectSettings/StrokeStyleMenu/Chalk=Chalk"};
const char* const kProjLayerStyles[] = {"/Dialogs/ProjectSettings/LayerStyleMenu/Normal=Normal",
    "/Dialogs/ProjectSettings/LayerStyleMenu/HeavyOutline=Heavy Outline",
    "/Dialogs/ProjectSettings/LayerStyleMenu/Cutout=Cutout"};
const char* const kProjStereoModes[] = {"/Dialogs/ProjectSettings/StereoMenu/None=None",
    "/Dialogs/ProjectSettings/StereoMenu/RedBlueAnaglyph=Red/Blue Anaglyph",
    "/Dialogs/ProjectSettings/StereoMenu/SideBySide=Side By Side (YouTube friendly)",
    "/Dialogs/ProjectSettings/StereoMenu/Crosseyed=Cross-eyed"};

// Halves away from zero.
int32_t ProjRound(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

template <size_t N>
VD_PopupMenu* ProjStyleMenu(const char* title, const char* const (&labels)[N], int32_t width)
{
	auto* menu = new VD_Menu(title);
	for (size_t i = 0; i < N; i++)
		menu->AddItem(Localize(labels[i]), 0, ProjDlog::kRenderStyleFirst + int32_t(i));
	auto* popup = new VD_PopupMenu(width, true, kProjFollow);
	popup->SetMenu(menu);
	return popup;
}

VD_TextControl* ProjField(int32_t message, int32_t kind)
{
	return new VD_TextControl(kProjFieldWidth, "", message, kind, kProjFollow);
}

// A label and its field side by side.
void ProjRow(VD_LayoutView* layout, const char* label, VD_View* field)
{
	layout->PushH(VD_View::ALIGN_RIGHT, kProjSpacing);
	layout->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_CENTER, 0);
	layout->AddChild(field, VD_View::ALIGN_CENTER, 0);
	layout->Pop();
}

int32_t ProjTextWidth(const char* text)
{
	VD_Font* font = WidgetFont();
	return font != nullptr ? font->StringWidth(text) : 0;
}

} // namespace

const ProjDlog::Preset& ProjDlog::PresetAt(int32_t row)
{
	return kProjPresets[std::clamp(row, 0, kPresetCount - 1)];
}

int32_t ProjDlog::PresetRowFor(int32_t width, int32_t height)
{
	for (int32_t row = 0; row < kPresetCount; row++) {
		if (kProjPresets[row].width == width && kProjPresets[row].height == height)
			return row;
	}
	return 0;
}

VD_Path ProjDlog::StylePreviewPath()
{
	constexpr char kEnding[] = "KovoFiles/StylePreview.kovo";
	VD_Path path = KovoModelState::Instance().editableFilesDir;
	if (!path.IsEmpty()) {
		path.Append("Custom App Resources");
		path.Append(kEnding);
		if (path.IsFile())
			return path;
	}
	path = GetApplicationFolder();
	path.Append("Resources");
	path.Append(kEnding);
	return path;
}

ProjDlog::ProjDlog(KovoDoc* document, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/ProjectSettings/Title=Project Settings"), parent)
    , fDoc(document)
{
	SetWindowName("ProjDlog");
	_BuildControls();
	_LoadStylePreview();
	if (fDoc == nullptr)
		return;
	// A full stack ignores the push: the dialog then owns no snapshot and must not pop one.
	const int32_t depth = fDoc->TempStateDepth();
	fDoc->PushTempState(fDoc->CurrentLayer());
	fSnapshotPushed = fDoc->TempStateDepth() > depth;
	fSavedDofEnabled
	    = fDoc->GetDepthOfField(fSavedFocusDistance, fSavedFocusRange, fSavedFocusBlur);
}

ProjDlog::~ProjDlog()
{
	// A run that ended without OK or Cancel leaves the document as it was.
	if (fSnapshotPushed && fDoc != nullptr)
		fDoc->RestoreTempState(false);
	if (fStylePreview != nullptr)
		fStylePreview->SetLayer(nullptr, nullptr);
	fStyleDocument.reset();
}

void ProjDlog::_BuildControls()
{
	auto* layout = new VD_LayoutView(kProjVertical, kProjSpacing, VD_Point(8, 8), kProjFollow);
	layout->PushH(VD_View::ALIGN_TOP, kProjSpacing);

	// The first column: dimensions, background colour and depth of field.
	layout->PushV(VD_View::ALIGN_TOP, kProjSpacing);
	{
		auto* box = new VD_Box(Localize("/Dialogs/ProjectSettings/Dimensions=Dimensions"));
		auto* column = new VD_LayoutView(kProjVertical, 4, VD_Point(8, 8), kProjFollow);
		auto* presets = new VD_Menu(Localize("/Dialogs/ProjectSettings/Presets=Presets"));
		for (int32_t row = 0; row < kPresetCount; row++) {
			presets->AddItem(Localize(kProjPresets[row].label), 0, kPresetCustom + row);
			if (row == 0 || row == 4 || row == 9)
				presets->AddSeparator();
		}
		fPresets = new VD_PopupMenu(
		    ProjTextWidth(Localize(kProjPresets[4].label)) + 40, true, kProjFollow);
		fPresets->SetMenu(presets);
		column->AddChild(fPresets, VD_View::ALIGN_LEFT, 0);
		fConstrain = new VD_CheckBox(
		    Localize("/Dialogs/ProjectSettings/ConstrainProportions=Constrain proportions"), 0,
		    kProjFollow);
		fConstrain->SetValue(true, false, false);
		column->AddChild(fConstrain, VD_View::ALIGN_LEFT, 0);
		fWidth = ProjField(kWidthEdited, FIELD_UINT);
		fHeight = ProjField(kHeightEdited, FIELD_UINT);
		fFps = ProjField(0, FIELD_UFLOAT);
		fStart = ProjField(0, FIELD_UINT);
		fEnd = ProjField(0, FIELD_UINT);
		ProjRow(column, "/Dialogs/ProjectSettings/Width=Width", fWidth);
		ProjRow(column, "/Dialogs/ProjectSettings/Height=Height", fHeight);
		ProjRow(column, "/Dialogs/ProjectSettings/FrameRate=Frame rate", fFps);
		column->AddPadding(8);
		ProjRow(column, "/Dialogs/ProjectSettings/StartFrame=Start frame", fStart);
		ProjRow(column, "/Dialogs/ProjectSettings/EndFrame=End frame", fEnd);
		box->AddChild(column);
		layout->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box
		    = new VD_Box(Localize("/Dialogs/ProjectSettings/BackgroundColor=Background Color"));
		fBackColor = new VD_ColorSwatch(rgb_color {0, 0, 0, 255}, kBackColorChanged, false);
		box->AddChild(fBackColor);
		layout->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	{
		auto* box = new VD_Box(Localize("/Dialogs/ProjectSettings/DepthOfField=Depth of Field"));
		auto* column = new VD_LayoutView(kProjVertical, 4, VD_Point(8, 8), kProjFollow);
		fDofEnabled = new VD_CheckBox(Localize("/Dialogs/ProjectSettings/Enabled=Enabled"),
		    kDepthOfFieldToggled, kProjFollow);
		column->AddChild(fDofEnabled, VD_View::ALIGN_LEFT, 0);
		fFocusDistance = ProjField(kFocusEdited, FIELD_UFLOAT);
		fFocusRange = ProjField(kFocusEdited, FIELD_UFLOAT);
		fBlur = ProjField(kFocusEdited, FIELD_UFLOAT);
		ProjRow(column, "/Dialogs/ProjectSettings/FocusDistance=Focus distance", fFocusDistance);
		ProjRow(column, "/Dialogs/ProjectSettings/FocusRange=Focus range", fFocusRange);
		ProjRow(column, "/Dialogs/ProjectSettings/MaxBlurRadius=Max blur radius", fBlur);
		box->AddChild(column);
		layout->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	layout->Pop();

	// The second column: render style with its preview, sorting, quality and stereo.
	layout->PushV(VD_View::ALIGN_TOP, kProjSpacing);
	{
		auto* box = new VD_Box(Localize("/Dialogs/ProjectSettings/RenderStyle=Render Style"));
		auto* column = new VD_LayoutView(kProjVertical, 4, VD_Point(8, 8), kProjFollow);
		fFillStyle = ProjStyleMenu("Fill Style", kProjFillStyles, kProjStyleMenuWidth);
		fLineStyle = ProjStyleMenu("Stroke Style", kProjLineStyles, kProjStyleMenuWidth);
		fLayerStyle = ProjStyleMenu("Layer Style", kProjLayerStyles, kProjStyleMenuWidth);
		ProjRow(column, "/Dialogs/ProjectSettings/FillStyle=Fill style", fFillStyle);
		ProjRow(column, "/Dialogs/ProjectSettings/StrokeStyle=Stroke style", fLineStyle);
		ProjRow(column, "/Dialogs/ProjectSettings/LayerStyle=Layer style", fLayerStyle);
		fMinimizeRandomness = new VD_CheckBox(
		    Localize("/Dialogs/ProjectSettings/MinimizeFrameToFrameRandomness=Minimize "
		             "frame-to-frame randomness"),
		    0, kProjFollow);
		column->AddChild(fMinimizeRandomness, VD_View::ALIGN_LEFT, 0);
		fStylePreview = new LayerPreview(true, 0, true);
		fStylePreview->SetSize(kPreviewSize, kPreviewSize);
		column->AddChild(fStylePreview, VD_View::ALIGN_CENTER, 0);
		box->AddChild(column);
		layout->AddChild(box, VD_View::ALIGN_FILL, 0);
	}
	fDepthSort
	    = new VD_CheckBox(Localize("/Dialogs/ProjectSettings/SortByDepth=Sort layers by depth"),
	        kDepthSortToggled, kProjFollow);
	layout->AddChild(fDepthSort, VD_View::ALIGN_LEFT, 0);
	fDistanceSort = new VD_CheckBox(
	    Localize("/Dialogs/ProjectSettings/SortByDistance=Sort by true distance"), 0, kProjFollow);
	layout->AddChild(fDistanceSort, VD_View::ALIGN_LEFT, 0);
	fAntialiasing = new VD_CheckBox(
	    Localize("/Dialogs/ProjectSettings/Antialiasing=Antialiasing"), 0, kProjFollow);
	layout->AddChild(fAntialiasing, VD_View::ALIGN_LEFT, 0);
	fNoise = ProjField(0, FIELD_UINT);
	fPixelation = ProjField(0, FIELD_UINT);
	ProjRow(layout, "/Dialogs/ProjectSettings/NoiseGrain=Noise grain", fNoise);
	ProjRow(layout, "/Dialogs/ProjectSettings/Pixelation=Pixelation", fPixelation);
	{
		auto* stereo = new VD_Menu(Localize("/Dialogs/ProjectSettings/StereoMode=StereoMode"));
		for (size_t i = 0; i < std::size(kProjStereoModes); i++)
			stereo->AddItem(Localize(kProjStereoModes[i]), 0, kStereoNone + int32_t(i));
		fStereo = new VD_PopupMenu(
		    ProjTextWidth(Localize(kProjStereoModes[1])) + 40, true, kProjFollow);
		fStereo->SetMenu(stereo);
		fSeparation = ProjField(0, FIELD_UFLOAT);
		ProjRow(layout, "/Dialogs/ProjectSettings/StereoRendering=Stereo rendering:", fStereo);
		ProjRow(layout, "/Dialogs/ProjectSettings/EyeSeparation=Eye separation:", fSeparation);
	}
	layout->Pop();
	layout->Pop();

	layout->PushH(VD_View::ALIGN_FILL, kProjSpacing);
	layout->AddChild(
	    new VD_Button(Localize("/Dialogs/ProjectSettings/SaveDefaults=Save As Defaults"),
	        kSaveDefaults, 0, false),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_Button(Localize("/Dialogs/ProjectSettings/RestoreDefaults=Restore Defaults"),
	        kRestoreDefaults, 0, false),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddPadding(24);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kProjButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kProjButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fWidth);
	AddView(layout);
}

void ProjDlog::_LoadStylePreview()
{
	const VD_Path path = StylePreviewPath();
	{
		VD_FileStream probe;
		if (path.IsEmpty() || probe.Open(path.Buffer(), "rb") != 0)
			return;
		(void)probe.Close();
	}
	auto document = std::make_unique<KovoDoc>();
	if (!document->LoadFromFile(path.Buffer(), true, false, nullptr) || document->LoadFailed())
		return;
	fStyleDocument = std::move(document);
	fStylePreview->fDocument = fStyleDocument.get();
	fStylePreview->fLayer = fStyleDocument->CountLayers() > 0 ? fStyleDocument->Layer(0) : nullptr;
	fStylePreview->UpdateScreen();
}

void ProjDlog::UpdateValues(bool store)
{
	if (fDoc == nullptr)
		return;
	if (!store) {
		if (fDoc->Width() >= 1 && fDoc->Height() >= 1)
			fAspect = float(fDoc->Width()) / float(fDoc->Height());
		_Check(fPresets, kPresetCustom + PresetRowFor(fDoc->Width(), fDoc->Height()));
		fWidth->SetValue(fDoc->Width(), true, false);
		fHeight->SetValue(fDoc->Height(), true, false);
		fFps->SetValue(fDoc->Fps(), true, false);
		fStart->SetValue(fDoc->StartFrame(), true, false);
		fEnd->SetValue(fDoc->RawEndFrame(), true, false);
		rgb_color back = fDoc->BackCol();
		back.a = 255;
		fBackColor->SetValue(back, true, false);
		float distance = 0.0f;
		float range = 0.0f;
		float blur = 0.0f;
		const bool dof = fDoc->GetDepthOfField(distance, range, blur);
		fDofEnabled->SetValue(dof, true, false);
		fFocusDistance->SetValue(distance, true, false);
		fFocusRange->SetValue(range, true, false);
		fBlur->SetValue(blur * float(fDoc->Height()), true, false);
		fDepthSort->SetValue(fDoc->IsDepthSortOn(), true, false);
		fDistanceSort->SetValue(fDoc->IsDistanceSortOn(), true, false);
		fDistanceSort->Enable(fDepthSort->Value());
		fAntialiasing->SetValue(fDoc->Antialiasing(), true, false);
		fNoise->SetValue(fDoc->NoiseGrain(), true, false);
		fPixelation->SetValue(fDoc->Pixelation(), true, false);
		if (const KovoRenderStyle* style = fDoc->GlobalRenderStyle()) {
			_Check(fFillStyle, kRenderStyleFirst + style->fFillStyle);
			_Check(fLineStyle, kRenderStyleFirst + style->fLineStyle);
			_Check(fLayerStyle, kRenderStyleFirst + style->fLayerStyle);
			fMinimizeRandomness->SetValue(style->fMinimizeRandomness, true, false);
		}
		if (fStyleDocument != nullptr) {
			_CopyStylesToPreview();
			fStyleDocument->SetBackCol(fBackColor->Value());
			fStylePreview->UpdateScreen();
		}
		if (fDoc->StereoMode() != 0 && fDoc->StereoSeparation() > 0.0f) {
			_Check(fStereo, kStereoNone + fDoc->StereoMode());
			fSeparation->Enable(true);
			fSeparation->SetValue(fDoc->StereoSeparation(), true, false);
		} else {
			_Check(fStereo, kStereoNone);
			fSeparation->Enable(false);
			fSeparation->SetValue("", true, false);
		}
		_SendToSelf(kDepthOfFieldToggled);
		fWidth->SelectAllAndFocus();
		return;
	}

	// An edit in progress ends first, so its text counts.
	SetFocusView(nullptr);
	// Without a snapshot of its own the dialog records an ordinary undo step now.
	if (!fSnapshotPushed)
		fDoc->PrepUndo(fDoc->CurrentLayer());
	fDoc->SetDimensions(fWidth->IntValue(), fHeight->IntValue());
	fDoc->SetFps(fFps->FloatValue());
	fDoc->SetStartFrame(fStart->IntValue());
	fDoc->SetEndFrame(fEnd->IntValue());
	const float height = fHeight->FloatValue();
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	(void)fDoc->GetDepthOfField(distance, range, blur);
	if (height >= 1.0f)
		blur = fBlur->FloatValue() / height;
	fDoc->SetDepthOfField(
	    fDofEnabled->Value(), fFocusDistance->FloatValue(), fFocusRange->FloatValue(), blur);
	if (KovoRenderStyle* style = fDoc->GlobalRenderStyle()) {
		style->fFillStyle = _CheckedValue(fFillStyle, kRenderStyleFirst, style->fFillStyle);
		style->fLineStyle = _CheckedValue(fLineStyle, kRenderStyleFirst, style->fLineStyle);
		style->fLayerStyle = _CheckedValue(fLayerStyle, kRenderStyleFirst, style->fLayerStyle);
		style->fMinimizeRandomness = fMinimizeRandomness->Value();
	}
	fDoc->SetBackCol(fBackColor->Value());
	fDoc->SetAntialiasing(fAntialiasing->Value());
	fDoc->SetNoiseGrain(fNoise->IntValue());
	fDoc->SetPixelation(std::clamp(fPixelation->IntValue(), 0, kProjMaxPixelation));
	fDoc->SetDepthSortOn(fDepthSort->Value());
	fDoc->RebuildSortedLayers();
	fDoc->SetDistanceSortOn(fDistanceSort->Value());
	fDoc->RebuildSortedLayers();
	const int32_t stereo = _CheckedValue(fStereo, kStereoNone, 0);
	fDoc->SetStereoMode(stereo);
	fDoc->SetStereoSeparation(stereo > 0 ? fSeparation->FloatValue() : -1.0f);
	fDoc->MarkModified();
}

bool ProjDlog::OnValidate()
{
	bool valid = true;
	valid &= Validate(fWidth, kProjMinSize, kProjMaxSize);
	valid &= Validate(fHeight, kProjMinSize, kProjMaxSize);
	valid &= Validate(fStart, 0, kProjMaxFrame);
	if (fEnd->IntValue() != 0)
		valid &= Validate(fEnd, fStart->IntValue(), kProjMaxFrame);
	valid &= Validate(fFps, kProjMinFps, kProjMaxFps);
	valid &= Validate(fBlur, 0.0f, kProjMaxBlur);
	valid &= Validate(fNoise, 0, kProjMaxNoise);
	valid &= Validate(fPixelation, 0, kProjMaxPixelation);
	if (fPixelation->IntValue() == 1) {
		fPixelation->SetValue(0, true, true);
		valid = false;
	}
	if (!valid) {
		(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1,
		    Localize("/Dialogs/ProjectSettings/SomeSettingsWereInvalid=Some settings you entered "
		             "were outside the valid range."),
		    Localize("/Dialogs/ProjectSettings/TheseSettingsModifiedToFitInRange=These settings "
		             "have been modified to fit within the accepted range."),
		    nullptr, Localize("/Strings/OK=OK"));
	}
	return valid;
}

void ProjDlog::Ended(int32_t result)
{
	if (fDoc != nullptr && result == MSG_OK) {
		fDoc->MarkModified();
		if (fSnapshotPushed)
			fDoc->CommitTempState();
		fSnapshotPushed = false;
	} else if (fDoc != nullptr && result == MSG_CANCEL && fSnapshotPushed) {
		fDoc->RestoreTempState(false);
		fSnapshotPushed = false;
		// The live preview changed them after the snapshot was taken.
		fDoc->SetDepthOfField(
		    fSavedDofEnabled, fSavedFocusDistance, fSavedFocusRange, fSavedFocusBlur);
	}
	_SendToWindow(kProjRedrawAll);
	VD_Dialog::Ended(result);
}

void ProjDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	const int32_t what = message->fWhat;
	if (what > kPresetCustom && what <= kPresetLast) {
		const Preset& preset = kProjPresets[what - kPresetCustom];
		fWidth->SetValue(preset.width, true, false);
		fHeight->SetValue(preset.height, true, false);
		fAspect = float(preset.width) / float(preset.height);
		return;
	}
	if (what == kPresetCustom)
		return;
	if (what >= kRenderStyleFirst && what <= kRenderStyleLast) {
		if (fStyleDocument != nullptr) {
			_CopyStylesToPreview();
			fStylePreview->UpdateScreen();
		}
		return;
	}
	switch (what) {
	case kWidthEdited:
	case kHeightEdited: {
		const int32_t width = fWidth->IntValue();
		const int32_t height = fHeight->IntValue();
		if (fConstrain->Value()) {
			// The aspect stays finite and above 0: a size below 1 never replaces it.
			if (what == kWidthEdited)
				fHeight->SetValue(ProjRound(float(width) / fAspect), true, false);
			else
				fWidth->SetValue(ProjRound(float(height) * fAspect), true, false);
		} else if (width >= 1 && height >= 1) {
			fAspect = float(width) / float(height);
		}
		_CheckPresetOfFields();
		return;
	}
	case kBackColorChanged:
		if (fStyleDocument != nullptr) {
			fStyleDocument->SetBackCol(fBackColor->Value());
			fStylePreview->UpdateScreen();
		}
		return;
	case kDepthOfFieldToggled: {
		const bool on = fDofEnabled->Value();
		fFocusDistance->Enable(on);
		fFocusRange->Enable(on);
		fBlur->Enable(on);
		_SendToSelf(kFocusEdited);
		return;
	}
	case kDepthSortToggled:
		fDistanceSort->Enable(fDepthSort->Value());
		return;
	case kFocusEdited:
		_WriteLiveDepthOfField();
		return;
	case kStereoNone:
		fSeparation->Enable(false);
		fSeparation->SetValue("", true, false);
		return;
	case kStereoNone + 1:
	case kStereoNone + 2:
	case kStereoLast:
		fSeparation->Enable(true);
		fSeparation->SetValue(kProposedSeparation, true, false);
		return;
	case kSaveDefaults:
		_SaveDefaults();
		return;
	case kRestoreDefaults:
		_RestoreDefaults();
		return;
	default:
		VD_Dialog::HandleMessage(message);
		return;
	}
}

void ProjDlog::_CheckPresetOfFields()
{
	_Check(fPresets, kPresetCustom + PresetRowFor(fWidth->IntValue(), fHeight->IntValue()));
}

void ProjDlog::_WriteLiveDepthOfField()
{
	// Without a snapshot of its own the dialog changes the document only on OK.
	if (fDoc == nullptr || !fSnapshotPushed)
		return;
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	(void)fDoc->GetDepthOfField(distance, range, blur);
	const float height = fHeight->FloatValue();
	if (height >= 1.0f)
		blur = fBlur->FloatValue() / height;
	fDoc->SetDepthOfField(
	    fDofEnabled->Value(), fFocusDistance->FloatValue(), fFocusRange->FloatValue(), blur);
	_SendToWindow(kProjRedrawAll);
}

void ProjDlog::_CopyStylesToPreview()
{
	KovoRenderStyle* style = fStyleDocument->GlobalRenderStyle();
	if (style == nullptr)
		return;
	style->fFillStyle = _CheckedValue(fFillStyle, kRenderStyleFirst, style->fFillStyle);
	style->fLineStyle = _CheckedValue(fLineStyle, kRenderStyleFirst, style->fLineStyle);
	style->fLayerStyle = _CheckedValue(fLayerStyle, kRenderStyleFirst, style->fLayerStyle);
}

void ProjDlog::_SaveDefaults()
{
	// Out-of-range fields are corrected (with the alert) before they are stored.
	(void)OnValidate();
	KovoModelState& state = KovoModelState::Instance();
	state.projWidth = fWidth->IntValue();
	state.projHeight = fHeight->IntValue();
	state.projFps = fFps->FloatValue();
	state.projStart = fStart->IntValue();
	state.projEnd = fEnd->IntValue();
	state.projBackColor = fBackColor->Value();
	state.projDofEnabled = fDofEnabled->Value();
	state.projDofDistance = fFocusDistance->FloatValue();
	state.projDofRange = fFocusRange->FloatValue();
	if (state.projHeight >= 1)
		state.projDofBlur = fBlur->FloatValue() / float(state.projHeight);
	state.projAntialiasing = fAntialiasing->Value();
	state.projNoise = fNoise->IntValue();
	state.projPixelation = fPixelation->IntValue();
	state.projDepthSort = fDepthSort->Value();
	state.projDistanceSort = fDistanceSort->Value();
	state.projRenderStyleFill = _CheckedValue(fFillStyle, kRenderStyleFirst, 0);
	state.projRenderStyleLine = _CheckedValue(fLineStyle, kRenderStyleFirst, 0);
	state.projRenderStyleLayer = _CheckedValue(fLayerStyle, kRenderStyleFirst, 0);
}

void ProjDlog::_RestoreDefaults()
{
	KovoModelState& state = KovoModelState::Instance();
	state.projWidth = kProjFactoryWidth;
	state.projHeight = kProjFactoryHeight;
	state.projFps = kProjFactoryFps;
	state.projStart = kProjFactoryStart;
	state.projEnd = kProjFactoryEnd;
	state.projBackColor = kProjFactoryBack;
	state.projDofEnabled = false;
	state.projDofDistance = kProjFactoryFocusDistance;
	state.projDofRange = kProjFactoryFocusRange;
	state.projDofBlur = kProjFactoryBlurPixels / float(kProjFactoryHeight);
	state.projEnable3D = true;
	state.projDepthSort = false;
	state.projDistanceSort = false;
	state.projNoise = 0;
	state.projPixelation = 0;
	state.projRenderStyleFill = 0;
	state.projRenderStyleLine = 0;
	state.projRenderStyleLayer = 0;

	fWidth->SetValue(kProjFactoryWidth, true, false);
	fHeight->SetValue(kProjFactoryHeight, true, false);
	fFps->SetValue(kProjFactoryFps, true, false);
	fStart->SetValue(kProjFactoryStart, true, false);
	fEnd->SetValue(kProjFactoryEnd, true, false);
	fBackColor->SetValue(kProjFactoryBack, true, false);
	fDofEnabled->SetValue(false, true, false);
	fFocusDistance->SetValue(kProjFactoryFocusDistance, true, false);
	fFocusRange->SetValue(kProjFactoryFocusRange, true, false);
	fBlur->SetValue(kProjFactoryBlurPixels, true, false);
	fDepthSort->SetValue(false, true, false);
	fDistanceSort->SetValue(false, true, false);
	fAntialiasing->SetValue(bool(state.projAntialiasing), true, false);
	fNoise->SetValue(0, true, false);
	fPixelation->SetValue(0, true, false);
	_Check(fStereo, kStereoNone);
	fSeparation->Enable(false);
	fSeparation->SetValue("", true, false);
	_Check(fFillStyle, kRenderStyleFirst);
	_Check(fLineStyle, kRenderStyleFirst);
	_Check(fLayerStyle, kRenderStyleFirst);
	fAspect = float(kProjFactoryWidth) / float(kProjFactoryHeight);
	_SendToSelf(kDepthOfFieldToggled);
	_SendToSelf(kDepthSortToggled);
	_SendToSelf(kWidthEdited);
}

void ProjDlog::_SendToSelf(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void ProjDlog::_SendToWindow(int32_t code)
{
	VD_Message message(code);
	if (VD_Wnd* window = Window())
		window->HandleMessage(&message);
	else if (VD_Wnd* owner = Owner())
		owner->HandleMessage(&message);
}

int32_t ProjDlog::_CheckedValue(const VD_PopupMenu* menu, int32_t first, int32_t fallback)
{
	const int32_t message = menu->Menu()->FirstCheckedMsg();
	return message >= first ? message - first : fallback;
}

void ProjDlog::_Check(VD_PopupMenu* menu, int32_t message)
{
	menu->Menu()->UncheckAll();
	menu->Menu()->SetChecked(message, true);
	menu->Redraw(true);
}

void RunProjectSettings(KovoWnd& window)
{
	KovoDoc* document = window.CurrentDocument();
	if (document == nullptr)
		return;
	const int32_t result = MainLayer::RunDialog(new ProjDlog(document, &window));
	// The document may have gone while the dialog ran.
	if (result == VD_Dialog::MSG_OK && window.CurrentDocument() == document)
		window.UpdatePanels(true);
	window.SendMessage(kProjRedrawAll);
	window.SendMessage(kProjPanelsUpdate);
	window.SendMessage(kProjMainLayerUpdate);
}
