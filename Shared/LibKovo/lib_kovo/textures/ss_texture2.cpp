#include "lib_kovo/textures/ss_texture2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/textures/texturefile_p.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/movies/vd_moviereader.h"

namespace {

// The editing view fades layers other than the current one.
constexpr uint32_t kFadeUnselectedLayers = 0x1000;
// The alpha of the fade tint over faded layers.
constexpr uint8_t kFadeTintAlpha = 192;
// Grid cells: one per this many pixels, at most the cap, per direction.
constexpr float kEditCellPixels = 16.0f;
constexpr float kEditCellCap = 100.0f;
constexpr float kRenderCellPixels = 6.0f;
constexpr float kRenderCellCap = 500.0f;
// The grid reaches past the bounds so that bent or rotated pictures still cover the shape.
constexpr float kGridWidening = 1.15f;
// The handles' distance times this is one picture height along them, over 1.5.
constexpr float kHandleScale = 1.5f;
// The movie rate a reader without one stands for.
constexpr float kDefaultMovieFps = 30.0f;

bool IsTool(const KovoDoc& document, const char* name)
{
	return std::strcmp(document.CurrentTool(), name) == 0;
}

bool HardwareDecodingPreference()
{
	bool enabled = true;
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindBool("MediaHardwareAccelerationEnabled", enabled);
	return enabled;
}

// The 2 x 2 average of the supersampled pixels into the rectangle of dest (both 32-bit).
void ShrinkInto(const VD_PixelBuffer& large, VD_PixelBuffer& dest, const VD_Rect& rect)
{
	for (int32_t y = rect.top; y <= rect.bottom; y++) {
		if (2 * y + 1 >= large.height)
			break;
		const uint8_t* row0 = large.data + ptrdiff_t(2 * y) * large.rowBytes;
		const auto* row1 = row0 + large.rowBytes;
		uint8_t* out = dest.data + ptrdiff_t(y) * dest.rowBytes;
		for (int32_t x = rect.left; x <= rect.right; x++) {
			if (2 * x + 1 >= large.width)
				break;
			const uint8_t* a = row0 + 8 * x;
			const uint8_t* b = row1 + 8 * x;
			for (int32_t c = 0; c < 4; c++)
				out[4 * x + c] = uint8_t((a[c] + a[4 + c] + b[c] + b[4 + c]) >> 2);
		}
	}
}

void ClearRect(VD_PixelBuffer& buffer, const VD_Rect& rect)
{
	VD_PixelBuffer part;
	if (buffer.SubBuffer(rect, part, true) != 0)
		return;
	const size_t rowBytes = size_t(part.width) * size_t(part.bytesPerPixel);
	for (int32_t y = 0; y < part.height; y++)
		std::memset(part.data + ptrdiff_t(y) * part.rowBytes, 0, rowBytes);
}

} // namespace

bool TextureIsMoviePath(const char* path)
{
	return path != nullptr && VD_Path(path).MimeMajorType().Equals("video");
}

bool LoadTexturePicture(const char* path, VD_CachedImage& image)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	VD_Path file(path);
	file.ToSlashes();
	(void)GetImageCache()->GetImage(file.Buffer(), &image, 0, nullptr, false);
	return image.HasPixels();
}

SS_Texture2::SS_Texture2()
    : fImage(std::make_unique<VD_CachedImage>())
    , fMovieReader(std::make_unique<VD_MovieReader>())
{
}

SS_Texture2::SS_Texture2(const SS_Texture2& other)
    : K_ShapeStyle(other)
    , fImage(std::make_unique<VD_CachedImage>())
    , fMovieReader(std::make_unique<VD_MovieReader>())
{
	*this = other;
}

SS_Texture2& SS_Texture2::operator=(const SS_Texture2& other)
{
	if (&other == this)
		return *this;
	FreePicture();
	fPath = other.fPath;
	fFillMode = other.fFillMode;
	fThroughAlpha = other.fThroughAlpha;
	return *this;
}

SS_Texture2::~SS_Texture2()
{
	FreePicture();
}

K_ShapeStyle* SS_Texture2::Clone() const
{
	return new SS_Texture2(*this);
}

void SS_Texture2::SetFilePath(const char* path)
{
	fPath.Set(path != nullptr ? path : "");
}

void SS_Texture2::FreePicture()
{
	fImage->Free();
	fMovieReader->Close();
	fIsMovie = false;
	fMovieFrame = -1;
	fFramesDecoded = 0;
}

