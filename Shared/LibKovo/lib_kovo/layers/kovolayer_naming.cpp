#include "lib_kovo/layers/kovolayer.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"

namespace {

constexpr int32_t kRenamedNotification = -100994;
constexpr int32_t kLockChangedNotification = -100997;

VD_String PointerText(const void* pointer)
{
	return VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(pointer)));
}

std::string WithoutQuotes(const char* text)
{
	std::string result;
	for (const char* c = text; *c != '\0'; c++) {
		if (*c != '"')
			result.push_back(*c);
	}
	return result;
}

// Document search: top-level layers first, then inside the group-like ones.
KovoLayer* FindInDocument(const KovoDoc& document, const char* uuid)
{
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		KovoLayer* layer = document.Layer(i);
		if (strcmp(layer->UUID(), uuid) == 0)
			return layer;
	}
	for (int32_t i = 0; i < document.CountLayers(); i++) {
		const KovoLayer* layer = document.Layer(i);
		if (!layer->IsGroupType())
			continue;
		KovoLayer* found = static_cast<const GroupLayer*>(layer)->FindLayerByUUID(uuid, true);
		if (found != nullptr)
			return found;
	}
	return nullptr;
}

KovoLayer* ResolveUUID(const KovoDoc& document, const KovoLayer* rootGroup, const char* uuid)
{
	KovoLayer* found = nullptr;
	if (rootGroup != nullptr && rootGroup->IsGroupType())
		found = static_cast<const GroupLayer*>(rootGroup)->FindLayerByUUID(uuid, true);
	if (found == nullptr)
		found = FindInDocument(document, uuid);
	return found;
}

} // namespace

void KovoLayer::SetName(const char* name)
{
	std::string text = WithoutQuotes(name != nullptr ? name : "");
	text = text.substr(0, text.find('\n'));
	text = text.substr(0, text.find('\r'));

	if (fParent != nullptr && fParent->LayerType() == LT_SWITCH) {
		AnimString* keys = static_cast<SwitchLayer*>(fParent)->SwitchValues();
		// Copied first: the stored name may be the very text a key is compared with.
		const std::string oldName(fName.Buffer());
		for (int32_t i = 0; i < keys->CountKeys(); i++) {
			const char* value = keys->GetValueByID(i);
			if (value != nullptr && oldName == value)
				keys->SetValueByID(i, text.c_str());
		}
	}

	fName.Set(text.c_str());

	VD_Message message(kRenamedNotification);
	message.Set("KovoDoc", PointerText(fDocument).Buffer());
	message.Set("KovoLayer", PointerText(this).Buffer());
	VD_NotificationCenter::Get()->Notify(&message);
}

void KovoLayer::MakeNameUnique()
{
	if (fParent == nullptr || !fParent->IsGroupType())
		return;
	const GroupLayer* parent = static_cast<const GroupLayer*>(fParent);

	std::string base(fName.Buffer());
	const size_t lastBlank = base.rfind(' ');
	if (lastBlank != std::string::npos) {
		int value = 0;
		if (sscanf(base.c_str() + lastBlank + 1, "%d", &value) == 1 && value != 0)
			base.resize(lastBlank);
	}

	for (int32_t n = 2;; n++) {
		bool taken = false;
		for (int32_t i = 0; i < parent->CountLayers() && !taken; i++) {
			const KovoLayer* sibling = parent->Layer(i);
			taken = sibling != this && strcmp(sibling->Name(), fName.Buffer()) == 0;
		}
		if (!taken)
			return;
		const std::string candidate = base + " " + std::to_string(n);
		fName.Set(WithoutQuotes(candidate.c_str()).c_str());
	}
}

void KovoLayer::SetLocked(bool locked)
{
	fLocked = locked;
	VD_Message message(kLockChangedNotification);
	message.Set("KovoLayer", PointerText(this).Buffer());
	VD_NotificationCenter::Get()->Notify(&message);
}

void KovoLayer::SetUserComments(const char* text)
{
	fUserComments.Set(text != nullptr ? text : "");
	fUserComments.TrimLeft();
	fUserComments.TrimRight();
	fUserComments.Replace(", ", " ");
	fUserComments.Replace(",", " ");
}

void KovoLayer::SetUserTags(const char* text)
{
	fUserTags.Set(text != nullptr ? text : "");
	fUserTags.TrimLeft();
	fUserTags.TrimRight();
}

