// Scripts' view of the layer base: identity, kind, tree and settings; frame, transforms,
// channels, keys and actions; effects, layer files, references and physics.
#include <lua.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/script/pkg_kovo_p.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

using namespace vdlua;
using K = KovoLayer;

// The keys of the layer's channels, and with recursive those of the layers inside it.
size_t LayerKeys(K* layer, bool recursive)
{
	size_t keys = 0;
	for (int32_t index = 0; index < layer->CountChannels(); index++) {
		KovoLayerChannel record;
		record.skipTexts = true;
		layer->GetChannelInfo(index, record, false);
		for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
			if (const AnimChannel* channel = layer->Channel(index, sub, nullptr, false))
				keys += static_cast<size_t>(std::max(channel->CountKeys(), 0));
		}
	}
	if (auto* group = dynamic_cast<GroupLayer*>(layer); recursive && group != nullptr) {
		for (int32_t i = 0; i < group->CountLayers(); i++) {
			if (K* child = group->Layer(i))
				keys += LayerKeys(child, true);
		}
	}
	return keys;
}

// A layer method that may key every channel of the layer (and of the layers inside it, with
// recursive true as argument kRecursive, 0 for never): the keys it adds count against the
// scripts' memory limit until the layer goes, as a channel's own keys do.
template <int kRecursive, auto F> int CountLayerKeysAdded(lua_State* L)
{
	auto* layer = FitsObject(L, 1, TypeOf<K>()) ? static_cast<K*>(ToObject(L, 1)) : nullptr;
	const bool recursive = kRecursive > 0 && lua_toboolean(L, kRecursive);
	const size_t before = layer != nullptr ? LayerKeys(layer, recursive) : 0;
	const int results = Method<F>(L);
	if (layer != nullptr) {
		ChargeHeld(L, layer, before * kovoscript::kScriptKeyBytes,
		    LayerKeys(layer, recursive) * kovoscript::kScriptKeyBytes);
	}
	return results;
}

// A layer script may only name files inside its document's roots.
template <auto Setter, const char* kMember> int SetPathChecked(lua_State* L)
{
	kovoscript::CheckScriptReach(L, lua_tostring(L, 2), kMember);
	return Method<Setter>(L);
}

constexpr char kSetLayerScript[] = "KovoLayer:SetLayerScript";
constexpr char kSetHsvImage[] = "KovoLayer:SetHsvImage";

// The elbow flag has a public setter for true only; scripts store either value.
struct KovoLayerFieldAccess : KovoLayer {
	static constexpr bool KovoLayer::*kElbow = &KovoLayerFieldAccess::fFlexiElbow;
};

// `delete` frees only a layer no document or group holds: the holder would free it again.
int DeleteKovoLayer(lua_State* L)
{
	auto* layer = static_cast<K*>(ToObjectOf(L, 1, TypeOf<K>()));
	if (layer != nullptr && (layer->Parent() != nullptr || layer->Document() != nullptr))
		RaiseError(L, "KovoLayer:delete - the layer belongs to a document or group");
	return Delete<K>(L);
}

GroupLayer* ParentOf(K* self)
{
	return dynamic_cast<GroupLayer*>(self->Parent());
}

SwitchLayer* AncestorSwitchOf(K* self)
{
	return dynamic_cast<SwitchLayer*>(self->AncestorSwitchLayer());
}

BoneLayer* ControllingBoneLayerOf(K* self)
{
	return dynamic_cast<BoneLayer*>(self->ControllingBoneLayer());
}

K_Skeleton* ControllingSkeletonOf(K* self)
{
	BoneLayer* bones = ControllingBoneLayerOf(self);
	return bones != nullptr ? bones->Skeleton() : nullptr;
}

// A path the layer keeps and the layer's file reference for it (nil when it has none).
template <const VD_Path& (K::*Get)(std::shared_ptr<VD_FileRef>*) const> int PathAndAccessOf(
    lua_State* L)
{
	auto* self = static_cast<K*>(CheckObject(L, 1, TypeOf<K>(), "self"));
	std::shared_ptr<VD_FileRef> ref;
	const VD_Path& path = (self->*Get)(&ref);
	PushString(L, path.Buffer() != nullptr ? path.Buffer() : "");
	kovoscript::PushFileAccess(L, ref.get());
	return 2;
}

