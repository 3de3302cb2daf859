// Polygon set-up of VD_Raster: vertex preparation, the outline walk and the edge records. The
// spans themselves are in vd_raster_spans.cpp.

#include "vd_base/drawing/vd_raster.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cmath>
#include <mutex>

#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_texelblend_p.h"

namespace {

// Attribute values and slopes are limited to this before the 16.16 conversion.
constexpr double kAttributeLimit = 32760.0;
// Rows are computed in doubles and kept far from the 32-bit limits.
constexpr double kRowLimit = 1 << 30;

struct ShadingTables {
	std::unique_ptr<uint8_t[]> index8;
	std::unique_ptr<uint16_t[]> color15;
	std::unique_ptr<uint32_t[]> color32;
};

std::once_flag sShadingOnce;
std::atomic<const ShadingTables*> sShading {nullptr};

uint8_t ShadeChannel(uint32_t channel, int32_t intensity)
{
	const float c = static_cast<float>(channel);
	float value = c;
	if (intensity < 128)
		value = c * static_cast<float>(intensity) / 128.0f;
	else if (intensity > 128)
		value = c + (255.0f - c) * static_cast<float>(intensity - 128) / 127.0f;
	return static_cast<uint8_t>(std::min(value, 255.05f));
}

void BuildShadingTables(const VD_PaletteView& palette)
{
	auto* tables = new ShadingTables;
	tables->index8 = std::make_unique<uint8_t[]>(256 * 256);
	tables->color15 = std::make_unique<uint16_t[]>(256 * 256);
	tables->color32 = std::make_unique<uint32_t[]>(256 * 256);
	for (int32_t entry = 0; entry < 256; entry++) {
		const uint32_t color = palette.colors != nullptr ? palette.colors[entry] : 0;
		for (int32_t intensity = 0; intensity < 256; intensity++) {
			const uint8_t r = ShadeChannel((color >> 16) & 0xFF, intensity);
			const uint8_t g = ShadeChannel((color >> 8) & 0xFF, intensity);
			const uint8_t b = ShadeChannel(color & 0xFF, intensity);
			const int32_t at = entry * 256 + intensity;
			tables->color32[at] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
			tables->color15[at] = static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
			tables->index8[at]
			    = palette.cube != nullptr ? palette.cube[VD_Palette::CubeIndex(r, g, b)] : 0;
		}
	}
	// Never freed: the tables serve every rasteriser for the rest of the run.
	sShading.store(tables, std::memory_order_release);
}

// Not-a-number counts as 0.
double Limited(double value, double limit)
{
	if (std::isnan(value))
		return 0.0;
	return std::clamp(value, -limit, limit);
}

int64_t ToFixed(double value)
{
	return static_cast<int64_t>(Limited(value, kAttributeLimit) * 65536.0);
}

int32_t FloorRow(double y)
{
	return static_cast<int32_t>(std::floor(Limited(y, kRowLimit)));
}

float Attribute(const VD_RasterVertex& vertex, int32_t which)
{
	switch (which) {
	case kEdgeX:
		return vertex.x;
	case kEdgeIntensity:
		return vertex.intensity;
	case kEdgeU:
		return vertex.u;
	case kEdgeV:
		return vertex.v;
	case kEdgeZ:
		return vertex.z;
	case kEdgeW:
		return vertex.w;
	case kEdgeRed:
		return vertex.red;
	case kEdgeGreen:
		return vertex.green;
	case kEdgeBlue:
		return vertex.blue;
	default:
		return vertex.alpha;
	}
}

float ScaledChannel(float value)
{
	return std::clamp(value * 255.0f, 0.0f, 255.0f);
}

} // namespace

VD_Raster::VD_Raster()
    : fTextureRowCount(0)
    , fSecondSourceRowCount(0)
    , fWrapMode(kRasterWrapClamp)
    , fColor32(0xFFFFFFFF)
    , fColor16(0xFFFF)
    , fColor15(0xFFFF)
    , fColorIndex(0)
    , fHalfWidth(0.0f)
    , fHalfHeight(0.0f)
    , fColorFunction(nullptr)
    , fColorData(nullptr)
{
	ResetBounds();
}

VD_Raster::~VD_Raster() = default;