const char* KovoLayer::Describe() const
{
	const char* typeWord = "Unknown ";
	switch (LayerType()) {
	case LT_VECTOR:
		typeWord = "Vector  ";
		break;
	case LT_IMAGE:
		typeWord = "Image   ";
		break;
	case LT_GROUP:
		typeWord = "Group   ";
		break;
	case LT_BONE:
		typeWord = "Bone    ";
		break;
	case LT_SWITCH:
		typeWord = "Switch  ";
		break;
	case LT_PARTICLE:
		typeWord = "Particle";
		break;
	case LT_NOTE:
		typeWord = "Note    ";
		break;
	case LT_3D:
		typeWord = "3D      ";
		break;
	case LT_AUDIO:
		typeWord = "Audio   ";
		break;
	case LT_PATCH:
		typeWord = "Patch   ";
		break;
	case LT_TEXT:
		typeWord = "Text    ";
		break;
	default:
		break;
	}
	VD_String& description = _DescriptionCache();
	const std::string text = std::string("KovoLayer ID: ") + fUUID.Buffer() + " - Type: " + typeWord
	    + " - Name: \"" + Name() + "\"";
	description.Set(text.c_str());
	return description.Buffer();
}

bool KovoLayer::IsDescendantOf(const KovoLayer* layer) const
{
	if (layer == nullptr)
		return false;
	for (const KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor == layer)
			return true;
	}
	return false;
}

KovoLayer* KovoLayer::AncestorSwitchLayer() const
{
	for (KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->LayerType() == LT_SWITCH)
			return ancestor;
	}
	return nullptr;
}

KovoLayer* KovoLayer::AncestorSwitchChild() const
{
	// The walk starts at this layer, which is only reachable as const.
	KovoLayer* layer = const_cast<KovoLayer*>(this);
	for (; layer->fParent != nullptr; layer = layer->fParent) {
		if (layer->fParent->LayerType() == LT_SWITCH)
			return layer;
	}
	return nullptr;
}

KovoLayer* KovoLayer::AncestorParticleLayer() const
{
	for (KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->LayerType() == LT_PARTICLE)
			return ancestor;
	}
	return nullptr;
}

bool KovoLayer::IsEffectivelyVisible() const
{
	for (const KovoLayer* layer = this; layer != nullptr; layer = layer->fParent) {
		if (!layer->fVisible)
			return false;
	}
	return true;
}

bool KovoLayer::IsImmuneToCameraInherited() const
{
	for (const KovoLayer* layer = this; layer != nullptr; layer = layer->fParent) {
		if (layer->fImmuneToCamera)
			return true;
	}
	return false;
}

bool KovoLayer::IsOutsideBoneLayers() const
{
	if (IsBoneType())
		return true;
	if (IsGroupType())
		return false;
	for (const KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->IsBoneType())
			return false;
	}
	return true;
}

bool KovoLayer::IsAncestorSelected() const
{
	const KovoLayer* current = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	for (const KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->fSecondarySelection || ancestor == current)
			return true;
	}
	return false;
}

bool KovoLayer::ConstructionCurvesOn(const KovoLayer* currentLayer) const
{
	const uint32_t globalFlags = KovoModelState::Instance().DrawQualityFlags();
	if ((globalFlags & LDQ_WIREFRAME) == 0)
		return false;
	if ((fQualityFlags & LDQ_WIREFRAME) != 0)
		return true;
	if ((fDocument != nullptr && fDocument->GetDrawingLayer() == this) || currentLayer == this)
		return true;
	if ((globalFlags & (LDQ_FILLS | LDQ_OUTLINES)) != 0)
		return false;
	return fDocument != nullptr && fParent != nullptr && fDocument->CurrentLayer() == fParent;
}

void KovoLayer::ResolveLinks(KovoLayer* rootGroup)
{
	if (fDocument == nullptr)
		return;
	if (!fFollowingLayerUUID.IsEmpty()) {
		fFollowingLayer = ResolveUUID(*fDocument, rootGroup, fFollowingLayerUUID.Buffer());
		fFollowingLayerUUID.Set("");
		fFollowingLayerID = -1;
	} else if (rootGroup == nullptr && fFollowingLayer == nullptr && fFollowingLayerID >= 0) {
		// Files before follow uuids name the followed layer by its place in the whole tree as
		// read; it is looked up before anything can move.
		fFollowingLayer = fDocument->LayerByAbsoluteID(fFollowingLayerID);
	}
	if (!fDistortionLayerUUID.IsEmpty()) {
		fDistortionLayer = ResolveUUID(*fDocument, rootGroup, fDistortionLayerUUID.Buffer());
		fDistortionLayerUUID.Set("");
	}
	if (IsGroupType()) {
		const GroupLayer* group = static_cast<const GroupLayer*>(this);
		for (int32_t i = 0; i < group->CountLayers(); i++)
			group->Layer(i)->ResolveLinks(rootGroup);
	}
}

