// The layer's JSON record: the members common to every layer, written after the kind's own.
#include "lib_kovo/layers/kovolayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/layerfactory.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr const char* kTooDeepText
    = "/Kovo/Document/LayersTooDeep=Groups are nested more than 256 levels deep.";

using ChannelMember = std::pair<const char*, AnimChannel*>;

void WriteChannel(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void WriteChannelGroup(
    KovoDocWriter& writer, const char* key, std::initializer_list<ChannelMember> channels)
{
	writer.StartObject(key);
	for (const ChannelMember& member : channels)
		WriteChannel(writer, member.first, *member.second);
	writer.EndObject();
}

// An absent channel keeps its keys.
void ReadChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

void ReadChannels(KovoDocReader& reader, std::initializer_list<ChannelMember> channels)
{
	for (const ChannelMember& member : channels)
		ReadChannel(reader, member.first, *member.second);
}

// The stem's file reference, else its plain path; false when neither is there.
bool ReadStoredPath(KovoDocReader& reader, const char* stem, VD_Path& path)
{
	VD_String key(stem);
	key.Append("_fileref");
	if (reader.ReadFileRef(key.Buffer(), path))
		return true;
	key.Set(stem);
	key.Append("_path");
	VD_String text;
	if (!reader.ReadRootedPathMember(key.Buffer(), text))
		return false;
	path = text;
	return true;
}

void WriteStoredPath(KovoDocWriter& writer, const char* stem, const VD_Path& path)
{
	VD_String key(stem);
	key.Append("_fileref");
	writer.WriteRootedPath(key.Buffer(), path.Buffer());
	key.Set(stem);
	key.Append("_path");
	writer.WritePath(key.Buffer(), path.Buffer());
}

void WriteMessageIfFilled(KovoDocWriter& writer, const char* key, const VD_Message& message)
{
	if (message.CountKeys() > 0)
		writer.WriteMessage(key, message);
}

void ReadMessageFresh(KovoDocReader& reader, const char* key, VD_Message& message)
{
	message = VD_Message();
	reader.ReadMessage(key, message);
}

// The date is a signed field that files store as an integer of either sign; a value above the
// signed range, as an unsigned reader would have written it, keeps its 32 bits.
bool ReadModificationDate(KovoDocReader& reader, int32_t& date)
{
	const VD_JSONValue& value = reader.MemberValue("layer_ref_mod_date", false);
	if (strcmp(VD_JSONReader::TypeName(value), "UINT") == 0) {
		uint32_t unsignedDate = 0;
		reader.GetUInt("layer_ref_mod_date", unsignedDate, false);
		date = int32_t(unsignedDate);
		return true;
	}
	return reader.GetInt("layer_ref_mod_date", date, false);
}

} // namespace

void KovoLayer::WriteJSON(KovoDocWriter&)
{
}

bool KovoLayer::ReadJSON(KovoDocReader&)
{
	return false;
}

void KovoLayer::WriteJSONObject(KovoDocWriter& writer, const char* key)
{
	writer.StartObject(key);
	WriteJSON(writer);
	WriteJSONProperties(writer);
	writer.EndObject();
}

