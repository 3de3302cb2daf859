// Polygon set-up of VD_Raster3D: the depth buffer, clipping in homogeneous coordinates, the
// division by w, culling and the depth-tested lines. The depth-tested spans are in
// vd_raster3d_spans.cpp.

#include "vd_base/drawing/vd_raster3d.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <new>

#include "vd_base/drawing/vd_rasterpolygon.h"

namespace {

constexpr int32_t kMaxVertices = VD_RasterPolygon::kMaxVertices;
constexpr int32_t kClipPlaneCount = 4;
// The usable depth range: 16.16 depths of this size still fit a 32-bit value.
constexpr int64_t kDepthLimit = int64_t(32760) << 16;

// The signed distance of a corner from clip plane 0 (w = z), 1 (w = -z), 2 (w = y) or 3 (w = -y);
// 0 or more is inside.
float PlaneDistance(const VD_RasterVertex& v, int32_t plane)
{
	switch (plane) {
	case 0:
		return v.w - v.z;
	case 1:
		return v.w + v.z;
	case 2:
		return v.w - v.y;
	default:
		return v.w + v.y;
	}
}

VD_RasterVertex Mix(const VD_RasterVertex& a, const VD_RasterVertex& b, float t)
{
	static constexpr float VD_RasterVertex::*kFields[] = {&VD_RasterVertex::x,
	    &VD_RasterVertex::intensity, &VD_RasterVertex::u, &VD_RasterVertex::v, &VD_RasterVertex::z,
	    &VD_RasterVertex::y, &VD_RasterVertex::w, &VD_RasterVertex::red, &VD_RasterVertex::green,
	    &VD_RasterVertex::blue, &VD_RasterVertex::alpha};
	VD_RasterVertex out;
	for (float VD_RasterVertex::*field : kFields)
		out.*field = a.*field + (b.*field - a.*field) * t;
	return out;
}

bool IsPerspectiveKind(int32_t kind)
{
	return kind == kRasterPerspectiveTexture || kind == kRasterPerspectiveFilteredTexture;
}

// The part u0..u1 of the segment from (x, y) by (dx, dy) inside the box; false when none is.
bool ClipToBox(double x, double y, double dx, double dy, double minX, double minY, double maxX,
    double maxY, double& u0, double& u1)
{
	// Each side keeps p * u <= q.
	const auto side = [&u0, &u1](double p, double q) {
		if (p == 0.0)
			return q >= 0.0;
		const double r = q / p;
		if (p < 0.0) {
			if (r > u1)
				return false;
			u0 = std::max(u0, r);
		} else {
			if (r < u0)
				return false;
			u1 = std::min(u1, r);
		}
		return true;
	};
	u0 = 0.0;
	u1 = 1.0;
	return side(-dx, x - minX) && side(dx, maxX - x) && side(-dy, y - minY) && side(dy, maxY - y);
}

} // namespace

VD_Raster3D::VD_Raster3D()
    : fClearOnAttach(true)
    , fDepthWidth(0)
    , fDepthHeight(0)
    , fCulling(false)
    , fFrontWinding(0)
    , fBaseRed(255)
    , fBaseGreen(255)
    , fBaseBlue(255)
    , fLineWidth(1)
{
}

VD_Raster3D::~VD_Raster3D() = default;

void VD_Raster3D::AttachBuffer(const VD_PixelBuffer& buffer, const VD_Palette* palette)
{
	VD_Raster::AttachBuffer(buffer, palette);
	const int32_t width = fTarget.width;
	const int32_t height = fTarget.height;
	if (fDepths != nullptr && width == fDepthWidth && height == fDepthHeight)
		return;
	fDepths.reset();
	fDepthWidth = 0;
	fDepthHeight = 0;
	if (width <= 0 || height <= 0)
		return;
	// A target too large for memory is left without a depth buffer, which draws nothing.
	fDepths.reset(new (std::nothrow) int32_t[static_cast<size_t>(width) * size_t(height)]());
	if (fDepths == nullptr)
		return;
	fDepthWidth = width;
	fDepthHeight = height;
	if (fClearOnAttach)
		ClearDepth();
}

void VD_Raster3D::ClearDepth()
{
	if (fDepths != nullptr)
		std::fill_n(
		    fDepths.get(), static_cast<size_t>(fDepthWidth) * size_t(fDepthHeight), kFarDepth);
}

int32_t* VD_Raster3D::DepthRow(int32_t row)
{
	if (fDepths == nullptr || row < 0 || row >= fDepthHeight)
		return nullptr;
	return fDepths.get() + static_cast<ptrdiff_t>(row) * fDepthWidth;
}

