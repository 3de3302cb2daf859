#include "lib_kovo/shapeeffects/k_offsetcopystyle.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/shapeeffects/effectpixels_p.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr float kNoBlur = 1e-6f;
// The copy never moves further than this many pixels.
constexpr float kMaxOffsetPixels = 256.0f;

} // namespace

K_OffsetCopyStyle::K_OffsetCopyStyle(float angle, float offset, float blur, rgb_color color)
    : fAngle(angle)
    , fOffset(offset)
    , fBlur(blur)
    , fColor(AnimColor::FromRGB(color))
{
}

K_OffsetCopyStyle::K_OffsetCopyStyle(const K_OffsetCopyStyle& other)
    : K_ShapeStyle(other)
    , fAngle(other.fAngle)
    , fOffset(other.fOffset)
    , fBlur(other.fBlur)
    , fColor(other.fColor)
    , fThreshold(other.fThreshold)
{
}

K_OffsetCopyStyle::~K_OffsetCopyStyle() = default;

AnimChannel* K_OffsetCopyStyle::Channel(int32_t index)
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

void K_OffsetCopyStyle::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fAngle.UpdateCurValue(frame, includeMuted);
	fOffset.UpdateCurValue(frame, includeMuted);
	fBlur.UpdateCurValue(frame, includeMuted);
	fColor.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void K_OffsetCopyStyle::_WriteChannelsJSON(VD_JSONDocWriter& writer) const
{
	writer.Key("angle");
	fAngle.WriteJSON(writer, true, false);
	writer.Key("offset");
	fOffset.WriteJSON(writer, true, false);
	writer.Key("blur");
	fBlur.WriteJSON(writer, true, false);
	writer.Key("color");
	fColor.WriteJSON(writer, true, false);
}

void K_OffsetCopyStyle::_ReadChannelsJSON(VD_JSONDocReader& reader)
{
	reader.WithObjectMember("angle", [&] { return fAngle.ReadJSON(reader, false, false); });
	reader.WithObjectMember("offset", [&] { return fOffset.ReadJSON(reader, false, false); });
	reader.WithObjectMember("blur", [&] { return fBlur.ReadJSON(reader, false, false); });
	reader.WithObjectMember("color", [&] { return fColor.ReadJSON(reader, false, false); });
}

bool K_OffsetCopyStyle::_WriteChannelsLegacy(VD_IoStream& stream) const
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
			return false;
	}
	return true;
}

bool K_OffsetCopyStyle::_ReadChannelsLegacy(VD_IoStream& stream)
{
	for (int32_t i = 0; i < CountChannels(); i++) {
		if (!Channel(i)->ReadLegacy(stream, true, false))
			return false;
	}
	return true;
}

void K_OffsetCopyStyle::_WriteThresholdLegacy(VD_IoStream& stream) const
{
	if (stream.Version() >= kFirstCurrentBlurUnitVersion && !stream.HasWriteError()) {
		stream.WriteBool(fThreshold);
		stream.WriteSpace();
	}
}

bool K_OffsetCopyStyle::_ReadThresholdLegacy(VD_IoStream& stream)
{
	if (stream.Version() < kFirstCurrentBlurUnitVersion) {
		fBlur.ConvertBlurFromLegacy(BlurRadiusFromLegacy);
		return true;
	}
	return stream.ReadBool(fThreshold);
}

void K_OffsetCopyStyle::_ActivateAction(const K_EffectContext& context)
{
	if (context.actionName == nullptr || context.actionName[0] == '\0')
		return;
	for (int32_t i = 0; i < CountChannels(); i++)
		Channel(i)->ActivateAction(context.actionName);
}

bool K_OffsetCopyStyle::_CopyShifted(VD_Graphics& graphics, VD_Rect& area,
    VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float scale,
    float minOffsetPixels, float turn, VD_PixelBuffer& copy, VD_PixelBuffer& part, float& height)
{
	if (layer != nullptr)
		SetCurFrame(layer->CurFrame(), false);
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || !effectpixels::ClipArea(area, *target)
	    || !effectpixels::ClipArea(area, scratch))
		return false;
	height = EffectDocumentHeight(document);
	float offset = height * fOffset.CurValue() * scale;
	offset = offset == offset ? std::clamp(offset, minOffsetPixels, kMaxOffsetPixels)
	                          : minOffsetPixels;
	const float angle = fAngle.CurValue() + turn;
	const int32_t dx = EffectRound(std::cos(angle) * offset);
	const int32_t dy = EffectRound(-std::sin(angle) * offset);
	if (scratch.SubBuffer(area, copy, false) != 0 || target->SubBuffer(area, part, false) != 0)
		return false;
	effectpixels::CopyShifted(*target, scratch, area, dx, dy);
	return true;
}

void K_OffsetCopyStyle::_BlurCopy(
    VD_PixelBuffer& copy, float height, float scale, bool gaussian) const
{
	const float sigma = height * fBlur.CurValue() * scale;
	if (!(sigma >= kNoBlur))
		return;
	// The editing view redraws interactively: a box blur costs the same at any radius.
	if (gaussian)
		copy.GaussianBlurAlpha(sigma);
	else
		copy.BoxBlurAlpha(EffectRound(4.0f * std::min(sigma, 1e6f)));
	if (fThreshold)
		copy.HardEdgeAlpha();
}

void K_OffsetCopyStyle::_Colour(VD_PixelBuffer& copy, rgb_color colour)
{
	effectpixels::RecolourInverted(copy, colour);
	if (colour.a < 255)
		copy.RemapAlpha(0, 255, colour.a);
}