void KovoLayer::WriteJSONProperties(KovoDocWriter& writer)
{
	if (!fLayerRef.fLayerUUID.IsEmpty() && fLayerRef.fSameDoc && fLayerRef.layer != nullptr
	    && fDocument != nullptr && fDocument->IsLayerValid(fLayerRef.layer))
		fLayerRef.fLayerUUID.Set(fLayerRef.layer->UUID());

	writer.WriteString("name", fName.Buffer());
	writer.WriteString("uuid", fUUID.Buffer());
	// Only copies in memory carry the selection; document files never do.
	if (writer.TargetPath()[0] == '\0')
		writer.WriteBool("secondary_selection", fSecondarySelection);
	writer.WriteInt("label_col", fLabelColor);
	writer.WriteInt("quality_flags", int32_t(fQualityFlags));
	writer.WriteBool("animated_layer_effects", fAnimatedLayerEffects);
	writer.WriteVector2("origin", fOrigin);
	writer.WriteInt("parent_bone", fParentBone);
	writer.WriteBool("visible", fVisible);
	writer.WriteBool("shown_in_timeline", fShownOnTimeline);
	writer.WriteBool("consolidated_channels", fChannelsConsolidated);
	writer.WriteBool("render_only", fRenderOnly);
	writer.WriteBool("edit_only", fEditOnly);
	writer.WriteBool("ignored_by_layer_picker", fIgnoredByLayerPicker);
	writer.WriteBool("scale_compensation", fScaleCompensation);
	writer.WriteDouble("scale_normalization", fScaleNormalization);
	writer.WriteBool("rotate_to_follow", fRotateToFollow);
	writer.WriteBool("face_camera", fFaceCamera);
	writer.WriteInt("face_camera_mode", fFaceCameraMode);
	writer.WriteInt("masking", fMaskingMode);
	writer.WriteBool("mask_expansion", fMaskExpansion);
	writer.WriteInt("blend_mode", fBlendingMode);
	writer.WriteBool("camera_immune", fImmuneToCamera);
	writer.WriteBool("dof_immune", fImmuneToDof);
	if (fLocked)
		writer.WriteBool("locked", true);

	writer.WriteString("layer_ref_uuid", fLayerRef.fLayerUUID.Buffer());
	WriteStoredPath(writer, "layer_ref", fLayerRef.fDocPath);
	writer.WriteBool("layer_ref_same_doc", fLayerRef.fSameDoc);
	writer.WriteInt("layer_ref_mod_date", fLayerRef.modificationDate);

	VD_String subset;
	for (int32_t i = 0; i < fFlexiCount; i++) {
		if (i > 0)
			subset.AppendChar('|');
		subset.AppendInt(fFlexiBones[i]);
	}
	writer.WriteString("flexi_bone_subset", subset.Buffer());
	writer.WriteBool("flexi_bone_elbow", fFlexiCount > 0 && fFlexiElbow);

	WriteMessageIfFilled(writer, "metadata", fMetadata);
	WriteMessageIfFilled(writer, "script_data", fScriptData);
	WriteMessageIfFilled(writer, "application_data", fApplicationData);
	if (!fHsvImagePath.IsEmpty())
		WriteStoredPath(writer, "hsv_image", fHsvImagePath);
	writer.WriteInt("timing_offset", fTimingOffset);

	if (fFollowingLayer != nullptr) {
		if (fDocument != nullptr)
			fFollowingLayerID = fDocument->LayerAbsoluteID(fFollowingLayer);
		fFollowingLayerUUID.Set(fFollowingLayer->UUID());
	}
	writer.WriteString("follow_layer_uuid", fFollowingLayerUUID.Buffer());
	writer.WriteInt("follow_curve", fFollowingCurveID);
	writer.WriteBool("follow_bending", fFollowBending);
	if (fDistortionLayer != nullptr)
		fDistortionLayerUUID.Set(fDistortionLayer->UUID());
	writer.WriteString("distortion_layer_uuid", fDistortionLayerUUID.Buffer());
	writer.WriteInt("random_num", fRandomNumber);
	if (!fLayerScriptPath.IsEmpty())
		WriteStoredPath(writer, "layer_script", fLayerScriptPath);

	WriteChannelGroup(writer, "transforms",
	    {{"translation", &fTranslation}, {"scale", &fScale}, {"rotation_x", &fRotationX},
	        {"rotation_y", &fRotationY}, {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH},
	        {"flip_v", &fFlipV}, {"shear", &fShear}, {"following", &fFollowing},
	        {"physics_nudge", &fPhysicsNudge}});
	WriteChannelGroup(writer, "layer_effects",
	    {{"visibility", &fVisibility}, {"blur", &fBlur}, {"alpha", &fAlpha},
	        {"ambient_occlusion", &fAmbientOcclusionRadius}, {"threshold", &fThreshold},
	        {"noise", &fNoise}, {"pixelation", &fPixelation}});
	writer.StartObject("layer_shadow");
	for (const ChannelMember& member :
	    {ChannelMember {"on", &fLayerShadow}, {"angle", &fShadowAngle}, {"offset", &fShadowOffset},
	        {"blur", &fShadowBlur}, {"expansion", &fShadowExpansion}, {"color", &fShadowColor},
	        {"noise_amp", &fShadowNoiseAmp}, {"noise_scale", &fShadowNoiseScale},
	        {"threshold", &fShadowThreshold}})
		WriteChannel(writer, member.first, *member.second);
	writer.WriteBool("clip_to_group", fShadowClipToGroup);
	writer.EndObject();
	WriteChannelGroup(writer, "layer_shading",
	    {{"on", &fLayerShading}, {"angle", &fShadingAngle}, {"offset", &fShadingOffset},
	        {"blur", &fShadingBlur}, {"contraction", &fShadingContraction},
	        {"color", &fShadingColor}, {"noise_amp", &fShadingNoiseAmp},
	        {"noise_scale", &fShadingNoiseScale}, {"threshold", &fShadingThreshold}});
	WriteChannelGroup(writer, "perspective_shadow",
	    {{"on", &fPerspectiveShadow}, {"blur", &fPerspectiveBlur}, {"scale", &fPerspectiveScale},
	        {"shear", &fPerspectiveShear}, {"color", &fPerspectiveColor},
	        {"threshold", &fPerspectiveThreshold}});
	WriteChannelGroup(writer, "motion_blur",
	    {{"on", &fMotionBlur}, {"sub_frames", &fMotionBlurSubframes},
	        {"frames", &fMotionBlurFrames}, {"skip", &fMotionBlurSkip},
	        {"alpha_start", &fMotionBlurAlphaStart}, {"alpha_end", &fMotionBlurAlphaEnd},
	        {"radius", &fMotionBlurRadius}, {"frame_percentage", &fMotionBlurFramePercentage},
	        {"extended_frames", &fMotionBlurExtendedFrames}});
	WriteChannelGroup(writer, "layer_outline",
	    {{"on", &fLayerOutline}, {"width", &fOutlineWidth}, {"color", &fOutlineColor}});
	WriteChannelGroup(writer, "layer_color", {{"on", &fLayerColorOn}, {"color", &fLayerColor}});
	WriteChannel(writer, "timeline_markers", fTimelineMarkers);

	KovoPhysicsOptions& physics = fPhysicsOptions;
	writer.StartObject("physics");
	writer.WriteBool("enabled", physics.fPhysicsEnabled);
	writer.WriteBool("static", physics.fStaticBody);
	writer.WriteBool("sleeping", physics.fSleeping);
	writer.WriteInt("respawn", physics.fRespawnInterval);
	writer.WriteVector2("velocity", physics.fInitialVelocity);
	writer.WriteDouble("density", physics.fDensity);
	writer.WriteDouble("friction", physics.fFriction);
	writer.WriteDouble("restitution", physics.fRestitution);
	writer.WriteBool("pivot", physics.fPivotOnOrigin);
	writer.WriteBool("enable_motor", physics.fEnableMotor);
	WriteChannel(writer, "motor_speed", physics.fMotorSpeed);
	writer.WriteDouble("motor_torque", physics.fMotorTorque);
	writer.WriteBool("force_field", physics.fForceObject);
	WriteChannel(writer, "force_field_vector", physics.fForceVector);
	writer.EndObject();

	if (!fActions.empty()) {
		writer.StartArray("actions");
		for (int32_t i = 0; i < CountActions(); i++) {
			writer.StartObject();
			writer.WriteString("name", fActions[size_t(i)].Buffer());
			writer.WriteInt("pose", ActionPoseValue(i));
			writer.EndObject();
		}
		writer.EndArray();
	}
	writer.WriteString("layer_user_comments", fUserComments.Buffer());
	writer.WriteString("layer_user_tags", fUserTags.Buffer());
}