void SS_Texture2::_LoadPicture()
{
	if (fImage->HasPixels() || fPath.IsEmpty())
		return;
	VD_Path file(fPath);
	file.ToSlashes();
	if (!TextureIsMoviePath(file.Buffer())) {
		(void)LoadTexturePicture(file.Buffer(), *fImage);
		return;
	}
	fMovieReader->fHardwareAcceleration = HardwareDecodingPreference();
	if (!fMovieReader->Open(file.Buffer()))
		return;
	if (fImage->Allocate(fMovieReader->Width(), fMovieReader->Height(), 32) != 0) {
		fMovieReader->Close();
		return;
	}
	fIsMovie = true;
	fMovieFrame = -1;
	fFramesDecoded = 0;
}

int32_t SS_Texture2::MovieFrameFor(int32_t documentFrame, int32_t timingOffset, float documentFps,
    float movieFps, int32_t frameCount, bool withDocument)
{
	double t = 0.0;
	if (withDocument) {
		t = double(documentFrame) + double(timingOffset);
		const double rate = movieFps > 0.0f ? movieFps : kDefaultMovieFps;
		if (documentFps > 0.0f)
			t = t * rate / documentFps;
	}
	// Halves away from zero; far-out times are held inside the movie.
	const double rounded = std::round(std::clamp(t, -1.0e9, 1.0e9));
	int32_t n = static_cast<int32_t>(rounded);
	if (n >= frameCount)
		n = frameCount - 1;
	return std::max(n, 0);
}

void SS_Texture2::_ShowMovieFrame(KovoDoc* document, KovoLayer* layer)
{
	const int32_t n = MovieFrameFor(document != nullptr ? document->CurFrame() : 0,
	    layer != nullptr ? layer->TotalTimingOffset() : 0,
	    document != nullptr ? document->Fps() : 0.0f, fMovieReader->FrameRate(),
	    fMovieReader->FrameCount(), document != nullptr);
	if (n == fMovieFrame)
		return;
	fMovieFrame = n;
	fMovieReader->ReadFrame(n, *fImage->Buffer(), false);
	fFramesDecoded++;
}

void SS_Texture2::TextureCoordinates(const VD_Vector2& handle1, const VD_Vector2& handle2,
    float aspect, const VD_Vector2& point, float& u, float& v)
{
	const float dx = handle1.x - handle2.x;
	const float dy = handle1.y - handle2.y;
	const float length = kHandleScale * std::sqrt(dx * dx + dy * dy);
	const float a = dx / length;
	const float b = dy / length;
	const float width = length * aspect;
	const float x = point.x - handle1.x;
	const float y = point.y - handle1.y;
	u = (a * y - b * x) / width + 0.5f;
	v = (a * x + b * y) / length + 0.5f;
}

