// A layer's part of a scene export. The base passes the export on through group-like layers;
// layer kinds that write something answer for themselves.

#include "lib_kovo/layers/kovolayer.h"

#include <cmath>

#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"

bool KovoLayer::SupportsExportPass(int32_t kind) const
{
	const auto* group = IsGroupType() ? dynamic_cast<const GroupLayer*>(this) : nullptr;
	if (group == nullptr)
		return false;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (group->Layer(i)->SupportsExportPass(kind))
			return true;
	}
	return false;
}

void KovoLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	auto* group = IsGroupType() ? dynamic_cast<GroupLayer*>(this) : nullptr;
	if (group == nullptr)
		return;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child->SupportsExportPass(kind) && child->IsVisible() && !child->IsEditOnly())
			child->ExportPass(stream, kind, options);
	}
}

namespace {

constexpr char kMemberEnd[] = ",\\\n";
constexpr float kZeroThreshold = 1e-6f;
constexpr float kOpaqueThreshold = 0.999999f;
constexpr int32_t kDelayedTimingOffset = -5000000;

constexpr const char* kMaskingModeNames[] = {"MASKED", "NOTMASKED", "ADD_MASK", "SUB_MASK",
    "ADD_MASK_INVIS", "SUB_MASK_INVIS", "CLEAR_ADD_MASK", "CLEAR_ADD_MASK_INVIS"};
constexpr const char* kBlendingModeNames[] = {"NORMAL", "MULTIPLY", "SCREEN", "OVERLAY", "ADD",
    "DIFFERENCE", "HUE", "SATURATION", "COLOR", "LUMINOSITY"};

// The square root of the float sum of squares, taken in double.
double Length(float x, float y, float z)
{
	const float sum = x * x + y * y + z * z;
	return std::sqrt(static_cast<double>(sum));
}

void WriteChannelMember(
    VD_IoStream& stream, const char* key, const AnimChannel& channel, const VD_Message& options)
{
	stream.WriteName(key);
	channel.WriteWebAnimation(stream, options);
	stream.WriteText(kMemberEnd);
}

} // namespace

void KovoLayer::WriteWebAnimation(VD_IoStream& stream, int32_t kind, const VD_Message& options) const
{
	if (kind != kExportWebAnimation)
		return;

	const VD_Vector3 translation = fTranslation.GetValue(0);
	if (fTranslation.CountKeys() > 1
	    || Length(translation.x, translation.y, translation.z) > kZeroThreshold)
		WriteChannelMember(stream, "translation", fTranslation, options);
	const VD_Vector3 scale = fScale.GetValue(0);
	if (fScale.CountKeys() > 1
	    || Length(scale.x - 1.0f, scale.y - 1.0f, scale.z - 1.0f) > kZeroThreshold)
		WriteChannelMember(stream, "scale", fScale, options);
	const AnimVal* rotations[] = {&fRotationX, &fRotationY, &fRotationZ};
	const char* rotationKeys[] = {"rotationX", "rotationY", "rotationZ"};
	for (int i = 0; i < 3; i++) {
		if (rotations[i]->CountKeys() > 1 || std::fabs(rotations[i]->GetValue(0)) > kZeroThreshold)
			WriteChannelMember(stream, rotationKeys[i], *rotations[i], options);
	}
	if (fFlipH.CountKeys() > 1 || fFlipH.GetValue(0))
		WriteChannelMember(stream, "flipH", fFlipH, options);
	if (fFlipV.CountKeys() > 1 || fFlipV.GetValue(0))
		WriteChannelMember(stream, "flipV", fFlipV, options);
	const VD_Vector3 shear = fShear.GetValue(0);
	if (fShear.CountKeys() > 1 || Length(shear.x, shear.y, shear.z) > kZeroThreshold)
		WriteChannelMember(stream, "shear", fShear, options);
	if (fVisibility.CountKeys() > 1 || !fVisibility.GetValue(0))
		WriteChannelMember(stream, "visibility", fVisibility, options);
	if (fBlur.CountKeys() > 1 || std::fabs(fBlur.GetValue(0)) > kZeroThreshold)
		WriteChannelMember(stream, "blur", fBlur, options);
	if (fAlpha.CountKeys() > 1 || std::fabs(fAlpha.GetValue(0)) < kOpaqueThreshold)
		WriteChannelMember(stream, "alpha", fAlpha, options);

	stream.WriteNamedString("name", Name(), true);
	stream.WriteNamedVector2("origin", fOrigin);
	stream.WriteName("parentBone");
	stream.WriteInt(fParentBone);
	stream.WriteText(kMemberEnd);
	stream.WriteNamedBool("visible", fVisible);
	stream.WriteNamedBool("scaleCompensation", fScaleCompensation);
	stream.WriteNamedBool("rotateToFollow", fRotateToFollow);
	stream.WriteNamedBool("faceCamera", fFaceCamera);
	if (fMaskingMode >= 0 && fMaskingMode < 8)
		stream.WriteNamedString("maskingMode", kMaskingModeNames[fMaskingMode], true);
	if (fBlendingMode >= 0 && fBlendingMode < 10)
		stream.WriteNamedString("blendingMode", kBlendingModeNames[fBlendingMode], true);
	stream.WriteNamedBool("isImmuneToCamera", fImmuneToCamera);
	stream.WriteName("timingOffset");
	stream.WriteInt(fMetadata.GetBool("html_delayed_animation") ? kDelayedTimingOffset
	                                                            : fTimingOffset);
	stream.WriteText(kMemberEnd);

	const VD_String clickAction = fMetadata.GetString("html_export_click_action");
	const bool newWindow = fMetadata.GetBool("html_export_action_in_new_window");
	if (!clickAction.IsEmpty()) {
		stream.WriteNamedString("htmlClickAction", clickAction.Buffer(), true);
		stream.WriteNamedBool("htmlClickActionNewWindow", newWindow);
	}
}
