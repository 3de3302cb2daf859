#include "dialogs/keys/motiontrackingdlog.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

namespace {

constexpr int32_t kMotionFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kMotionMenuWidth = 200;
constexpr int32_t kMotionButtonWidth = 64;
constexpr int32_t kMotionBoxIndent = 32;
// Two points closer than this at the start give no scale: the ratio would divide by nothing.
constexpr float kMotionMinimumDistance = 1e-6f;

bool MotionIsCandidate(KovoLayer* layer, KovoLayer* target)
{
	if (layer == nullptr || layer == target || layer->LayerType() != LT_IMAGE)
		return false;
	auto* image = static_cast<ImageLayer*>(layer);
	return image->IsMovieLayer() && image->CountTrackingPoints() > 0;
}

// A tracked position in the layer's own units (pixel values as they are without a picture),
// carried through the matrix.
VD_Vector3 MotionPlace(ImageLayer* source, const VD_Vector2& pixels, const VD_Matrix& matrix)
{
	VD_Vector2 units = pixels;
	source->ImageToLayer(pixels, units);
	VD_Vector3 point(units.x, units.y, 0.0f);
	matrix.TransformPoint3(point);
	return point;
}

float MotionAngle(const VD_Vector2& from, const VD_Vector2& to)
{
	return std::atan2(to.y - from.y, to.x - from.x);
}

float MotionDistance(const VD_Vector2& a, const VD_Vector2& b)
{
	return std::hypot(b.x - a.x, b.y - a.y);
}

// Whether the bone follows nothing but its parent's turn: no control parents and no dynamics.
bool MotionIsFreeChild(const K_Bone& bone, int32_t frame)
{
	return bone.fAngleControlParent < 0 && bone.fPosControlParent < 0
	    && bone.fScaleControlParent < 0 && !bone.fBoneDynamics.GetValue(frame);
}

} // namespace

