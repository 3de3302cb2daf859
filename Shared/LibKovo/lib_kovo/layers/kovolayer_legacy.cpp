// The older line-based text format: the block every layer kind shares.
#include "lib_kovo/layers/kovolayer.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"

namespace {

constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/kovolayer";
// The first version whose action lines carry the trigger key.
constexpr int32_t kFirstActionKeyVersion = 20;
// The first version whose motor speed and force vector are channels.
constexpr int32_t kFirstPhysicsChannelVersion = 25;
// Versions before this one stored blur radii in the legacy unit.
constexpr int32_t kFirstBlurUnitVersion = 38;
// Versions before this one knew no per-layer shape-effect quality bit.
constexpr int32_t kFirstQualityVersion = 16;
// The first version with follow uuids.
constexpr int32_t kFirstFollowUUIDVersion = 47;
// The only version written with the legacy blur unit.
constexpr int32_t kLegacyBlurVersion = 37;

// Numbers of the failed checks of the older text reader, as the error texts give them.
enum : int32_t {
	kCheckNoWord = 348,
	kCheckChannel = 381,
	kCheckBool = 413,
	kCheckInteger = 428,
	kCheckFloat = 444,
	kCheckText = 457,
	kCheckVector = 470,
	kCheckQualityFlags = 479,
	kCheckRefModDate = 486,
	kCheckPath = 493,
	kCheckMotorSpeed = 514,
	kCheckOldMotorSpeed = 519,
	kCheckForceVector = 528,
	kCheckOldForceVector = 533,
	kCheckActionName = 541,
	kCheckActionKey = 547
};

// Exactly "true", "1", "false" or "0".
bool ReadBoolWord(VD_IoStream& stream, bool& value)
{
	VD_String word;
	if (!stream.ReadWordString(word))
		return false;
	const char* text = word.Buffer();
	if (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0) {
		value = true;
		return true;
	}
	if (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0) {
		value = false;
		return true;
	}
	return false;
}

void WriteHeader(VD_IoStream& stream, const char* header, bool first = false)
{
	if (!first)
		stream.WriteNewline();
	WriteLine(stream, header);
}

void WriteVectorLine(VD_IoStream& stream, const char* keyword, const VD_Vector2& value)
{
	BeginLine(stream, keyword);
	stream.WriteFloat(value.x);
	stream.WriteSpace();
	stream.WriteFloat(value.y);
	stream.WriteNewline();
}

// The keyword (some carry a trailing blank) on its own line, then the channel's block.
void WriteChannel(VD_IoStream& stream, const char* keyword, const AnimChannel& channel)
{
	WriteLine(stream, keyword);
	channel.WriteLegacy(stream, true, false);
}

// A blur radius, in the legacy unit at the one version that stored it so.
void WriteBlurChannel(VD_IoStream& stream, const char* keyword, const AnimVal& channel)
{
	if (stream.Version() != kLegacyBlurVersion) {
		WriteChannel(stream, keyword, channel);
		return;
	}
	AnimVal converted(channel);
	converted.ConvertBlurToLegacy(BlurRadiusToLegacy);
	WriteChannel(stream, keyword, converted);
}

// A line of the channel sections, in write order: a section header, a channel, or (no channel)
// the shadow's clip-to-group flag. Written only at versions above newerThan.
struct ChannelLine {
	const char* keyword;
	AnimChannel* channel;
	int32_t newerThan;
	// A blur radius, stored in the legacy unit by old versions; the channel is an AnimVal.
	bool blur;
};

constexpr int32_t kAlways = std::numeric_limits<int32_t>::min();

auto ChannelLines(KovoLayer& layer)
{
	return std::to_array<ChannelLine>({{"### transforms", nullptr, kAlways, false},
	    {"translation", &layer.fTranslation, kAlways, false},
	    {"scale", &layer.fScale, kAlways, false}, {"rotation_x", &layer.fRotationX, kAlways, false},
	    {"rotation_y", &layer.fRotationY, kAlways, false},
	    {"rotation_z", &layer.fRotationZ, kAlways, false},
	    {"flip_h", &layer.fFlipH, kAlways, false}, {"flip_v", &layer.fFlipV, kAlways, false},
	    {"shear", &layer.fShear, kAlways, false}, {"following", &layer.fFollowing, kAlways, false},
	    {"physics_nudge", &layer.fPhysicsNudge, kAlways, false},
	    {"### layer effects", nullptr, kAlways, false},
	    {"visibility", &layer.fVisibility, kAlways, false}, {"blur", &layer.fBlur, kAlways, true},
	    {"alpha", &layer.fAlpha, kAlways, false},
	    {"ambient_occlusion", &layer.fAmbientOcclusionRadius, kAlways, true},
	    {"threshold", &layer.fThreshold, 37, false}, {"noise", &layer.fNoise, 46, false},
	    {"pixelation", &layer.fPixelation, 46, false},
	    {"### layer shadow", nullptr, kAlways, false},
	    {"layer_shadow_on", &layer.fLayerShadow, kAlways, false},
	    {"layer_shadow_angle", &layer.fShadowAngle, kAlways, false},
	    {"layer_shadow_offset", &layer.fShadowOffset, kAlways, false},
	    {"layer_shadow_blur", &layer.fShadowBlur, kAlways, true},
	    {"layer_shadow_expansion", &layer.fShadowExpansion, kAlways, false},
	    {"layer_shadow_color", &layer.fShadowColor, kAlways, false},
	    {"layer_shadow_noise_amp", &layer.fShadowNoiseAmp, kAlways, false},
	    {"layer_shadow_noise_scale", &layer.fShadowNoiseScale, kAlways, false},
	    {"layer_shadow_threshold", &layer.fShadowThreshold, 37, false},
	    {"layer_shadow_clip_to_group", nullptr, 46, false},
	    {"### layer shading", nullptr, kAlways, false},
	    {"layer_shading_on", &layer.fLayerShading, kAlways, false},
	    {"layer_shading_angle", &layer.fShadingAngle, kAlways, false},
	    {"layer_shading_offset", &layer.fShadingOffset, kAlways, false},
	    {"layer_shading_blur", &layer.fShadingBlur, kAlways, true},
	    {"layer_shading_contraction", &layer.fShadingContraction, kAlways, false},
	    {"layer_shading_color", &layer.fShadingColor, kAlways, false},
	    {"layer_shading_noise_amp", &layer.fShadingNoiseAmp, kAlways, false},
	    {"layer_shading_noise_scale", &layer.fShadingNoiseScale, kAlways, false},
	    {"layer_shading_threshold", &layer.fShadingThreshold, 37, false},
	    {"### perspective shadow", nullptr, kAlways, false},
	    {"perspective_shadow_on", &layer.fPerspectiveShadow, kAlways, false},
	    {"perspective_shadow_blur", &layer.fPerspectiveBlur, kAlways, true},
	    {"perspective_shadow_scale", &layer.fPerspectiveScale, kAlways, false},
	    {"perspective_shadow_shear", &layer.fPerspectiveShear, kAlways, false},
	    {"perspective_shadow_color", &layer.fPerspectiveColor, kAlways, false},
	    {"perspective_shadow_threshold", &layer.fPerspectiveThreshold, 37, false},
	    {"### motion blur", nullptr, kAlways, false},
	    {"motion_blur_on", &layer.fMotionBlur, kAlways, false},
	    {"motion_blur_frames", &layer.fMotionBlurFrames, kAlways, false},
	    {"motion_blur_skip", &layer.fMotionBlurSkip, kAlways, false},
	    {"motion_blur_alpha_start", &layer.fMotionBlurAlphaStart, kAlways, false},
	    {"motion_blur_alpha_end", &layer.fMotionBlurAlphaEnd, kAlways, false},
	    {"motion_blur_radius", &layer.fMotionBlurRadius, kAlways, false},
	    {"### layer outline", nullptr, kAlways, false},
	    {"layer_outline_on", &layer.fLayerOutline, kAlways, false},
	    {"layer_outline_width", &layer.fOutlineWidth, kAlways, false},
	    {"layer_outline_color", &layer.fOutlineColor, kAlways, false},
	    {"### layer color", nullptr, 37, false},
	    {"layer_color_on", &layer.fLayerColorOn, 37, false},
	    {"layer_color", &layer.fLayerColor, 37, false},
	    {"timeline_markers", &layer.fTimelineMarkers, 37, false}});
}

} // namespace

