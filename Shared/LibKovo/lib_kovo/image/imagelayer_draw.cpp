// Drawing an image layer: the render into a frame (a grid of textured triangles bent by the
// bones, mirrored copies, supersampling with a box-filter reduction and sharpening) and the
// editing views' drawing through textures, with the overlay of outline and tracking markers.

#include "lib_kovo/image/imagelayer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer_draw_p.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_blurkernel.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/movies/vd_moviereader.h"

#ifndef GL_CLAMP_TO_BORDER
#define GL_CLAMP_TO_BORDER 0x812D
#endif

namespace {

// Whether any pixel of a 32-bit picture (0xAARRGGBB words) has some alpha: one that has none
// draws nothing, whatever its place, and is not drawn at all.
bool HasVisiblePixel(const VD_PixelBuffer& pixels)
{
	if (pixels.depth != 32 || pixels.data == nullptr)
		return true;
	for (int32_t y = 0; y < pixels.height; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(
		    static_cast<const uint8_t*>(pixels.data) + ptrdiff_t(y) * pixels.rowBytes);
		for (int32_t x = 0; x < pixels.width; x++) {
			if ((row[x] >> 24) != 0)
				return true;
		}
	}
	return false;
}

// The render grid: 40 cells a side, 80 while an elbow subset bends the picture.
constexpr int32_t kRenderCells = 40;
constexpr int32_t kElbowRenderCells = 80;
// The views' warp grid.
constexpr int32_t kViewCells = 20;
// The drawn area grows by this many pixels before it is reduced.
constexpr int32_t kReductionMargin = 8;
constexpr float kTiny = 0.000001f;
// The views' polygon kinds: texels copied where opaque, or blended and filtered.
constexpr uint8_t kViewKindKeyed = 12;
constexpr uint8_t kViewKindSmooth = 14;
// Renderer mask modes of the masking modes MM_MASKED to MM_CLEAR_ADD_MASK_INVIS.
constexpr uint32_t kMaskModes[] = {4, 1, 12, 20, 8, 16, 12, 8};
// The fade of unselected layers mixes the picture this much toward the background.
constexpr uint8_t kFadeAlpha = 192;

// Mirroring of a copy about the crop edges: -1 the left (top) edge, 1 the right (bottom) edge.
struct MirrorCopy {
	int8_t x;
	int8_t y;
};
// The picture first, then its eight mirror images.
constexpr MirrorCopy kCopies[] = {
    {0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

rgb_color Colour(const uint8_t colour[4])
{
	return rgb_color {colour[0], colour[1], colour[2], colour[3]};
}

uint8_t AlphaByte(float opacity)
{
	return static_cast<uint8_t>(std::clamp(std::lround(opacity * 255.0f), 0L, 255L));
}

// The average of each f x f block of the area (inclusive pixel edges, multiples of f) written
// over the area's top-left corner, rows at the buffer's stride: one pixel per block. Blocks are
// read at or after the place their result goes, so the work is done in place. A row of a block
// without alpha adds no colour.
void ReduceInPlace(VD_PixelBuffer& buffer, int32_t left, int32_t top, int32_t columns,
    int32_t rows, int32_t factor)
{
	const int32_t shift = factor == 4 ? 4 : 2;
	for (int32_t j = 0; j < rows; j++) {
		uint8_t* out = buffer.data + static_cast<ptrdiff_t>(top + j) * buffer.rowBytes
		    + static_cast<ptrdiff_t>(left) * 4;
		const int32_t blockTop = top + j * factor;
		for (int32_t i = 0; i < columns; i++) {
			const int32_t blockLeft = left + i * factor;
			uint32_t sums[4] = {0, 0, 0, 0};
			for (int32_t q = 0; q < factor; q++) {
				const uint8_t* in = buffer.data
				    + static_cast<ptrdiff_t>(blockTop + q) * buffer.rowBytes
				    + static_cast<ptrdiff_t>(blockLeft) * 4;
				uint32_t alpha = 0;
				for (int32_t c = 0; c < factor; c++)
					alpha += in[4 * c + 3];
				sums[3] += alpha;
				if (alpha == 0)
					continue;
				for (int32_t c = 0; c < factor; c++) {
					sums[0] += in[4 * c];
					sums[1] += in[4 * c + 1];
					sums[2] += in[4 * c + 2];
				}
			}
			uint8_t* pixel = out + static_cast<ptrdiff_t>(i) * 4;
			if (sums[3] == 0) {
				std::memset(pixel, 0, 4);
				continue;
			}
			for (int32_t c = 0; c < 4; c++)
				pixel[c] = static_cast<uint8_t>(sums[c] >> shift);
		}
	}
}

int32_t RaiseToMultiple(int32_t value, int32_t factor)
{
	const int32_t rest = value % factor;
	if (rest == 0)
		return value;
	return value > 0 ? value + factor - rest : value - rest;
}

// The 3 x 3 sharpening after the reduction of a bilinear picture.
const VD_BlurKernel& SharpenKernel()
{
	static const VD_BlurKernel kernel = [] {
		VD_BlurKernel k;
		k.radius = 1;
		k.weightSum = 12;
		k.At(1, 0) = -2;
		k.At(0, 1) = -2;
		k.At(1, 1) = 20;
		k.At(2, 1) = -2;
		k.At(1, 2) = -2;
		return k;
	}();
	return kernel;
}

// The work buffer of the supersampled render, reduced, sharpened for a bilinear picture and
// composited into the target at the area that was drawn.
void ReduceIntoTarget(const VD_Raster& raster, VD_PixelBuffer& work, int32_t factor,
    VD_PixelBuffer& target, VD_BaseImage& scratch, bool sharpen)
{
	int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
	if (!raster.ClippedBounds(minX, minY, maxX, maxY))
		return;
	const auto clampInto = [](int32_t value, int32_t size) {
		return std::clamp(value, 0, std::max(size - 1, 0));
	};
	const int32_t left = clampInto(RaiseToMultiple(minX - kReductionMargin, factor), work.width);
	const int32_t top = clampInto(RaiseToMultiple(minY - kReductionMargin, factor), work.height);
	const int32_t right = clampInto(RaiseToMultiple(maxX + kReductionMargin, factor), work.width);
	const int32_t bottom
	    = clampInto(RaiseToMultiple(maxY + kReductionMargin, factor), work.height);
	const int32_t targetLeft = clampInto(left / factor, target.width);
	const int32_t targetTop = clampInto(top / factor, target.height);
	// Whole blocks only: the last block of a row or column must lie inside the work buffer.
	const int32_t targetRight = std::min({right / factor, target.width - 1,
	    (work.width - left) / factor + targetLeft - 1});
	const int32_t targetBottom = std::min({bottom / factor, target.height - 1,
	    (work.height - top) / factor + targetTop - 1});
	const int32_t columns = targetRight - targetLeft + 1;
	const int32_t rows = targetBottom - targetTop + 1;
	if (columns < 1 || rows < 1 || left != targetLeft * factor || top != targetTop * factor)
		return;
	ReduceInPlace(work, left, top, columns, rows, factor);

	VD_PixelBuffer reduced;
	if (work.SubBuffer(VD_Rect(left, top, left + columns - 1, top + rows - 1), reduced, false) != 0)
		return;
	reduced.UnpremultiplyAlpha();
	VD_PixelBuffer* composited = &reduced;
	VD_PixelBuffer filtered;
	if (sharpen) {
		reduced.BleedIntoTransparent();
		if ((scratch.HasPixels() && scratch.Width() >= target.width
		        && scratch.Height() >= target.height && scratch.Depth() == 32)
		    || scratch.Allocate(target.width, target.height, 32) == 0) {
			if (scratch.Buffer()->SubBuffer(VD_Rect(targetLeft, targetTop, targetRight,
			                                    targetBottom),
			        filtered, false)
			    == 0) {
				reduced.Convolve(filtered, SharpenKernel(), true, false);
				composited = &filtered;
			}
		}
	}
	VD_Graphics compositor;
	if (compositor.AttachBuffer(&target) != 0)
		return;
	compositor.CompositeImage(
	    composited, static_cast<float>(targetLeft), static_cast<float>(targetTop), true);
}

// The bones' pull on layer-space points: carried into the bone layer's space, moved by the
// skeleton and carried back, at the depth the first step gave them. Nothing moves at frame 0
// unless a bone tool is in hand, nor without a skeleton or the warp-using-bones binding.
class BoneWarp {
public:
	BoneWarp(KovoLayer& layer, KovoDoc* document, int32_t frame, bool fbxBindingWarps)
	{
		KovoLayer* boneLayer = layer.ControllingBoneLayer();
		if (document != nullptr
		    && (document->CurFrame() != 0 || kovolayer_bones::IsBoneTool(document)))
			fSkeleton = kovolayer_bones::SkeletonOf(boneLayer);
		if (fSkeleton != nullptr)
			layer.GetTransformToBoneLayer(frame, fToBone, document);
		else
			layer.GetLayerTransform(frame, fToBone, document);
		fFromBone = fToBone;
		fFromBone.Invert();
		const int32_t binding = layer.LayerParentBone();
		fDeform = fSkeleton != nullptr
		    && (binding == -3 || (fbxBindingWarps && binding == -2 && KovoLayer::FBXPreviewMode()));
	}

	VD_Vector2 Apply(float x, float y) const
	{
		if (!fDeform)
			return VD_Vector2(x, y);
		VD_Vector3 bone(x, y, 0.0f);
		fToBone.TransformPoint3(bone);
		VD_Vector2 moved;
		fSkeleton->DeformPoint(VD_Vector2(bone.x, bone.y), moved);
		VD_Vector3 back(moved.x, moved.y, bone.z);
		fFromBone.TransformPoint3(back);
		return VD_Vector2(back.x, back.y);
	}

private:
	K_Skeleton* fSkeleton = nullptr;
	VD_Matrix fToBone;
	VD_Matrix fFromBone;
	bool fDeform = false;
};

} // namespace

bool ImageLayer::_RenderTarget::Vertex(const VD_Graphics& graphics, const VD_Vector2& point,
    float u, float v, VD_RasterVertex& out) const
{
	VD_Point pixel;
	if (!graphics.WorldToPixel(point, pixel, offset, offset, static_cast<float>(factor)))
		return false;
	const float halfWidth = static_cast<float>(buffer.width) / 2.0f;
	const float halfHeight = static_cast<float>(buffer.height) / 2.0f;
	if (halfHeight <= 0.0f)
		return false;
	out = TexturedRasterVertex((static_cast<float>(pixel.x) - halfWidth) / halfHeight,
	    (halfHeight - static_cast<float>(pixel.y)) / halfHeight, u, v, 1.0f);
	return true;
}

void ImageLayer::_RenderTarget::Fill(const VD_RasterVertex* vertices, int32_t count)
{
	VD_RasterPolygon polygon;
	polygon.Clear();
	polygon.kind = kind;
	polygon.count = std::min(count, VD_RasterPolygon::kMaxVertices);
	for (int32_t i = 0; i < polygon.count; i++)
		polygon.vertices[i] = vertices[i];
	if (raster->FillPolygonInterpolated(polygon))
		drawn = true;
}

uint32_t imagelayer_draw::ViewMaskMode(KovoLayer& layer, VD_Graphics& graphics, uint32_t flags)
{
	if ((flags & LDQ_MASKING) == 0)
		return 1;
	KovoLayer* parent = layer.Parent();
	const auto* group = parent != nullptr && parent->IsGroupType()
	    ? dynamic_cast<const GroupLayer*>(parent)
	    : nullptr;
	const int32_t masking = group != nullptr && group->GetGroupMask() == GROUP_MASK_NONE
	    ? parent->MaskingMode()
	    : layer.MaskingMode();
	if (masking < MM_MASKED || masking > MM_CLEAR_ADD_MASK_INVIS)
		return 4;
	if (masking == MM_CLEAR_ADD_MASK || masking == MM_CLEAR_ADD_MASK_INVIS)
		graphics.ClearMask();
	return kMaskModes[masking];
}

// Small overrides

void ImageLayer::ClearBoneBinding()
{
	AudioLayer::ClearBoneBinding();
	fParentBone = -3;
}

bool ImageLayer::RefersToFile(const char* text)
{
	if (AudioLayer::RefersToFile(text))
		return true;
	return text != nullptr && text[0] != '\0' && !fSourceImage.IsEmpty()
	    && std::strstr(fSourceImage.Buffer(), text) != nullptr;
}

void ImageLayer::ReleaseCachedTexture()
{
	AudioLayer::ReleaseCachedTexture();
	_ReleaseImageTexture();
}

void ImageLayer::_ReleaseImageTexture()
{
	if (fImageTexture == nullptr)
		return;
	GetGLTextureCache()->Release(fImageTexture);
	fImageTexture = nullptr;
}

void ImageLayer::ListTrackingMarkers(std::vector<TrackingMarker>& markers) const
{
	markers.clear();
	for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints) {
		TrackingMarker marker;
		marker.centre = point->fAnimPos.CurValue();
		marker.searchRadius = float(point->fSearchRadius);
		marker.compareRadius = float(point->fCompareRadius);
		marker.selected = point->fSelected;
		marker.firstFrame = point->StartFrame();
		marker.lastFrame = point->fLastFrame;
		markers.push_back(marker);
	}
}

MeshLayer* ImageLayer::_VectorDistortionLayer()
{
	KovoLayer* layer = GetDistortionMeshLayer();
	if (layer == nullptr || layer->LayerType() != LT_VECTOR)
		return nullptr;
	return dynamic_cast<MeshLayer*>(layer);
}

bool ImageLayer::IsCropInEffect() const
{
	// Resolving the distortion link only refreshes the cached pointer.
	return fCropped && const_cast<ImageLayer*>(this)->_VectorDistortionLayer() == nullptr;
}

ImageLayer::_CropRect ImageLayer::_Crop() const
{
	_CropRect crop;
	if (IsCropInEffect()) {
		crop.uMin = fCropBounds.fMin.x;
		crop.vMin = fCropBounds.fMin.y;
		crop.uMax = fCropBounds.fMax.x;
		crop.vMax = fCropBounds.fMax.y;
	}
	return crop;
}

VD_Vector2 ImageLayer::PixelToLayer(const VD_Vector2& pixel) const
{
	VD_Vector2 point = pixel;
	ImageToLayer(pixel, point);
	return point;
}

bool ImageLayer::_PrepareMovieFrame(KovoDoc* document, bool& readNew)
{
	readNew = false;
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	if (!fMovieSource || !fMovieOpen || fImage == nullptr || !fImage->HasPixels()
	    || fPlaceholder != nullptr)
		return true;
	const int32_t docFrame = document != nullptr ? document->CurFrame() : fCurFrame;
	const int32_t frame = _MovieFrameAt(docFrame);
	// Before its first frame a movie shows only at frame 0 of a layer with no offset of its own.
	if ((frame < 0 && (docFrame != 0 || TimingOffset() != 0)) || frame >= _MovieFrameCount())
		return false;
	if (frame == fLastFrameRead || fImage->Depth() != 32)
		return true;
	fLastFrameRead = frame;
	readNew = _ReadMovieFrame(frame);
	return true;
}

// The render

void ImageLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t /*pass*/, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	const int32_t frame = fCurFrame - TotalTimingOffset();
	graphics.Push();
	ApplyParentTransforms(frame, graphics);
	VD_Matrix own;
	GetLayerTransform(frame, own, document);
	graphics.ApplyMatrix(own);
	const bool hadPlaceholder = fPlaceholder != nullptr;
	(void)LoadImage(32, document);
	// A sequence first read at a later frame (a render's copy of the document) stands for its
	// first file: the frame's own picture is tried as stepping to the frame would have tried it,
	// so that it is named when it cannot be read, and shown when it can.
	if (!hadPlaceholder && fPlaceholder != nullptr && document != nullptr) {
		_StepMovie(document->CurFrame());
		if (fImage == nullptr || !fImage->HasPixels())
			(void)LoadImage(32, document);
	}
	MeshLayer* mesh = _VectorDistortionLayer();