void VD_Raster3D::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
	fBaseRed = red;
	fBaseGreen = green;
	fBaseBlue = blue;
	VD_Raster::SetColor(red, green, blue);
}

void VD_Raster3D::SetCulling(uint8_t winding)
{
	fCulling = true;
	fFrontWinding = winding;
}

bool VD_Raster3D::ClipPolygon(VD_RasterPolygon& polygon)
{
	// Each corner gives at most itself and one crossing.
	VD_RasterVertex clipped[2 * kMaxVertices];
	float distance[kMaxVertices];
	for (int32_t plane = 0; plane < kClipPlaneCount && polygon.count >= 3; plane++) {
		const int32_t count = polygon.count;
		bool outside = false;
		for (int32_t j = 0; j < count; j++) {
			distance[j] = PlaneDistance(polygon.vertices[j], plane);
			outside = outside || !(distance[j] >= 0.0f);
		}
		if (!outside)
			continue;
		int32_t kept = 0;
		for (int32_t j = 0; j < count; j++) {
			const int32_t next = j + 1 < count ? j + 1 : 0;
			const float dj = distance[j];
			const float dn = distance[next];
			if (dj >= 0.0f)
				clipped[kept++] = polygon.vertices[j];
			if (dj * dn < 0.0f)
				clipped[kept++] = Mix(polygon.vertices[j], polygon.vertices[next], dj / (dj - dn));
		}
		if (kept > kMaxVertices) {
			polygon.count = 0;
			return false;
		}
		std::copy(clipped, clipped + kept, polygon.vertices);
		polygon.count = kept;
	}
	return true;
}

bool VD_Raster3D::FillPolygon(VD_RasterPolygon& polygon)
{
	if (fDepths == nullptr)
		return false;
	assert(polygon.count <= kMaxVertices);
	polygon.count = std::clamp(polygon.count, 0, kMaxVertices);
	if (polygon.count == 2) {
		DrawLine(polygon);
		return true;
	}
	if (!ClipPolygon(polygon))
		return false;
	if (polygon.count < 3)
		return true;

	if (fTarget.bytesPerPixel != 4) {
		if (polygon.kind == kRaster3DFilteredTexture)
			polygon.kind = kRasterTexture;
		else if (polygon.kind == kRasterPerspectiveFilteredTexture)
			polygon.kind = kRasterPerspectiveTexture;
	}
	const bool perspective = IsPerspectiveKind(polygon.kind);
	const float textureWidth = static_cast<float>(fTexture.width);
	const float textureHeight = static_cast<float>(fTexture.height);
	for (int32_t i = 0; i < polygon.count; i++) {
		VD_RasterVertex& v = polygon.vertices[i];
		const float r = 1.0f / v.w;
		v.x *= r;
		v.y *= r;
		v.z *= r;
		// u/w, v/w and 1/w are linear on the screen; the spans divide them back per pixel.
		if (perspective) {
			v.u = textureWidth * r * v.u;
			v.v = textureHeight * r * v.v;
		}
		v.w = r;
	}

	if (fCulling) {
		const VD_RasterVertex* c = polygon.vertices;
		const float area
		    = (c[2].y - c[1].y) * (c[0].x - c[1].x) - (c[0].y - c[1].y) * (c[2].x - c[1].x);
		const bool front = fFrontWinding == 0 ? area < 0.0f : area > 0.0f;
		if (!front)
			return false;
		VD_Raster::SetColor(fBaseRed, fBaseGreen, fBaseBlue);
	}
	return VD_Raster::FillPolygon(polygon);
}