void KovoLayer::WriteLegacy(VD_IoStream& stream)
{
	// The layer kinds write their blocks; a bare layer has nothing of its own.
	(void)stream;
}

void KovoLayer::WriteLegacyProperties(VD_IoStream& stream)
{
	const int32_t version = stream.Version();

	if (fLayerRef.fSameDoc && !fLayerRef.fLayerUUID.IsEmpty() && fLayerRef.layer != nullptr
	    && fDocument != nullptr && fDocument->IsLayerValid(fLayerRef.layer)) {
		fLayerRef.fLayerUUID.Set(fLayerRef.layer->UUID());
	}
	fMetadata.Set("label_col", VD_String("%d", fLabelColor).Buffer());
	fMetadata.Set("VD_FaceCameraMode", VD_String("%d", fFaceCameraMode).Buffer());

	WriteHeader(stream, "### generic layer values", true);
	if (!stream.IsFileStream())
		WriteBoolLine(stream, "secondary_selection", fSecondarySelection);
	WriteQuotedLine(stream, "name", fName.Buffer());
	WriteQuotedLine(stream, "uuid", fUUID.Buffer());
	WriteIntLine(stream, "quality_flags", static_cast<int32_t>(fQualityFlags));
	WriteBoolLine(stream, "animated_layer_effects", fAnimatedLayerEffects);
	WriteVectorLine(stream, "origin", fOrigin);
	WriteIntLine(stream, "parent_bone", fParentBone);
	WriteBoolLine(stream, "visible", fVisible);
	WriteBoolLine(stream, "render_only", fRenderOnly);
	WriteBoolLine(stream, "edit_only", fEditOnly);
	WriteBoolLine(stream, "scale_compensation", fScaleCompensation);
	if (version > 46)
		WriteFloatLine(stream, "scale_normalization", fScaleNormalization);
	WriteBoolLine(stream, "rotate_to_follow", fRotateToFollow);
	WriteBoolLine(stream, "face_camera", fFaceCamera);
	WriteIntLine(stream, "masking", fMaskingMode);
	WriteBoolLine(stream, "mask_expansion", fMaskExpansion);
	WriteIntLine(stream, "blend_mode", fBlendingMode);
	WriteBoolLine(stream, "camera_immune", fImmuneToCamera);
	WriteBoolLine(stream, "dof_immune", fImmuneToDof);
	if (fLocked)
		WriteBoolLine(stream, "locked", true);
	if (version > 46) {
		WriteQuotedLine(stream, "layer_ref_uuid", fLayerRef.fLayerUUID.Buffer());
		WriteBoolLine(stream, "layer_ref_same_doc", fLayerRef.fSameDoc);
		if (!fLayerRef.fSameDoc) {
			WritePathLine(stream, "layer_ref_path", fLayerRef.fDocPath.Buffer());
			BeginLine(stream, "layer_ref_mod_date");
			stream.WriteUInt(static_cast<uint32_t>(fLayerRef.modificationDate));
			stream.WriteNewline();
		}
	}

	StoreFlexiBoneSubsetInMetadata();
	if (fMetadata.CountKeys() > 0) {
		WriteLine(stream, "metadata");
		stream.IncreaseIndent();
		fMetadata.WriteText(stream, false);
		stream.DecreaseIndent();
	}
	if (!fHsvImagePath.IsEmpty())
		WritePathLine(stream, "hsv_image", fHsvImagePath.Buffer());
	WriteIntLine(stream, "timing_offset", fTimingOffset);

	if (fFollowingLayer != nullptr && fDocument != nullptr)
		fFollowingLayerID = fDocument->LayerAbsoluteID(fFollowingLayer);
	if (version >= kFirstFollowUUIDVersion && fFollowingLayer != nullptr)
		fFollowingLayerUUID.Set(fFollowingLayer->UUID());
	if (version < kFirstFollowUUIDVersion)
		WriteIntLine(stream, "follow_layer", fFollowingLayerID);
	else
		WriteQuotedLine(stream, "follow_layer_uuid", fFollowingLayerUUID.Buffer());
	WriteIntLine(stream, "follow_curve", fFollowingCurveID);
	WriteBoolLine(stream, "follow_bending", fFollowBending);
	WriteIntLine(stream, "random_num", fRandomNumber);
	if (!fLayerScriptPath.IsEmpty())
		WritePathLine(stream, "layer_script", fLayerScriptPath.Buffer());

	for (const ChannelLine& line : ChannelLines(*this)) {
		if (version <= line.newerThan)
			continue;
		if (line.keyword[0] == '#')
			WriteHeader(stream, line.keyword);
		else if (line.channel == nullptr)
			WriteBoolLine(stream, line.keyword, fShadowClipToGroup);
		else if (line.blur)
			WriteBlurChannel(stream, line.keyword, *static_cast<AnimVal*>(line.channel));
		else
			WriteChannel(stream, line.keyword, *line.channel);
	}

	const KovoPhysicsOptions& physics = fPhysicsOptions;
	WriteHeader(stream, "### physics");
	WriteBoolLine(stream, "physics_enabled", physics.fPhysicsEnabled);
	WriteBoolLine(stream, "physics_static", physics.fStaticBody);
	WriteBoolLine(stream, "physics_sleeping", physics.fSleeping);
	WriteIntLine(stream, "physics_respawn", physics.fRespawnInterval);
	WriteVectorLine(stream, "physics_velocity", physics.fInitialVelocity);
	WriteFloatLine(stream, "physics_density", physics.fDensity);
	WriteFloatLine(stream, "physics_friction", physics.fFriction);
	WriteFloatLine(stream, "physics_restitution", physics.fRestitution);
	WriteBoolLine(stream, "physics_pivot", physics.fPivotOnOrigin);
	WriteBoolLine(stream, "physics_enable_motor", physics.fEnableMotor);
	WriteChannel(stream, "physics_motor_speed ", physics.fMotorSpeed);
	WriteFloatLine(stream, "physics_motor_torque", physics.fMotorTorque);
	WriteBoolLine(stream, "physics_force_field", physics.fForceObject);
	WriteChannel(stream, "physics_force_field_vector ", physics.fForceVector);

	if (!fActions.empty()) {
		WriteHeader(stream, "### actions");
		for (int32_t i = 0; i < CountActions(); i++) {
			BeginLine(stream, "action");
			stream.WriteQuotedString(fActions[size_t(i)].Buffer());
			stream.WriteSpace();
			stream.WriteInt(ActionPoseValue(i));
			stream.WriteNewline();
		}
	}

	fMetadata.Remove("label_col");
	fMetadata.Remove("VD_FaceCameraMode");
	fMetadata.Remove("FlexiBoneSubset");
	fMetadata.Remove("FlexiBoneElbow");
}