	bool readNew = false;
	const bool prepared = _PrepareMovieFrame(document, readNew);
	_TellUnreadFrame();
	if (!prepared || fImage == nullptr || !fImage->HasPixels()
	    || !HasVisiblePixel(*fImage->Buffer())) {
		// An image without pixels means even the placeholder could not be made.
		graphics.Pop();
		return;
	}

	_RenderTarget into;
	into.raster = MakeRenderRaster();
	if (target.width != graphics.Width() || target.height != graphics.Height())
		into.offset = -static_cast<float>(settings.bufferPadding);
	into.buffer = target;
	VD_BaseImage* work = settings.workImage;
	bool supersampled = false;
	if (settings.antialiasing && target.depth == 32 && work != nullptr) {
		int32_t factor = settings.extraImageQuality ? 4 : 2;
		while (factor >= 2 && work->Allocate(factor * target.width, factor * target.height, 32) != 0) {
			work->Free();
			factor /= 2;
		}
		if (factor >= 2 && work->HasPixels()) {
			VD_PixelBuffer& pixels = *work->Buffer();
			pixels.Fill(rgb_color {0, 0, 0, 0});
			if (fQualityLevel == 1) {
				into.factor = 2;
				supersampled = pixels.SubBuffer(VD_Rect(0, 0, 2 * target.width - 1,
				                                    2 * target.height - 1),
				                   into.buffer, true)
				    == 0;
			} else {
				into.factor = factor;
				into.buffer = pixels;
				supersampled = true;
			}
			if (!supersampled) {
				into.factor = 1;
				into.buffer = target;
			}
		}
	}

