#include "mainlayer/displaypopup.h"

#include "application/appprefs.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_divider.h"

namespace {

constexpr uint32_t kTransparency = 0x80;
// The main window redraws the views and updates the panels and controls.
constexpr int32_t kRefreshAll = 1003;

struct BoxDef {
	const char* label;
	uint32_t bit;
};
constexpr BoxDef kBoxes[DisplayPopup::kBoxCount] = {
    {"/Popups/DisplayQuality/Paths=Paths", 0x2},
    {"/Popups/DisplayQuality/Fills=Fills", 0x4},
    {"/Popups/DisplayQuality/Strokes=Strokes", 0x8},
    {"/Popups/DisplayQuality/ShapeEffects=Shape effects", 0x400},
    {"/Popups/DisplayQuality/Images=Images", 0x10},
    {"/Popups/DisplayQuality/SmoothImages=Smooth images", 0x20},
    {"/Popups/DisplayQuality/Masking=Masking", 0x40},
    {"/Popups/DisplayQuality/Transparency=Transparency", kTransparency},
    {"/Popups/DisplayQuality/Brushes=Brushes", 0x200},
    {"/Popups/DisplayQuality/Labels=Labels", 0x800},
    {"/Popups/DisplayQuality/FadeUnselectedLayers=Fade unselected layers", 0x1000},
    {"/Popups/DisplayQuality/Antialiasing=Antialiasing", 0x100},
};

struct PresetDef {
	const char* label;
	uint32_t flags;
};
// Paths; Low adds fills and images; Medium is paths, fills, strokes, smooth images and masking;
// High adds transparency, brushes and shape effects; Preview is High without paths.
constexpr PresetDef kPresets[] = {
    {"/Popups/DisplayQuality/Wireframe=Wireframe", 0x2},
    {"/Popups/DisplayQuality/Low=Low", 0x16},
    {"/Popups/DisplayQuality/Medium=Medium", 0x6E},
    {"/Popups/DisplayQuality/High=High", 0x6EE},
    {"/Popups/DisplayQuality/Preview=Preview", 0x6EC},
};

} // namespace

DisplayPopup::DisplayPopup(MainLayer* mainLayer)
    : VD_Dialog(Localize("/Popups/DisplayQuality/Title=Display Quality"), nullptr)
    , fMainLayer(mainLayer)
{
	auto* row = new VD_LayoutView(0, 8, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	row->SetAlignment(VD_View::ALIGN_FILL);
	row->PushV(VD_View::ALIGN_FILL, 8);
	for (int32_t i = 0; i < int32_t(std::size(kPresets)); i++)
		row->AddChild(new VD_Button(Localize(kPresets[i].label), kWireframe + i, 0, false),
		    VD_View::ALIGN_FILL, 0);
	row->Pop();
	auto* box = new VD_Box(Localize("/Popups/DisplayQuality/Details=Details:"));
	auto* column = new VD_LayoutView(1, 0, VD_Point(8, 8), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	for (int32_t i = 0; i < kBoxCount; i++) {
		fBoxes[size_t(i)] = new VD_CheckBox(
		    Localize(kBoxes[i].label), kBoxChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		column->AddChild(fBoxes[size_t(i)], VD_View::ALIGN_LEFT, 0);
	}
	column->AddChild(new VD_Divider(false), VD_View::ALIGN_FILL, 0);
	fGPUBox = new VD_CheckBox(Localize("/Popups/DisplayQuality/GPUAcceleration=GPU acceleration"),
	    kBoxChanged, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	column->AddChild(fGPUBox, VD_View::ALIGN_LEFT, 0);
	box->AddChild(column);
	row->AddChild(box, VD_View::ALIGN_FILL, 0);
	AddView(row);
	row->Layout();
	const VD_Point size = row->PreferredSize();
	row->SetSize(size.x, size.y);
	row->Layout();
	SetSize(size.x, size.y);
}

DisplayPopup::~DisplayPopup() = default;

uint32_t DisplayPopup::PresetFlags(int32_t message)
{
	const int32_t index = message - kWireframe;
	return index >= 0 && index < int32_t(std::size(kPresets)) ? kPresets[index].flags : 0;
}

uint32_t DisplayPopup::BoxBit(int32_t index)
{
	return index >= 0 && index < kBoxCount ? kBoxes[index].bit : 0;
}

VD_CheckBox* DisplayPopup::Box(int32_t index) const
{
	return index >= 0 && index < kBoxCount ? fBoxes[size_t(index)] : nullptr;
}

void DisplayPopup::UpdateValues(bool store)
{
	if (store)
		return;
	const uint32_t flags = fMainLayer != nullptr ? fMainLayer->ViewQualityFlags()
	                                             : KovoModelState::Instance().displayQualityFlags;
	for (int32_t i = 0; i < kBoxCount; i++)
		fBoxes[size_t(i)]->SetValue((flags & kBoxes[i].bit) != 0, true, true);
	const AppPreferences& prefs = AppPrefs();
	VD_CheckBox* transparency = fBoxes[7];
	// GPU drawing always shows transparency.
	if (prefs.openGLEnabled) {
		transparency->Enable(false);
		transparency->SetValue(true, true, true);
	} else {
		transparency->Enable(true);
		transparency->SetValue((flags & kTransparency) != 0, true, true);
	}
	fGPUBox->SetValue(prefs.openGLEnabled, true, true);
	fGPUBox->Enable(!prefs.disableAllOpenGL);
}

uint32_t DisplayPopup::_BoxFlags() const
{
	uint32_t flags = 0;
	for (int32_t i = 0; i < kBoxCount; i++) {
		if (fBoxes[size_t(i)]->Value())
			flags |= kBoxes[i].bit;
	}
	return flags;
}

void DisplayPopup::_Apply(uint32_t flags)
{
	KovoModelState::Instance().displayQualityFlags &= ~1u;
	fLastFlags = flags;
	if (fMainLayer != nullptr)
		fMainLayer->SetViewQualityFlags(flags);
}

void DisplayPopup::HandleMessage(VD_Message* message)
{
	if (message == nullptr)
		return;
	const int32_t code = message->fWhat;
	if (code >= kWireframe && code <= kPreview) {
		_Apply(PresetFlags(code));
		UpdateValues(false);
		if (fMainLayer != nullptr)
			fMainLayer->SendMessage(kRefreshAll);
		return;
	}
	if (code == kBoxChanged) {
		_Apply(_BoxFlags());
		AppPreferences& prefs = AppPrefs();
		if (prefs.openGLEnabled != fGPUBox->Value()) {
			prefs.openGLEnabled = fGPUBox->Value();
			UpdateValues(false);
		}
		if (fMainLayer != nullptr)
			fMainLayer->SendMessage(kRefreshAll);
		return;
	}
	if (code == MSG_CANCEL)
		ClosePopup();
	VD_Dialog::HandleMessage(message);
}
