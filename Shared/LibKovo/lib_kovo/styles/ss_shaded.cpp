#include "lib_kovo/styles/ss_shaded.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/effectpixels_p.h"
#include "lib_kovo/styles/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/styles/ss_shadeddlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The older text form held plain numbers and a colour instead of channels before this version.
constexpr int32_t kFirstChannelVersion = 16;
constexpr float kNoBlur = 1e-6f;
// The copy always moves at least one pixel, so a shade shows on the far side.
constexpr float kMinOffsetPixels = 1.0f;
constexpr float kMaxOffsetPixels = 256.0f;
// The editing view fades layers other than the current one.
constexpr uint32_t kFadeUnselectedLayers = 0x1000;
const rgb_color kDefaultShadeColor = {0, 0, 0, 128};

bool ShadedActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

} // namespace

SS_Shaded::SS_Shaded()
    : SS_Shaded(kDefaultAngle, kDefaultOffset, kDefaultBlur, kDefaultShadeColor)
{
}

SS_Shaded::SS_Shaded(float angle, float offset, float blur, rgb_color color)
    : fAngle(angle)
    , fOffset(offset)
    , fBlur(blur)
    , fColor(AnimColor::FromRGB(color))
{
}

SS_Shaded::SS_Shaded(const SS_Shaded& other)
    : K_ShapeStyle(other)
    , fAngle(other.fAngle)
    , fOffset(other.fOffset)
    , fBlur(other.fBlur)
    , fColor(other.fColor)
    , fShadowOnly(other.fShadowOnly)
    , fThreshold(other.fThreshold)
{
}

SS_Shaded::~SS_Shaded() = default;

K_ShapeStyle* SS_Shaded::Clone() const
{
	return new SS_Shaded(*this);
}

AnimChannel* SS_Shaded::Channel(int32_t index)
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

void SS_Shaded::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fAngle.UpdateCurValue(frame, includeMuted);
	fOffset.UpdateCurValue(frame, includeMuted);
	fBlur.UpdateCurValue(frame, includeMuted);
	fColor.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void SS_Shaded::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area, const VD_BBox&,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale, K_Shape*,
    bool rendering, VD_BaseImage*)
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
	offset = offset == offset ? std::clamp(offset, kMinOffsetPixels, kMaxOffsetPixels)
	                          : kMinOffsetPixels;
	const float angle = fAngle.CurValue();
	const int32_t dx = EffectRound(std::cos(angle) * offset);
	const int32_t dy = EffectRound(-std::sin(angle) * offset);

	VD_PixelBuffer shade;
	VD_PixelBuffer part;
	if (scratch.SubBuffer(area, shade, false) != 0 || target->SubBuffer(area, part, false) != 0)
		return;
	effectpixels::CopyShifted(*target, scratch, area, dx, dy);
	const float sigma = height * fBlur.CurValue() * scale;
	if (sigma >= kNoBlur) {
		// The editing view redraws interactively: a box blur costs the same at any radius.
		if (rendering)
			shade.GaussianBlurAlpha(sigma);
		else
			shade.BoxBlurAlpha(EffectRound(4.0f * std::min(sigma, 1e6f)));
		if (fThreshold)
			shade.HardEdgeAlpha();
	}

	rgb_color colour = fColor.CurRGB();
	const KovoModelState& state = KovoModelState::Instance();
	if (!rendering && (state.displayQualityFlags & kFadeUnselectedLayers) != 0
	    && layer != nullptr && document != nullptr && !document->IsLayerSelectedDeep(layer)) {
		// Layers other than the current one show grey, a quarter of the way to the background.
		const int32_t grey = std::clamp(
		    EffectRound(float(int32_t(colour.r) + colour.g + colour.b) / 3.0f), 0, 255);
		const uint8_t g = uint8_t(grey);
		const rgb_color faded
		    = VD_ColorOps::BlendColors(0.25f, rgb_color {g, g, g, colour.a}, state.viewBackColor);
		colour.r = faded.r;
		colour.g = faded.g;
		colour.b = faded.b;
	}
	effectpixels::RecolourInverted(shade, colour);
	if (colour.a < 255)
		shade.RemapAlpha(0, 255, colour.a);
	if (!rendering)
		shade.CompositeAtop(part, 0, 0);
	else if (fShadowOnly)
		shade.CopyLowerAlpha(part, 0, 0);
	else
		shade.CompositeOnto(part, 0, 0, false);
}

void SS_Shaded::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Shaded");
	writer.Key("angle");
	fAngle.WriteJSON(writer, true, false);
	writer.Key("offset");
	fOffset.WriteJSON(writer, true, false);
	writer.Key("blur");
	fBlur.WriteJSON(writer, true, false);
	writer.Key("color");
	fColor.WriteJSON(writer, true, false);
	writer.Bool("shadow_only", fShadowOnly);
	writer.Bool("threshold", fThreshold);
	writer.EndObject();
}

bool SS_Shaded::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	reader.WithObjectMember("angle", [&] { return fAngle.ReadJSON(reader, false, false); });
	reader.WithObjectMember("offset", [&] { return fOffset.ReadJSON(reader, false, false); });
	reader.WithObjectMember("blur", [&] { return fBlur.ReadJSON(reader, false, false); });
	reader.WithObjectMember("color", [&] { return fColor.ReadJSON(reader, false, false); });
	reader.GetBool("shadow_only", fShadowOnly, false);
	reader.GetBool("threshold", fThreshold, false);
	if (ShadedActionGiven(context)) {
		for (int32_t i = 0; i < CountChannels(); i++)
			Channel(i)->ActivateAction(context.actionName);
	}
	fLastFrame = -1;
	return true;
}

void SS_Shaded::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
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
	stream.WriteBool(fShadowOnly);
	stream.WriteSpace();
	if (stream.Version() >= kFirstCurrentBlurUnitVersion && !stream.HasWriteError()) {
		stream.WriteBool(fThreshold);
		stream.WriteSpace();
	}
}

bool SS_Shaded::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fLastFrame = -1;
	if (stream.Version() < kFirstChannelVersion) {
		float angle = 0.0f;
		float offset = 0.0f;
		float blur = 0.0f;
		rgb_color colour {};
		if (!stream.ReadFloat(angle) || !stream.ReadFloat(offset) || !stream.ReadFloat(blur)
		    || !stream.ReadColor(colour))
			return false;
		fAngle.SetValue(0, angle);
		fOffset.SetValue(0, offset);
		fBlur.SetValue(0, blur);
		fColor.SetValue(0, colour);
	} else {
		for (int32_t i = 0; i < CountChannels(); i++) {
			if (!Channel(i)->ReadLegacy(stream, true, false))
				return false;
		}
	}
	if (!stream.ReadBool(fShadowOnly))
		return false;
	if (stream.Version() < kFirstCurrentBlurUnitVersion)
		fBlur.ConvertBlurFromLegacy(BlurRadiusFromLegacy);
	else if (!stream.ReadBool(fThreshold))
		return false;
	if (ShadedActionGiven(context)) {
		for (int32_t i = 0; i < CountChannels(); i++)
			Channel(i)->ActivateAction(context.actionName);
	}
	return true;
}

void SS_Shaded::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_ShadedDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterShadedEffect()
{
	SetShapeEffectCreator(SS_Shaded::kTypeID, []() -> K_ShapeStyle* { return new SS_Shaded(); });
}