	into.raster->AttachBuffer(into.buffer);
	into.raster->SetTexture(fImage->Buffer());
	into.raster->ResetBounds();
	into.kind = fSamplingMode == SM_BILINEAR ? kRasterFilteredTexture : kRasterBlendedTexture;
	if (mesh == nullptr || !_RenderMesh(document, *mesh, graphics, into))
		_RenderGrid(document, graphics, into);
	graphics.Pop();

	if (supersampled && into.drawn)
		ReduceIntoTarget(*into.raster, into.buffer, into.factor, target, scratch,
		    fSamplingMode == SM_BILINEAR);
}

std::unique_ptr<VD_Raster> ImageLayer::MakeRenderRaster() const
{
	return std::make_unique<VD_Raster>();
}

bool ImageLayer::_RenderGrid(KovoDoc* document, VD_Graphics& graphics, _RenderTarget& into)
{
	const BoneWarp warp(*this, document, fCurFrame - TotalTimingOffset(), false);
	ApplyFlexiBoneSubset();
	const int32_t cells = IsFlexiElbowActive() ? kElbowRenderCells : kRenderCells;
	const float step = 1.0f / static_cast<float>(cells);

	const _CropRect crop = _Crop();
	const float w = fWidth;
	const float h = fHeight;
	const float edges[2][2] = {{w * crop.uMin - w / 2.0f, w * crop.uMax - w / 2.0f},
	    {h / 2.0f - h * crop.vMin, h / 2.0f - h * crop.vMax}};
	const int32_t copies = fUnwrapped ? 9 : 1;
	for (int32_t copy = 0; copy < copies; copy++) {
		const MirrorCopy mirror = kCopies[copy];
		const auto vertex = [&](int32_t column, int32_t row, VD_RasterVertex& out) {
			const float s = static_cast<float>(column) * step;
			const float t = static_cast<float>(row) * step;
			const float u = crop.uMin + (crop.uMax - crop.uMin) * s;
			const float v = crop.vMin + (crop.vMax - crop.vMin) * t;
			float x = w * u - w / 2.0f;
			float y = h / 2.0f - h * v;
			if (mirror.x != 0)
				x = 2.0f * edges[0][mirror.x < 0 ? 0 : 1] - x;
			if (mirror.y != 0)
				y = 2.0f * edges[1][mirror.y < 0 ? 0 : 1] - y;
			return into.Vertex(graphics, warp.Apply(x, y), u, v, out);
		};
		for (int32_t row = 0; row < cells; row++) {
			for (int32_t column = 0; column < cells; column++) {
				VD_RasterVertex first[3];
				if (!vertex(column, row, first[0]) || !vertex(column + 1, row + 1, first[1])
				    || !vertex(column + 1, row, first[2]))
					continue;
				into.Fill(first, 3);
				VD_RasterVertex second[3] = {first[0], first[1], {}};
				if (vertex(column, row + 1, second[2]))
					into.Fill(second, 3);
			}
		}
	}
	ReleaseFlexiBoneSubset();
	return into.drawn;
}