bool KovoLayer::ReadJSONObject(KovoDocReader& reader)
{
	_ResetForRead();
	ClearActions();
	reader.GetString("name", fName);
	reader.GetString("uuid", fUUID);
	ReadMetadataJSON(reader);
	ReadMessageFresh(reader, "application_data", fApplicationData);
	if (!ReadJSON(reader))
		return false;
	ReadJSONProperties(reader);
	return true;
}

void KovoLayer::ReadMetadataJSON(KovoDocReader& reader)
{
	fMetadata = VD_Message();
	if (!reader.ReadMessage("metadata", fMetadata))
		return;
	// Bookmarks carry nothing here: both are consumed and the paths stay as they are.
	void* bookmark = nullptr;
	reader.ReadBookmark("hsv_image_bookmark", bookmark);
	reader.ReadBookmark("layer_script_bookmark", bookmark);
}

bool KovoLayer::ReadJSONProperties(KovoDocReader& reader)
{
	reader.GetBool("secondary_selection", fSecondarySelection, false);
	reader.GetInt("label_col", fLabelColor, false);
	int32_t quality = int32_t(fQualityFlags);
	if (reader.GetInt("quality_flags", quality, false))
		fQualityFlags = uint32_t(quality);
	reader.GetBool("animated_layer_effects", fAnimatedLayerEffects, false);
	reader.ReadVector2("origin", fOrigin);
	reader.GetInt("parent_bone", fParentBone, false);
	reader.GetBool("visible", fVisible, false);
	reader.GetBool("shown_in_timeline", fShownOnTimeline, false);
	reader.GetBool("consolidated_channels", fChannelsConsolidated, false);
	reader.GetBool("render_only", fRenderOnly, false);
	reader.GetBool("edit_only", fEditOnly, false);
	reader.GetBool("ignored_by_layer_picker", fIgnoredByLayerPicker, false);
	reader.GetBool("scale_compensation", fScaleCompensation, false);
	reader.GetFloat("scale_normalization", fScaleNormalization, false);
	reader.GetBool("rotate_to_follow", fRotateToFollow, false);
	reader.GetBool("face_camera", fFaceCamera, false);
	reader.GetInt("face_camera_mode", fFaceCameraMode, false);
	reader.GetInt("masking", fMaskingMode, false);
	reader.GetBool("mask_expansion", fMaskExpansion, false);
	reader.GetInt("blend_mode", fBlendingMode, false);
	reader.GetBool("camera_immune", fImmuneToCamera, false);
	reader.GetBool("dof_immune", fImmuneToDof, false);

	VD_String subset;
	const bool hasSubset = reader.GetString("flexi_bone_subset", subset);
	bool elbow = false;
	if (hasSubset)
		reader.GetBool("flexi_bone_elbow", elbow, false);
	ClearFlexiBoneSubset();
	if (hasSubset) {
		// Pieces between "|"; the first empty one ends the list.
		const char* piece = subset.Buffer();
		while (*piece != '\0' && *piece != '|') {
			AddToFlexiBoneSubset(int32_t(strtol(piece, nullptr, 10)));
			const char* bar = strchr(piece, '|');
			if (bar == nullptr)
				break;
			piece = bar + 1;
		}
		fFlexiElbow = elbow;
	}

	reader.GetBool("locked", fLocked, false);

	reader.GetString("layer_ref_uuid", fLayerRef.fLayerUUID);
	ReadStoredPath(reader, "layer_ref", fLayerRef.fDocPath);
	reader.GetBool("layer_ref_same_doc", fLayerRef.fSameDoc, false);
	ReadModificationDate(reader, fLayerRef.modificationDate);

	// Stored paths of moved documents are looked for where the files may have gone with them.
	const VD_Path filesBase = BasePathForFiles(reader.ProjectPath()[0] != '\0', reader.ProjectPath());
	if (ReadStoredPath(reader, "hsv_image", fHsvImagePath))
		(void)LocateMissingFile(fHsvImagePath, filesBase.Buffer(), fDocument);

	reader.GetInt("timing_offset", fTimingOffset, false);
	reader.GetString("follow_layer_uuid", fFollowingLayerUUID);
	reader.GetInt("follow_curve", fFollowingCurveID, false);
	reader.GetBool("follow_bending", fFollowBending, false);
	reader.GetString("distortion_layer_uuid", fDistortionLayerUUID);
	reader.GetInt("random_num", fRandomNumber, false);

	if (ReadStoredPath(reader, "layer_script", fLayerScriptPath)) {
		(void)LocateMissingFile(fLayerScriptPath, filesBase.Buffer(), fDocument);
		// A document file's script must lie in its roots; copies were checked when read.
		if (reader.ProjectPath()[0] != '\0' && !reader.IsInMemoryCopy())
			RefuseStrayLayerScript(reader.ProjectPath(), fLayerScriptPath);
		fLayerScriptReady = false;
		_UnloadLayerScript();
	}

	reader.ReadObject("transforms", false, [&]() {
		ReadChannels(reader,
		    {{"translation", &fTranslation}, {"scale", &fScale}, {"rotation_x", &fRotationX},
		        {"rotation_y", &fRotationY}, {"rotation_z", &fRotationZ}, {"flip_h", &fFlipH},
		        {"flip_v", &fFlipV}, {"shear", &fShear}, {"following", &fFollowing},
		        {"physics_nudge", &fPhysicsNudge}});
	});
	reader.ReadObject("layer_effects", false, [&]() {
		ReadChannels(reader,
		    {{"visibility", &fVisibility}, {"blur", &fBlur}, {"alpha", &fAlpha},
		        {"ambient_occlusion", &fAmbientOcclusionRadius}, {"threshold", &fThreshold},
		        {"noise", &fNoise}, {"pixelation", &fPixelation}});
	});
	reader.ReadObject("layer_shadow", false, [&]() {
		ReadChannels(reader,
		    {{"on", &fLayerShadow}, {"angle", &fShadowAngle}, {"offset", &fShadowOffset},
		        {"blur", &fShadowBlur}, {"expansion", &fShadowExpansion}, {"color", &fShadowColor},
		        {"noise_amp", &fShadowNoiseAmp}, {"noise_scale", &fShadowNoiseScale},
		        {"threshold", &fShadowThreshold}});
		reader.GetBool("clip_to_group", fShadowClipToGroup, false);
	});
	reader.ReadObject("layer_shading", false, [&]() {
		ReadChannels(reader,
		    {{"on", &fLayerShading}, {"angle", &fShadingAngle}, {"offset", &fShadingOffset},
		        {"blur", &fShadingBlur}, {"contraction", &fShadingContraction},
		        {"color", &fShadingColor}, {"noise_amp", &fShadingNoiseAmp},
		        {"noise_scale", &fShadingNoiseScale}, {"threshold", &fShadingThreshold}});
	});
	reader.ReadObject("perspective_shadow", false, [&]() {
		ReadChannels(reader,
		    {{"on", &fPerspectiveShadow}, {"blur", &fPerspectiveBlur},
		        {"scale", &fPerspectiveScale}, {"shear", &fPerspectiveShear},
		        {"color", &fPerspectiveColor}, {"threshold", &fPerspectiveThreshold}});
	});
	reader.ReadObject("motion_blur", false, [&]() {
		ReadChannel(reader, "on", fMotionBlur);
		// A group without "sub_frames" leaves sub-frames off.
		fMotionBlurSubframes.SetValue(0, false);
		ReadChannels(reader,
		    {{"sub_frames", &fMotionBlurSubframes}, {"frames", &fMotionBlurFrames},
		        {"skip", &fMotionBlurSkip}, {"alpha_start", &fMotionBlurAlphaStart},
		        {"alpha_end", &fMotionBlurAlphaEnd}, {"radius", &fMotionBlurRadius},
		        {"frame_percentage", &fMotionBlurFramePercentage},
		        {"extended_frames", &fMotionBlurExtendedFrames}});
	});
	reader.ReadObject("layer_outline", false, [&]() {
		ReadChannels(
		    reader, {{"on", &fLayerOutline}, {"width", &fOutlineWidth}, {"color", &fOutlineColor}});
	});
	reader.ReadObject("layer_color", false, [&]() {
		ReadChannels(reader, {{"on", &fLayerColorOn}, {"color", &fLayerColor}});
	});

	reader.ReadObject("timeline_markers", false, [&]() {
		(void)fTimelineMarkers.ReadJSON(reader, false, false);
		fTimelineMarkers.SetValue(kMarkerSentinelFrame, "");
		const char* atZero = fTimelineMarkers.GetValue(0);
		if (atZero == nullptr || atZero[0] == '\0')
			fTimelineMarkers.DeleteKey(0);
	});

	KovoPhysicsOptions& physics = fPhysicsOptions;
	reader.ReadObject("physics", false, [&]() {
		reader.GetBool("enabled", physics.fPhysicsEnabled, false);
		reader.GetBool("static", physics.fStaticBody, false);
		reader.GetBool("sleeping", physics.fSleeping, false);
		reader.GetInt("respawn", physics.fRespawnInterval, false);
		reader.ReadVector2("velocity", physics.fInitialVelocity);
		reader.GetFloat("density", physics.fDensity, false);
		reader.GetFloat("friction", physics.fFriction, false);
		reader.GetFloat("restitution", physics.fRestitution, false);
		reader.GetBool("pivot", physics.fPivotOnOrigin, false);
		reader.GetBool("enable_motor", physics.fEnableMotor, false);
		ReadChannel(reader, "motor_speed", physics.fMotorSpeed);
		reader.GetFloat("motor_torque", physics.fMotorTorque, false);
		reader.GetBool("force_field", physics.fForceObject, false);
		ReadChannel(reader, "force_field_vector", physics.fForceVector);
	});

	reader.ReadArray("actions", false, [&](uint32_t index) {
		VD_String name;
		int32_t pose = int32_t(index);
		// An element that is not an object is a type error like any other.
		reader.ReadCurrentObject([&]() {
			reader.GetString("name", name);
			reader.GetInt("pose", pose, false);
		});
		fActions.emplace_back(name);
		if (CountActions() <= kMaxActionPoses)
			SetActionPoseValue(CountActions() - 1, pose);
	});

	ReadMessageFresh(reader, "script_data", fScriptData);
	reader.GetString("layer_user_comments", fUserComments);
	reader.GetString("layer_user_tags", fUserTags);
	Touch();
	return true;
}

