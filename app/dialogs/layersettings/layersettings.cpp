#include "dialogs/layersettings/layersettings.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "dialogs/text/textoptionsview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/text/textlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLayerDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLayerDlogButtonWidth = 64;
constexpr int32_t kLayerDlogRedrawAll = 1001;
constexpr int32_t kLayerDlogPanelsUpdate = 1006;
constexpr int32_t kLayerDlogStopPlayback = 1103;

using LayerDlogBuild = VD_View* (LayerDlog::*)();
using LayerDlogUpdate = void (LayerDlog::*)(bool, KovoLayer*, KovoLayer*);

// The pages this dialog builds; the others stay absent until their builders exist.
struct LayerDlogPageOps {
	LayerDlogBuild build;
	LayerDlogUpdate update;
};

const LayerDlogPageOps kLayerDlogPageOps[LayerDlog::kPageCount] = {
    {&LayerDlog::BuildGeneralTab, &LayerDlog::UpdateGeneralTab},
    {&LayerDlog::BuildShadowsTab, &LayerDlog::UpdateShadowsTab},
    {&LayerDlog::BuildMotionBlurTab, &LayerDlog::UpdateMotionBlurTab},
    {&LayerDlog::BuildMaskingTab, &LayerDlog::UpdateMaskingTab},
    {&LayerDlog::BuildVectorsTab, &LayerDlog::UpdateVectorsTab},
    {&LayerDlog::BuildDepthSortTab, &LayerDlog::UpdateDepthSortTab},
    {&LayerDlog::BuildBonesTab, &LayerDlog::UpdateBonesTab},
    {&LayerDlog::BuildImageTab, &LayerDlog::UpdateImageTab},
    {&LayerDlog::BuildSwitchTab, &LayerDlog::UpdateSwitchTab},
    {&LayerDlog::BuildParticlesTab, &LayerDlog::UpdateParticlesTab},
    {&LayerDlog::BuildNoteTab, &LayerDlog::UpdateNoteTab},
    {&LayerDlog::Build3DTab, &LayerDlog::Update3DTab},
    {&LayerDlog::BuildAudioTab, &LayerDlog::UpdateAudioTab},
    {&LayerDlog::BuildPhysicsTab, &LayerDlog::UpdatePhysicsTab},
    {&LayerDlog::BuildPatchTab, &LayerDlog::UpdatePatchTab},
    {&LayerDlog::BuildTextTab, &LayerDlog::UpdateTextTab},
};

// The group-like parent's mask mode; 0 at the top level.
int32_t LayerDlogParentMask(const KovoLayer* layer)
{
	const KovoLayer* parent = layer != nullptr ? layer->Parent() : nullptr;
	if (parent == nullptr || !parent->IsGroupType())
		return 0;
	return static_cast<const GroupLayer*>(parent)->GetGroupMask();
}

bool LayerDlogGroupOrBone(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type == LT_GROUP || type == LT_BONE;
}

bool LayerDlogSameText(const VD_String& a, const VD_String& b)
{
	return a.Length() == b.Length() && (a.Length() == 0 || strcmp(a.Buffer(), b.Buffer()) == 0);
}

} // namespace

const char* const LayerDlog::kPageLabels[kPageCount]
    = {"/Dialogs/LayerSettings/General=General", "/Dialogs/LayerSettings/Shadows=Shadows",
        "/Dialogs/LayerSettings/MotionBlur=Motion Blur", "/Dialogs/LayerSettings/Masking=Masking",
        "/Dialogs/LayerSettings/Vectors=Vectors", "/Dialogs/LayerSettings/DepthSort=Depth Sort",
        "/Dialogs/LayerSettings/Bones=Bones", "/Dialogs/LayerSettings/Image=Image",
        "/Dialogs/LayerSettings/Switch=Switch", "/Dialogs/LayerSettings/Particles=Particles",
        "/Dialogs/LayerSettings/Note=Note", "/Dialogs/LayerSettings/3D=3D Options",
        "/Dialogs/LayerSettings/Audio=Audio", "/Dialogs/LayerSettings/Physics=Physics",
        "/Dialogs/LayerSettings/Patch=Patch", "/Dialogs/LayerSettings/Text=Text"};