// The views

void ImageLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& /*buffer*/,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* /*settings*/)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	if (mode == 9 && currentLayer != this)
		return;
	RunLayerScript(document);
	auto* const openGL = dynamic_cast<VD_Graphics_OpenGL_Fixed*>(&graphics);
	int32_t depth = 32;
	const uint32_t targetDepth = graphics.TargetBuffer()->depth;
	if ((openGL == nullptr || !openGL->IsOpenGL())
	    && (targetDepth == 8 || targetDepth == 15 || targetDepth == 16))
		depth = static_cast<int32_t>(targetDepth);
	(void)LoadImage(depth, document);

	const int32_t frame = fCurFrame - TotalTimingOffset();
	graphics.Push();
	ApplyParentTransforms(frame, graphics);
	VD_Matrix own;
	GetLayerTransform(frame, own, document);
	graphics.ApplyMatrix(own);
	const uint32_t flags = KovoModelState::Instance().DrawQualityFlags() & fQualityFlags;
	if (mode == 2 || ((mode == 8 || mode == 9) && (flags & LDQ_IMAGES) == 0))
		_DrawOutline(document, graphics, mode, currentLayer);
	else if (mode != 5)
		_DrawPicture(document, graphics, mode, viewState);
	graphics.Pop();
	if (auto* software = dynamic_cast<XGraphics*>(&graphics))
		software->ClearTint();
}

