#include "lib_kovo/textures/ss_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "lib_kovo/textures/texturefile_p.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/pictures/vd_cachedimage.h"

namespace {

// The covered rectangle reaches this much past the bounds.
constexpr float kCoverWidening = 1.05f;
// Tiles: one picture pixel covers 2 / (target height - this) layer units.
constexpr int32_t kTileHeightOffset = 128;

bool SsTextureIsTool(const KovoDoc& document, const char* name)
{
	return std::strcmp(document.CurrentTool(), name) == 0;
}

// The fraction that puts a tile's centre on the origin: in 0 .. 1.
float TileFraction(float x)
{
	float f = (std::trunc(x) + (x >= 0.0f ? 1.0f : 0.0f)) - x;
	while (f < 0.0f)
		f += 1.0f;
	return f;
}

} // namespace

SS_Texture::SS_Texture()
    : fImage(std::make_unique<VD_CachedImage>())
{
}

SS_Texture::SS_Texture(const SS_Texture& other)
    : K_ShapeStyle(other)
    , fImage(std::make_unique<VD_CachedImage>())
{
	*this = other;
}

SS_Texture& SS_Texture::operator=(const SS_Texture& other)
{
	if (&other == this)
		return *this;
	FreePicture();
	fPath = other.fPath;
	fFillMode = other.fFillMode;
	return *this;
}

SS_Texture::~SS_Texture()
{
	FreePicture();
}

K_ShapeStyle* SS_Texture::Clone() const
{
	return new SS_Texture(*this);
}

void SS_Texture::FreePicture()
{
	fImage->Free();
}

bool SS_Texture::_LoadPicture()
{
	if (fPath.IsEmpty())
		return false;
	if (!fImage->HasPixels())
		(void)LoadTexturePicture(fPath.Buffer(), *fImage);
	return fImage->HasPixels() && fImage->Depth() == 32;
}

bool SS_Texture::RefersToFile(const char* path) const
{
	return path != nullptr && path[0] != '\0' && fPath.Equals(path);
}

void SS_Texture::TileCoordinates(float s, float t, float left, float top, float coveredWidth,
    float coveredHeight, int32_t imageWidth, int32_t imageHeight, int32_t targetHeight, float& u,
    float& v)
{
	// A target no taller than the offset would give no size at all.
	const float pixelUnits = 2.0f / float(std::max(targetHeight - kTileHeightOffset, 1));
	const float su = coveredWidth / (float(imageWidth) * pixelUnits);
	const float sv = coveredHeight / (float(imageHeight) * pixelUnits);
	const float ou = TileFraction(-left * su / coveredWidth) + 0.5f;
	const float ov = TileFraction(top * sv / coveredHeight) + 0.5f;
	u = s * su + ou;
	v = t * sv + ov;
}

void SS_Texture::FilterPixels(
    VD_PixelBuffer& region, VD_Rect area, VD_PixelBuffer scratch, KovoDoc*, float)
{
	if (!_LoadPicture() || region.data == nullptr)
		return;
	VD_PixelBuffer& picture = *fImage->Buffer();
	if (fFillMode != kTile) {
		if (scratch.data == nullptr)
			return;
		picture.BlitScaled(scratch, area.left, area.top, area.right - area.left + 1,
		    area.bottom - area.top + 1, true);
		scratch.CompositeOnto(region, 0, 0, false);
	} else {
		picture.TileCompositeOnto(region, 0);
	}
}

