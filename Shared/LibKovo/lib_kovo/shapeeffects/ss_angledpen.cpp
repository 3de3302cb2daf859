#include "lib_kovo/shapeeffects/ss_angledpen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_angledpendlog.h"
#include "vd_base/drawing/vd_blurkernel.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Alpha 15 and below vanishes, 40 and above is solid: the smear's faint fringe is cut off and
// the rest sharpened back into an edge.
std::array<uint8_t, 256> BuildPenTable()
{
	std::array<uint8_t, 256> table {};
	for (int32_t i = 0; i < 256; i++)
		table[size_t(i)] = uint8_t(std::clamp(Round(float(i - 15) / 25.0f * 255.0f), 0, 255));
	return table;
}

} // namespace

SS_AngledPen::SS_AngledPen()
{
	(void)AlphaTable();
}

const uint8_t* SS_AngledPen::AlphaTable()
{
	static const std::array<uint8_t, 256> sTable = BuildPenTable();
	return sTable.data();
}

K_ShapeStyle* SS_AngledPen::Clone() const
{
	return new SS_AngledPen(*this);
}

void SS_AngledPen::FilterPixels(
    VD_PixelBuffer& region, VD_Rect, VD_PixelBuffer scratch, KovoDoc* document, float scale)
{
	if (region.data == nullptr || region.depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || document == nullptr || scratch.width < region.width
	    || scratch.height < region.height)
		return;
	// Even a radius of 0 smears by one pixel.
	int32_t length = std::max(1, Round(float(document->Height()) * fBlurRadius * scale));
	const int32_t degrees = Round(fAngle * 180.0f / kPi);
	// 16 KB of taps: too large for the stack of a render worker.
	auto kernel = std::make_unique<VD_BlurKernel>();
	BuildMotionBlurKernel(*kernel, length, degrees);
	region.EnsureRowBytes();
	scratch.EnsureRowBytes();
	region.Convolve(scratch, *kernel, false, true);
	const uint8_t* table = AlphaTable();
	for (int32_t y = 0; y < region.height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
		const auto* smeared
		    = reinterpret_cast<const uint32_t*>(scratch.data + ptrdiff_t(y) * scratch.rowBytes);
		for (int32_t x = 0; x < region.width; x++)
			row[x] = (row[x] & 0x00FFFFFFu) | uint32_t(table[smeared[x] >> 24]) << 24;
	}
}

void SS_AngledPen::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	// The one effect stored without a "type" member; its angle goes under the class name.
	writer.StartObject();
	writer.Float("blur_radius", fBlurRadius);
	writer.Float("SS_AngledPen", fAngle);
	writer.EndObject();
}

bool SS_AngledPen::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&)
{
	reader.GetFloat("blur_radius", fBlurRadius, false);
	reader.GetFloat("SS_AngledPen", fAngle, false);
	return true;
}

void SS_AngledPen::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	stream.WriteFloat(fBlurRadius);
	stream.WriteSpace();
	stream.WriteFloat(fAngle);
	stream.WriteSpace();
}

bool SS_AngledPen::ReadLegacy(VD_IoStream& stream, const K_EffectContext&)
{
	float radius = 0.0f;
	float angle = 0.0f;
	if (!stream.ReadFloat(radius) || !stream.ReadFloat(angle))
		return false;
	fBlurRadius = radius;
	fAngle = angle;
	return true;
}

void SS_AngledPen::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_AngledPenDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterAngledPenEffect()
{
	SetShapeEffectCreator(
	    SS_AngledPen::kTypeID, []() -> K_ShapeStyle* { return new SS_AngledPen(); });
}