void SS_Texture2::Draw(VD_Graphics& graphics, VD_PixelBuffer&, VD_Rect area,
    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float,
    K_Shape* shape, bool rendering, VD_BaseImage* spareImage)
{
	if (fPath.IsEmpty())
		return;
	_LoadPicture();
	if (!fImage->HasPixels() || fImage->Depth() != 32)
		return;
	if (fIsMovie)
		_ShowMovieFrame(document, layer);

	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->data == nullptr || target->bytesPerPixel != 4
	    || scratch.data == nullptr || scratch.bytesPerPixel != 4)
		return;
	VD_Rect clamped = area;
	clamped.Normalize();
	clamped.left = std::max(clamped.left, 0);
	clamped.top = std::max(clamped.top, 0);
	clamped.right = std::min({clamped.right, target->width - 1, scratch.width - 1});
	clamped.bottom = std::min({clamped.bottom, target->height - 1, scratch.height - 1});
	VD_PixelBuffer scratchPart;
	VD_PixelBuffer targetPart;
	if (clamped.left > clamped.right || clamped.top > clamped.bottom
	    || scratch.SubBuffer(clamped, scratchPart, false) != 0
	    || target->SubBuffer(clamped, targetPart, false) != 0)
		return;

	// Rendering may draw at twice the size and average down.
	VD_PixelBuffer* surface = &scratch;
	VD_Rect surfaceRect = clamped;
	if (rendering && spareImage != nullptr
	    && spareImage->Allocate(2 * scratch.width, 2 * scratch.height, 32) == 0) {
		surface = spareImage->Buffer();
		surfaceRect = VD_Rect(2 * clamped.left, 2 * clamped.top, 2 * clamped.right + 1,
		    2 * clamped.bottom + 1);
		ClearRect(*surface, surfaceRect);
	} else if (rendering && !fThroughAlpha) {
		targetPart.Blit(scratchPart, 0, 0);
	} else {
		ClearRect(scratch, clamped);
	}
	const bool supersampled = surface != &scratch;

	const float cx = (bounds.fMin.x + bounds.fMax.x) / 2.0f;
	const float cy = (bounds.fMin.y + bounds.fMax.y) / 2.0f;
	const float bw = bounds.fMax.x - bounds.fMin.x;
	const float bh = bounds.fMax.y - bounds.fMin.y;
	const VD_Vector2 handle1 = shape != nullptr ? shape->EffectHandle1() : VD_Vector2(cx, cy);
	const VD_Vector2 handle2
	    = shape != nullptr ? shape->EffectHandle2() : VD_Vector2(cx, bounds.fMax.y);
	const float aspect = float(fImage->Width()) / float(fImage->Height());
	// Handles on one point give the picture no size.
	if (!(std::hypot(handle1.x - handle2.x, handle1.y - handle2.y) > 0.0f))
		return;

	const float areaWidth = float(area.right - area.left + 1);
	const float areaHeight = float(area.bottom - area.top + 1);
	const float across = rendering ? std::min(areaWidth / kRenderCellPixels, kRenderCellCap)
	                               : std::min(areaWidth / kEditCellPixels, kEditCellCap);
	const float down = rendering ? std::min(areaHeight / kRenderCellPixels, kRenderCellCap)
	                             : std::min(areaHeight / kEditCellPixels, kEditCellCap);
	const float ds = across > 0.0f ? 1.0f / across : 1.0f;
	const float dt = down > 0.0f ? 1.0f / down : 1.0f;
	const float left = cx - kGridWidening * bw / 2.0f;
	const float top = cy + kGridWidening * bh / 2.0f;
	const float spanX = kGridWidening * bw;
	const float spanY = kGridWidening * bh;

	graphics.Push();
	K_Skeleton* skeleton = nullptr;
	bool bends = false;
	VD_Matrix toBone;
	toBone.Identity();
	if (layer != nullptr && document != nullptr) {
		const bool boneTool = IsTool(*document, "VD_ManipulateBones")
		    || IsTool(*document, "VD_OffsetBone") || IsTool(*document, "VD_BoneStrength");
		if (layer->LayerParentBone() == -1 && (document->CurFrame() != 0 || boneTool))
			skeleton = kovolayer_bones::SkeletonOf(layer->ControllingBoneLayer());
		if (skeleton != nullptr)
			layer->GetTransformToBoneLayer(document->CurFrame(), toBone, document);
		bends = layer->IsCurveFollowingInEffect()
		    && (document->CurFrame() != 0 || IsTool(*document, "VD_FollowCurve"));
	}
	if (layer != nullptr)
		layer->ApplyFlexiBoneSubset();
	VD_Matrix fromBone = toBone;
	fromBone.Invert();

	const bool faded = !rendering && document != nullptr && layer != nullptr
	    && (KovoModelState::Instance().DrawQualityFlags() & kFadeUnselectedLayers) != 0
	    && !document->IsLayerSelectedDeep(layer);
	const int32_t wrap = fFillMode == kTile ? kRasterWrapRepeat : kRasterWrapTransparent;
	const int32_t kind = rendering ? kRasterFilteredTexture : kRasterKeyedTexture;
	VD_Raster raster;
	std::unique_ptr<XGraphics> fader;
	if (faded) {
		fader = std::make_unique<XGraphics>(&scratch);
		fader->SetTexture(fImage->Buffer());
		fader->SetTextureWrap(wrap);
		const uint8_t* inactive = KovoModelState::Instance().inactiveColor;
		fader->SetTint(rgb_color {inactive[0], inactive[1], inactive[2], kFadeTintAlpha});
	} else {
		raster.AttachBuffer(*surface);
		raster.SetTexture(fImage->Buffer());
		raster.SetWrapMode(wrap);
	}

	const int32_t pixelScaling = graphics.ViewPixelScaling();
	const int32_t scaleDivisor = graphics.VectorScaleDivisor();
	graphics.SetViewPixelScaling(1);

	const auto corner = [&](float s, float t, VD_RasterVertex& out) {
		VD_Vector2 p(left + s * spanX, top - t * spanY);
		out = VD_RasterVertex {};
		TextureCoordinates(handle1, handle2, aspect, p, out.u, out.v);
		if (skeleton != nullptr) {
			VD_Vector3 q(p.x, p.y, 0.0f);
			toBone.TransformPoint3(q);
			VD_Vector2 moved;
			skeleton->DeformPoint(VD_Vector2(q.x, q.y), moved);
			VD_Vector3 back(moved.x, moved.y, 0.0f);
			fromBone.TransformPoint3(back);
			p = VD_Vector2(back.x, back.y);
		}
		if (bends)
			p = layer->CurveFollowPosition(p);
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
		polygon.kind = static_cast<uint8_t>(kind);
		polygon.count = 3;
		polygon.vertices[0] = a;
		polygon.vertices[1] = b;
		polygon.vertices[2] = c;
		if (fader != nullptr)
			(void)fader->DrawRasterPolygon(polygon, true);
		else
			(void)raster.FillPolygonInterpolated(polygon);
	};
	for (float t = 0.0f; t < 0.9999f; t += dt) {
		for (float s = 0.0f; s < 0.9999f; s += ds) {
			VD_RasterVertex c00;
			VD_RasterVertex c11;
			VD_RasterVertex c10;
			VD_RasterVertex c01;
			if (!corner(s, t, c00) || !corner(s + ds, t + dt, c11) || !corner(s + ds, t, c10))
				continue;
			fill(c00, c11, c10);
			if (corner(s, t + dt, c01))
				fill(c00, c11, c01);
		}
	}

	graphics.SetViewPixelScaling(pixelScaling);
	graphics.SetVectorScaleDivisor(scaleDivisor);
	if (layer != nullptr)
		layer->ReleaseFlexiBoneSubset();
	fader.reset();
	graphics.Pop();

	if (!rendering) {
		scratch.CompositeAtop(targetPart, -clamped.left, -clamped.top);
		return;
	}
	if (supersampled)
		ShrinkInto(*surface, scratch, clamped);
	if (fThroughAlpha) {
		scratchPart.UnpremultiplyAlpha();
		scratch.CopyLowerAlpha(targetPart, -clamped.left, -clamped.top);
	} else {
		scratch.CompositeOnto(targetPart, -clamped.left, -clamped.top, false);
	}
}