// Text of field `index` of the table at `table`: a string, a number's text, else empty.
VD_String TableText(lua_State* L, int table, int index)
{
	lua_rawgeti(L, table, index);
	VD_String text;
	if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)
		text.Set(lua_tostring(L, -1));
	lua_pop(L, 1);
	return text;
}

double TableNumber(lua_State* L, int table, int index)
{
	lua_rawgeti(L, table, index);
	const double value = lua_type(L, -1) == LUA_TNUMBER || lua_type(L, -1) == LUA_TSTRING
	    ? lua_tonumber(L, -1)
	    : 0.0;
	lua_pop(L, 1);
	return value;
}

// Both overloads of BlendActions: the names, weights and (for the six-argument form) integers
// are read from the tables, blended, and written back into the same tables.
int BlendActionsWith(lua_State* L, int32_t mode, bool withIntegers)
{
	auto* self = static_cast<K*>(CheckObject(L, 1, TypeOf<K>(), "self"));
	const int32_t frame = SaturateInteger<int32_t>(ToNumber(L, 2));
	const int32_t count = SaturateInteger<int32_t>(ToNumber(L, 4));
	if (count < 0)
		RaiseError(L, "KovoLayer:BlendActions - the count is negative");
	if (count == 0)
		return 0;
	// Every array is sized from the count: the name table must hold that many entries.
	if (!lua_istable(L, 5) || !lua_istable(L, 6) || (withIntegers && !lua_istable(L, 7))
	    || count > static_cast<int64_t>(lua_rawlen(L, 5)))
		RaiseError(L, "KovoLayer:BlendActions - the count is larger than the name table");
	std::vector<VD_String> names(static_cast<size_t>(count));
	std::vector<const char*> namePointers(static_cast<size_t>(count));
	std::vector<float> weights(static_cast<size_t>(count));
	std::vector<int32_t> integers(withIntegers ? static_cast<size_t>(count) : 0);
	for (int32_t i = 0; i < count; i++) {
		names[i] = TableText(L, 5, i + 1);
		namePointers[i] = names[i].Buffer() != nullptr ? names[i].Buffer() : "";
		weights[i] = static_cast<float>(TableNumber(L, 6, i + 1));
		if (withIntegers)
			integers[i] = SaturateInteger<int32_t>(TableNumber(L, 7, i + 1));
	}
	detail::Guarded(L, [&]() -> int {
		self->BlendActions(frame, mode, count, namePointers.data(), weights.data(),
		    withIntegers ? integers.data() : nullptr);
		return 0;
	});
	for (int32_t i = 0; i < count; i++) {
		detail::PushMade<VD_String>(L, &Collect<VD_String>, 0, names[i]);
		lua_rawseti(L, 5, i + 1);
		lua_pushnumber(L, static_cast<double>(weights[i]));
		lua_rawseti(L, 6, i + 1);
		if (withIntegers) {
			lua_pushnumber(L, static_cast<double>(integers[i]));
			lua_rawseti(L, 7, i + 1);
		}
	}
	return 0;
}

int BlendActionsByFlag(lua_State* L)
{
	return BlendActionsWith(L, ToBoolean(L, 3) ? 1 : 0, false);
}

int BlendActionsByMode(lua_State* L)
{
	const int count = ArgCount(L);
	const bool fits = count <= 7 && FitsObject(L, 1, TypeOf<K>()) && FitsNumber(L, 2)
	    && FitsNumber(L, 3) && FitsNumber(L, 4) && lua_istable(L, 5) && lua_istable(L, 6)
	    && lua_istable(L, 7);
	if (!fits && HasFallback(L))
		return CallFallback(L);
	return BlendActionsWith(L, SaturateInteger<int32_t>(ToNumber(L, 3)), true);
}

VD_BBox BoundsOf(K* self, int32_t frame)
{
	VD_BBox box;
	self->BoundsAt(frame, box);
	return box;
}

} // namespace