VD_Path KovoLayer::BasePathForFiles(bool useGiven, const char* givenPath) const
{
	if (useGiven)
		return VD_Path(givenPath);
	if (fDocument == nullptr)
		return VD_Path();
	return VD_Path(fDocument->FilePath());
}

void KovoLayer::StoreFlexiBoneSubsetInMetadata()
{
	VD_String subset;
	for (int32_t i = 0; i < fFlexiCount; i++) {
		if (i > 0)
			subset.AppendChar('|');
		subset.AppendInt(fFlexiBones[i]);
	}
	fMetadata.Set("FlexiBoneSubset", subset.Buffer());
	fMetadata.Set("FlexiBoneElbow", fFlexiCount > 0 && fFlexiElbow ? "TRUE" : "FALSE");
}

const char* KovoLayer::TooDeepText()
{
	return Localize(kTooDeepText);
}

std::unique_ptr<KovoLayer> KovoLayer::ReadLayerFromJSON(
    KovoDocReader& reader, KovoDoc* document, KovoLayer* parent)
{
	const int32_t depth = reader.LayerDepth();
	if (depth >= kMaxLayerDepth)
		throw VD_DocumentReader::InvalidDocument(TooDeepText());
	// Restored on every way out, an exception included, so that a caller may read on.
	struct DepthScope {
		KovoDocReader& reader;
		int32_t depth;
		~DepthScope() { reader.SetLayerDepth(depth); }
	} scope{reader, depth};
	reader.SetLayerDepth(depth + 1);

	VD_String type;
	if (!reader.GetString("type", type))
		return nullptr;
	std::unique_ptr<KovoLayer> layer = CreateLayerByClassName(type.Buffer());
	if (!layer)
		return nullptr;
	layer->SetDocument(document);
	layer->SetParent(parent);
	bool read = false;
	reader.ReadCurrentObject([&]() { read = layer->ReadJSONObject(reader); });
	if (!read)
		return nullptr;
	return layer;
}