void KovoLayer::ResolveLinksFrom(KovoLayer* layer)
{
	ResolveLinks(layer != nullptr && layer->IsGroupType() ? layer : nullptr);
}

void KovoLayer::ForgetOptionalRecordState()
{
	fLocked = false;
	fFollowingLayer = nullptr;
	fFollowingLayerUUID.Set("");
	fFollowingLayerID = -1;
	SetDistortionMeshLayer(nullptr);
	SetHsvImage(nullptr);
	// As the reader resets a script it reads; the script lock is not taken on the way back.
	fLayerScriptRef.reset();
	fLayerScriptPath.Set("");
	fLayerScriptReady = false;
	fLayerScriptGlobal.Set("");
}

void KovoLayer::SetFollowingCurve(KovoLayer* layer, K_Curve* curve, float position, bool bending)
{
	if (layer == this)
		return;
	if (layer != nullptr) {
		layer->ResolveFollowing();
		if (layer->fFollowingLayer == this)
			return;
		if (IsGroupType() && IsMyChild(layer))
			return;
	}
	if (curve != nullptr && !curve->fClosed)
		position = std::clamp(position, 0.0f, 1.0f);

	if (layer == nullptr || layer != fFollowingLayer || curve != fFollowingCurve) {
		fFollowing.Clear(TotalTimingOffset());
		fFollowing.SetValue(0, position);
		fFollowing.SetValue(fCurFrame, position);
		fFollowing.SetCurFrame(fCurFrame);
		if (fCurFrame != 0)
			fFollowing.DeleteKey(0);
	}

	fFollowingLayer = layer;
	fFollowingCurve = curve;
	// The uuid a save left behind would bring the old link back on the next lookup.
	fFollowingLayerUUID.Set("");
	fFollowingLayerID = -1;
	fFollowingCurveID = -1;
	if (layer != nullptr && layer->LayerType() == LT_VECTOR) {
		const K_Mesh* mesh = static_cast<MeshLayer*>(layer)->Mesh();
		for (int32_t i = 0; mesh != nullptr && i < mesh->CountCurves(); i++) {
			if (mesh->Curve(i) == curve) {
				fFollowingCurveID = i;
				break;
			}
		}
	}
	fFollowBending = bending;
}

KovoLayer* KovoLayer::GetFollowingLayer()
{
	ResolveFollowing();
	return fFollowingLayer;
}

K_Curve* KovoLayer::GetFollowingCurve()
{
	ResolveFollowing();
	return fFollowingCurve;
}

KovoLayer* KovoLayer::PhysicsParent(int32_t frame) const
{
	if (LayerType() == LT_GROUP) {
		const GroupLayer* self = static_cast<const GroupLayer*>(this);
		if (self->UsingBakedPhysics() && self->IsPhysicsEnabled(frame))
			return const_cast<KovoLayer*>(this);
	}
	for (KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->LayerType() != LT_GROUP)
			return nullptr;
		const GroupLayer* group = static_cast<const GroupLayer*>(ancestor);
		if (group->IsPhysicsEnabled(frame) && !group->UsingBakedPhysics())
			return ancestor;
	}
	return nullptr;
}

bool KovoLayer::IsPhysicsInEffect(int32_t frame) const
{
	if (LayerType() == LT_GROUP) {
		if (static_cast<const GroupLayer*>(this)->IsPhysicsEnabled(frame))
			return true;
	} else if (!fPhysicsOptions.fPhysicsEnabled) {
		return false;
	}
	for (const KovoLayer* ancestor = fParent; ancestor != nullptr; ancestor = ancestor->fParent) {
		if (ancestor->IsGroupType()
		    && static_cast<const GroupLayer*>(ancestor)->IsPhysicsEnabled(frame))
			return true;
	}
	return false;
}

void KovoLayer::DropStalePhysicsBody(int32_t frame)
{
	if (fPhysicsBody == nullptr)
		return;
	if (PhysicsParent(frame) == nullptr || !fPhysicsOptions.fPhysicsEnabled) {
		fPhysicsBody = nullptr;
		fPhysicsJoint = nullptr;
	}
}