// #pragma mark - Change records

void LayerSettingsGroup::Remember()
{
	remembered = Values();
	if (shown)
		shown(remembered);
}

bool LayerSettingsGroup::Changed() const
{
	Values now;
	if (shown)
		shown(now);
	if (!LayerDlogSameText(now.text, remembered.text))
		return true;
	if (now.numbers.size() != remembered.numbers.size())
		return true;
	for (size_t i = 0; i < now.numbers.size(); i++) {
		const double difference = std::fabs(now.numbers[i] - remembered.numbers[i]);
		if (tolerance > 0.0 ? difference >= tolerance : difference != 0.0)
			return true;
	}
	return false;
}

bool LayerSettingsGroup::ApplyTo(KovoLayer* target, bool copyAll) const
{
	if (!write || !((copyAll && copiedByCopyAll) || Changed()))
		return false;
	write(target);
	return true;
}

// #pragma mark - Construction

LayerDlog::LayerDlog(VD_Wnd* parent, KovoDoc* document, KovoLayer* layer)
    : VD_Dialog(Localize("/Dialogs/LayerSettings/Title=Layer Settings"), parent)
    , fDoc(document)
    , fLayer(layer)
{
	SetWindowName("LayerDlog");
	fMultiSelectionText = Localize(
	    "/Dialogs/LayerSettings/MultipleLayersAreSelected=Multiple layers are selected - Changes "
	    "will be applied to all, as applicable");
	fFirstFocus = true;
	BuildTabs();
	VD_NotificationCenter* center = VD_NotificationCenter::Get();
	for (int32_t code : {kCurLayerChanged, kLockChanged, kCurDocChanged, kControlsUpdated,
	         kNameChanged, kSelectionChanged, kCommitTextEdits})
		center->AddObserver(this, code);
}

LayerDlog::~LayerDlog()
{
	VD_NotificationCenter::Get()->RemoveObserver(this);
	_EndToonPreview(false);
}

void LayerDlog::_ClearPageMembers()
{
	fPages.fill(nullptr);
	for (auto& groups : fGroups)
		groups.clear();
	fTabView = nullptr;
	fMultiSelectionNote = nullptr;
	fApplyButton = nullptr;
	SetDefaultButtons(nullptr, nullptr);
	SetInitialFocus(nullptr);
	fName = nullptr;
	fLabelColor = nullptr;
	fHideInEditView = fDontRender = fIgnoredByPicker = fAnimatedEffects = fVisible = nullptr;
	fBlur = fOpacity = fAutoShading = fThreshold = fNoise = fPixelation = nullptr;
	fFlipH = fFlipV = fOutlineOn = fColorizeOn = fRotateToFollow = nullptr;
	fOutlineWidth = nullptr;
	fOutlineColor = fColorizeColor = nullptr;
	fHsvImage = fLayerScript = fScaleCompensation = fImmuneToCamera = fImmuneToDof = nullptr;
	fFaceCamera = fBlending = nullptr;
	fGeneralCopyAll = nullptr;
	fTags = nullptr;
	fComments = nullptr;
	fShadowOn = fShadowThreshold = fClipShadow = fShadingOn = fShadingThreshold = nullptr;
	fShadingInverted = fPerspectiveOn = fPerspectiveThreshold = fShadowsCopyAll = nullptr;
	fShadowOffset = fShadowBlur = fShadowExpansion = fShadingOffset = fShadingBlur = nullptr;
	fShadingContraction = fPerspectiveBlur = fPerspectiveScale = fPerspectiveShear = nullptr;
	fShadowColor = fShadingColor = fPerspectiveColor = nullptr;
	fShadowAngle = fShadingAngle = nullptr;
	fMotionBlurOn = fSubFrame = fMotionBlurCopyAll = nullptr;
	fFrameCount = fFramePercentage = fExtendedFrames = fFrameSkip = nullptr;
	fStartOpacity = fEndOpacity = fMotionBlurRadius = nullptr;
	fGroupMask.fill(nullptr);
	fMasking.fill(nullptr);
	fExpandMask = fExcludeStrokes = fMaskingCopyAll = nullptr;
	fNoisyOutlines = fNoisyFills = fAnimatedNoise = fExtraSketchy = nullptr;
	fNoiseOffset = fNoiseScale = fNoiseInterval = fLineCount = nullptr;
	fNoisePreview = nullptr;
	fAnimatedShapeOrder = fGapFilling = fLegacyCurves = fAntialiasing = nullptr;
	fSmartWarp = nullptr;
	fVectorsCopyAll = nullptr;
	fSmartWarpTargets.RemoveAll();
	_ClearMediaPageMembers();
	_ClearObjectPageMembers();
	fTextOptions = nullptr;
	fTextCopyAll = nullptr;
}

