#include "lib_kovo/shapeeffects/ss_gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_gradientdlog.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

constexpr float kDefaultAngle = 4.712389f;
// The radial fan: 40 triangles of this many radians.
constexpr int32_t kFanTriangles = 40;
constexpr float kFanStep = 0.15707964f;

struct Point2 {
	float x;
	float y;
};

Point2 RotateAbout(Point2 p, Point2 centre, float angle)
{
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	const float dx = p.x - centre.x;
	const float dy = p.y - centre.y;
	return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

void SetVertex(VD_RasterVertex& vertex, Point2 p, const rgb_color& colour)
{
	vertex = VD_RasterVertex {};
	vertex.x = p.x;
	vertex.y = p.y;
	vertex.red = float(colour.r) / 255.0f;
	vertex.green = float(colour.g) / 255.0f;
	vertex.blue = float(colour.b) / 255.0f;
	vertex.alpha = float(colour.a) / 255.0f;
}

} // namespace

SS_Gradient::SS_Gradient()
    : fAngle(kDefaultAngle)
    , fColor1(VD_ColorVector(1.0f, 1.0f, 1.0f, 1.0f))
    , fColor2(VD_ColorVector(0.0f, 0.0f, 0.0f, 1.0f))
{
}

SS_Gradient::SS_Gradient(const SS_Gradient& other)
    : K_ShapeStyle(other)
    , fAngle(other.fAngle)
    , fColor1(other.fColor1)
    , fColor2(other.fColor2)
    , fRadial(other.fRadial)
{
}

SS_Gradient& SS_Gradient::operator=(const SS_Gradient& other)
{
	if (&other == this)
		return *this;
	fAngle = other.fAngle;
	fColor1 = other.fColor1;
	fColor2 = other.fColor2;
	fRadial = other.fRadial;
	return *this;
}

SS_Gradient::~SS_Gradient() = default;

K_ShapeStyle* SS_Gradient::Clone() const
{
	return new SS_Gradient(*this);
}

int32_t SS_Gradient::Duration() const
{
	return std::max({0, fAngle.Duration(), fColor1.Duration(), fColor2.Duration()});
}

void SS_Gradient::FilterPixels(
    VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch, KovoDoc* document, float)
{
	if (region.data == nullptr || region.depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || document == nullptr || region.height < 2)
		return;
	const int32_t frame = document->CurFrame();
	const float a = fRadial ? 0.0f : fAngle.GetValue(frame);
	const rgb_color c1 = AnimColor::ToRGB(fColor1.GetValue(frame));
	const rgb_color c2 = AnimColor::ToRGB(fColor2.GetValue(frame));
	area.bottom += 1;

	const int32_t halfHeight = region.height / 2;
	const int32_t halfWidth = region.width / 2;
	const auto normal = [&](int32_t x, int32_t y) {
		return Point2 {float(x - halfWidth) / float(halfHeight),
		    float(halfHeight - y) / float(halfHeight)};
	};
	const Point2 corners[4] = {normal(area.left, area.top), normal(area.right, area.top),
	    normal(area.left, area.bottom), normal(area.right, area.bottom)};
	const Point2 centre {(corners[0].x + corners[3].x) / 2.0f, (corners[0].y + corners[3].y) / 2.0f};
	float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
	for (const Point2& corner : corners) {
		const Point2 p = RotateAbout(corner, centre, -a);
		x0 = std::min(x0, p.x);
		x1 = std::max(x1, p.x);
		y0 = std::min(y0, p.y);
		y1 = std::max(y1, p.y);
	}
	const Point2 middle {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};

	VD_PixelBuffer work = scratch;
	work.width = std::min(scratch.width, region.width);
	work.height = std::min(scratch.height, region.height);
	work.EnsureRowBytes();
	for (int32_t y = 0; y < work.height; y++)
		std::memset(work.data + ptrdiff_t(y) * work.rowBytes, 0, size_t(work.width) * 4);
	VD_Raster raster;
	raster.AttachBuffer(work);
	VD_RasterPolygon polygon;
	if (!fRadial) {
		polygon.Clear();
		polygon.kind = uint8_t(kRasterGouraudAlpha);
		polygon.count = 4;
		SetVertex(polygon.vertices[0], RotateAbout({x0, y0}, middle, a), c1);
		SetVertex(polygon.vertices[1], RotateAbout({x0, y1}, middle, a), c1);
		SetVertex(polygon.vertices[2], RotateAbout({x1, y1}, middle, a), c2);
		SetVertex(polygon.vertices[3], RotateAbout({x1, y0}, middle, a), c2);
		(void)raster.FillPolygonInterpolated(polygon);
	} else {
		const float s = std::hypot(x1 - x0, y1 - y0) / 2.0f;
		for (int32_t i = 0; i < kFanTriangles; i++) {
			const float t0 = float(i) * kFanStep;
			const float t1 = float(i + 1) * kFanStep;
			polygon.Clear();
			polygon.kind = uint8_t(kRasterGouraudAlpha);
			polygon.count = 3;
			SetVertex(polygon.vertices[0], middle, c1);
			SetVertex(polygon.vertices[1],
			    {middle.x - s * std::sin(t0), middle.y + s * std::cos(t0)}, c2);
			SetVertex(polygon.vertices[2],
			    {middle.x - s * std::sin(t1), middle.y + s * std::cos(t1)}, c2);
			(void)raster.FillPolygonInterpolated(polygon);
		}
	}
	// The shape keeps its alpha and takes the gradient's colours.
	work.CompositeOnto(region, 0, 0, false);
}

void SS_Gradient::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Gradient");
	writer.Key("angle");
	fAngle.WriteJSON(writer, true, false);
	writer.Key("color1");
	fColor1.WriteJSON(writer, true, false);
	writer.Key("color2");
	fColor2.WriteJSON(writer, true, false);
	writer.Bool("radial", fRadial);
	writer.EndObject();
}

bool SS_Gradient::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext&)
{
	reader.WithObjectMember("angle", [&] { return fAngle.ReadJSON(reader, false, false); });
	reader.WithObjectMember("color1", [&] { return fColor1.ReadJSON(reader, false, false); });
	reader.WithObjectMember("color2", [&] { return fColor2.ReadJSON(reader, false, false); });
	reader.GetBool("radial", fRadial, false);
	return true;
}

void SS_Gradient::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	fAngle.WriteLegacy(stream, true, false);
	stream.WriteTab();
	stream.WriteTab();
	fColor1.WriteLegacy(stream, true, false);
	stream.WriteTab();
	stream.WriteTab();
	fColor2.WriteLegacy(stream, true, false);
	stream.WriteTab();
	stream.WriteTab();
	stream.WriteBool(fRadial);
	stream.WriteSpace();
}

bool SS_Gradient::ReadLegacy(VD_IoStream& stream, const K_EffectContext&)
{
	return fAngle.ReadLegacy(stream, true, false) && fColor1.ReadLegacy(stream, true, false)
	    && fColor2.ReadLegacy(stream, true, false) && stream.ReadBool(fRadial);
}

void SS_Gradient::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_GradientDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterGradientEffect()
{
	SetShapeEffectCreator(SS_Gradient::kTypeID, []() -> K_ShapeStyle* { return new SS_Gradient(); });
}
