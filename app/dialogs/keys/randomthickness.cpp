#include "dialogs/keys/randomthickness.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kRandomThicknessFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kRandomThicknessButtonWidth = 64;
constexpr int32_t kRandomThicknessRedrawAll = 1001;
constexpr float kRandomThicknessMinimumLimit = 9900.0f;
constexpr float kRandomThicknessMaximumLimit = 10000.0f;
constexpr float kRandomThicknessEpsilon = 0.000001f;

// For the rest of the run, not kept in the preferences.
float sRandomThicknessMinimum = 0.5f;
float sRandomThicknessMaximum = 2.0f;
RandomThickness::SeedClock sRandomThicknessClock = nullptr;

uint32_t RandomThicknessSeed()
{
	if (sRandomThicknessClock != nullptr)
		return sRandomThicknessClock();
	return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

VD_TextControl* RandomThicknessField()
{
	auto* field = new VD_TextControl(
	    48, "000.00", RandomThickness::kFieldEdited, FIELD_UFLOAT, kRandomThicknessFollow);
	field->SetWheelInc(1.0f);
	field->SetConstantMessages(true);
	return field;
}

} // namespace

RandomThickness::RandomThickness(KovoDoc* document, VD_Wnd* parent, KovoLayer* drawingLayer)
    : VD_Dialog(Localize("/Dialogs/RandomLineWidth/Title=Random Line Width"), parent)
    , fDoc(document)
    , fDrawingLayer(drawingLayer)
{
	SetWindowName("RandomThicknessDlog");
	if (fDrawingLayer == nullptr && fDoc != nullptr) {
		fDrawingLayer = fDoc->GetDrawingLayer();
		// A frame-by-frame switch layer is drawn on through its active child.
		auto* switchLayer = dynamic_cast<SwitchLayer*>(fDrawingLayer);
		if (switchLayer != nullptr && switchLayer->IsFBFLayer()) {
			if (KovoLayer* child = switchLayer->ActiveChildAt(fDoc->CurFrame()))
				fDrawingLayer = child;
		}
	}
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kRandomThicknessFollow);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/RandomLineWidth/MinimumPercent=Minimum percent")),
	    VD_View::ALIGN_LEFT, 0);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/RandomLineWidth/MaximumPercent=Maximum percent")),
	    VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fMinimum = RandomThicknessField();
	fMaximum = RandomThicknessField();
	layout->AddChild(fMinimum, VD_View::ALIGN_LEFT, 0);
	layout->AddChild(fMaximum, VD_View::ALIGN_LEFT, 0);
	layout->Pop();
	layout->Pop();
	layout->AddChild(new VD_Button(Localize("/Dialogs/RandomLineWidth/Randomize=Randomize"),
	                     kRandomize, 0, false),
	    VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kRandomThicknessButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kRandomThicknessButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	SetInitialFocus(fMinimum);
	AddView(layout);
	if (fDoc != nullptr) {
		// A full snapshot stack ignores the push: then nothing may be previewed, since Cancel
		// would have nothing of ours to restore.
		const int32_t depth = fDoc->TempStateDepth();
		fDoc->PushTempState(fDrawingLayer);
		fPushed = fDoc->TempStateDepth() > depth;
	}
	fSeed = RandomThicknessSeed();
}

RandomThickness::~RandomThickness()
{
	// Gone without an end: as Cancel.
	if (fPushed && fDoc != nullptr)
		fDoc->RestoreTempState(false);
}

float RandomThickness::RememberedMinimum()
{
	return sRandomThicknessMinimum;
}

float RandomThickness::RememberedMaximum()
{
	return sRandomThicknessMaximum;
}

void RandomThickness::SetSeedClock(SeedClock clock)
{
	sRandomThicknessClock = clock;
}

KovoLayer* RandomThickness::_Layer() const
{
	if (fDoc == nullptr || fDrawingLayer == nullptr || fDrawingLayer->LayerType() != LT_VECTOR)
		return nullptr;
	return fDrawingLayer;
}

void RandomThickness::_TellWindow(int32_t code)
{
	VD_Message message(code);
	if (VD_Wnd* window = Window())
		window->HandleMessage(&message);
	else if (VD_Wnd* owner = Owner())
		owner->HandleMessage(&message);
}