// #pragma mark - Tabs

bool LayerDlog::IsUnderPhysics(KovoLayer* layer)
{
	if (layer == nullptr)
		return false;
	for (KovoLayer* ancestor = layer->Parent(); ancestor != nullptr;
	     ancestor = ancestor->Parent()) {
		const int32_t type = ancestor->LayerType();
		if ((type == LT_BONE || type == LT_SWITCH) && layer->LayerParentBone() < 0)
			return false;
		if (ancestor->IsGroupType() && static_cast<GroupLayer*>(ancestor)->IsPhysicsEnabled(-1))
			return true;
	}
	return false;
}

bool LayerDlog::WantsPage(int32_t page, KovoLayer* layer)
{
	if (layer == nullptr)
		return false;
	const int32_t type = layer->LayerType();
	switch (page) {
	case kGeneral:
		return true;
	case kShadows:
	case kMotionBlur:
		return type != LT_NOTE && type != LT_AUDIO;
	case kMasking:
		return LayerDlogGroupOrBone(layer) || (type != LT_AUDIO && LayerDlogParentMask(layer) != 0);
	case kPhysics:
		return type == LT_GROUP
		    || ((type == LT_VECTOR || type == LT_BONE || type == LT_SWITCH)
		        && IsUnderPhysics(layer));
	case kVectors:
		return type == LT_VECTOR;
	case kDepthSort:
		return LayerDlogGroupOrBone(layer);
	case kBones:
		return type == LT_BONE || type == LT_SWITCH;
	case kImage:
		return type == LT_IMAGE;
	case kSwitch:
		return type == LT_SWITCH;
	case kParticles:
		return type == LT_PARTICLE;
	case kNote:
		return type == LT_NOTE;
	case k3DOptions:
		return type == LT_3D || type == LT_VECTOR;
	case kAudio:
		return type == LT_AUDIO || HasOwnSound(layer);
	case kPatch:
		return type == LT_PATCH;
	case kText:
		return type == LT_TEXT;
	default:
		return false;
	}
}

// The tab order: physics comes before vectors.
static constexpr int32_t kLayerDlogTabOrder[LayerDlog::kPageCount]
    = {LayerDlog::kGeneral, LayerDlog::kShadows, LayerDlog::kMotionBlur, LayerDlog::kMasking,
        LayerDlog::kPhysics, LayerDlog::kVectors, LayerDlog::kDepthSort, LayerDlog::kBones,
        LayerDlog::kImage, LayerDlog::kSwitch, LayerDlog::kParticles, LayerDlog::kNote,
        LayerDlog::k3DOptions, LayerDlog::kAudio, LayerDlog::kPatch, LayerDlog::kText};