MotionTrackingDlog::MotionTrackingDlog(KovoDoc* document, VD_Wnd* parent, int32_t mode)
    : VD_Dialog(Localize("/Dialogs/MotionTracking/Title=Motion Tracking"), parent)
    , fMode(mode == kBoneMode ? kBoneMode : kLayerMode)
    , fDoc(document)
    , fTarget(document != nullptr ? document->CurrentLayer() : nullptr)
{
	SetWindowName("MotionTrackingDlog");
	const bool bones = fMode == kBoneMode;
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kMotionFollow);
	layout->AddChild(new VD_StaticText(bones
	                         ? Localize("/Dialogs/MotionTracking/TrackBoneMotion=Track Bone Motion")
	                         : Localize("/Dialogs/MotionTracking/TrackLayerMotion=Track Layer "
	                                    "Motion")),
	    VD_View::ALIGN_CENTER, 0);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	layout->PushV(VD_View::ALIGN_RIGHT, 8);
	layout->AddChild(new VD_StaticText(Localize(
	                     "/Dialogs/MotionTracking/MovieLayerToTrack=Movie layer to track:")),
	    VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(new VD_StaticText(bones
	                         ? Localize("/Dialogs/MotionTracking/BaseTrackingPoint=Base tracking "
	                                    "point:")
	                         : Localize("/Dialogs/MotionTracking/PrimaryTrackingPoint=Primary "
	                                    "tracking point:")),
	    VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(new VD_StaticText(bones
	                         ? Localize("/Dialogs/MotionTracking/TipTrackingPoint=Tip tracking "
	                                    "point:")
	                         : Localize("/Dialogs/MotionTracking/SecondaryTrackingPoint=Secondary "
	                                    "tracking point:")),
	    VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	layout->PushV(VD_View::ALIGN_LEFT, 8);
	fLayerMenu = new VD_PopupMenu(kMotionMenuWidth, true, kMotionFollow);
	fLayerMenu->SetMenu(new VD_Menu("Image Layers"));
	fPrimaryMenu = new VD_PopupMenu(kMotionMenuWidth, true, kMotionFollow);
	fPrimaryMenu->SetMenu(new VD_Menu("Tracking Point"));
	fSecondaryMenu = new VD_PopupMenu(kMotionMenuWidth, true, kMotionFollow);
	fSecondaryMenu->SetMenu(new VD_Menu("Tracking Point"));
	layout->AddChild(fLayerMenu, VD_View::ALIGN_FILL, 0);
	layout->AddChild(fPrimaryMenu, VD_View::ALIGN_FILL, 0);
	layout->AddChild(fSecondaryMenu, VD_View::ALIGN_FILL, 0);
	layout->Pop();
	layout->Pop();
	layout->PushV(VD_View::ALIGN_RIGHT, 8);
	layout->AddChild(
	    new VD_StaticText(bones ? Localize("/Dialogs/MotionTracking/DualPointOptions=Dual point "
	                                       "tracking options:")
	                            : Localize("/Dialogs/MotionTracking/SecondPointOptions=Secondary "
	                                       "point tracking options:")),
	    VD_View::ALIGN_LEFT, 0);
	fAngleBox = new VD_CheckBox(Localize("/Dialogs/MotionTracking/Angle=Angle"), 0, kMotionFollow);
	fScaleBox = new VD_CheckBox(Localize("/Dialogs/MotionTracking/Scale=Scale"), 0, kMotionFollow);
	layout->AddChild(fAngleBox, VD_View::ALIGN_LEFT, kMotionBoxIndent);
	layout->AddChild(fScaleBox, VD_View::ALIGN_LEFT, kMotionBoxIndent);
	layout->Pop();
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kMotionButtonWidth, true);
	auto* cancel
	    = new VD_Button(Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kMotionButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
}

MotionTrackingDlog::~MotionTrackingDlog() = default;

ImageLayer* MotionTrackingDlog::_ChosenSource() const
{
	VD_Menu* menu = fLayerMenu->Menu();
	const int32_t index = menu != nullptr ? menu->FirstCheckedMsg() - kFirstLayerMessage : -1;
	if (index < 0 || index >= fCandidates.Count())
		return nullptr;
	return static_cast<ImageLayer*>(static_cast<KovoLayer*>(fCandidates.ItemAt(index)));
}

TrackingPoint* MotionTrackingDlog::_ChosenPoint(VD_PopupMenu* popup) const
{
	ImageLayer* source = _ChosenSource();
	VD_Menu* menu = popup->Menu();
	if (source == nullptr || menu == nullptr)
		return nullptr;
	const int32_t index = menu->FirstCheckedMsg() - kFirstPointMessage;
	if (index < 0 || index >= kMaxPoints || index >= source->CountTrackingPoints())
		return nullptr;
	return source->GetTrackingPoint(index);
}

void MotionTrackingDlog::_FillPointMenus()
{
	ImageLayer* source = _ChosenSource();
	auto* primary = new VD_Menu("Tracking Point");
	auto* secondary = new VD_Menu("Tracking Point");
	const char* none = Localize("/Dialogs/MotionTracking/None=None");
	secondary->AddItem(none, 0, kNoneMessage);
	if (fMode == kBoneMode)
		primary->AddItem(none, 0, kNoneMessage);
	const int32_t count = source != nullptr ? source->CountTrackingPoints() : 0;
	for (int32_t j = 0; j < count && j < kMaxPoints; j++) {
		TrackingPoint* point = source->GetTrackingPoint(j);
		const char* name = point != nullptr ? point->Name() : "";
		primary->AddItem(name, 0, kFirstPointMessage + j);
		secondary->AddItem(name, 0, kFirstPointMessage + j);
	}
	primary->SetChecked(kFirstPointMessage, true);
	secondary->SetChecked(kNoneMessage, true);
	fPrimaryMenu->SetMenu(primary);
	fSecondaryMenu->SetMenu(secondary);
	fPrimaryMenu->Redraw(true);
	fSecondaryMenu->Redraw(true);
	fAngleBox->SetValue(true, true, true);
	fScaleBox->SetValue(false, true, true);
	fAngleBox->Enable(false);
	fScaleBox->Enable(false);
}

void MotionTrackingDlog::_UpdateBoxes()
{
	auto isNone = [](VD_PopupMenu* popup) {
		return popup->Menu() == nullptr || popup->Menu()->FirstCheckedMsg() == kNoneMessage;
	};
	const bool enable = fMode == kBoneMode ? !isNone(fPrimaryMenu) && !isNone(fSecondaryMenu)
	                                       : !isNone(fSecondaryMenu);
	fAngleBox->Enable(enable);
	fScaleBox->Enable(enable);
}

void MotionTrackingDlog::HandleMessage(VD_Message* message)
{
	if (message != nullptr && message->fWhat >= kFirstLayerMessage
	    && message->fWhat < kFirstLayerMessage + kMaxCandidates) {
		_FillPointMenus();
		return;
	}
	_UpdateBoxes();
	VD_Dialog::HandleMessage(message);
}

void MotionTrackingDlog::UpdateValues(bool store)
{
	if (!store) {
		fCandidates.RemoveAll();
		auto* menu = new VD_Menu("Image Layers");
		KovoLayer* parent = fTarget != nullptr ? fTarget->Parent() : nullptr;
		auto* group = parent != nullptr && parent->IsGroupType() ? static_cast<GroupLayer*>(parent)
		                                                         : nullptr;
		const int32_t count
		    = group != nullptr ? group->CountLayers() : (fDoc != nullptr ? fDoc->CountLayers() : 0);
		for (int32_t i = 0; i < count && fCandidates.Count() < kMaxCandidates; i++) {
			KovoLayer* layer = group != nullptr ? group->Layer(i) : fDoc->Layer(i);
			if (!MotionIsCandidate(layer, fTarget))
				continue;
			menu->AddItem(layer->Name(), 0, kFirstLayerMessage + fCandidates.Count());
			fCandidates.Append(layer);
		}
		menu->SetChecked(kFirstLayerMessage, true);
		fLayerMenu->SetMenu(menu);
		fLayerMenu->Redraw(true);
		VD_Message chosen(kFirstLayerMessage);
		HandleMessage(&chosen);
		return;
	}
	ImageLayer* source = _ChosenSource();
	if (fDoc == nullptr || fTarget == nullptr || source == nullptr)
		return;
	TrackingPoint* primary = _ChosenPoint(fPrimaryMenu);
	TrackingPoint* secondary = _ChosenPoint(fSecondaryMenu);
	if (secondary == primary)
		secondary = nullptr;
	if (primary == nullptr && (fMode == kLayerMode || secondary == nullptr))
		return;
	fDoc->PrepUndo(fTarget);
	fDoc->MarkModified();
	const int32_t frame = fDoc->CurrentFrame();
	const int32_t sourceOffset = source->TotalTimingOffset();
	const int32_t targetOffset = fTarget->TotalTimingOffset();
	if (fMode == kLayerMode)
		_KeyLayer(source, primary, secondary, sourceOffset, targetOffset);
	else
		_KeyBone(source, primary, secondary, sourceOffset, targetOffset);
	fTarget->SetCurFrame(frame, false, false);
}

void MotionTrackingDlog::_KeyLayer(ImageLayer* source, TrackingPoint* primary,
    TrackingPoint* secondary, int32_t sourceOffset, int32_t targetOffset)
{
	const bool angle = fAngleBox->Value();
	const bool scale = fScaleBox->Value();
	const int32_t start = primary->StartFrame() + targetOffset - sourceOffset;
	const VD_Vector3 t0 = fTarget->fTranslation.GetValue(start);
	const VD_Vector3 s0 = fTarget->fScale.GetValue(start);
	const float r0 = fTarget->fRotationZ.GetValue(start);
	float d0 = 0.0f;
	float a0 = 0.0f;
	if (secondary != nullptr) {
		const VD_Vector2 p0 = primary->fAnimPos.GetValue(0);
		const VD_Vector2 q0 = secondary->fAnimPos.GetValue(0);
		d0 = MotionDistance(p0, q0);
		a0 = MotionAngle(p0, q0);
	}
	const VD_Vector2& origin = fTarget->Origin();
	const int32_t last = std::min(primary->fAnimPos.Duration(), primary->fLastFrame);
	for (int32_t j = primary->StartFrame(); j <= last; j++) {
		const int32_t keyFrame = j + targetOffset - sourceOffset;
		// A movie frame before the target's own time has no frame to key.
		if (keyFrame < 0)
			continue;
		const VD_Vector2 p = primary->fAnimPos.GetValue(j);
		if (secondary != nullptr) {
			const VD_Vector2 s = secondary->fAnimPos.GetValue(j);
			if (angle)
				fTarget->fRotationZ.SetValue(keyFrame, (r0 + a0) - MotionAngle(p, s));
			if (scale && d0 >= kMotionMinimumDistance) {
				const float ratio = MotionDistance(p, s) / d0;
				fTarget->fScale.SetValue(
				    keyFrame, VD_Vector3(s0.x * ratio, s0.y * ratio, s0.z * ratio));
			}
		}
		VD_Matrix matrix;
		source->GetLayerTransform(j - sourceOffset, matrix, fDoc);
		const VD_Vector3 q = MotionPlace(source, p, matrix);
		fTarget->fTranslation.SetValue(keyFrame, VD_Vector3(q.x - origin.x, q.y - origin.y, t0.z));
	}
}

void MotionTrackingDlog::_KeyBone(ImageLayer* source, TrackingPoint* primary,
    TrackingPoint* secondary, int32_t sourceOffset, int32_t targetOffset)
{
	if (fTarget->LayerType() != LT_BONE)
		return;
	K_Skeleton* skeleton = static_cast<BoneLayer*>(fTarget)->Skeleton();
	if (skeleton == nullptr)
		return;
	int32_t boneID = -1;
	for (int32_t i = 0; i < skeleton->CountBones() && boneID < 0; i++) {
		if (skeleton->Bone(i) != nullptr && skeleton->Bone(i)->fSelected)
			boneID = i;
	}
	if (boneID < 0)
		return;
	K_Bone* bone = skeleton->Bone(boneID);
	const bool angle = fAngleBox->Value();
	const bool scale = fScaleBox->Value();
	TrackingPoint* guide = primary != nullptr ? primary : secondary;
	const int32_t start = guide->StartFrame() + targetOffset - sourceOffset;
	const float a0Bone = bone->fAnimAngle.GetValue(start);
	const float c0 = bone->fAnimScale.GetValue(start);
	float d0 = 0.0f;
	float a0 = 0.0f;
	if (primary != nullptr && secondary != nullptr) {
		const VD_Vector2 p0 = primary->fAnimPos.GetValue(0);
		const VD_Vector2 q0 = secondary->fAnimPos.GetValue(0);
		d0 = MotionDistance(p0, q0);
		a0 = MotionAngle(p0, q0);
	}
	int32_t k = guide->StartFrame() - sourceOffset;
	if (k + targetOffset <= 0)
		k = 1 - targetOffset;
	const int32_t last = std::min(guide->fAnimPos.Duration(), guide->fLastFrame);
	for (; k + sourceOffset <= last; k++) {
		const int32_t keyFrame = k + targetOffset;
		const int32_t j = k + sourceOffset;
		fTarget->SetCurFrame(k, false, false);
		VD_Matrix sourceMatrix;
		source->GetLayerTransform(k, sourceMatrix, fDoc);
		VD_Matrix inverse;
		fTarget->GetLayerTransform(k, inverse, fDoc);
		inverse.Invert();
		auto toTarget = [&](const VD_Vector2& pixels) {
			VD_Vector3 point = MotionPlace(source, pixels, sourceMatrix);
			inverse.TransformPoint3(point);
			return VD_Vector2(point.x, point.y);
		};
		if (primary != nullptr) {
			const VD_Vector2 p = primary->fAnimPos.GetValue(j);
			if (secondary != nullptr) {
				const VD_Vector2 s = secondary->fAnimPos.GetValue(j);
				if (angle)
					bone->fAnimAngle.SetValue(keyFrame, (a0Bone + a0) - MotionAngle(p, s));
				if (scale && d0 >= kMotionMinimumDistance)
					bone->fAnimScale.SetValue(keyFrame, c0 * (MotionDistance(p, s) / d0));
			}
			bone->fAnimPos.SetValue(keyFrame, toTarget(p));
			continue;
		}
		const VD_Vector2 tip = toTarget(secondary->fAnimPos.GetValue(j));
		skeleton->UpdateBoneMatrix(boneID);
		skeleton->IKAngleSolver(boneID, tip, 1, false, false);
		bone->fAnimAngle.SetValue(keyFrame, bone->fAngle);
		const int32_t frame = fDoc->CurrentFrame();
		for (int32_t parentID = bone->fParent; parentID >= 0;) {
			K_Bone* parent = skeleton->Bone(parentID);
			if (parent == nullptr)
				break;
			int32_t free = 0;
			for (int32_t i = 0; i < skeleton->CountBones(); i++) {
				const K_Bone* child = skeleton->Bone(i);
				if (child != nullptr && child->fParent == parentID
				    && MotionIsFreeChild(*child, frame))
					free++;
			}
			if (free > 1)
				break;
			parent->fAnimAngle.SetValue(keyFrame, parent->fAngle);
			parentID = parent->fParent;
		}
	}
}

bool MotionTrackingDlog::OnValidate()
{
	return true;
}

VD_Dialog* MotionTrackingDlog::MakeForBones(const mainlayerdialog::Request& request)
{
	return new MotionTrackingDlog(request.document, request.window, kBoneMode);
}

VD_Dialog* MotionTrackingDlog::MakeForLayers(const mainlayerdialog::Request& request)
{
	return new MotionTrackingDlog(request.document, request.window, kLayerMode);
}

void MotionTrackingDlog::RegisterMakers()
{
	mainlayerdialog::SetMaker(
	    mainlayerdialog::kTrackBoneToVideo, &MotionTrackingDlog::MakeForBones);
	mainlayerdialog::SetMaker(
	    mainlayerdialog::kTrackLayerToVideo, &MotionTrackingDlog::MakeForLayers);
}
