// The layer's cached image: the layer rendered once with its effects, framed on its bounds, and
// drawn again later as one textured rectangle.

#include "lib_kovo/layers/kovolayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr float kKovolayerCacheTiny = 0.000001f;
// Bounds larger than this on both sides are not cached.
constexpr float kMaxCachedSize = 20.0f;
constexpr float kMargin = 1.0f / 15.0f;
constexpr float kRegionScale = 1.25f;
constexpr int32_t kMinShortSide = 128;
// Perspective rectangles are cut into this many cells a side.
constexpr int32_t kPerspectiveCells = 20;
constexpr uint32_t kQualityImagesHQ = 32;
constexpr uint32_t kQualityMasking = 64;
// Polygon kinds of the rasteriser for the image: texels copied where opaque, or blended.
constexpr uint8_t kImageKindKeyed = 12;
constexpr uint8_t kImageKindBlended = 14;
// Renderer mask modes of the masking modes (MM_MASKED to MM_CLEAR_ADD_MASK_INVIS).
constexpr uint32_t kMaskModes[] = {4, 1, 12, 20, 8, 16, 12, 8};

int32_t KovolayerCacheNearest(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

} // namespace

int32_t KovoLayer::RenderToCachedImage(
    int32_t frame, int32_t minSize, int32_t maxSize, bool releaseTexture)
{
	// The layer goes to the frame for the render and comes back afterwards.
	const int32_t shownFrame = fCurFrame - TotalTimingOffset();
	const bool muted = fDocument != nullptr && fDocument->RenderMutedChannels();
	SetCurFrame(frame, false, muted);

	VD_BBox bounds;
	Bounds(bounds);
	const float w = bounds.fMax.x - bounds.fMin.x;
	const float h = bounds.fMax.y - bounds.fMin.y;
	if (bounds.IsEmpty() || (w < kKovolayerCacheTiny && h < kKovolayerCacheTiny)
	    || (w > kMaxCachedSize && h > kMaxCachedSize)) {
		SetCurFrame(shownFrame, false, muted);
		return -2;
	}

	const float regionWidth = (w + 2.0f * kMargin) * kRegionScale;
	const float regionHeight = (h + 2.0f * kMargin) * kRegionScale;
	fCachedImageCenterX = (bounds.fMin.x + bounds.fMax.x) / 2.0f;
	fCachedImageCenterY = (bounds.fMin.y + bounds.fMax.y) / 2.0f;

	int32_t size;
	if (minSize >= maxSize)
		size = maxSize;
	else if (fDocument != nullptr)
		size = std::clamp(KovolayerCacheNearest(std::max(regionWidth, regionHeight)
		                      * static_cast<float>(fDocument->Height() / 2)),
		    minSize, maxSize);
	else
		size = (minSize + maxSize) / 2;

	if (releaseTexture)
		ReleaseCachedTexture();

	// Drawn as every other picture of one layer is, so the cached image and a direct draw
	// agree: longer side size, the region's aspect, the shorter side at least kMinShortSide,
	// straight alpha on a clear background. Opacity is left to DrawCachedImage.
	const int32_t status = RenderLayerToImage(
	    this, frame, &fCachedImage, size, regionWidth / regionHeight, false, kMinShortSide);
	SetCurFrame(shownFrame, false, muted);
	if (status != 0) {
		fCachedImage.Free();
		return status;
	}
	fCachedImageWidth = regionWidth;
	fCachedImageHeight = regionHeight;
	return 0;
}