void ImageLayer::_DrawOutline(
    KovoDoc* /*document*/, VD_Graphics& graphics, int32_t mode, KovoLayer* currentLayer)
{
	const KovoModelState& state = KovoModelState::Instance();
	const uint32_t flags = state.DrawQualityFlags() & fQualityFlags;
	const bool smoothing = graphics.Smoothing();
	const bool outlined = ConstructionCurvesOn(currentLayer);
	if (outlined) {
		if (mode == 8 || mode == 9) {
			graphics.SetPenWidth(2);
			rgb_color onion = Colour(state.onionSkinColor);
			onion.a = AlphaByte(state.onionSkinOpacity);
			graphics.SetColor(onion);
			graphics.SetSmoothing(true);
		} else {
			graphics.SetSmoothing((flags & LDQ_ANTIALIASING) != 0);
			graphics.SetPenWidth(1);
			graphics.SetColor(Colour(state.elementColor));
		}
		VD_BBox box;
		Bounds(box);
		const float x0 = box.fMin.x, y0 = box.fMin.y, x1 = box.fMax.x, y1 = box.fMax.y;
		graphics.DrawLine(x0, y0, x1, y0);
		graphics.DrawLine(x0, y1, x1, y1);
		graphics.DrawLine(x0, y0, x0, y1);
		graphics.DrawLine(x1, y0, x1, y1);
	}
	if (mode == 2 && outlined) {
		graphics.SetSmoothing(true);
		graphics.SetBezierTolerance(2.0f);
		graphics.SetColor(Colour(state.inactiveColor));
		graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
		// The markers need the picture's pixel size; without a picture they are not drawn.
		std::vector<TrackingMarker> markers;
		if (LoadedImage() != nullptr)
			ListTrackingMarkers(markers);
		for (const TrackingMarker& marker : markers) {
			if (marker.firstFrame > fCurFrame || fCurFrame > marker.lastFrame)
				continue;
			const rgb_color colour
			    = marker.selected ? Colour(state.selectionColor) : rgb_color {0, 0, 0, 255};
			const VD_Vector2 centre = PixelToLayer(marker.centre);
			const auto radius = [&](float pixels) {
				const VD_Vector2 edge = PixelToLayer(
				    VD_Vector2(marker.centre.x + pixels, marker.centre.y));
				return std::fabs(edge.x - centre.x);
			};
			const float search = radius(marker.searchRadius);
			const float compare = radius(marker.compareRadius);
			graphics.SetColor(255, 255, 255, 64);
			graphics.FillCircle(centre, search);
			graphics.SetColor(0, 0, 0, 64);
			graphics.FillCircle(centre, compare);
			graphics.SetColor(colour);
			graphics.DrawLine(centre.x - compare, centre.y, centre.x + compare, centre.y);
			graphics.DrawLine(centre.x, centre.y - compare, centre.x, centre.y + compare);
			graphics.SetPenWidth(2);
			graphics.SetColor(255, 255, 255, 255);
			graphics.FrameCircle(centre, search);
			graphics.FrameCircle(centre, compare);
			graphics.SetPenWidth(1);
			graphics.SetColor(colour);
			graphics.FrameCircle(centre, search);
			graphics.FrameCircle(centre, compare);
		}
	}
	graphics.SetSmoothing(smoothing);
}