void LayerDlog::BuildTabs()
{
	if (fMainLayout != nullptr) {
		VD_LayoutView* old = fMainLayout;
		fMainLayout = nullptr;
		fRebuilding = true;
		SetFocusView(nullptr);
		RemoveView(old);
		_ClearPageMembers();
		delete old;
		fRebuilding = false;
		Layout();
		RelayoutWindow();
		if (fMainLayout != nullptr)
			return;
	}
	_ClearPageMembers();
	if (fDoc != nullptr && fLayer != nullptr) {
		fMultipleSelection = fDoc->CountSelectedLayers() > 1;
		fTabView = new VD_TabView(VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_RIGHT
		        | VD_View::FOLLOW_BOTTOM,
		    VD_TabView::kTextTabs, 0);
		for (int32_t page : kLayerDlogTabOrder) {
			const LayerDlogPageOps& ops = kLayerDlogPageOps[page];
			if (ops.build == nullptr || !WantsPage(page, fLayer))
				continue;
			VD_View* view = (this->*ops.build)();
			if (view == nullptr)
				continue;
			if (fTabView->AddTab(Localize(kPageLabels[page]), view) == 0) {
				delete view;
				fGroups[size_t(page)].clear();
				continue;
			}
			fPages[size_t(page)] = view;
		}

		fMainLayout = new VD_LayoutView(1, 8, VD_Point(8, 8), kLayerDlogFollow);
		fMainLayout->AddChild(fTabView, VD_View::ALIGN_FILL, 0);
		fMainLayout->PushH(VD_View::ALIGN_CENTER, 8);
		fMultiSelectionNote = new VD_DynamicText(
		    fMultipleSelection ? fMultiSelectionText.Buffer() : "", 0, 1, kLayerDlogFollow);
		fMainLayout->AddChild(fMultiSelectionNote, VD_View::ALIGN_CENTER, 0);
		fMainLayout->Pop();
		fMainLayout->PushH(VD_View::ALIGN_RIGHT, 8);
		auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kLayerDlogButtonWidth, true);
		fApplyButton = new VD_Button(
		    Localize("/Dialogs/LayerSettings/Apply=Apply"), kApply, kLayerDlogButtonWidth, false);
		auto* cancel = new VD_Button(
		    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kLayerDlogButtonWidth, false);
		fMainLayout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
		fMainLayout->AddChild(fApplyButton, VD_View::ALIGN_RIGHT, 0);
		fMainLayout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
		fMainLayout->Pop();
		SetDefaultButtons(ok, cancel);
		// The window gives the Name field the keyboard focus as it takes the dialog.
		if (fFirstFocus && fName != nullptr && fLayer->LayerType() != LT_NOTE
		    && fLayer->LayerType() != LT_PATCH && fLayer->LayerType() != LT_TEXT)
			SetInitialFocus(fName);
		else if (fFirstFocus && fNoteText != nullptr)
			SetInitialFocus(fNoteText);
		else if (fFirstFocus && fTextOptions != nullptr)
			SetInitialFocus(fTextOptions->TextEntry());
		// A text layer opens on its text.
		if (fPages[kText] != nullptr)
			fTabView->SelectTabWithLabel(Localize(kPageLabels[kText]));
		AddView(fMainLayout);
		fBuildCount++;
		_EnableApply();
	}
	Layout();
	RelayoutWindow();
	// Loaded also before the dialog has a window: opening it loads once more.
	if (fDoc != nullptr && fLayer != nullptr)
		UpdateValues(false);
}

void LayerDlog::_EnableApply()
{
	// A locked layer cannot be changed: neither Apply nor OK applies.
	const bool enabled = fLayer != nullptr && !fLayer->IsLocked();
	if (fApplyButton != nullptr)
		fApplyButton->Enable(enabled);
	if (OKButton() != nullptr)
		OKButton()->Enable(enabled);
}

bool LayerDlog::_LayerStillValid()
{
	return fDoc != nullptr && fLayer != nullptr && fDoc->IsLayerValid(fLayer);
}

// #pragma mark - Load and apply

void LayerDlog::UpdateValues(bool apply)
{
	UpdateAllTabs(apply, !apply);
}