void SS_Texture2::ListFiles(VD_StringList& list)
{
	if (fPath.IsEmpty())
		return;
	(void)list.AddUnique(fPath.Buffer());
	if (!list.IsSorted())
		list.Sort();
}

void SS_Texture2::CollectFiles(KovoDoc* document, const char* destination,
    const VD_StringList* keepPrefixes, bool makeUnique)
{
	const char* subFolder = TextureIsMoviePath(fPath.Buffer())
	    ? Localize("/Layers/MeshLayer/Movies=Movies")
	    : Localize("/Layers/MeshLayer/Images=Images");
	VD_Path relative;
	if (CollectMediaFile(document, fPath, destination, subFolder, keepPrefixes, makeUnique, relative)
	    == CollectOutcome::kCollected)
		fPath = relative;
}

void SS_Texture2::AddFileNodes(KovoDoc*, std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto node = std::make_unique<VD_Message>();
	node->Set("FilePath", fPath.Buffer());
	node->Set("NodeType", "Leaf");
	tree.push_back(std::move(node));
}

bool SS_Texture2::HasMissingFile() const
{
	return !fPath.IsEmpty() && !fPath.IsFile();
}

bool SS_Texture2::RefersToFile(const char* path) const
{
	return path != nullptr && path[0] != '\0' && fPath.Equals(path);
}

void SS_Texture2::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Texture2");
	texturefile::WritePathJSON(writer, "SS_Texture2FileRef", fPath);
	writer.Int("fill_mode", fFillMode);
	writer.Bool("through_alpha", fThroughAlpha);
	writer.EndObject();
}

bool SS_Texture2::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	texturefile::ReadPathJSON(reader, "SS_Texture2FileRef", fPath);
	reader.GetInt("fill_mode", fFillMode, false);
	reader.GetBool("through_alpha", fThroughAlpha, false);
	(void)LocateMissingFile(fPath, context.fileBase, context.document);
	return true;
}

void SS_Texture2::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	texturefile::WritePathAndModeLegacy(stream, fPath, fFillMode);
	// Through transparency came with the bookmark.
	if (stream.Version() >= texturefile::kVersionWithBookmark) {
		stream.WriteBool(fThroughAlpha);
		stream.WriteSpace();
		texturefile::WriteBookmarkLegacy(stream);
	}
}

bool SS_Texture2::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	if (!texturefile::ReadPathAndModeLegacy(stream, fPath, fFillMode))
		return false;
	fThroughAlpha = false;
	if (stream.Version() >= texturefile::kVersionWithBookmark
	    && (!stream.ReadBool(fThroughAlpha) || !texturefile::ReadBookmarkLegacy(stream, context)))
		return false;
	(void)LocateMissingFile(fPath, context.fileBase, context.document);
	return true;
}

void RegisterTexture2Effect()
{
	SetShapeEffectCreator(SS_Texture2::kTypeID, []() -> K_ShapeStyle* { return new SS_Texture2(); });
}