void ImageLayer::_DrawPicture(
    KovoDoc* document, VD_Graphics& graphics, int32_t mode, int32_t viewState)
{
	const KovoModelState& state = KovoModelState::Instance();
	const uint32_t flags = state.DrawQualityFlags() & fQualityFlags;
	MeshLayer* mesh = _VectorDistortionLayer();
	(void)graphics.SetMaskMode(imagelayer_draw::ViewMaskMode(*this, graphics, flags));

	auto* const openGLRenderer = dynamic_cast<VD_Graphics_OpenGL_Fixed*>(&graphics);
	const bool useOpenGL = openGLRenderer != nullptr && openGLRenderer->IsOpenGL();
	if (fImage == nullptr || !fImage->HasPixels() || (flags & (LDQ_IMAGES | LDQ_IMAGES_HQ)) == 0) {
		(void)graphics.SetMaskMode(1);
		return;
	}
	bool readNew = false;
	const bool prepared = _PrepareMovieFrame(document, readNew);
	_TellUnreadFrame();
	if (!prepared) {
		(void)graphics.SetMaskMode(1);
		return;
	}
	if (readNew)
		fFrameChanged = true;
	if (fFrameChanged) {
		if (useOpenGL && fImageTexture != nullptr)
			GetGLTextureCache()->Refresh(fImageTexture);
		fFrameChanged = false;
	}

	const bool selected = document != nullptr && document->IsLayerSelectedDeep(this);
	// The layers' own masks stop below the fade bit: the view's flag alone decides, as for
	// vector layers.
	const bool fade = (state.DrawQualityFlags() & LDQ_GRAY_UNSELECTED) != 0 && !selected;
	float opacity = fAlpha.CurValue();
	if (mode == 8 || mode == 9)
		opacity *= state.onionSkinOpacity;
	// At frame 0 the mesh carries the picture only while a bone tool is in hand.
	const bool distorted = mesh != nullptr && document != nullptr
	    && (document->CurFrame() != 0 || kovolayer_bones::IsBoneTool(document));
	bool textured = false;
	auto* const software = useOpenGL ? nullptr : dynamic_cast<XGraphics*>(&graphics);
	if (useOpenGL) {
		VD_TextureCache* cache = GetGLTextureCache();
		if (fImageTexture != nullptr && (fImageTexture->stale || fImageTextureFaded != fade))
			_ReleaseImageTexture();
		if (fImageTexture == nullptr) {
			fImageTexture = cache->Acquire(fImage->Buffer(), fSamplingMode != SM_NEAREST,
			    fMovieSource, fade);
			fImageTextureFaded = fade;
		}
		if (fImageTexture != nullptr) {
			textured = true;
			glEnable(GL_TEXTURE_2D);
			cache->BindTexture(fImageTexture);
			if (fImageTexture->smooth) {
				const bool mipmap = cache->mipmaps && fImageTexture->mipmapped;
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
				    mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
			} else {
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
			}
			if (opacity < 0.999999f) {
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
			} else {
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
				opacity = 1.0f;
			}
			glColor4f(1.0f, 1.0f, 1.0f, opacity);
			GLint wrap = GL_CLAMP;
			if (distorted) {
				wrap = GL_CLAMP_TO_BORDER;
				const GLfloat border[4] = {0.0f, 0.0f, 0.0f, 0.0f};
				glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
			} else if (fUnwrapped) {
				wrap = GL_REPEAT;
			}
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
		}
	} else {
		graphics.SetColor(255, 255, 255, AlphaByte(opacity));
		_ReleaseImageTexture();
		if (software != nullptr)
			software->SetTexture(fImage->Buffer());
	}
	if (software != nullptr) {
		if (fade) {
			rgb_color back = state.viewBackColor;
			back.a = kFadeAlpha;
			software->SetTint(back);
		} else {
			software->ClearTint();
		}
	}

	uint8_t kind = (flags & LDQ_IMAGES_HQ) != 0 && viewState == 0 ? kViewKindSmooth : kViewKindKeyed;
	// The software renderer's keyed kind copies texels whole and ignores the drawing colour: a
	// translucent picture is drawn blended, its opacity in the drawing colour.
	if (software != nullptr && opacity < 0.999999f)
		kind = kViewKindSmooth;

	bool drawn = mesh != nullptr && _DrawMesh(document, *mesh, graphics, kind, opacity);
	if (!drawn) {
		const bool bones = (fParentBone == -3 || (fParentBone == -2 && FBXPreviewMode()))
		    && ControllingBoneLayer() != nullptr;
		bool tilted = false;
		if (!bones && AncestorParticleLayer() == nullptr) {
			VD_Matrix current;
			graphics.CurrentTransform(current);
			const float hw = fWidth / 2.0f, hh = fHeight / 2.0f;
			const float xs[4] = {-hw, hw, hw, -hw};
			const float ys[4] = {hh, hh, -hh, -hh};
			float depths[4];
			for (int32_t i = 0; i < 4; i++) {
				VD_Vector3 corner(xs[i], ys[i], 0.0f);
				current.Transform(corner);
				depths[i] = corner.z;
			}
			for (int32_t i = 1; i < 4; i++)
				tilted = tilted || std::fabs(depths[i] - depths[0]) > kTiny;
		}
		VD_RasterPolygon polygon;
		const auto draw = [&](const VD_RasterVertex* vertices, int32_t count) {
			polygon.Clear();
			polygon.kind = kind;
			polygon.count = count;
			for (int32_t i = 0; i < count; i++)
				polygon.vertices[i] = vertices[i];
			(void)graphics.DrawRasterPolygon(polygon, false);
		};
		const _CropRect crop = _Crop();
		const float w = fWidth, h = fHeight;
		const float xL = w * crop.uMin - w / 2.0f, xR = w * crop.uMax - w / 2.0f;
		const float yT = h / 2.0f - h * crop.vMin, yB = h / 2.0f - h * crop.vMax;
		// An unwrapped picture shows its mirror images around the grid as well as around the
		// plain quad.
		const int32_t copies = fUnwrapped ? 9 : 1;
		if (bones || tilted) {
			fKeepWarpGrid = true;
			if (fWarpGridSize < 1 || ControllingBoneLayer() != nullptr)
				BuildWarpGrid(kViewCells);
			ApplyFlexiBoneSubset();
			const int32_t n = fWarpGridSize;
			// The mirror images are mirrored at rest and then bent, as the render bends them.
			const BoneWarp warp(*this, document, fCurFrame - TotalTimingOffset(), true);
			for (int32_t copy = 0; copy < copies && n > 0; copy++) {
				const MirrorCopy mirror = kCopies[copy];
				const auto at = [&](int32_t k, int32_t j) {
					const WarpVertex& g = fWarpGrid[size_t(j * (n + 1) + k)];
					if (copy == 0)
						return TexturedRasterVertex(g.x, g.y, g.u, g.v, opacity);
					float x = w * g.u - w / 2.0f, y = h / 2.0f - h * g.v;
					if (mirror.x != 0)
						x = 2.0f * (mirror.x < 0 ? xL : xR) - x;
					if (mirror.y != 0)
						y = 2.0f * (mirror.y < 0 ? yT : yB) - y;
					const VD_Vector2 place = warp.Apply(x, y);
					return TexturedRasterVertex(place.x, place.y, g.u, g.v, opacity);
				};
				for (int32_t j = 0; j < n; j++) {
					for (int32_t k = 0; k < n; k++) {
						const VD_RasterVertex first[3] = {at(k, j), at(k + 1, j + 1), at(k + 1, j)};
						draw(first, 3);
						const VD_RasterVertex second[3] = {at(k, j), at(k + 1, j + 1), at(k, j + 1)};
						draw(second, 3);
					}
				}
			}
			ReleaseFlexiBoneSubset();
		} else {
			fWarpGrid.clear();
			fWarpGrid.shrink_to_fit();
			fWarpGridSize = 0;
			for (int32_t copy = 0; copy < copies; copy++) {
				const MirrorCopy mirror = kCopies[copy];
				const auto place = [&](float x, float y, float u, float v) {
					if (mirror.x != 0)
						x = 2.0f * (mirror.x < 0 ? xL : xR) - x;
					if (mirror.y != 0)
						y = 2.0f * (mirror.y < 0 ? yT : yB) - y;
					return TexturedRasterVertex(x, y, u, v, opacity);
				};
				const VD_RasterVertex quad[4] = {place(xL, yT, crop.uMin, crop.vMin),
				    place(xR, yT, crop.uMax, crop.vMin), place(xR, yB, crop.uMax, crop.vMax),
				    place(xL, yB, crop.uMin, crop.vMax)};
				draw(quad, 4);
			}
		}
	}

	if (textured)
		glDisable(GL_TEXTURE_2D);
	if (software != nullptr)
		software->SetTexture(nullptr);
	(void)graphics.SetMaskMode(1);
}