void LayerDlog::UpdateAllTabs(bool apply, bool focusHandling)
{
	if (fDoc == nullptr || fLayer == nullptr)
		return;
	if (!_LayerStillValid()) {
		// Undo made the layers anew: the dialog shows the document's current layer instead and
		// applies nothing this time.
		fLayer = fDoc->CurrentLayer();
		if (fLayer != nullptr && !fDoc->IsLayerValid(fLayer))
			fLayer = nullptr;
		_RebuildKeepingTab();
		return;
	}
	if (!apply) {
		fLoadCount++;
		for (int32_t page = 0; page < kPageCount; page++) {
			const LayerDlogPageOps& ops = kLayerDlogPageOps[page];
			if (ops.update != nullptr && fPages[size_t(page)] != nullptr)
				(this->*ops.update)(false, fLayer, nullptr);
		}
		_EnableApply();
		// The focus waits for the dialog's window: a load before it has one keeps it pending.
		if (focusHandling && fNoteText != nullptr) {
			// A note opens on its text, every time the dialog opens. Choosing a tab takes the
			// focus away, so the shown tab is not chosen again.
			const VD_String note(Localize(kPageLabels[kNote]));
			if (!LayerDlogSameText(VD_String(fTabView->LabelAt(fTabView->CurrentTab())), note))
				fTabView->SelectTabWithLabel(note.Buffer());
			if (fFirstFocus && DialogWindow() != nullptr) {
				fNoteText->SetFocus(true);
				fNoteText->SelectAllAndFocus();
			}
		} else if (focusHandling && fFirstFocus && DialogWindow() != nullptr) {
			fFirstFocus = false;
			if (fName != nullptr && fName->IsEnabled())
				fName->SelectAllAndFocus();
		}
		return;
	}

	if (fLayer->IsLocked())
		return;
	SetFocusView(nullptr);
	// The undo record keeps the image layer's toon values as loaded, not as previewed, and the
	// text layer's settings as stored, not as the Text page previews them.
	_EndToonPreview(true);
	_CommitTextEdits();
	fApplying = true;
	if (fMultipleSelection)
		fDoc->PrepMultiUndo(false);
	else
		fDoc->PrepUndo(nullptr, fLayer, false);

	const auto applyTo = [this](KovoLayer* target) {
		for (int32_t page = 0; page < kPageCount; page++) {
			const LayerDlogPageOps& ops = kLayerDlogPageOps[page];
			if (ops.update != nullptr && fPages[size_t(page)] != nullptr)
				(this->*ops.update)(true, target, fLayer);
		}
	};
	bool lockedSkipped = false;
	const int32_t count = fDoc->CountSelectedLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* target = fDoc->GetSelectedLayer(i);
		if (target == nullptr || target == fLayer || !fDoc->IsLayerValid(target))
			continue;
		if (target->IsLocked()) {
			lockedSkipped = true;
			continue;
		}
		applyTo(target);
	}
	// The dialog's own layer last: the others were compared with its values from the load.
	applyTo(fLayer);
	fApplying = false;

	fDoc->RebuildDepthOrder();
	fDoc->SetDirty();
	fDoc->Refresh(fDoc->CurrentFrame(), true, true);
	fLayer->SetCurFrame(fLayer->CurFrame() - fLayer->TotalTimingOffset(), false, false);
	if (fTextOptions != nullptr)
		fTextOptions->UpdatePreview();
	_SendToWindow(kLayerDlogRedrawAll);
	_SendToMainWindow(kLayerDlogPanelsUpdate);
	VD_NotificationCenter::Get()->NotifyCode(kDocModified);
	if (lockedSkipped) {
		const VD_String warning(
		    Localize("/Scripting/ObjectIsLocked=The object is locked and cannot be modified."));
		const VD_String ok(Localize("/Strings/OK=OK"));
		(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, warning.Buffer(), nullptr,
		    nullptr, ok.Buffer());
	}
}

// #pragma mark - Validation

bool LayerDlog::OnValidate()
{
	if (fDoc == nullptr && fLayer == nullptr)
		return true;
	if (fDoc == nullptr || fLayer == nullptr)
		return false;
	bool valid = _ValidateGeneral();
	valid &= _ValidateShadows();
	valid &= _ValidateMotionBlur();
	valid &= _ValidateVectors();
	valid &= _ValidateImage();
	valid &= _ValidatePhysics();
	valid &= _Validate3D();
	valid &= _ValidateAudio();
	if (fTextOptions != nullptr)
		valid &= fTextOptions->Validate();
	return valid;
}

// #pragma mark - Messages

void LayerDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	const int32_t code = message->fWhat;
	switch (code) {
	case kApply: {
		if (fLayer == nullptr || fLayer->IsLocked())
			return;
		if (!OnValidate())
			vdp::Beep(0);
		const bool animating = fNoisePreview != nullptr && fNoisePreview->IsAnimating();
		UpdateValues(true);
		UpdateAllTabs(false, false);
		if (animating && fNoisePreview != nullptr)
			fNoisePreview->StartAnimation();
		return;
	}
	case MSG_OK:
		// OK is disabled for a locked layer; Return must not apply either.
		if (fLayer != nullptr && fLayer->IsLocked()) {
			vdp::Beep(0);
			return;
		}
		break;
	case MSG_CANCEL:
		_EndToonPreview(true);
		break;
	case kHsvImage:
	case kLayerScript:
		_ChooseFile(code, message);
		return;
	case kOutlineOn:
	case kColorizeOn:
		_EnableGeneral(code);
		return;
	case kShadowOn:
	case kShadingOn:
	case kPerspectiveOn:
		_EnableShadows(code);
		return;
	case kMotionBlurToggled:
		_EnableMotionBlur();
		return;
	case kMaskingChosen:
		_EnableMasking();
		return;
	case kNoisyOutlines:
	case kNoisyFills:
	case kAnimatedNoise:
	case kExtraSketchy:
		_EnableVectors();
		return;
	case kDepthSortToggled:
		_EnableDepthSort();
		return;
	case kSwitchDataFile:
		_ChooseSwitchData(message);
		return;
	case kSwitchSourceNone:
		fSwitchDataPath = VD_String();
		return;
	case kCurDocChanged:
	case kCurLayerChanged:
	case kLockChanged:
	case kControlsUpdated:
	case kNameChanged:
	case kSelectionChanged:
	case kCommitTextEdits:
		_HandleNotification(message);
		return;
	default:
		if (_HandleMediaPageMessage(message))
			return;
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void LayerDlog::_RebuildKeepingTab()
{
	VD_String label;
	if (fTabView != nullptr && fTabView->TabCount() > 0)
		label = fTabView->LabelAt(fTabView->CurrentTab());
	BuildTabs();
	if (fDoc == nullptr || fTabView == nullptr || fTabView->TabCount() == 0)
		return;
	fTabView->SelectTab(0);
	if (label.Length() > 0)
		fTabView->SelectTabWithLabel(label.Buffer());
}

bool LayerDlog::_FontMissingAnswered()
{
	if (fLayer == nullptr || fLayer->LayerType() != LT_TEXT)
		return true;
	const VD_String font(static_cast<TextLayer*>(fLayer)->GetTextSettings().FontName);
	if (font.Length() == 0 || FontExists(font.Buffer()))
		return true;
	const VD_String text(Localize("/Dialogs/LayerSettings/TextLayer/FontMissing=The font %s, "
	                              "specified for the text layer you selected, could not be found."),
	    font.Buffer());
	const VD_String informative(Localize("/Dialogs/LayerSettings/TextLayer/FontWillBeLost=If you "
	                                     "edit this layer the original font selection will be "
	                                     "lost."));
	const VD_String detail(
	    Localize("/Dialogs/LayerSettings/TextLayer/ContinueAnyway=Continue anyway?"));
	const VD_String no(Localize("/Strings/No=No"));
	const VD_String yes(Localize("/Strings/Yes=Yes"));
	// The second button is Yes.
	return ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 2, text.Buffer(),
	           informative.Buffer(), detail.Buffer(), no.Buffer(), yes.Buffer())
	    == 1;
}