namespace kovoscript {

void RegisterKovoLayerMembers(lua_State* L)
{
	AddFunction(L, "new", &New<K>);
	AddFunction(L, "delete", &DeleteKovoLayer);
	AddFunction(L, "new_local", &New<K>);

	// Identity, kind, tree and settings.
	Def<&K::LayerType>(L, "LayerType");
	Def<&K::IsGroupType>(L, "IsGroupType");
	Def<&K::IsBoneType>(L, "IsBoneType");
	Def<&K::IsAudioType>(L, "IsAudioType");
	Def<&K::SetSecondarySelection>(L, "SetSecondarySelection");
	Def<&K::SecondarySelection>(L, "SecondarySelection");
	Def<&K::IsAncestorSelected>(L, "IsAncestorSelected");
	Def<&K::Name>(L, "Name");
	Def<&K::SetName>(L, "SetName");
	Def<&K::UUID>(L, "UUID");
	Def<&K::LabelColor>(L, "LabelColor");
	Def<&K::SetLabelColor>(L, "SetLabelColor");
	Def<[](K* self) { return static_cast<int32_t>(self->QualityFlags()); }>(L, "QualityFlags");
	Def<[](K* self, int32_t flags) { self->SetQualityFlags(static_cast<uint32_t>(flags)); }>(
	    L, "SetQualityFlags");
	Def<&K::ShowConstructionCurves>(L, "ShowConstructionCurves");
	Def<[](K* self) { return self->ConstructionCurvesOn(nullptr); }>(L, "ConstructionCurvesOn");
	Def<&ParentOf>(L, "Parent");
	Def<&AncestorSwitchOf>(L, "AncestorSwitchLayer");
	Def<&K::AncestorSwitchChild>(L, "AncestorSwitchChild");
	Def<&ControllingBoneLayerOf>(L, "ControllingBoneLayer");
	Def<&ControllingSkeletonOf>(L, "ControllingSkeleton");
	Def<&K::ClearFlexiBoneSubset>(L, "ClearFlexiBoneSubset");
	Def<&K::AddToFlexiBoneSubset>(L, "AddToFlexiBoneSubset");
	Def<[](K* self, bool elbow) { self->*KovoLayerFieldAccess::kElbow = elbow; }>(
	    L, "MarkFlexiBoneSubsetAsElbow");
	Def<[](K* self, int32_t bone) { self->RemoveFromFlexiBoneSubset(bone); }>(
	    L, "RemoveFromFlexiBoneSubset");
	Def<&K::IsIncludedInFlexiBoneSubset>(L, "IsIncludedInFlexiBoneSubset");
	Def<&K::LayerParentBone>(L, "LayerParentBone");
	Def<&K::SetLayerParentBone>(L, "SetLayerParentBone");
	Def<&K::DeleteParentBone>(L, "DeleteParentBone");
	Def<&K::IsVisible>(L, "IsVisible");
	Def<&K::SetVisible>(L, "SetVisible");
	Def<&K::IsShownOnTimeline>(L, "IsShownOnTimeline");
	Def<&K::SetShownOnTimeline>(L, "SetShownOnTimeline");
	Def<&K::AreChannelsConsolidated>(L, "AreChannelsConsolidated");
	Def<&K::SetConsolidatedChannels>(L, "SetConsolidatedChannels");
	Def<&K::IsRenderOnly>(L, "IsRenderOnly");
	Def<&K::SetRenderOnly>(L, "SetRenderOnly");
	Def<&K::IsEditOnly>(L, "IsEditOnly");
	Def<&K::SetEditOnly>(L, "SetEditOnly");
	Def<&K::IsIgnoredByLayerPicker>(L, "IsIgnoredByLayerPicker");
	Def<&K::SetIgnoredByLayerPicker>(L, "SetIgnoredByLayerPicker");
	Def<&K::SetLocked>(L, "SetLocked");
	Def<&K::IsLocked>(L, "IsLocked");
	Def<&K::Metadata>(L, "Metadata");
	Def<&K::ScriptData>(L, "ScriptData");
	Def<&K::UserComments>(L, "UserComments");
	Def<&K::SetUserComments>(L, "SetUserComments");
	Def<&K::UserTags>(L, "UserTags");
	Def<&K::SetUserTags>(L, "SetUserTags");

	// Frame, origin, orientation and time offset.
	Def<&K::CurFrame>(L, "CurFrame");
	Def<&K::UpdateCurFrame>(L, "UpdateCurFrame");
	Def<&K::DocToLayerFrame>(L, "DocToLayerFrame");
	Def<[](K* self) { return VD_Vector2(self->Origin()); }>(L, "Origin");
	Def<&K::SetOrigin>(L, "SetOrigin");
	Def<&K::SetOriginWithTransformCorrection>(L, "SetOriginWithTransformCorrection");
	Def<&K::HasScaleCompensation>(L, "HasScaleCompensation");
	Def<&K::SetScaleCompensation>(L, "SetScaleCompensation");
	Def<&K::ScaleNormalization>(L, "ScaleNormalization");
	Def<&K::SetScaleNormalization>(L, "SetScaleNormalization");
	Def<&K::DoesRotateToFollow>(L, "DoesRotateToFollow");
	Def<&K::SetRotateToFollow>(L, "SetRotateToFollow");
	Def<&K::DoesFaceCamera>(L, "DoesFaceCamera");
	Def<&K::FaceCameraMode>(L, "FaceCameraMode");
	Def<&K::SetFaceCamera, FC_CAMERA_Y>(L, "SetFaceCamera");
	Def<&K::TimingOffset>(L, "TimingOffset");
	Def<&K::SetTimingOffset>(L, "SetTimingOffset");
	Def<&K::TotalTimingOffset>(L, "TotalTimingOffset");

	// Transforms and bounds.
	Def<&K::GetLayerTransform>(L, "GetLayerTransform");
	Def<&K::GetFullTransform>(L, "GetFullTransform");
	Def<&K::GetParentTransform>(L, "GetParentTransform");
	Def<&K::GetParentBoneTransform>(L, "GetParentBoneTransform");
	Def<[](K* self, int32_t frame, KovoDoc& document, bool centre) {
		self->AlignWithCamera(frame, &document, centre);
	}>(L, "AlignWithCamera");
	Def<&BoundsOf>(L, "Bounds");

	// Durations, keys and the channel list.
	Def<&K::AnimDuration>(L, "AnimDuration");
	Def<&K::LayerDuration>(L, "LayerDuration");
	Def<[](K* self, bool recursive, int32_t frame, bool before) {
		self->ClearAnimation(recursive, frame, before, false);
	}>(L, "ClearAnimation");
	Def<&K::DeleteKeysAtFrame>(L, "DeleteKeysAtFrame");
	Def<[](K* self, bool recursive, bool animatedOnly) {
		self->ResetAnimation(recursive, animatedOnly);
	}>(L, "ResetAnimation");
	AddFunction(L, "AddKey",
	    &CountLayerKeysAdded<3, [](K* self, int32_t frame, bool recursive, bool animatedOnly) {
		    self->AddKey(frame, recursive, animatedOnly);
	    }>);
	Def<&K::ClearLayerKeyCount>(L, "ClearLayerKeyCount");
	Def<&K::CountLayerKeys>(L, "CountLayerKeys");
	Def<&K::GetLayerKeyWhen>(L, "GetLayerKeyWhen");
	Def<&K::CountChannels>(L, "CountChannels");
	Def<[](K* self, int32_t index, KovoLayerChannel& record) {
		self->GetChannelInfo(index, record, false);
	}>(L, "GetChannelInfo");
	Def<[](K* self, int32_t category, int32_t index, KovoDoc* document) {
		return self->Channel(category, index, document, false);
	}>(L, "Channel");
	AddFunction(L, "CopyFrame", &CountLayerKeysAdded<4, &K::CopyFrame>);
	Def<&K::DeleteFrame>(L, "DeleteFrame");

	// Actions.
	Def<&K::CountActions>(L, "CountActions");
	Def<&K::ActionName>(L, "ActionName");
	Def<&K::CurrentAction>(L, "CurrentAction");
	Def<&K::HasAction>(L, "HasAction");
	Def<&K::ActionID>(L, "ActionID");
	Def<&K::IsSmartBoneAction>(L, "IsSmartBoneAction");
	Def<[](K* self, const char* name) { self->ActivateAction(name, true); }>(L, "ActivateAction");
	AddFunction(L, "InsertAction",
	    &CountLayerKeysAdded<0, [](K* self, const char* name, int32_t frame, bool byReference) {
		    self->InsertAction(name, frame, byReference);
	    }>);
	Def<&K::RenameAction>(L, "RenameAction");
	Def<&K::DeleteAction>(L, "DeleteAction");
	Def<&K::ReorderAction>(L, "ReorderAction");
	Def<&K::ActionDuration>(L, "ActionDuration");
	AddFunction(L, "BlendActions", &BlendActionsByFlag);
	AddFunction(L, "BlendActions", &BlendActionsByMode);

	// Path following.
	Def<&K::SetFollowingCurve>(L, "SetFollowingCurve");
	Def<&K::GetFollowingLayer>(L, "GetFollowingLayer");
	Def<&K::GetFollowingCurve>(L, "GetFollowingCurve");

	Var<&K::fTranslation>(L, "fTranslation");
	Var<&K::fScale>(L, "fScale");
	Var<&K::fRotationX>(L, "fRotationX");
	Var<&K::fRotationY>(L, "fRotationY");
	Var<&K::fRotationZ>(L, "fRotationZ");
	Var<&K::fFlipH>(L, "fFlipH");
	Var<&K::fFlipV>(L, "fFlipV");
	Var<&K::fShear>(L, "fShear");
	Var<&K::fFollowing>(L, "fFollowing");
	Var<&K::fVisibility>(L, "fVisibility");
	Var<&K::fTimelineMarkers>(L, "fTimelineMarkers");

	// Layer reference.
	Def<&K::GetLayerRefInfo>(L, "GetLayerRefInfo");
	Def<&K::IsReferencedLayer>(L, "IsReferencedLayer");
	Def<&K::IsReferenceExternal>(L, "IsReferenceExternal");
	Def<&K::BreakLayerReference>(L, "BreakLayerReference");
	Def<&K::MarkReferenceOutdated>(L, "MarkReferenceOutdated");
	Def<&K::IsReferenceOutdated>(L, "IsReferenceOutdated");
	Def<&K::UpdateReferencedLayer>(L, "UpdateReferencedLayer");

	// Compositing settings and effects.
	Def<&K::HasAnimatedLayerEffects>(L, "HasAnimatedLayerEffects");
	Def<&K::SetAnimatedLayerEffects>(L, "SetAnimatedLayerEffects");
	Def<&K::MaskingMode>(L, "MaskingMode");
	Def<&K::SetMaskingMode>(L, "SetMaskingMode");
	Def<&K::MaskExpansion>(L, "MaskExpansion");
	Def<&K::SetMaskExpansion>(L, "SetMaskExpansion");
	Def<&K::BlendingMode>(L, "BlendingMode");
	Def<&K::SetBlendingMode>(L, "SetBlendingMode");
	Def<&K::IsImmuneToCamera>(L, "IsImmuneToCamera");
	Def<&K::SetImmuneToCamera>(L, "SetImmuneToCamera");
	Def<&K::IsImmuneToDof>(L, "IsImmuneToDof");
	Def<&K::SetImmuneToDof>(L, "SetImmuneToDof");

	// Layer files and the cached image.
	AddFunction(L, "HsvImage", &PathAndAccessOf<&K::HsvImage>);
	AddFunction(L, "SetHsvImage", &SetPathChecked<&K::SetHsvImage, kSetHsvImage>);
	AddFunction(L, "LayerScript", &PathAndAccessOf<&K::LayerScript>);
	AddFunction(L, "SetLayerScript", &SetPathChecked<&K::SetLayerScript, kSetLayerScript>);
	Def<[](K* self) { self->RunLayerScript(self->Document()); }>(L, "RunLayerScript");
	Def<&K::FreeCachedImage>(L, "FreeCachedImage");

	// Distortion and physics.
	Def<&K::SetDistortionMeshLayer>(L, "SetDistortionMeshLayer");
	Def<&K::GetDistortionMeshLayer>(L, "GetDistortionMeshLayer");
	Def<&K::IsPhysicsInEffect>(L, "IsPhysicsInEffect");
	Def<[](K* self, int32_t frame) {
		return dynamic_cast<GroupLayer*>(self->PhysicsParent(frame));
	}>(L, "PhysicsParent");
	Def<[](K* self) -> KovoPhysicsOptions& { return self->PhysicsOptions(); }>(L, "PhysicsOptions");

	Var<&K::fPhysicsNudge>(L, "fPhysicsNudge");
	Var<&K::fBlur>(L, "fBlur");
	Var<&K::fAlpha>(L, "fAlpha");
	Var<&K::fAmbientOcclusionRadius>(L, "fAmbientOcclusionRadius");
	Var<&K::fThreshold>(L, "fThreshold");
	Var<&K::fNoise>(L, "fNoise");
	Var<&K::fPixelation>(L, "fPixelation");
	Var<&K::fLayerShadow>(L, "fLayerShadow");
	Var<&K::fShadowAngle>(L, "fShadowAngle");
	Var<&K::fShadowOffset>(L, "fShadowOffset");
	Var<&K::fShadowBlur>(L, "fShadowBlur");
	Var<&K::fShadowExpansion>(L, "fShadowExpansion");
	Var<&K::fShadowColor>(L, "fShadowColor");
	Var<&K::fShadowNoiseAmp>(L, "fShadowNoiseAmp");
	Var<&K::fShadowNoiseScale>(L, "fShadowNoiseScale");
	Var<&K::fLayerShading>(L, "fLayerShading");
	Var<&K::fShadingAngle>(L, "fShadingAngle");
	Var<&K::fShadingOffset>(L, "fShadingOffset");
	Var<&K::fShadingBlur>(L, "fShadingBlur");
	Var<&K::fShadingContraction>(L, "fShadingContraction");
	Var<&K::fShadingColor>(L, "fShadingColor");
	Var<&K::fShadingNoiseAmp>(L, "fShadingNoiseAmp");
	Var<&K::fShadingNoiseScale>(L, "fShadingNoiseScale");
	Var<&K::fPerspectiveShadow>(L, "fPerspectiveShadow");
	Var<&K::fPerspectiveBlur>(L, "fPerspectiveBlur");
	Var<&K::fPerspectiveScale>(L, "fPerspectiveScale");
	Var<&K::fPerspectiveShear>(L, "fPerspectiveShear");
	Var<&K::fPerspectiveColor>(L, "fPerspectiveColor");
	Var<&K::fMotionBlur>(L, "fMotionBlur");
	Var<&K::fMotionBlurSubframes>(L, "fMotionBlurSubframes");
	Var<&K::fMotionBlurFrames>(L, "fMotionBlurFrames");
	Var<&K::fMotionBlurSkip>(L, "fMotionBlurSkip");
	Var<&K::fMotionBlurAlphaStart>(L, "fMotionBlurAlphaStart");
	Var<&K::fMotionBlurAlphaEnd>(L, "fMotionBlurAlphaEnd");
	Var<&K::fMotionBlurRadius>(L, "fMotionBlurRadius");
	Var<&K::fMotionBlurFramePercentage>(L, "fMotionBlurFramePercentage");
	Var<&K::fMotionBlurExtendedFrames>(L, "fMotionBlurExtendedFrames");
	Var<&K::fLayerOutline>(L, "fLayerOutline");
	Var<&K::fOutlineWidth>(L, "fOutlineWidth");
	Var<&K::fOutlineColor>(L, "fOutlineColor");
	Var<&K::fLayerColorOn>(L, "fLayerColorOn");
	Var<&K::fLayerColor>(L, "fLayerColor");
}

// The collector cannot raise an error: a layer still held elsewhere is only detached.
int CollectKovoLayer(lua_State* L)
{
	auto* layer = static_cast<K*>(ToObjectOf(L, 1, TypeOf<K>()));
	if (layer != nullptr && (layer->Parent() != nullptr || layer->Document() != nullptr)) {
		Detach(L, 1);
		return 0;
	}
	return Collect<K>(L);
}

} // namespace kovoscript
