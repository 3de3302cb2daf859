#include "lib_kovo/shapeeffects/ss_spots.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_spotsdlog.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// The jitter of a spot's centre varies this fast from spot to spot.
constexpr float kJitterFrequency = 1.6234f;

// Alpha 64 and below vanishes, 128 and above is solid: the blurred edge becomes a short ramp.
std::array<uint8_t, 256> BuildRamp()
{
	std::array<uint8_t, 256> ramp {};
	for (int32_t i = 0; i < 256; i++)
		ramp[size_t(i)] = uint8_t(std::clamp(Round(float(i - 64) / 64.0f * 255.0f), 0, 255));
	return ramp;
}

float SpotNoise(float x, float y, float amplitude, float frequency)
{
	if (amplitude < 1e-6f)
		return 0.0f;
	return Noise(VD_Vector3(x, y, 0.0f), amplitude, frequency);
}

} // namespace

SS_Spots::SS_Spots()
{
	(void)AlphaRamp();
}

const uint8_t* SS_Spots::AlphaRamp()
{
	// Filled once under the static's own initialisation guard, then only read by every worker.
	static const std::array<uint8_t, 256> sRamp = BuildRamp();
	return sRamp.data();
}

K_ShapeStyle* SS_Spots::Clone() const
{
	return new SS_Spots(*this);
}

void SS_Spots::FilterPixels(
    VD_PixelBuffer& region, VD_Rect, VD_PixelBuffer scratch, KovoDoc* document, float scale)
{
	if (region.data == nullptr || region.depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || document == nullptr)
		return;
	const float height = float(document->Height()) * scale;
	const float lh = height * fSpotLength / 2.0f;
	const float wh = height * fSpotWidth / 2.0f;
	const float sl = height * fLengthSpacing;
	const float sw = height * fWidthSpacing;
	// Sizes of 0 or below come only from files or scripts: no spots then.
	if (!(lh > 1e-6f) || !(wh > 1e-6f) || !(sl > 1e-6f) || !(sw > 1e-6f))
		return;
	const float amplitude = std::min(lh, wh);
	const float frequency = 1.0f / std::max(lh, wh);
	const float s = std::sin(fAngle);
	const float c = std::cos(fAngle);
	const float halfShift = float(Round(sl / 2.0f));
	const uint32_t rgb
	    = uint32_t(fSpotColor.r) << 16 | uint32_t(fSpotColor.g) << 8 | uint32_t(fSpotColor.b);

	VD_PixelBuffer work = scratch;
	work.width = std::min(scratch.width, region.width);
	work.height = std::min(scratch.height, region.height);
	work.EnsureRowBytes();
	for (int32_t y = 0; y < work.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(work.data + ptrdiff_t(y) * work.rowBytes);
		for (int32_t x = 0; x < work.width; x++) {
			float u = float(x) * c - float(y) * s;
			float v = float(x) * s + float(y) * c;
			const float du = SpotNoise(u, v, amplitude, frequency);
			const float dv = SpotNoise(u + 16.0f, v, amplitude, frequency);
			u += du;
			v += dv;
			const int32_t rowIndex = Round(v / sw);
			if (rowIndex % 2 != 0)
				u += halfShift;
			const float cu = float(Round(u / sl)) * sl;
			const float cv = float(rowIndex) * sw;
			const float ju = SpotNoise(cu, cv, amplitude, kJitterFrequency);
			const float jv = SpotNoise(cu + 16.0f, cv, amplitude, kJitterFrequency);
			const float eu = (u - cu - ju) / lh;
			const float ev = (v - cv - jv) / wh;
			row[x] = rgb | (eu * eu + ev * ev < 1.0f ? 0xFF000000u : 0u);
		}
	}
	work.BoxBlurAlpha(2);
	const uint8_t* ramp = AlphaRamp();
	for (int32_t y = 0; y < work.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(work.data + ptrdiff_t(y) * work.rowBytes);
		for (int32_t x = 0; x < work.width; x++)
			row[x] = (row[x] & 0x00FFFFFFu) | uint32_t(ramp[row[x] >> 24]) << 24;
	}
	if (fSpotColor.a < 255)
		work.RemapAlpha(0, 255, fSpotColor.a);
	// The region keeps its alpha, so the shape's coverage bounds the spots.
	work.CompositeOnto(region, 0, 0, false);
}

void SS_Spots::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Spots");
	writer.Float("length", fSpotLength);
	writer.Float("width", fSpotWidth);
	writer.Float("length_spacing", fLengthSpacing);
	writer.Float("width_spacing", fWidthSpacing);
	writer.Float("angle", fAngle);
	writer.WriteColor("spot_color", fSpotColor);
	writer.EndObject();
}

bool SS_Spots::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&)
{
	reader.GetFloat("length", fSpotLength, false);
	reader.GetFloat("width", fSpotWidth, false);
	reader.GetFloat("length_spacing", fLengthSpacing, false);
	reader.GetFloat("width_spacing", fWidthSpacing, false);
	reader.GetFloat("angle", fAngle, false);
	// The colour's bytes are read in order and the reading stops at the first one missing.
	reader.WithObjectMember("spot_color", [&] {
		(void)(reader.GetByte("r", fSpotColor.r, false) && reader.GetByte("g", fSpotColor.g, false)
		    && reader.GetByte("b", fSpotColor.b, false)
		    && reader.GetByte("a", fSpotColor.a, false));
		return true;
	});
	return true;
}

void SS_Spots::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	for (float value : {fSpotLength, fSpotWidth, fLengthSpacing, fWidthSpacing, fAngle}) {
		stream.WriteFloat(value);
		stream.WriteSpace();
	}
	stream.WriteColor(fSpotColor);
	stream.WriteSpace();
}

bool SS_Spots::ReadLegacy(VD_IoStream& stream, const K_EffectContext&)
{
	float values[5] = {};
	for (float& value : values) {
		if (!stream.ReadFloat(value))
			return false;
	}
	rgb_color colour {};
	if (!stream.ReadColor(colour))
		return false;
	fSpotLength = values[0];
	fSpotWidth = values[1];
	fLengthSpacing = values[2];
	fWidthSpacing = values[3];
	fAngle = values[4];
	fSpotColor = colour;
	return true;
}

void SS_Spots::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_SpotsDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterSpotsEffect()
{
	SetShapeEffectCreator(SS_Spots::kTypeID, []() -> K_ShapeStyle* { return new SS_Spots(); });
}