void VD_Raster3D::DrawLine(VD_RasterPolygon& polygon)
{
	if (fTarget.data == nullptr || fTarget.bytesPerPixel != 4 || fDepths == nullptr)
		return;
	// The segment is clipped against the polygons' planes, so that no end lies behind the eye.
	const VD_RasterVertex& a = polygon.vertices[0];
	const VD_RasterVertex& b = polygon.vertices[1];
	float t0 = 0.0f;
	float t1 = 1.0f;
	for (int32_t plane = 0; plane < kClipPlaneCount; plane++) {
		const float da = PlaneDistance(a, plane);
		const float db = PlaneDistance(b, plane);
		if (!(da >= 0.0f) && !(db >= 0.0f))
			return;
		if (da < 0.0f)
			t0 = std::max(t0, da / (da - db));
		else if (db < 0.0f)
			t1 = std::min(t1, da / (da - db));
	}
	if (t0 > t1)
		return;
	const VD_RasterVertex ends[2] = {t0 > 0.0f ? Mix(a, b, t0) : a, t1 < 1.0f ? Mix(a, b, t1) : b};

	double x[2];
	double y[2];
	double depth[2];
	for (int32_t i = 0; i < 2; i++) {
		const float r = 1.0f / ends[i].w;
		x[i] = ends[i].x * r * fHalfHeight + fHalfWidth;
		y[i] = fHalfHeight - ends[i].y * r * fHalfHeight;
		depth[i] = std::clamp(ends[i].z * r * 32768.0f, -32768.0f, 32768.0f);
		if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || std::isnan(depth[i]))
			return;
	}

	// Ends far outside the target (a corner near the eye) are pulled in to a margin around it,
	// so the walk stays short; ends inside the margin are left exactly as they are.
	const double margin = std::max(fLineWidth, 1) + 1.0;
	const double minX = -margin;
	const double minY = -margin;
	const double maxX = fTarget.width - 1 + margin;
	const double maxY = fTarget.height - 1 + margin;
	const auto inBox
	    = [&](int32_t i) { return x[i] >= minX && x[i] <= maxX && y[i] >= minY && y[i] <= maxY; };
	if (!inBox(0) || !inBox(1)) {
		const double dx = x[1] - x[0];
		const double dy = y[1] - y[0];
		const double dz = depth[1] - depth[0];
		double u0 = 0.0;
		double u1 = 1.0;
		if (!ClipToBox(x[0], y[0], dx, dy, minX, minY, maxX, maxY, u0, u1))
			return;
		const double x0 = x[0];
		const double y0 = y[0];
		const double z0 = depth[0];
		if (u0 > 0.0) {
			x[0] = x0 + dx * u0;
			y[0] = y0 + dy * u0;
			depth[0] = z0 + dz * u0;
		}
		if (u1 < 1.0) {
			x[1] = x0 + dx * u1;
			y[1] = y0 + dy * u1;
			depth[1] = z0 + dz * u1;
		}
	}

	int64_t px[2];
	int64_t py[2];
	int64_t pz[2];
	for (int32_t i = 0; i < 2; i++) {
		px[i] = static_cast<int64_t>(std::round(x[i]));
		py[i] = static_cast<int64_t>(std::round(y[i]));
		pz[i] = static_cast<int64_t>(depth[i] * 65536.0);
	}

	const int64_t width = fTarget.width;
	const int64_t height = fTarget.height;
	const int32_t side = fLineWidth;
	const uint32_t squareColor
	    = 0xFF000000u | uint32_t(fBaseRed) << 16 | uint32_t(fBaseGreen) << 8 | fBaseBlue;
	const int64_t bias = int64_t(kLineDepthBias) << 16;
	const auto plot = [&](int64_t column, int64_t row, int64_t z) {
		if (column < 0 || column >= width || row < 0 || row >= height)
			return;
		int32_t& stored = DepthRow(static_cast<int32_t>(row))[column];
		if (!(stored < z + bias))
			return;
		stored = static_cast<int32_t>(std::clamp(z, -kDepthLimit, kDepthLimit));
		if (side < 2) {
			reinterpret_cast<uint32_t*>(fTarget.data + row * fTarget.rowBytes)[column] = fColor32;
			return;
		}
		const int64_t left = std::max<int64_t>(column - side / 2, 0);
		const int64_t top = std::max<int64_t>(row - side / 2, 0);
		const int64_t right = std::min<int64_t>(column - side / 2 + side, width);
		const int64_t bottom = std::min<int64_t>(row - side / 2 + side, height);
		for (int64_t r = top; r < bottom; r++) {
			auto* line = reinterpret_cast<uint32_t*>(fTarget.data + r * fTarget.rowBytes);
			std::fill(line + left, line + right, squareColor);
		}
	};

	// Bresenham along the major axis.
	const int64_t dx = std::abs(px[1] - px[0]);
	const int64_t dy = std::abs(py[1] - py[0]);
	const int64_t sx = px[1] >= px[0] ? 1 : -1;
	const int64_t sy = py[1] >= py[0] ? 1 : -1;
	const int64_t steps = std::max(dx, dy);
	const int64_t zStep = steps != 0 ? (pz[1] - pz[0]) / steps : 0;
	const int64_t major = steps;
	const int64_t minor = dx >= dy ? dy : dx;
	int64_t column = px[0];
	int64_t row = py[0];
	int64_t z = pz[0];
	int64_t error = 2 * minor - major;
	for (int64_t i = 0; i <= steps; i++) {
		plot(column, row, z);
		if (error > 0) {
			if (dx >= dy)
				row += sy;
			else
				column += sx;
			error -= 2 * major;
		}
		error += 2 * minor;
		if (dx >= dy)
			column += sx;
		else
			row += sy;
		z += zStep;
	}
}