void SS_Texture::Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer,
    float scale, K_Shape*, bool, VD_BaseImage*)
{
	if (layer == nullptr) {
		// The settings dialog's preview: the region is the whole image.
		VD_PixelBuffer work = scratch;
		work.width = region.width;
		work.height = region.height;
		FilterPixels(region, area, work, document, scale);
		return;
	}
	if (!_LoadPicture())
		return;
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->data == nullptr || scratch.data == nullptr)
		return;
	VD_PixelBuffer& picture = *fImage->Buffer();

	const float cx = (bounds.fMin.x + bounds.fMax.x) / 2.0f;
	const float cy = (bounds.fMin.y + bounds.fMax.y) / 2.0f;
	const float coveredWidth = kCoverWidening * (bounds.fMax.x - bounds.fMin.x);
	const float coveredHeight = kCoverWidening * (bounds.fMax.y - bounds.fMin.y);
	const float left = cx - coveredWidth / 2.0f;
	const float top = cy + coveredHeight / 2.0f;

	graphics.Push();
	scratch.Fill(rgb_color {0, 0, 0, 0});
	VD_Raster raster;
	raster.AttachBuffer(scratch);
	raster.SetTexture(&picture);
	raster.SetWrapMode(fFillMode == kTile ? kRasterWrapRepeat : kRasterWrapClamp);
	raster.ResetBounds();

	K_Skeleton* skeleton = nullptr;
	VD_Matrix toBone;
	toBone.Identity();
	layer->ApplyFlexiBoneSubset();
	if (document != nullptr) {
		const bool boneTool = SsTextureIsTool(*document, "VD_ManipulateBones")
		    || SsTextureIsTool(*document, "VD_OffsetBone") || SsTextureIsTool(*document, "VD_BoneStrength");
		if (document->CurFrame() != 0 || boneTool)
			skeleton = kovolayer_bones::SkeletonOf(layer->ControllingBoneLayer());
		if (skeleton != nullptr)
			layer->GetTransformToBoneLayer(document->CurFrame(), toBone, document);
	}
	VD_Matrix fromBone = toBone;
	fromBone.Invert();

	const int32_t pixelScaling = graphics.ViewPixelScaling();
	const int32_t scaleDivisor = graphics.VectorScaleDivisor();
	graphics.SetViewPixelScaling(1);
	const auto corner = [&](float s, float t, VD_RasterVertex& out) {
		out = VD_RasterVertex {};
		if (fFillMode == kTile) {
			TileCoordinates(s, t, left, top, coveredWidth, coveredHeight, picture.width,
			    picture.height, target->height, out.u, out.v);
		} else {
			out.u = s;
			out.v = t;
		}
		VD_Vector2 p(left + s * coveredWidth, top - t * coveredHeight);
		if (skeleton != nullptr) {
			VD_Vector3 q(p.x, p.y, 0.0f);
			toBone.TransformPoint3(q);
			VD_Vector2 moved;
			skeleton->DeformPoint(VD_Vector2(q.x, q.y), moved);
			VD_Vector3 back(moved.x, moved.y, 0.0f);
			fromBone.TransformPoint3(back);
			p = VD_Vector2(back.x, back.y);
		}
		VD_Vector2 screen;
		if (!graphics.WorldToScreen(p, screen))
			return false;
		out.x = screen.x;
		out.y = screen.y;
		return true;
	};
	const auto fill = [&](const VD_RasterVertex& a, const VD_RasterVertex& b,
	                      const VD_RasterVertex& c) {
		VD_RasterPolygon polygon;
		polygon.Clear();
		polygon.kind = static_cast<uint8_t>(kRasterFilteredTexture);
		polygon.count = 3;
		polygon.vertices[0] = a;
		polygon.vertices[1] = b;
		polygon.vertices[2] = c;
		(void)raster.FillPolygonInterpolated(polygon);
	};
	constexpr float kStep = 1.0f / float(kGridCells);
	for (int32_t row = 0; row < kGridCells; row++) {
		const float t = float(row) * kStep;
		for (int32_t column = 0; column < kGridCells; column++) {
			const float s = float(column) * kStep;
			VD_RasterVertex c00;
			VD_RasterVertex c11;
			VD_RasterVertex c10;
			VD_RasterVertex c01;
			if (!corner(s, t, c00) || !corner(s + kStep, t + kStep, c11)
			    || !corner(s + kStep, t, c10))
				continue;
			fill(c00, c11, c10);
			if (corner(s, t + kStep, c01))
				fill(c00, c11, c01);
		}
	}
	graphics.SetViewPixelScaling(pixelScaling);
	graphics.SetVectorScaleDivisor(scaleDivisor);
	layer->ReleaseFlexiBoneSubset();
	graphics.Pop();

	// The texels over the target's colour; the target keeps its coverage.
	int32_t minX = 0;
	int32_t minY = 0;
	int32_t maxX = 0;
	int32_t maxY = 0;
	if (!raster.ClippedBounds(minX, minY, maxX, maxY))
		return;
	if (target->bytesPerPixel != 4 || scratch.bytesPerPixel != 4) {
		if (target->depth == scratch.depth)
			scratch.Blit(*target, 0, 0);
		return;
	}
	maxX = std::min({maxX, target->width - 1, scratch.width - 1});
	maxY = std::min({maxY, target->height - 1, scratch.height - 1});
	for (int32_t y = std::max(minY, 0); y <= maxY; y++) {
		const uint8_t* from = scratch.data + ptrdiff_t(y) * scratch.rowBytes;
		uint8_t* to = target->data + ptrdiff_t(y) * target->rowBytes;
		for (int32_t x = std::max(minX, 0); x <= maxX; x++) {
			const uint8_t* texel = from + 4 * x;
			uint8_t* pixel = to + 4 * x;
			const int32_t a = texel[3];
			if (a == 0)
				continue;
			for (int32_t c = 0; c < 3; c++) {
				pixel[c] = a == 255 ? texel[c]
				                    : uint8_t(std::min(255, texel[c] + pixel[c] * (255 - a) / 255));
			}
		}
	}
}

void SS_Texture::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Texture");
	texturefile::WritePathJSON(writer, "SS_TextureFileRef", fPath);
	writer.Int("fill_mode", fFillMode);
	writer.EndObject();
}

bool SS_Texture::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	texturefile::ReadPathJSON(reader, "SS_TextureFileRef", fPath);
	reader.GetInt("fill_mode", fFillMode, false);
	(void)LocateMissingFile(fPath, context.fileBase, context.document);
	return true;
}

void SS_Texture::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	texturefile::WritePathAndModeLegacy(stream, fPath, fFillMode);
	if (stream.Version() >= texturefile::kVersionWithBookmark)
		texturefile::WriteBookmarkLegacy(stream);
}

bool SS_Texture::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	if (!texturefile::ReadPathAndModeLegacy(stream, fPath, fFillMode))
		return false;
	if (stream.Version() >= texturefile::kVersionWithBookmark
	    && !texturefile::ReadBookmarkLegacy(stream, context))
		return false;
	(void)LocateMissingFile(fPath, context.fileBase, context.document);
	return true;
}

void RegisterTextureEffect()
{
	SetShapeEffectCreator(SS_Texture::kTypeID, []() -> K_ShapeStyle* { return new SS_Texture(); });
}