void LayerDlog::_HandleNotification(VD_Message* message)
{
	const int32_t code = message->fWhat;
	auto* document = static_cast<KovoDoc*>(message->GetPtr("KovoDoc"));
	switch (code) {
	case kCurDocChanged:
		fDoc = document;
		fLayer = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
		_RebuildKeepingTab();
		return;
	case kCurLayerChanged:
		if (document == nullptr || document != fDoc)
			return;
		// Nothing was applied: the layer left behind keeps its toon look as loaded.
		_EndToonPreview(true);
		fLayer = fDoc->CurrentLayer();
		if (!_FontMissingAnswered()) {
			AcceptAndClose();
			return;
		}
		_RebuildKeepingTab();
		return;
	case kLockChanged:
		if (fLayer != nullptr && message->GetPtr("KovoLayer") == fLayer)
			_EnableApply();
		return;
	case kControlsUpdated: {
		if (fRebuilding || fDoc == nullptr)
			return;
		if (fLayer != nullptr && !fDoc->IsLayerValid(fLayer)) {
			fLayer = fDoc->CurrentLayer();
			_RebuildKeepingTab();
			return;
		}
		if ((fPages[kMasking] != nullptr) != WantsPage(kMasking, fLayer)) {
			VD_Message again(kCurLayerChanged);
			again.SetPtr("KovoDoc", fDoc);
			_HandleNotification(&again);
			return;
		}
		VD_String playing;
		if (message->FindString("IsPlaying", playing) && playing == "FALSE"
		    && fLayer == fDoc->CurrentLayer())
			UpdateAllTabs(false, false);
		return;
	}
	case kNameChanged:
		if (document == nullptr || document != fDoc || fLayer == nullptr
		    || message->GetPtr("KovoLayer") != fLayer || fName == nullptr)
			return;
		// A rename by this dialog's own apply keeps the field as typed.
		if (fApplying)
			return;
		fName->SetValue(fLayer->Name(), true, false);
		for (LayerSettingsGroup& group : fGroups[kGeneral]) {
			if (strcmp(group.name, "name") == 0)
				group.Remember();
		}
		return;
	case kCommitTextEdits:
		// Typing in the Text page not yet reported is stored before the document is used.
		if (fTextOptions != nullptr)
			(void)fTextOptions->Validate();
		return;
	case kSelectionChanged:
		if (document == nullptr || document != fDoc)
			return;
		fMultipleSelection = message->GetInt("count") > 1;
		if (fMultiSelectionNote != nullptr)
			fMultiSelectionNote->SetValue(
			    fMultipleSelection ? fMultiSelectionText.Buffer() : "", true, false);
		return;
	default:
		return;
	}
}

void LayerDlog::AcceptAndClose()
{
	fDoc = nullptr;
	fLayer = nullptr;
	Close();
}

void LayerDlog::WindowActivated()
{
	VD_App* app = VD_App::Instance();
	auto* main = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	MainLayer* mainLayer = main != nullptr ? main->GetMainLayer() : nullptr;
	if (mainLayer != nullptr && mainLayer->IsPlaying())
		_SendToMainWindow(kLayerDlogStopPlayback);
	_PreviewToon();
	_SendToWindow(kLayerDlogRedrawAll);
}

void LayerDlog::WindowDeactivated()
{
	if (fPreviewGuard)
		return;
	fPreviewGuard = true;
	_SendToWindow(kLayerDlogRedrawAll);
	fPreviewGuard = false;
}

void LayerDlog::SetCheckBoxValue(VD_CheckBox* box, bool on)
{
	if (box != nullptr)
		box->SetValue(on, true, true);
}

bool LayerDlog::_CopyAll(const VD_CheckBox* box) const
{
	return fMultipleSelection && box != nullptr && box->Value();
}

void LayerDlog::_ApplyGroups(int32_t page, KovoLayer* target, const VD_CheckBox* copyAll)
{
	const bool all = _CopyAll(copyAll);
	for (const LayerSettingsGroup& group : fGroups[size_t(page)])
		(void)group.ApplyTo(target, all);
}

void LayerDlog::_RememberGroups(int32_t page)
{
	for (LayerSettingsGroup& group : fGroups[size_t(page)])
		group.Remember();
}

int32_t LayerDlog::WholeDegrees(float radians)
{
	return int32_t(std::lround(double(radians) * 180.0 / 3.1415927));
}

void LayerDlog::_SendToSelf(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void LayerDlog::_SendToWindow(int32_t code)
{
	VD_Message message(code);
	if (VD_Wnd* owner = Owner())
		owner->HandleMessage(&message);
}

void LayerDlog::_SendToMainWindow(int32_t code)
{
	VD_App* app = VD_App::Instance();
	VD_Wnd* main = app != nullptr ? app->MainWindow() : nullptr;
	if (main == nullptr)
		return;
	VD_Message message(code);
	main->HandleMessage(&message);
}