void RandomThickness::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat == kFieldEdited) {
		if (fPushed)
			UpdateValues(true);
		return;
	}
	if (message != nullptr && message->fWhat == kRandomize) {
		fSeed = RandomThicknessSeed();
		if (fPushed)
			UpdateValues(true);
		return;
	}
	VD_Dialog::HandleMessage(message);
}

void RandomThickness::UpdateValues(bool store)
{
	if (_Layer() == nullptr)
		return;
	if (!store) {
		fMinimum->SetValue(sRandomThicknessMinimum * 100.0f, false, false);
		fMaximum->SetValue(sRandomThicknessMaximum * 100.0f, false, false);
		fMinimum->SelectAllAndFocus();
		VD_Message edited(kFieldEdited);
		HandleMessage(&edited);
		return;
	}
	_Apply();
}

void RandomThickness::_Apply()
{
	KovoLayer* layer = _Layer();
	const float minimum = fMinimum->FloatValue() / 100.0f;
	const float maximum = fMaximum->FloatValue() / 100.0f;
	if (!std::isfinite(minimum) || !std::isfinite(maximum)
	    || std::fabs(minimum - maximum) < kRandomThicknessEpsilon)
		return;
	// Without a snapshot of our own the widths are applied once, at OK, as an undo step.
	if (!fPushed)
		fDoc->PrepUndo(layer);
	sRandomThicknessMinimum = minimum;
	sRandomThicknessMaximum = maximum;
	K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
	if (mesh != nullptr) {
		float left = 1000000.0f;
		float bottom = 1000000.0f;
		float right = -1000000.0f;
		float top = -1000000.0f;
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			const K_Point* point = mesh->Point(i);
			if (point == nullptr || !point->fSelected)
				continue;
			left = std::min(left, point->fPos.x);
			right = std::max(right, point->fPos.x);
			bottom = std::min(bottom, point->fPos.y);
			top = std::max(top, point->fPos.y);
		}
		if (right - left < kRandomThicknessEpsilon) {
			left -= 0.001f;
			right += 0.001f;
		}
		if (top - bottom < kRandomThicknessEpsilon) {
			bottom -= 0.001f;
			top += 0.001f;
		}
		SeedRand15(fSeed);
		const float z = float(Rand15()) / 32767.0f;
		const int32_t frame
		    = layer == fDoc->CurrentLayer() ? fDoc->CurFrame() + layer->TotalTimingOffset() : 0;
		for (int32_t i = 0; i < mesh->CountPoints(); i++) {
			K_Point* point = mesh->Point(i);
			if (point == nullptr || !point->fSelected)
				continue;
			const float u = (point->fPos.x - left) / (right - left);
			const float v = (point->fPos.y - bottom) / (top - bottom);
			const float n = NoiseVector3(VD_Vector3(u, v, z), 1.0f, 10.0f).x;
			const float width = std::clamp(
			    (maximum - minimum) / 2.0f * n + (maximum + minimum) / 2.0f, minimum, maximum);
			point->fWidth.SetCurValue(width);
			point->fWidth.SetValue(frame, width);
		}
	}
	fDoc->Refresh(fDoc->CurFrame(), true, false);
	_TellWindow(kRandomThicknessRedrawAll);
}

bool RandomThickness::OnValidate()
{
	const bool minimumPasses = Validate(fMinimum, 0.0f, kRandomThicknessMinimumLimit);
	const bool maximumPasses
	    = Validate(fMaximum, fMinimum->FloatValue(), kRandomThicknessMaximumLimit);
	return minimumPasses && maximumPasses;
}

void RandomThickness::Ended(int32_t result)
{
	if (fDoc != nullptr) {
		if (result == MSG_OK) {
			fDoc->MarkModified();
			if (fPushed)
				fDoc->CommitTempState();
		} else if (fPushed) {
			fDoc->RestoreTempState(false);
		}
		fPushed = false;
	}
	_TellWindow(kRandomThicknessRedrawAll);
	VD_Dialog::Ended(result);
}

VD_Dialog* RandomThickness::Make(const mainlayerdialog::Request& request)
{
	return new RandomThickness(request.document, request.window);
}

void RandomThickness::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kRandomLineWidth, &RandomThickness::Make);
}