void VD_Raster::AttachBuffer(const VD_PixelBuffer& buffer, const VD_Palette* palette)
{
	if (palette == nullptr || palette->CopyView(fPalette) != 0)
		(void)GetDefaultPalette()->CopyView(fPalette);
	fTarget = buffer;
	if (fTarget.data == nullptr || fTarget.width < 0 || fTarget.height < 0) {
		fTarget = VD_PixelBuffer {};
	} else {
		fTarget.EnsureRowBytes();
	}
	fHalfWidth = static_cast<float>(fTarget.width) / 2.0f;
	fHalfHeight = static_cast<float>(fTarget.height) / 2.0f;
	const VD_PaletteView view = fPalette;
	std::call_once(sShadingOnce, [&view] { BuildShadingTables(view); });
}

void VD_Raster::SetColor(uint8_t red, uint8_t green, uint8_t blue)
{
	fColor32 = 0xFF000000u + red * 65536u + green * 256u + blue;
	fColor16 = static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
	fColor15 = static_cast<uint16_t>((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
	fColorIndex
	    = fPalette.cube != nullptr ? fPalette.cube[VD_Palette::CubeIndex(red, green, blue)] : 0;
}

void VD_Raster::SetTexture(const VD_PixelBuffer* texture)
{
	_RebuildRows(fTextureRows, fTextureRowCount, fTexture, texture);
	fVisibleTexelsKnown = false;
}

void VD_Raster::SetSecondSource(const VD_PixelBuffer* source)
{
	_RebuildRows(fSecondSourceRows, fSecondSourceRowCount, fSecondSource, source);
}

void VD_Raster::_RebuildRows(std::unique_ptr<const uint8_t*[]>& rows, int32_t& rowCount,
    VD_PixelBuffer& copy, const VD_PixelBuffer* source)
{
	if (source == nullptr || source->data == nullptr || source->width <= 0 || source->height <= 0) {
		copy = VD_PixelBuffer {};
		rows.reset();
		rowCount = 0;
		return;
	}
	copy = *source;
	copy.EnsureRowBytes();
	if (rows == nullptr || rowCount != copy.height) {
		rows = std::make_unique<const uint8_t*[]>(static_cast<size_t>(copy.height));
		rowCount = copy.height;
	}
	for (int32_t i = 0; i < copy.height; i++)
		rows[i] = copy.data + static_cast<ptrdiff_t>(i) * copy.rowBytes;
}

void VD_Raster::SetColorCallback(VD_RasterColorFunc function, void* userData)
{
	fColorFunction = function;
	fColorData = userData;
}

void VD_Raster::ResetBounds()
{
	fMinX = fMinY = fMinZ = 1000000.0f;
	fMaxX = fMaxY = fMaxZ = -1000000.0f;
}

bool VD_Raster::ClippedBounds(int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const
{
	const auto clampRound = [](float value, int32_t limit) {
		const double rounded = std::round(Limited(value, kRowLimit));
		return static_cast<int32_t>(std::clamp(rounded, 0.0, static_cast<double>(limit)));
	};
	minX = clampRound(fMinX, fTarget.width);
	minY = clampRound(fMinY, fTarget.height);
	maxX = clampRound(fMaxX, fTarget.width);
	maxY = clampRound(fMaxY, fTarget.height);
	return minX <= maxX && minY <= maxY;
}

const uint8_t* VD_Raster::TextureRow(int32_t row) const
{
	return fTextureRows[std::clamp(row, 0, fTextureRowCount - 1)];
}

const uint8_t* VD_Raster::SecondSourceRow(int32_t row) const
{
	return fSecondSourceRows[std::clamp(row, 0, fSecondSourceRowCount - 1)];
}

const uint8_t* VD_Raster::ShadingTable8()
{
	const ShadingTables* tables = sShading.load(std::memory_order_acquire);
	return tables != nullptr ? tables->index8.get() : nullptr;
}

const uint16_t* VD_Raster::ShadingTable15()
{
	const ShadingTables* tables = sShading.load(std::memory_order_acquire);
	return tables != nullptr ? tables->color15.get() : nullptr;
}

const uint32_t* VD_Raster::ShadingTable32()
{
	const ShadingTables* tables = sShading.load(std::memory_order_acquire);
	return tables != nullptr ? tables->color32.get() : nullptr;
}

bool VD_Raster::FillPolygon(VD_RasterPolygon& polygon)
{
	if (polygon.kind == kRasterGouraud)
		return FillGouraudPolygon(polygon);
	int32_t top = 0;
	if (!_Prepare(polygon, _Path::kFixed, top))
		return false;
	_Walk(polygon, top, _Path::kFixed);
	return true;
}

bool VD_Raster::FillGouraudPolygon(VD_RasterPolygon& polygon)
{
	int32_t top = 0;
	if (_Prepare(polygon, _Path::kGouraud, top))
		_Walk(polygon, top, _Path::kGouraud);
	return true;
}

bool VD_Raster::FillPolygonInterpolated(VD_RasterPolygon& polygon)
{
	int32_t top = 0;
	if (!_Prepare(polygon, _Path::kFloat, top))
		return false;
	if (fTarget.bytesPerPixel == 4 && _MayReachVisibleTexel(polygon))
		_Walk(polygon, top, _Path::kFloat);
	return true;
}

bool VD_Raster::_MayReachVisibleTexel(const VD_RasterPolygon& polygon)
{
	if (!fSkipsInvisibleTexels || polygon.kind < kRasterKeyedTexture
	    || polygon.kind > kRasterFilteredTexture || fWrapMode == kRasterWrapRepeat
	    || fTextureRows == nullptr || fTexture.bytesPerPixel != 4)
		return true;
	if (!fVisibleTexelsKnown) {
		fVisibleTexelsKnown = true;
		const int32_t width = fTexture.width;
		const int32_t height = fTexture.height;
		const auto row
		    = [this](int32_t y) { return reinterpret_cast<const uint32_t*>(fTextureRows[y]); };
		const auto rowHasAlpha = [&](int32_t y) {
			const uint32_t* texels = row(y);
			for (int32_t x = 0; x < width; x++) {
				if ((texels[x] >> 24) != 0)
					return true;
			}
			return false;
		};
		fVisibleLeft = width;
		fVisibleRight = -1;
		fVisibleTop = 0;
		while (fVisibleTop < height && !rowHasAlpha(fVisibleTop))
			fVisibleTop++;
		fVisibleBottom = height - 1;
		while (fVisibleBottom > fVisibleTop && !rowHasAlpha(fVisibleBottom))
			fVisibleBottom--;
		// Each row between is searched from both ends only as far as the bounds found so far.
		for (int32_t y = fVisibleTop; y <= fVisibleBottom && y < height; y++) {
			const uint32_t* texels = row(y);
			for (int32_t x = 0; x < fVisibleLeft; x++) {
				if ((texels[x] >> 24) != 0) {
					fVisibleLeft = x;
					break;
				}
			}
			for (int32_t x = width - 1; x > fVisibleRight; x--) {
				if ((texels[x] >> 24) != 0) {
					fVisibleRight = x;
					break;
				}
			}
		}
	}
	if (fVisibleRight < fVisibleLeft)
		return false;
	float minU = polygon.vertices[0].u;
	float maxU = minU;
	float minV = polygon.vertices[0].v;
	float maxV = minV;
	for (int32_t i = 1; i < polygon.count; i++) {
		minU = std::min(minU, polygon.vertices[i].u);
		maxU = std::max(maxU, polygon.vertices[i].u);
		minV = std::min(minV, polygon.vertices[i].v);
		maxV = std::max(maxV, polygon.vertices[i].v);
	}
	if (!std::isfinite(minU) || !std::isfinite(maxU) || !std::isfinite(minV)
	    || !std::isfinite(maxV))
		return true;
	// A sample reads the texels at floor(u) and the one after (the nearest kinds round, which
	// stays within them); one more on each side covers the interpolation's rounding. Indices
	// are clamped into the texture as the samplers clamp them.
	const auto reach = [](float low, float high, int32_t size, int32_t& first, int32_t& last) {
		const double from = std::floor(std::clamp<double>(low, -1e9, 1e9)) - 1.0;
		const double to = std::floor(std::clamp<double>(high, -1e9, 1e9)) + 2.0;
		first = static_cast<int32_t>(std::clamp(from, 0.0, static_cast<double>(size - 1)));
		last = static_cast<int32_t>(std::clamp(to, 0.0, static_cast<double>(size - 1)));
	};
	int32_t firstColumn = 0;
	int32_t lastColumn = 0;
	int32_t firstRow = 0;
	int32_t lastRow = 0;
	reach(minU, maxU, fTexture.width, firstColumn, lastColumn);
	reach(minV, maxV, fTexture.height, firstRow, lastRow);
	return lastColumn >= fVisibleLeft && firstColumn <= fVisibleRight && lastRow >= fVisibleTop
	    && firstRow <= fVisibleBottom;
}

bool VD_Raster::_Prepare(VD_RasterPolygon& polygon, _Path path, int32_t& top)
{
	assert(polygon.count <= VD_RasterPolygon::kMaxVertices);
	polygon.count = std::min(polygon.count, VD_RasterPolygon::kMaxVertices);
	if (polygon.count < 1)
		return false;
	const bool textured = path == _Path::kFloat
	    ? polygon.kind > kRasterCallbackBlend
	    : (path == _Path::kFixed && polygon.kind >= kRasterShadedTexture && polygon.kind <= 15);
	const float textureWidth = static_cast<float>(fTexture.width);
	const float textureHeight = static_cast<float>(fTexture.height);
	float minX = 0.0f;
	float minY = 0.0f;
	float minZ = 0.0f;
	float maxX = 0.0f;
	float maxY = 0.0f;
	float maxZ = 0.0f;
	for (int32_t i = 0; i < polygon.count; i++) {
		VD_RasterVertex& vertex = polygon.vertices[i];
		if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y))
			return false;
		vertex.x = vertex.x * fHalfHeight + fHalfWidth;
		vertex.y = fHalfHeight - vertex.y * fHalfHeight;
		vertex.intensity = ScaledChannel(vertex.intensity);
		vertex.red = ScaledChannel(vertex.red);
		vertex.green = ScaledChannel(vertex.green);
		vertex.blue = ScaledChannel(vertex.blue);
		vertex.alpha = ScaledChannel(vertex.alpha);
		vertex.z = std::clamp(vertex.z * 32768.0f, -32768.0f, 32768.0f);
		if (textured) {
			vertex.u *= textureWidth;
			vertex.v *= textureHeight;
			if (fWrapMode == kRasterWrapClamp) {
				vertex.u = std::clamp(vertex.u, 0.0f, std::max(textureWidth - 1.0f, 0.0f));
				vertex.v = std::clamp(vertex.v, 0.0f, std::max(textureHeight - 1.0f, 0.0f));
			}
		}
		if (i == 0 || vertex.y < minY) {
			minY = vertex.y;
			top = i;
		}
		if (i == 0) {
			minX = maxX = vertex.x;
			maxY = vertex.y;
			minZ = maxZ = vertex.z;
			continue;
		}
		minX = std::min(minX, vertex.x);
		maxX = std::max(maxX, vertex.x);
		maxY = std::max(maxY, vertex.y);
		minZ = std::min(minZ, vertex.z);
		maxZ = std::max(maxZ, vertex.z);
	}
	if (maxX < 0.0f || maxY < 0.0f || !(minX < static_cast<float>(fTarget.width))
	    || !(minY < static_cast<float>(fTarget.height)))
		return false;
	fMinX = std::min(fMinX, minX);
	fMinY = std::min(fMinY, minY);
	fMaxX = std::max(fMaxX, maxX);
	fMaxY = std::max(fMaxY, maxY);
	if (path != _Path::kGouraud) {
		fMinZ = std::min(fMinZ, minZ);
		fMaxZ = std::max(fMaxZ, maxZ);
	}
	return true;
}

void VD_Raster::_Walk(VD_RasterPolygon& polygon, int32_t top, _Path path)
{
	const int32_t count = polygon.count;
	const VD_RasterVertex* vertices = polygon.vertices;
	// The first row whose centre lies below the top vertex; rows above the target are skipped.
	int32_t row = std::max(FloorRow(static_cast<double>(vertices[top].y) - 0.5) + 1, 0);
	int32_t remaining = count;
	int32_t from[2] = {top, top};
	int32_t to[2] = {top, top};
	int32_t end[2] = {0, 0};

	// Chain 0 runs backwards through the vertices, chain 1 forwards; together they use up the
	// edges. An edge that ends before the current row (a horizontal one) is passed over.
	const auto advance = [&](int32_t chain) {
		while (remaining > 0) {
			from[chain] = to[chain];
			to[chain] = chain == 0 ? (to[chain] + count - 1) % count : (to[chain] + 1) % count;
			remaining--;
			end[chain] = FloorRow(static_cast<double>(vertices[to[chain]].y) + 0.5);
			if (end[chain] > row)
				return true;
		}
		return false;
	};

	if (!advance(0) || !advance(1))
		return;
	const int32_t kind = polygon.kind;
	VD_RasterEdge fixed[2];
	VD_RasterEdgeFloat floating[2];
	while (row < fTarget.height) {
		// Each row's edge values are evaluated afresh rather than stepped, so that every edge
		// meets its end vertex exactly and neighbours sharing an edge or a corner split the
		// pixels on it without overlap.
		for (int32_t chain = 0; chain < 2; chain++) {
			const VD_RasterVertex& a = vertices[from[chain]];
			const VD_RasterVertex& b = vertices[to[chain]];
			if (path == _Path::kFixed)
				SetUpEdge(fixed[chain], a, b, row);
			else if (path == _Path::kGouraud)
				SetUpGouraudEdge(fixed[chain], a, b, row);
			else
				SetUpEdgeFloat(floating[chain], a, b, row);
		}
		if (path == _Path::kFloat) {
			const bool firstLeft = floating[0].value[kEdgeX] <= floating[1].value[kEdgeX];
			DrawSpanBetween(row, floating[firstLeft ? 0 : 1], floating[firstLeft ? 1 : 0], kind);
		} else {
			const bool firstLeft = fixed[0].value[kEdgeX] <= fixed[1].value[kEdgeX];
			DrawSpan(row, fixed[firstLeft ? 0 : 1], fixed[firstLeft ? 1 : 0], kind);
		}
		row++;
		if (row >= end[0] && !advance(0))
			break;
		if (row >= end[1] && !advance(1))
			break;
	}
}

void VD_Raster::SetUpEdge(
    VD_RasterEdge& edge, const VD_RasterVertex& from, const VD_RasterVertex& to, int32_t row)
{
	double extent = static_cast<double>(to.y) - from.y;
	if (extent == 0.0)
		extent = 1.0;
	const double t = (row + 0.5 - from.y) / extent;
	for (int32_t a = 0; a < kEdgeAttributeCount; a++) {
		const double start = Attribute(from, a);
		const double change = Attribute(to, a) - start;
		edge.value[a] = ToFixed(start + change * t);
		edge.step[a] = ToFixed(change / extent);
	}
}

void VD_Raster::SetUpGouraudEdge(
    VD_RasterEdge& edge, const VD_RasterVertex& from, const VD_RasterVertex& to, int32_t row)
{
	double extent = static_cast<double>(to.y) - from.y;
	if (extent == 0.0)
		extent = 1.0;
	const double t = (row + 0.5 - from.y) / extent;
	for (int32_t a = 0; a < kEdgeAttributeCount; a++) {
		edge.value[a] = 0;
		edge.step[a] = 0;
		if (a != kEdgeX && a != kEdgeZ && a != kEdgeRed && a != kEdgeGreen && a != kEdgeBlue)
			continue;
		const double start = Attribute(from, a);
		const double change = Attribute(to, a) - start;
		edge.value[a] = ToFixed(start + change * t);
		edge.step[a] = ToFixed(change / extent);
	}
}

void VD_Raster::SetUpEdgeFloat(
    VD_RasterEdgeFloat& edge, const VD_RasterVertex& from, const VD_RasterVertex& to, int32_t row)
{
	double extent = static_cast<double>(to.y) - from.y;
	if (extent == 0.0)
		extent = 1.0;
	const double t = (row + 0.5 - from.y) / extent;
	for (int32_t a = 0; a < kEdgeAttributeCount; a++) {
		const double start = Attribute(from, a);
		const double change = Attribute(to, a) - start;
		edge.value[a] = static_cast<float>(Limited(start + change * t, kAttributeLimit));
		edge.step[a] = static_cast<float>(Limited(change / extent, kAttributeLimit));
	}
}

uint32_t VD_Raster::SampleBilinear(int32_t u, int32_t v) const
{
	const int32_t width = fTexture.width;
	const int32_t height = fTexture.height;
	if (fTextureRows == nullptr || fTexture.bytesPerPixel != 4 || width <= 0 || height <= 0)
		return 0;
	int64_t x = u;
	int64_t y = v;
	const int64_t fixedWidth = int64_t(width) << 16;
	const int64_t fixedHeight = int64_t(height) << 16;
	if (fWrapMode == kRasterWrapRepeat) {
		x %= fixedWidth;
		if (x < 0)
			x += fixedWidth;
		y %= fixedHeight;
		if (y < 0)
			y += fixedHeight;
	} else if (fWrapMode == kRasterWrapTransparent) {
		if (x < 0 || x >= fixedWidth || y < 0 || y >= fixedHeight)
			return 0;
	}
	const auto wrap = [](int64_t value, int32_t size) {
		const int64_t m = value % size;
		return static_cast<int32_t>(m < 0 ? m + size : m);
	};
	const int32_t x0 = wrap(x >> 16, width);
	const int32_t x1 = wrap((x >> 16) + 1, width);
	const int32_t y0 = wrap(y >> 16, height);
	const int32_t y1 = wrap(y0 + 1, height);
	const float fx = static_cast<float>(x & 0xFFFF) / 65536.0f;
	const float fy = static_cast<float>(y & 0xFFFF) / 65536.0f;

	return BlendTexelsBilinear(fTextureRows.get(), x0, x1, y0, y1, fx, fy);
}