void KovoLayer::DrawCachedImage(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    int32_t passValue, KovoLayer* currentLayer, const bool* drawOptions)
{
	if (!fCachedImage.HasPixels() || passValue == 2 || passValue == 8 || passValue == 9)
		return;

	const int32_t docFrame = fCurFrame - TotalTimingOffset();
	graphics.Push();
	ApplyParentTransforms(docFrame, graphics);
	VD_Matrix own;
	GetLayerTransform(docFrame, own, document);
	graphics.ApplyMatrix(own);
	graphics.Translate(fCachedImageCenterX, fCachedImageCenterY);

	const uint32_t quality = KovoModelState::Instance().DrawQualityFlags() & fQualityFlags;
	uint32_t maskMode = 1;
	if ((quality & kQualityMasking) != 0) {
		const auto* parentGroup = fParent != nullptr && fParent->IsGroupType()
		    ? dynamic_cast<const GroupLayer*>(fParent)
		    : nullptr;
		const bool fromParent
		    = parentGroup != nullptr && parentGroup->GetGroupMask() == GROUP_MASK_NONE;
		const int32_t masking = fromParent ? fParent->MaskingMode() : fMaskingMode;
		if (masking >= MM_MASKED && masking <= MM_CLEAR_ADD_MASK_INVIS) {
			if (masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS)
				graphics.ClearMask();
			maskMode = kMaskModes[masking];
		}
	}
	graphics.SetMaskMode(maskMode);

	const float alpha = fAlpha.CurValue();
	auto* const openGL = dynamic_cast<VD_Graphics_OpenGL_Fixed*>(&graphics);
	const bool useOpenGL = openGL != nullptr && openGL->IsOpenGL();
	bool textured = false;
	if (useOpenGL) {
		VD_TextureCache* cache = GetGLTextureCache();
		if (fCachedTexture != nullptr && fCachedTexture->stale)
			ReleaseCachedTexture();
		if (fCachedTexture == nullptr)
			fCachedTexture = cache->Acquire(fCachedImage.Buffer(), true, false, false);
		if (fCachedTexture != nullptr) {
			textured = true;
			glEnable(GL_TEXTURE_2D);
			if (alpha < 0.999999f) {
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
				glColor4f(1.0f, 1.0f, 1.0f, alpha);
			} else {
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
				glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
			}
			cache->BindTexture(fCachedTexture);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
			if (fCachedTexture->smooth) {
				const bool mipmap = cache->mipmaps && fCachedTexture->mipmapped;
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
				    mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
			} else {
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			}
		}
	} else {
		ReleaseCachedTexture();
	}
	// The software renderer borrows the pixels for this drawing only.
	auto* const software = useOpenGL ? nullptr : dynamic_cast<XGraphics*>(&graphics);
	if (software != nullptr)
		software->SetTexture(fCachedImage.Buffer());

	const bool highQuality
	    = (quality & kQualityImagesHQ) != 0 && !(drawOptions != nullptr && drawOptions[0]);
	uint8_t kind = highQuality ? kImageKindBlended : kImageKindKeyed;
	// The software renderer's keyed kind copies texels whole and ignores the corners' alpha: a
	// translucent layer is drawn with the blended kind and its opacity in the drawing colour,
	// which scales every texel's alpha as OpenGL's modulated texture does.
	const rgb_color savedColor = graphics.GetColor();
	const bool translucent = software != nullptr && alpha < 0.999999f;
	if (translucent) {
		kind = kImageKindBlended;
		graphics.SetColor(255, 255, 255,
		    static_cast<uint8_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)));
	}
	const float hw = fCachedImageWidth / 2.0f, hh = fCachedImageHeight / 2.0f;
	const float xs[4] = {-hw, hw, hw, -hw};
	const float ys[4] = {hh, hh, -hh, -hh};

	VD_Matrix current;
	graphics.CurrentTransform(current);
	float depths[4];
	for (int32_t i = 0; i < 4; i++) {
		VD_Vector3 corner(xs[i], ys[i], 0.0f);
		current.Transform(corner);
		depths[i] = corner.z;
	}
	const bool flat = std::fabs(depths[1] - depths[0]) <= kKovolayerCacheTiny
	    && std::fabs(depths[2] - depths[0]) <= kKovolayerCacheTiny && std::fabs(depths[3] - depths[0]) <= kKovolayerCacheTiny;

	VD_RasterPolygon polygon;
	if (flat) {
		polygon.Clear();
		polygon.kind = kind;
		polygon.count = 4;
		polygon.vertices[0] = TexturedRasterVertex(xs[0], ys[0], 0.0f, 0.0f, alpha);
		polygon.vertices[1] = TexturedRasterVertex(xs[1], ys[1], 1.0f, 0.0f, alpha);
		polygon.vertices[2] = TexturedRasterVertex(xs[2], ys[2], 1.0f, 1.0f, alpha);
		polygon.vertices[3] = TexturedRasterVertex(xs[3], ys[3], 0.0f, 1.0f, alpha);
		graphics.DrawRasterPolygon(polygon, false);
	} else {
		// Cells small enough for the texture to follow the perspective.
		const float step = 1.0f / kPerspectiveCells;
		for (int32_t row = 0; row < kPerspectiveCells; row++) {
			for (int32_t column = 0; column < kPerspectiveCells; column++) {
				const float u0 = column * step, u1 = (column + 1) * step;
				const float v0 = row * step, v1 = (row + 1) * step;
				const auto at = [&](float u, float v) {
					return TexturedRasterVertex(-hw + u * 2.0f * hw, hh - v * 2.0f * hh, u, v, alpha);
				};
				const auto triangle = [&](const VD_RasterVertex& p0, const VD_RasterVertex& p1,
				                          const VD_RasterVertex& p2) {
					polygon.Clear();
					polygon.kind = kind;
					polygon.count = 3;
					polygon.vertices[0] = p0;
					polygon.vertices[1] = p1;
					polygon.vertices[2] = p2;
					graphics.DrawRasterPolygon(polygon, false);
				};
				const VD_RasterVertex a = at(u0, v0), b = at(u1, v0), c = at(u1, v1),
				                      d = at(u0, v1);
				triangle(a, b, c);
				triangle(a, c, d);
			}
		}
	}

	if (textured)
		glDisable(GL_TEXTURE_2D);
	if (software != nullptr)
		software->SetTexture(nullptr);
	if (translucent)
		graphics.SetColor(savedColor);
	graphics.SetMaskMode(1);
	graphics.Pop();
}
