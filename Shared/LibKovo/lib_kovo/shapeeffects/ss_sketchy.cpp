#include "lib_kovo/shapeeffects/ss_sketchy.h"

#include <array>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_sketchydlog.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The ramp rises over 64 alpha steps from 56: entry i is (i - 56) / 64 * 255 rounded (halves
// up, every value being positive there), clamped to 0 .. 255.
constexpr int32_t kRampStart = 56;
constexpr int32_t kRampLength = 64;

constexpr std::array<uint8_t, 256> MakeRamp()
{
	std::array<uint8_t, 256> ramp {};
	for (int32_t i = 0; i < 256; i++) {
		const int32_t steps = i - kRampStart;
		if (steps <= 0)
			ramp[size_t(i)] = 0;
		else if (steps >= kRampLength)
			ramp[size_t(i)] = 255;
		else
			ramp[size_t(i)] = uint8_t((steps * 255 + kRampLength / 2) / kRampLength);
	}
	return ramp;
}

// Shared by every Sketchy effect and never written, so render workers read it freely.
constexpr std::array<uint8_t, 256> kRamp = MakeRamp();

} // namespace

SS_Sketchy::~SS_Sketchy() = default;

K_ShapeStyle* SS_Sketchy::Clone() const
{
	return new SS_Sketchy(*this);
}

uint8_t SS_Sketchy::Ramp(uint8_t alpha)
{
	return kRamp[alpha];
}

void SS_Sketchy::FilterPixels(
    VD_PixelBuffer& region, VD_Rect, VD_PixelBuffer scratch, KovoDoc* document, float scale)
{
	region.EnsureRowBytes();
	scratch.EnsureRowBytes();
	if (region.data == nullptr || region.depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || scratch.width < region.width || scratch.height < region.height)
		return;
	scratch.width = region.width;
	scratch.height = region.height;
	region.Blit(scratch, 0, 0);
	scratch.GaussianBlurAlpha(EffectDocumentHeight(document) * fRadius * scale);
	for (int32_t y = 0; y < region.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		const auto* blurred
		    = reinterpret_cast<const uint32_t*>(scratch.data + ptrdiff_t(y) * scratch.rowBytes);
		for (int32_t x = 0; x < region.width; x++)
			row[x] = uint32_t(kRamp[blurred[x] >> 24]) << 24 | (row[x] & 0x00FFFFFFu);
	}
}

void SS_Sketchy::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Sketchy");
	writer.Double("blur_radius", double(fRadius));
	writer.EndObject();
}

bool SS_Sketchy::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&)
{
	reader.GetFloat("blur_radius", fRadius, false);
	return true;
}

void SS_Sketchy::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	// The effect keeps its own radius: only the written value is in the older unit.
	stream.WriteFloat(
	    stream.Version() == kLegacyBlurUnitVersion ? BlurRadiusToLegacy(fRadius) : fRadius);
	stream.WriteSpace();
}

bool SS_Sketchy::ReadLegacy(VD_IoStream& stream, const K_EffectContext&)
{
	float radius = 0.0f;
	if (!stream.ReadFloat(radius))
		return false;
	fRadius = stream.Version() < kFirstCurrentBlurUnitVersion ? BlurRadiusFromLegacy(radius)
	                                                          : radius;
	return true;
}

void SS_Sketchy::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_SketchyDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterSketchyEffect()
{
	SetShapeEffectCreator(SS_Sketchy::kTypeID, []() -> K_ShapeStyle* { return new SS_Sketchy(); });
}
