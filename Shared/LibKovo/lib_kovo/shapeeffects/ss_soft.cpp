#include "lib_kovo/shapeeffects/ss_soft.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_softdlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The older text form read a plain number instead of the channel before this version.
constexpr int32_t kSsSoftFirstChannelVersion = 16;
// Blurs of this many pixels or fewer do nothing.
constexpr float kSsSoftNoBlur = 1e-6f;

bool SoftActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

} // namespace

SS_Soft::SS_Soft()
    : SS_Soft(kDefaultRadius)
{
}

SS_Soft::SS_Soft(float radius)
    : fBlurRadius(radius)
{
}

SS_Soft::SS_Soft(const SS_Soft& other)
    : K_ShapeStyle(other)
    , fBlurRadius(other.fBlurRadius)
    , fThreshold(other.fThreshold)
{
}

SS_Soft::~SS_Soft() = default;

K_ShapeStyle* SS_Soft::Clone() const
{
	return new SS_Soft(*this);
}

AnimChannel* SS_Soft::Channel(int32_t index)
{
	return index == 0 ? &fBlurRadius : nullptr;
}

void SS_Soft::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fBlurRadius.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void SS_Soft::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer&, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*, bool,
    VD_BaseImage*)
{
	if (layer != nullptr)
		SetCurFrame(layer->CurFrame(), false);
	const float sigma = EffectDocumentHeight(document) * fBlurRadius.CurValue() * scale;
	if (!(sigma >= kSsSoftNoBlur))
		return;
	VD_PixelBuffer* target = graphics.TargetBuffer();
	VD_PixelBuffer part;
	if (target == nullptr || target->data == nullptr || target->depth != 32
	    || target->SubBuffer(area, part, true) != 0)
		return;
	part.GaussianBlurAlpha(sigma);
	if (fThreshold)
		part.HardEdgeAlpha();
}

void SS_Soft::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Soft");
	writer.Key("blur_radius");
	fBlurRadius.WriteJSON(writer, true, false);
	writer.Bool("threshold", fThreshold);
	writer.EndObject();
}

bool SS_Soft::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	reader.WithObjectMember(
	    "blur_radius", [&] { return fBlurRadius.ReadJSON(reader, false, false); });
	reader.GetBool("threshold", fThreshold, false);
	if (SoftActionGiven(context))
		fBlurRadius.ActivateAction(context.actionName);
	fLastFrame = -1;
	return true;
}

void SS_Soft::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	// The effect's own values stay as they are: only the written copy is in the older unit.
	if (stream.Version() == kLegacyBlurUnitVersion) {
		AnimVal legacy(fBlurRadius);
		legacy.ConvertBlurToLegacy(BlurRadiusToLegacy);
		legacy.WriteLegacy(stream, true, false);
	} else {
		fBlurRadius.WriteLegacy(stream, true, false);
	}
	if (stream.HasWriteError())
		return;
	stream.WriteTab();
	stream.WriteTab();
	if (stream.Version() >= kFirstCurrentBlurUnitVersion) {
		stream.WriteBool(fThreshold);
		stream.WriteSpace();
	}
}

bool SS_Soft::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fLastFrame = -1;
	if (stream.Version() < kSsSoftFirstChannelVersion) {
		float radius = 0.0f;
		if (!stream.ReadFloat(radius))
			return false;
		fBlurRadius.SetValue(0, radius);
	} else if (!fBlurRadius.ReadLegacy(stream, true, false)) {
		return false;
	}
	if (stream.Version() < kFirstCurrentBlurUnitVersion)
		fBlurRadius.ConvertBlurFromLegacy(BlurRadiusFromLegacy);
	else if (!stream.ReadBool(fThreshold))
		return false;
	if (SoftActionGiven(context))
		fBlurRadius.ActivateAction(context.actionName);
	return true;
}

void SS_Soft::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_SoftDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterSoftEffect()
{
	SetShapeEffectCreator(SS_Soft::kTypeID, []() -> K_ShapeStyle* { return new SS_Soft(); });
}
