#include "lib_kovo/styles/ss_shadow.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/effectpixels_p.h"
#include "lib_kovo/styles/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/styles/ss_shadowdlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr float kNoBlur = 1e-6f;
// The shadow never moves further than this many pixels.
constexpr float kMaxOffsetPixels = 256.0f;
// The shadow falls away from the light: half a turn from the light's angle.
constexpr float kHalfTurn = 3.1415927f;
const rgb_color kDefaultShadowColor = {0, 0, 0, 96};

bool ShadowActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

} // namespace

SS_Shadow::SS_Shadow()
    : SS_Shadow(kDefaultAngle, kDefaultOffset, kDefaultBlur, kDefaultShadowColor)
{
}

SS_Shadow::SS_Shadow(float angle, float offset, float blur, rgb_color color)
    : fAngle(angle)
    , fOffset(offset)
    , fBlur(blur)
    , fColor(AnimColor::FromRGB(color))
{
}

SS_Shadow::SS_Shadow(const SS_Shadow& other)
    : K_ShapeStyle(other)
    , fAngle(other.fAngle)
    , fOffset(other.fOffset)
    , fBlur(other.fBlur)
    , fColor(other.fColor)
    , fThreshold(other.fThreshold)
{
}

SS_Shadow::~SS_Shadow() = default;

K_ShapeStyle* SS_Shadow::Clone() const
{
	return new SS_Shadow(*this);
}

AnimChannel* SS_Shadow::Channel(int32_t index)
{
	switch (index) {
	case 0:
		return &fAngle;
	case 1:
		return &fOffset;
	case 2:
		return &fBlur;
	case 3:
		return &fColor;
	default:
		return nullptr;
	}
}

void SS_Shadow::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fAngle.UpdateCurValue(frame, includeMuted);
	fOffset.UpdateCurValue(frame, includeMuted);
	fBlur.UpdateCurValue(frame, includeMuted);
	fColor.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void SS_Shadow::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*, bool,
    VD_BaseImage*)
{
	if (layer != nullptr)
		SetCurFrame(layer->CurFrame(), false);
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || !effectpixels::ClipArea(area, *target)
	    || !effectpixels::ClipArea(area, scratch))
		return;
	const float height = EffectDocumentHeight(document);
	float offset = height * fOffset.CurValue() * scale;
	offset = offset == offset ? std::clamp(offset, 0.0f, kMaxOffsetPixels) : 0.0f;
	const float theta = fAngle.CurValue() + kHalfTurn;
	const int32_t dx = EffectRound(std::cos(theta) * offset);
	const int32_t dy = EffectRound(-std::sin(theta) * offset);

	VD_PixelBuffer shadow;
	VD_PixelBuffer part;
	if (scratch.SubBuffer(area, shadow, false) != 0 || target->SubBuffer(area, part, false) != 0)
		return;
	effectpixels::CopyShifted(*target, scratch, area, dx, dy);
	// The blur and the hardening work on the uncovered part: the area's edges repeat as
	// uncovered, and the ramp acts on the inverted coverage.
	shadow.InvertAlpha();
	const float sigma = height * fBlur.CurValue() * scale;
	if (sigma >= kNoBlur) {
		shadow.GaussianBlurAlpha(sigma);
		if (fThreshold)
			shadow.HardEdgeAlpha();
	}
	const rgb_color colour = fColor.CurRGB();
	effectpixels::RecolourInverted(shadow, colour);
	if (colour.a < 255)
		shadow.RemapAlpha(0, 255, colour.a);
	shadow.CompositeBehind(part, 0, 0);
}

void SS_Shadow::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Shadow");
	writer.Key("angle");
	fAngle.WriteJSON(writer, true, false);
	writer.Key("offset");
	fOffset.WriteJSON(writer, true, false);
	writer.Key("blur");
	fBlur.WriteJSON(writer, true, false);
	writer.Key("color");
	fColor.WriteJSON(writer, true, false);
	writer.Bool("threshold", fThreshold);
	writer.EndObject();
}

bool SS_Shadow::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	reader.WithObjectMember("angle", [&] { return fAngle.ReadJSON(reader, false, false); });
	reader.WithObjectMember("offset", [&] { return fOffset.ReadJSON(reader, false, false); });
	reader.WithObjectMember("blur", [&] { return fBlur.ReadJSON(reader, false, false); });
	reader.WithObjectMember("color", [&] { return fColor.ReadJSON(reader, false, false); });
	reader.GetBool("threshold", fThreshold, false);
	if (ShadowActionGiven(context)) {
		for (int32_t i = 0; i < CountChannels(); i++)
			Channel(i)->ActivateAction(context.actionName);
	}
	fLastFrame = -1;
	return true;
}

void SS_Shadow::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	// The effect's own values stay as they are: only the written copy is in the older unit.
	AnimVal legacyBlur(fBlur);
	if (stream.Version() == kLegacyBlurUnitVersion)
		legacyBlur.ConvertBlurToLegacy(BlurRadiusToLegacy);
	const AnimChannel* const written[] = {&fAngle, &fOffset, &legacyBlur, &fColor};
	for (const AnimChannel* channel : written) {
		channel->WriteLegacy(stream, true, false);
		stream.WriteTab();
		stream.WriteTab();
		if (stream.HasWriteError())
			return;
	}
	if (stream.Version() >= kFirstCurrentBlurUnitVersion) {
		stream.WriteBool(fThreshold);
		stream.WriteSpace();
	}
}

bool SS_Shadow::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fLastFrame = -1;
	for (int32_t i = 0; i < CountChannels(); i++) {
		if (!Channel(i)->ReadLegacy(stream, true, false))
			return false;
	}
	if (stream.Version() < kFirstCurrentBlurUnitVersion)
		fBlur.ConvertBlurFromLegacy(BlurRadiusFromLegacy);
	else if (!stream.ReadBool(fThreshold))
		return false;
	if (ShadowActionGiven(context)) {
		for (int32_t i = 0; i < CountChannels(); i++)
			Channel(i)->ActivateAction(context.actionName);
	}
	return true;
}

void SS_Shadow::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_ShadowDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterShadowEffect()
{
	SetShapeEffectCreator(SS_Shadow::kTypeID, []() -> K_ShapeStyle* { return new SS_Shadow(); });
}