void ImageLayer::BuildWarpGrid(int32_t n)
{
	if (fDocument == nullptr || n < 1)
		return;
	const size_t count = size_t(n + 1) * size_t(n + 1);
	if (fWarpGrid.size() < count)
		fWarpGrid.assign(count, WarpVertex {});
	fWarpGridSize = n;

	const _CropRect crop = _Crop();
	KovoLayer* boneLayer = ControllingBoneLayer();
	const BoneWarp warp(*this, fDocument, fCurFrame - TotalTimingOffset(), true);
	if (HasFlexiBoneSubset() && boneLayer != nullptr)
		ApplyFlexiBoneSubset();

	const float w = fWidth, h = fHeight;
	for (int32_t row = 0; row <= n; row++) {
		const float t = static_cast<float>(row) / static_cast<float>(n);
		for (int32_t column = 0; column <= n; column++) {
			const float s = static_cast<float>(column) / static_cast<float>(n);
			WarpVertex& vertex = fWarpGrid[size_t(row * (n + 1) + column)];
			vertex.u = crop.uMin + (crop.uMax - crop.uMin) * s;
			vertex.v = crop.vMin + (crop.vMax - crop.vMin) * t;
			const VD_Vector2 place = warp.Apply(w * vertex.u - w / 2.0f, h / 2.0f - h * vertex.v);
			vertex.x = place.x;
			vertex.y = place.y;
		}
	}
	if (boneLayer != nullptr)
		ReleaseFlexiBoneSubset();
}