bool KovoLayer::ReadLegacy(VD_IoStream& stream)
{
	ClearActions();
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kSourcePath, kCheckNoWord);
		const char* keyword = word.Buffer();
		if (std::strcmp(keyword, "{") == 0)
			continue;
		if (keyword[0] == '\0' || std::strcmp(keyword, "}") == 0)
			return true;
		if (keyword[0] == '#') {
			stream.SkipLine();
			continue;
		}
		if (!ReadLegacyProperty(stream, word))
			return SetUnknownKeywordError(stream, keyword);
	}
}

bool KovoLayer::ReadLegacyProperty(VD_IoStream& stream, const VD_String& keyword)
{
	const int32_t version = stream.Version();
	Touch();
	if (version < kFirstQualityVersion) {
		fQualityFlags |= LDQ_SHAPE_EFFECTS;
		fAnimatedLayerEffects = true;
	}

	const char* key = keyword.Buffer();
	auto is = [key](const char* candidate) { return std::strcmp(key, candidate) == 0; };

	for (const ChannelLine& line : ChannelLines(*this)) {
		if (line.channel == nullptr || !is(line.keyword))
			continue;
		if (line.channel == &fMotionBlur)
			fMotionBlurSubframes.SetValue(0, false);
		if (!line.channel->ReadLegacy(stream, true, false))
			return SetReadError(stream, kSourcePath, kCheckChannel);
		if (line.blur && version < kFirstBlurUnitVersion)
			static_cast<AnimVal*>(line.channel)->ConvertBlurFromLegacy(BlurRadiusFromLegacy);
		if (line.channel == &fTimelineMarkers) {
			fTimelineMarkers.SetValue(kMarkerSentinelFrame, "");
			const char* first = fTimelineMarkers.GetValue(0);
			if (first == nullptr || first[0] == '\0')
				fTimelineMarkers.DeleteKey(0);
		}
		return true;
	}

	const struct {
		const char* keyword;
		bool* field;
	} flags[] = {{"secondary_selection", &fSecondarySelection},
	    {"animated_layer_effects", &fAnimatedLayerEffects}, {"visible", &fVisible},
	    {"render_only", &fRenderOnly}, {"edit_only", &fEditOnly},
	    {"scale_compensation", &fScaleCompensation}, {"rotate_to_follow", &fRotateToFollow},
	    {"face_camera", &fFaceCamera}, {"mask_expansion", &fMaskExpansion},
	    {"camera_immune", &fImmuneToCamera}, {"dof_immune", &fImmuneToDof}, {"locked", &fLocked},
	    {"layer_ref_same_doc", &fLayerRef.fSameDoc}, {"follow_bending", &fFollowBending},
	    {"layer_shadow_clip_to_group", &fShadowClipToGroup},
	    {"physics_enabled", &fPhysicsOptions.fPhysicsEnabled},
	    {"physics_static", &fPhysicsOptions.fStaticBody},
	    {"physics_sleeping", &fPhysicsOptions.fSleeping},
	    {"physics_pivot", &fPhysicsOptions.fPivotOnOrigin},
	    {"physics_enable_motor", &fPhysicsOptions.fEnableMotor},
	    {"physics_force_field", &fPhysicsOptions.fForceObject}};
	for (const auto& entry : flags) {
		if (is(entry.keyword)) {
			if (!ReadBoolWord(stream, *entry.field))
				return SetReadError(stream, kSourcePath, kCheckBool);
			return true;
		}
	}

	const struct {
		const char* keyword;
		int32_t* field;
	} integers[] = {{"parent_bone", &fParentBone}, {"masking", &fMaskingMode},
	    {"blend_mode", &fBlendingMode}, {"timing_offset", &fTimingOffset},
	    {"follow_layer", &fFollowingLayerID}, {"follow_curve", &fFollowingCurveID},
	    {"random_num", &fRandomNumber}, {"physics_respawn", &fPhysicsOptions.fRespawnInterval}};
	for (const auto& entry : integers) {
		if (is(entry.keyword)) {
			if (!stream.ReadLong(*entry.field))
				return SetReadError(stream, kSourcePath, kCheckInteger);
			return true;
		}
	}

	const struct {
		const char* keyword;
		float* field;
	} floats[] = {{"scale_normalization", &fScaleNormalization},
	    {"physics_density", &fPhysicsOptions.fDensity},
	    {"physics_friction", &fPhysicsOptions.fFriction},
	    {"physics_restitution", &fPhysicsOptions.fRestitution},
	    {"physics_motor_torque", &fPhysicsOptions.fMotorTorque}};
	for (const auto& entry : floats) {
		if (is(entry.keyword)) {
			if (!stream.ReadFloat(*entry.field))
				return SetReadError(stream, kSourcePath, kCheckFloat);
			return true;
		}
	}

	const struct {
		const char* keyword;
		VD_String* field;
	} texts[] = {{"name", &fName}, {"uuid", &fUUID}, {"layer_ref_uuid", &fLayerRef.fLayerUUID},
	    {"follow_layer_uuid", &fFollowingLayerUUID}};
	for (const auto& entry : texts) {
		if (is(entry.keyword)) {
			if (!stream.ReadString(*entry.field))
				return SetReadError(stream, kSourcePath, kCheckText);
			return true;
		}
	}

	const struct {
		const char* keyword;
		VD_Vector2* field;
	} vectors[] = {{"origin", &fOrigin}, {"physics_velocity", &fPhysicsOptions.fInitialVelocity}};
	for (const auto& entry : vectors) {
		if (is(entry.keyword)) {
			VD_Vector2 value;
			if (!stream.ReadFloat(value.x) || !stream.ReadFloat(value.y))
				return SetReadError(stream, kSourcePath, kCheckVector);
			*entry.field = value;
			return true;
		}
	}

	if (is("quality_flags")) {
		int32_t flags = 0;
		if (!stream.ReadLong(flags))
			return SetReadError(stream, kSourcePath, kCheckQualityFlags);
		fQualityFlags = static_cast<uint32_t>(flags);
		return true;
	}
	if (is("layer_ref_mod_date")) {
		uint32_t date = 0;
		if (!stream.ReadULong(date))
			return SetReadError(stream, kSourcePath, kCheckRefModDate);
		fLayerRef.modificationDate = static_cast<int32_t>(date);
		return true;
	}
	if (is("layer_ref_path") || is("hsv_image") || is("layer_script")) {
		VD_String path;
		if (!stream.ReadPath(path))
			return SetReadError(stream, kSourcePath, kCheckPath);
		// A moved document's files are looked for where they may have gone with it.
		const VD_Path filesBase = stream.IsFileStream()
		    ? BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path())
		    : BasePathForFiles(false, nullptr);
		(void)LocateMissingFile(path, filesBase.Buffer(), fDocument);
		if (is("layer_ref_path")) {
			fLayerRef.fDocPath = path;
		} else if (is("hsv_image")) {
			fHsvImagePath = path;
		} else {
			fLayerScriptPath = path;
			if (stream.IsFileStream())
				RefuseStrayLayerScript(static_cast<VD_FileStream&>(stream).Path(), fLayerScriptPath);
			fLayerScriptReady = false;
			_UnloadLayerScript();
		}
		return true;
	}
	if (is("physics_motor_speed")) {
		AnimVal& speed = fPhysicsOptions.fMotorSpeed;
		if (version >= kFirstPhysicsChannelVersion) {
			if (!speed.ReadLegacy(stream, true, false))
				return SetReadError(stream, kSourcePath, kCheckMotorSpeed);
			return true;
		}
		float value = 0.0f;
		if (!stream.ReadFloat(value))
			return SetReadError(stream, kSourcePath, kCheckOldMotorSpeed);
		speed.Clear(TotalTimingOffset());
		speed.SetValue(0, value);
		return true;
	}
	if (is("physics_force_field_vector")) {
		AnimVec2& vector = fPhysicsOptions.fForceVector;
		if (version >= kFirstPhysicsChannelVersion) {
			if (!vector.ReadLegacy(stream, true, false))
				return SetReadError(stream, kSourcePath, kCheckForceVector);
			return true;
		}
		VD_Vector2 value;
		if (!stream.ReadFloat(value.x) || !stream.ReadFloat(value.y))
			return SetReadError(stream, kSourcePath, kCheckOldForceVector);
		vector.Clear(TotalTimingOffset());
		vector.SetValue(0, value);
		return true;
	}
	if (is("action")) {
		VD_String name;
		if (!stream.ReadString(name))
			return SetReadError(stream, kSourcePath, kCheckActionName);
		fActions.emplace_back(name);
		const int32_t index = CountActions() - 1;
		int32_t key = 0;
		if (version >= kFirstActionKeyVersion) {
			if (!stream.ReadLong(key))
				return SetReadError(stream, kSourcePath, kCheckActionKey);
		} else if (index < 9) {
			key = '1' + index;
		} else if (index == 9) {
			key = '0';
		}
		SetActionPoseValue(index, key);
		_DropActionDurations();
		return true;
	}
	if (is("metadata")) {
		fMetadata.ClearKeys();
		fMetadata.ReadText(stream);
		ClearFlexiBoneSubset();
		fFlexiElbow = false;
		VD_String subset;
		if (fMetadata.FindString("FlexiBoneSubset", subset)) {
			// Fields between "|"; the first empty one ends the list.
			const char* field = subset.Buffer();
			while (*field != '\0' && *field != '|') {
				AddToFlexiBoneSubset(static_cast<int32_t>(std::strtol(field, nullptr, 10)));
				const char* bar = std::strchr(field, '|');
				if (bar == nullptr)
					break;
				field = bar + 1;
			}
			fFlexiElbow = fMetadata.GetBool("FlexiBoneElbow");
		}
		fMetadata.Remove("FlexiBoneSubset");
		fMetadata.Remove("FlexiBoneElbow");
		fLabelColor = 0;
		fMetadata.FindInt("label_col", fLabelColor);
		fMetadata.Remove("label_col");
		fFaceCameraMode = FC_CAMERA_Y;
		fMetadata.FindInt("VD_FaceCameraMode", fFaceCameraMode);
		fMetadata.Remove("VD_FaceCameraMode");
		return true;
	}

	return SetUnknownKeywordError(stream, key);
}
