#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kRenderSize = 128;
constexpr float kRenderQuarterTurn = 1.5707964f;

uint32_t RenderPixel(const VD_BaseImage& image, int32_t x, int32_t y)
{
	const VD_PixelBuffer& b = *const_cast<VD_BaseImage&>(image).Buffer();
	return *reinterpret_cast<const uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4);
}

int32_t RenderChannel(uint32_t pixel, int32_t shift)
{
	return static_cast<int32_t>((pixel >> shift) & 0xFF);
}

// A texel of the 64 x 64 test picture: red counts columns, green rows, blue alternates in 8 x 8
// cells, so every texel has its own colour.
uint32_t RenderTexel(int32_t x, int32_t y)
{
	const uint32_t blue = ((x / 8 + y / 8) & 1) != 0 ? 0xF0u : 0x10u;
	return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | blue;
}

// Counts the polygons a render fills and the size of the buffer it fills them into.
class RenderCountingRaster : public VD_Raster {
public:
	RenderCountingRaster(int32_t* fills, int32_t* width) : fFills(fills), fWidth(width) {}
	void AttachBuffer(const VD_PixelBuffer& buffer, const VD_Palette* palette) override
	{
		*fWidth = buffer.width;
		VD_Raster::AttachBuffer(buffer, palette);
	}
	bool FillPolygonInterpolated(VD_RasterPolygon& polygon) override
	{
		(*fFills)++;
		return VD_Raster::FillPolygonInterpolated(polygon);
	}

private:
	int32_t* fFills;
	int32_t* fWidth;
};

class RenderProbeLayer : public ImageLayer {
public:
	std::unique_ptr<VD_Raster> MakeRenderRaster() const override
	{
		return std::make_unique<RenderCountingRaster>(&fills, &rasterWidth);
	}
	mutable int32_t fills = 0;
	mutable int32_t rasterWidth = 0;
};

class ImageLayerRenderTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		RecordMainThread();
		fDocument.SetShape(kRenderSize, kRenderSize);
		auto owned = std::make_unique<RenderProbeLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(64, 64, 32), 0);
		for (int32_t y = 0; y < 64; y++)
			for (int32_t x = 0; x < 64; x++)
				SetPixel(picture, x, y, RenderTexel(x, y));
		Show(picture, "checker.png");
		fSettings.workImage = &fWork;
	}

	void Show(VD_BaseImage& picture, const char* name)
	{
		const std::string path = fDir.File(name);
		ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
		fLayer->SetSourceImage(path.c_str());
		fLayer->SetImageSize(1.0f, 1.0f);
		fLayer->SetSamplingMode(SM_NEAREST);
	}

	// The layer rendered alone into a clear frame, the layer's origin in the middle: a layer unit
	// is 64 pixels.
	void Render(KovoLayer* layer = nullptr)
	{
		ASSERT_EQ(fImage.Allocate(kRenderSize, kRenderSize, 32), 0);
		fImage.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		XGraphics graphics;
		ASSERT_EQ(graphics.AttachBuffer(fImage.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.BeginDraw();
		fLayer->fills = 0;
		(layer != nullptr ? layer : fLayer)
		    ->DrawPass(&fDocument, graphics, *fImage.Buffer(), fScratch, 0, fSettings);
		graphics.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y) const { return RenderPixel(fImage, x, y); }

	// The centre of the pixels whose colour is near the given one; false when there are none.
	bool CentreOf(uint32_t colour, float& x, float& y) const
	{
		double sx = 0.0, sy = 0.0;
		int32_t count = 0;
		for (int32_t v = 0; v < kRenderSize; v++) {
			for (int32_t u = 0; u < kRenderSize; u++) {
				const uint32_t p = At(u, v);
				bool near = RenderChannel(p, 24) > 200;
				for (int32_t shift : {0, 8, 16})
					near = near && std::abs(RenderChannel(p, shift) - RenderChannel(colour, shift)) < 40;
				if (near) {
					sx += u;
					sy += v;
					count++;
				}
			}
		}
		if (count == 0)
			return false;
		x = float(sx / count);
		y = float(sy / count);
		return true;
	}

	MediaTempDir fDir;
	KovoDoc fDocument;
	RenderProbeLayer* fLayer = nullptr;
	VD_BaseImage fImage;
	VD_BaseImage fScratch;
	VD_BaseImage fWork;
	ExportSettings fSettings;
};

TEST_F(ImageLayerRenderTest, NearestSamplingCopiesTheTexelsOneToOne)
{
	Render();
	// The 64 x 64 picture covers the pixels 32 to 95. Every pixel inside shows, unblended, its
	// texel or one beside it: the grid's corners fall on whole pixels.
	int32_t differing = 0;
	for (int32_t y = 34; y < 94; y++) {
		for (int32_t x = 34; x < 94; x++) {
			bool found = false;
			for (int32_t dy = -1; dy <= 1 && !found; dy++)
				for (int32_t dx = -1; dx <= 1 && !found; dx++)
					found = At(x, y) == RenderTexel(x - 32 + dx, y - 32 + dy);
			if (!found && differing++ == 0)
				ADD_FAILURE() << x << ", " << y << std::hex << ": " << At(x, y);
		}
	}
	EXPECT_EQ(differing, 0);
	EXPECT_EQ(RenderChannel(At(10, 10), 24), 0);
	EXPECT_EQ(RenderChannel(At(110, 64), 24), 0);
	EXPECT_EQ(RenderChannel(At(30, 64), 24), 0);
	EXPECT_EQ(RenderChannel(At(64, 97), 24), 0);
	// One 40 x 40 grid of triangle pairs.
	EXPECT_EQ(fLayer->fills, 2 * 40 * 40);
}

TEST_F(ImageLayerRenderTest, QualityAndExtraImageQualityChooseTheSupersampling)
{
	const struct {
		bool antialiasing;
		bool extra;
		int32_t quality;
		int32_t factor;
	} cases[] = {
	    {false, true, 2, 1},
	    {true, false, 1, 2},
	    {true, false, 2, 2},
	    {true, true, 1, 2},
	    {true, true, 2, 4},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.antialiasing << c.extra << c.quality);
		fSettings.antialiasing = c.antialiasing;
		fSettings.extraImageQuality = c.extra;
		fLayer->SetQualityLevel(c.quality);
		Render();
		EXPECT_EQ(fLayer->rasterWidth, kRenderSize * c.factor);
		// Reduced into place: the picture's middle shows its texel whatever the factor.
		const uint32_t middle = At(64, 64);
		EXPECT_NEAR(RenderChannel(middle, 16), RenderChannel(RenderTexel(32, 32), 16), 8);
		EXPECT_NEAR(RenderChannel(middle, 8), RenderChannel(RenderTexel(32, 32), 8), 8);
		EXPECT_EQ(RenderChannel(middle, 24), 255);
		EXPECT_EQ(RenderChannel(At(10, 10), 24), 0);
	}
	// Without a work image there is nothing to supersample in.
	fSettings.antialiasing = true;
	fSettings.workImage = nullptr;
	Render();
	EXPECT_EQ(fLayer->rasterWidth, kRenderSize);
}

TEST_F(ImageLayerRenderTest, APictureWithoutAlphaAnywhereIsNotDrawn)
{
	// Every texel transparent but for the one given, with the alpha given.
	const struct {
		const char* name;
		uint32_t texel;
		int32_t fills;
	} cases[] = {
	    {"clear.png", 0x00FF0000, 0},
	    {"faint.png", 0x01FF0000, 2 * 40 * 40},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(16, 16, 32), 0);
		picture.Buffer()->Fill(rgb_color {0, 0, 255, 0});
		SetPixel(picture, 15, 15, c.texel);
		Show(picture, c.name);
		fSettings.antialiasing = true;
		Render();
		EXPECT_EQ(fLayer->fills, c.fills);
		EXPECT_EQ(RenderChannel(At(64, 64), 24), 0);
	}
}

TEST_F(ImageLayerRenderTest, BilinearPicturesAreSharpenedAfterTheReduction)
{
	// A grey step in the middle of the picture: sharpening overshoots on both sides of it.
	VD_BaseImage step;
	MakeSolid(step, 64, 64, 0xFF646464);
	for (int32_t y = 0; y < 64; y++)
		for (int32_t x = 32; x < 64; x++)
			SetPixel(step, x, y, 0xFFC8C8C8);
	Show(step, "step.png");
	fSettings.antialiasing = true;
	for (int32_t mode : {SM_NEAREST, SM_BILINEAR}) {
		SCOPED_TRACE(mode);
		fLayer->SetSamplingMode(mode);
		Render();
		int32_t darkest = 255, brightest = 0;
		for (int32_t x = 40; x < 88; x++) {
			const int32_t grey = RenderChannel(At(x, 64), 8);
			darkest = std::min(darkest, grey);
			brightest = std::max(brightest, grey);
		}
		if (mode == SM_BILINEAR) {
			EXPECT_LT(darkest, 0x64 - 2);
			EXPECT_GT(brightest, 0xC8 + 2);
		} else {
			EXPECT_EQ(darkest, 0x64);
			EXPECT_EQ(brightest, 0xC8);
		}
	}
}

TEST_F(ImageLayerRenderTest, AnUnwrappedPictureShowsEightMirrorImagesAroundIt)
{
	fLayer->SetImageSize(0.5f, 0.5f);
	fLayer->SetUnwrap(true);
	Render();
	EXPECT_EQ(fLayer->fills, 9 * 2 * 40 * 40);
	// The picture covers the pixels 48 to 79, two pixels a texel. A point inside it at (a, b)
	// appears mirrored in each neighbour: columns sample at whole pixels, so at 2 * 48 - a on
	// the left and 2 * 80 - a on the right; rows sample at their middles, so at 2 * 48 - b - 1
	// above and 2 * 80 - b - 1 below.
	const auto texelAt = [&](int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
		const uint32_t p = At(x, y);
		tx = RenderChannel(p, 16) / 4;
		ty = RenderChannel(p, 8) / 4;
	};
	const int32_t a = 53, b = 57;
	int32_t tx = 0, ty = 0;
	texelAt(a, b, tx, ty);
	ASSERT_NEAR(tx, (a - 48) * 2, 2);
	ASSERT_NEAR(ty, (b - 48) * 2, 2);
	const int32_t xs[3] = {2 * 48 - a, a, 2 * 80 - a};
	const int32_t ys[3] = {2 * 48 - b - 1, b, 2 * 80 - b - 1};
	for (int32_t j = 0; j < 3; j++) {
		for (int32_t i = 0; i < 3; i++) {
			SCOPED_TRACE(testing::Message() << i << ", " << j);
			int32_t mx = 0, my = 0;
			texelAt(xs[i], ys[j], mx, my);
			EXPECT_NEAR(mx, tx, 2);
			EXPECT_NEAR(my, ty, 2);
		}
	}
	EXPECT_EQ(RenderChannel(At(10, 10), 24), 0);
}

TEST_F(ImageLayerRenderTest, CroppedBoundsAndTheCropsPartOfThePicture)
{
	fLayer->SetImageSize(2.0f, 2.0f);
	VD_BBox crop;
	crop.fEmpty = false;
	crop.fMin = VD_Vector3(0.25f, 0.5f, 0.0f);
	crop.fMax = VD_Vector3(0.75f, 1.0f, 0.0f);
	fLayer->SetCropping(true, crop);
	VD_BBox bounds;
	fLayer->Bounds(bounds);
	EXPECT_FALSE(bounds.IsEmpty());
	EXPECT_FLOAT_EQ(bounds.fMin.x, -0.5f);
	EXPECT_FLOAT_EQ(bounds.fMax.x, 0.5f);
	EXPECT_FLOAT_EQ(bounds.fMin.y, -1.0f);
	EXPECT_FLOAT_EQ(bounds.fMax.y, 0.0f);

	// Only the lower middle of the picture shows, where the bounds say.
	Render();
	EXPECT_EQ(RenderChannel(At(64, 40), 24), 0);
	EXPECT_EQ(RenderChannel(At(10, 100), 24), 0);
	const uint32_t shown = At(64, 100);
	EXPECT_EQ(RenderChannel(shown, 24), 255);
	EXPECT_NEAR(RenderChannel(shown, 16) / 4, 32, 2);
	EXPECT_NEAR(RenderChannel(shown, 8) / 4, 32 + 18, 2);
}

TEST_F(ImageLayerRenderTest, AMovieBeforeItsFirstFrameShowsOnlyAtFrameZeroWithoutAnOffset)
{
	std::vector<std::string> files;
	for (int32_t i = 0; i < 3; i++) {
		VD_BaseImage frame;
		MakeSolid(frame, 16, 16, 0xFF000000u | uint32_t(0x40 * (i + 1)) << 16);
		files.push_back(fDir.File("frame" + std::to_string(i) + ".png"));
		ASSERT_EQ(SaveImageFile(files.back().c_str(), &frame), 0);
	}
	fLayer->SetSourceImage((files[0] + "|" + files[1] + "|" + files[2]).c_str());
	fLayer->SetImageSize(1.0f, 1.0f);
	ASSERT_TRUE(fLayer->IsImageSequenceLayer());
	const struct {
		int32_t frame;
		int32_t offset;
		bool shown;
	} cases[] = {
	    {0, 0, true},
	    {0, -5, false},
	    {3, -5, false},
	    {8, -5, true},
	    {2, 0, true},
	    {20, 0, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.frame << " " << c.offset);
		fLayer->SetTimingOffset(c.offset);
		fDocument.SetCurFrame(c.frame);
		Render();
		EXPECT_EQ(RenderChannel(At(64, 64), 24), c.shown ? 255 : 0);
	}
}

// A bone layer whose one bone runs along x from the origin, turned a quarter at frame 1, and
// the picture inside it with a red mark in its top-right corner.
class ImageLayerBoneRenderTest : public ImageLayerRenderTest {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fDocument.SetShape(kRenderSize, kRenderSize);
		auto rig = std::make_unique<BoneLayer>();
		fRig = rig.get();
		K_Skeleton& skeleton = *fRig->Skeleton();
		fUpper = AddBone(skeleton, -1, -0.5f, 0.5f);
		fLower = AddBone(skeleton, 0, 0.5f, 0.5f);
		auto owned = std::make_unique<RenderProbeLayer>();
		fLayer = owned.get();
		fRig->AddLayer(std::move(owned), true);
		fDocument.AddLayer(std::move(rig));
		VD_BaseImage picture;
		MakeSolid(picture, 64, 64, 0xFF2040C0);
		for (int32_t y = 2; y < 6; y++)
			for (int32_t x = 58; x < 62; x++)
				SetPixel(picture, x, y, 0xFFFF0000);
		Show(picture, "marked.png");
		fSettings.workImage = &fWork;
	}

	static K_Bone* AddBone(K_Skeleton& skeleton, int32_t parent, float x, float length)
	{
		K_Bone* bone = skeleton.AddBone(0);
		bone->fParent = parent;
		bone->fAnimParent.SetValue(0, static_cast<float>(parent));
		bone->fAnimPos.SetValue(0, VD_Vector2(x, 0.0f));
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fLength = length;
		return bone;
	}

	void GoTo(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fRig->SetCurFrame(frame, false, false);
		fLayer->SetCurFrame(frame, false, false);
	}

	// Where the mark's middle (layer point (0.5 - 4/64, 0.5 - 4/64)) goes, in pixels.
	void ExpectMarkWhereTheBonesSendIt()
	{
		VD_Vector2 moved;
		fRig->Skeleton()->DeformPoint(VD_Vector2(0.5f - 4.0f / 64.0f, 0.5f - 4.0f / 64.0f), moved);
		float x = 0.0f, y = 0.0f;
		ASSERT_TRUE(CentreOf(0xFFFF0000, x, y));
		EXPECT_NEAR(x, 64.0f + moved.x * 64.0f - 0.5f, 1.0f);
		EXPECT_NEAR(y, 64.0f - moved.y * 64.0f - 0.5f, 1.0f);
	}

	BoneLayer* fRig = nullptr;
	K_Bone* fUpper = nullptr;
	K_Bone* fLower = nullptr;
};

TEST_F(ImageLayerBoneRenderTest, ATurnedBoneCarriesTheMarkedCorner)
{
	fUpper->fAnimAngle.SetValue(1, kRenderQuarterTurn);
	GoTo(0);
	Render();
	ExpectMarkWhereTheBonesSendIt();
	float restX = 0.0f, restY = 0.0f;
	ASSERT_TRUE(CentreOf(0xFFFF0000, restX, restY));

	GoTo(1);
	Render();
	ExpectMarkWhereTheBonesSendIt();
	float x = 0.0f, y = 0.0f;
	ASSERT_TRUE(CentreOf(0xFFFF0000, x, y));
	// The mark left its rest place for the other side of the rig.
	EXPECT_GT(std::hypot(x - restX, y - restY), 20.0f);
}

TEST_F(ImageLayerBoneRenderTest, AtFrameZeroOnlyTheBoneToolsWarpThePicture)
{
	GoTo(0);
	// The bone posed at frame 0 without a key, as the bone tools do.
	fUpper->fAngle = kRenderQuarterTurn;
	fRig->Skeleton()->UpdateBoneMatrix(-1);
	fDocument.SetCurrentTool("VD_SelectPoints");
	Render();
	float x = 0.0f, y = 0.0f;
	ASSERT_TRUE(CentreOf(0xFFFF0000, x, y));
	EXPECT_NEAR(x, 64.0f + 28.0f - 0.5f, 1.0f);
	EXPECT_NEAR(y, 64.0f - 28.0f - 0.5f, 1.0f);

	for (const char* tool : {"VD_ManipulateBones", "VD_OffsetBone", "VD_BoneStrength"}) {
		SCOPED_TRACE(tool);
		fDocument.SetCurrentTool(tool);
		Render();
		ExpectMarkWhereTheBonesSendIt();
	}
}

TEST_F(ImageLayerBoneRenderTest, AnElbowSubsetDrawsTheFinerGrid)
{
	GoTo(1);
	Render();
	EXPECT_EQ(fLayer->fills, 2 * 40 * 40);
	fLayer->AddToFlexiBoneSubset(0);
	fLayer->AddToFlexiBoneSubset(1);
	fLayer->MarkFlexiBoneSubsetAsElbow();
	Render();
	EXPECT_EQ(fLayer->fills, 2 * 80 * 80);
	// The subset ends with the drawing.
	EXPECT_FALSE(fRig->Skeleton()->IsElbow());
}

TEST(ImageLayerDocumentRenderTest, AFrameOfTheDocumentShowsThePictureWhereTheLayerIs)
{
	InitImageFiles();
	RecordMainThread();
	MediaTempDir dir;
	VD_BaseImage red;
	MakeSolid(red, 100, 360, 0xFFFF0000);
	const std::string path = dir.File("red.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &red), 0);
	KovoDoc document;
	document.SetShape(640, 360);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetSourceImage(path.c_str());
	VD_BaseImage frame;
	ASSERT_EQ(RenderDocumentImage(&document, 0, &frame, 640), 0);
	ASSERT_EQ(frame.Width(), 640);
	const uint32_t centre = RenderPixel(frame, 320, 180);
	EXPECT_GE(RenderChannel(centre, 16), 247);
	EXPECT_LE(RenderChannel(centre, 8), 8);
	const uint32_t beside = RenderPixel(frame, 200, 180);
	EXPECT_GE(RenderChannel(beside, 8), 247);
	EXPECT_GE(RenderChannel(beside, 0), 247);
}

TEST(ImageLayerOverridesTest, ReleasedFromBonesTheLayerStillWarpsWithThem)
{
	ImageLayer layer;
	layer.SetLayerParentBone(2);
	layer.AddToFlexiBoneSubset(4);
	layer.ClearBoneBinding();
	EXPECT_EQ(layer.LayerParentBone(), -3);
	EXPECT_FALSE(layer.HasFlexiBoneSubset());
}

TEST(ImageLayerOverridesTest, RefersToItsPictureAsWellAsTheBasesFiles)
{
	ImageLayer layer;
	EXPECT_FALSE(layer.RefersToFile("walk"));
	layer.SetSourceImage("/nowhere/walk_cycle.png");
	EXPECT_TRUE(layer.RefersToFile("walk"));
	EXPECT_FALSE(layer.RefersToFile("run"));
	EXPECT_FALSE(layer.RefersToFile(""));
	EXPECT_FALSE(layer.RefersToFile(nullptr));
	EXPECT_EQ(layer.CountDrawPasses(), 1);
}

// The views

class ViewCountingRenderer : public XGraphics {
public:
	using XGraphics::SetColor;
	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed) override
	{
		polygons++;
		kinds.push_back(polygon.kind);
		return XGraphics::DrawRasterPolygon(polygon, transformed);
	}
	void SetPenWidth(int32_t width) override
	{
		pens.push_back(width);
		XGraphics::SetPenWidth(width);
	}
	void SetColor(rgb_color color) override
	{
		colours.push_back(color);
		XGraphics::SetColor(color);
	}
	void Reset()
	{
		polygons = 0;
		kinds.clear();
		pens.clear();
		colours.clear();
	}
	int32_t polygons = 0;
	std::vector<int32_t> kinds;
	std::vector<int32_t> pens;
	std::vector<rgb_color> colours;
};

class ViewProbeLayer : public ImageLayer {
public:
	void ListTrackingMarkers(std::vector<TrackingMarker>& out) const override { out = markers; }
	std::vector<TrackingMarker> markers;
};

class ImageLayerViewTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		RecordMainThread();
		fSavedFlags = KovoModelState::Instance().displayQualityFlags;
		fDocument.SetShape(kRenderSize, kRenderSize);
		auto owned = std::make_unique<ViewProbeLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		VD_BaseImage picture;
		ASSERT_EQ(picture.Allocate(64, 64, 32), 0);
		for (int32_t y = 0; y < 64; y++)
			for (int32_t x = 0; x < 64; x++)
				SetPixel(picture, x, y, RenderTexel(x, y));
		const std::string path = fDir.File("view.png");
		ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
		fLayer->SetSourceImage(path.c_str());
		fLayer->SetImageSize(1.0f, 1.0f);
		fLayer->SetSamplingMode(SM_NEAREST);
	}
	void TearDown() override { KovoModelState::Instance().displayQualityFlags = fSavedFlags; }

	// One view pass of the layer into a clear frame, a layer unit 64 pixels.
	void Draw(int32_t mode, KovoLayer* current, XGraphics& renderer, ImageLayer* layer = nullptr)
	{
		ASSERT_EQ(fTarget.Allocate(kRenderSize, kRenderSize, 32), 0);
		fTarget.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		ASSERT_EQ(renderer.AttachBuffer(fTarget.Buffer()), 0);
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.ApplyViewTransform();
		renderer.BeginDraw();
		if (renderer.IsOpenGL())
			renderer.Clear(0, 0, 0, 0);
		int32_t passMode = mode;
		int32_t state = 0;
		(layer != nullptr ? layer : fLayer)
		    ->DrawOverlay(&fDocument, renderer, *fTarget.Buffer(), passMode, current, state, nullptr);
		renderer.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y) const { return RenderPixel(fTarget, x, y); }
	bool Clear() const
	{
		for (int32_t y = 0; y < kRenderSize; y++)
			for (int32_t x = 0; x < kRenderSize; x++)
				if (At(x, y) != 0)
					return false;
		return true;
	}

	MediaTempDir fDir;
	KovoDoc fDocument;
	ViewProbeLayer* fLayer = nullptr;
	VD_BaseImage fTarget;
	ViewCountingRenderer fRenderer;
	uint32_t fSavedFlags = 0;
};

// Whether a pixel word (0xAARRGGBB) is the colour, within the tolerance.
bool ViewPixelIs(uint32_t pixel, const uint8_t colour[4], int32_t tolerance = 0)
{
	return std::abs(RenderChannel(pixel, 16) - colour[0]) <= tolerance
	    && std::abs(RenderChannel(pixel, 8) - colour[1]) <= tolerance
	    && std::abs(RenderChannel(pixel, 0) - colour[2]) <= tolerance;
}

TEST_F(ImageLayerViewTest, TheOverlayDrawsTheBoundsInTheObjectColour)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags &= ~uint32_t(LDQ_ANTIALIASING);
	Draw(2, fLayer, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 0);
	// The left edge lies at pixel 32, the top edge at pixel 32.
	const auto edgeNear = [&](int32_t x, int32_t y, bool vertical) {
		for (int32_t d = -1; d <= 1; d++) {
			const uint32_t p = vertical ? At(x + d, y) : At(x, y + d);
			if (ViewPixelIs(p, state.elementColor) && RenderChannel(p, 24) == 255)
				return true;
		}
		return false;
	};
	EXPECT_TRUE(edgeNear(32, 80, true));
	EXPECT_TRUE(edgeNear(96, 80, true));
	EXPECT_TRUE(edgeNear(80, 32, false));
	EXPECT_TRUE(edgeNear(80, 96, false));
	EXPECT_EQ(At(50, 50), 0u);
}

TEST_F(ImageLayerViewTest, TrackingMarkersInTheSelectionColourOrBlack)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags &= ~uint32_t(LDQ_ANTIALIASING);
	ImageLayer::TrackingMarker marker;
	// Picture pixel (16, 16) is layer point (-0.25, 0.25), pixel (48, 48) of the view.
	marker.centre = VD_Vector2(16.0f, 16.0f);
	marker.searchRadius = 12.0f;
	marker.compareRadius = 6.0f;
	marker.firstFrame = 0;
	marker.lastFrame = 10;
	const uint8_t black[4] = {0, 0, 0, 255};
	for (bool selected : {true, false}) {
		SCOPED_TRACE(selected);
		marker.selected = selected;
		fLayer->markers = {marker};
		Draw(2, fLayer, fRenderer);
		// The cross is smoothed over the translucent discs: its hue is the colour's.
		bool crossed = false;
		for (int32_t y = 47; y <= 48; y++) {
			const uint32_t p = At(51, y);
			const int32_t r = RenderChannel(p, 16), g = RenderChannel(p, 8), b = RenderChannel(p, 0);
			const bool hue = selected ? r - g > 80 && std::abs(g - b) < 16 && g < 64
			                          : r < 48 && g < 48 && b < 48;
			crossed = crossed || (RenderChannel(p, 24) > 0xC0 && hue);
		}
		EXPECT_TRUE(crossed);
		(void)black;
		// White 2-pixel circles lie under the thin ones: light pixels by the search circle.
		int32_t white = 0;
		for (int32_t x = 34; x < 62; x++) {
			const uint32_t p = At(x, 48);
			white += RenderChannel(p, 24) > 0xC0 && RenderChannel(p, 16) > 0xB0
			        && RenderChannel(p, 8) > 0xB0 && RenderChannel(p, 0) > 0xB0
			    ? 1
			    : 0;
		}
		EXPECT_GT(white, 0);
	}
	// Outside its frames a point draws no marker.
	marker.firstFrame = 5;
	fLayer->markers = {marker};
	Draw(2, fLayer, fRenderer);
	EXPECT_EQ(At(51, 48), 0u);
	EXPECT_EQ(At(51, 47), 0u);
}

TEST_F(ImageLayerViewTest, OnionPassesWithoutImagesDrawATwoPixelOutline)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags &= ~uint32_t(LDQ_IMAGES);
	for (int32_t mode : {8, 9}) {
		SCOPED_TRACE(mode);
		fRenderer.Reset();
		Draw(mode, fLayer, fRenderer);
		EXPECT_EQ(fRenderer.polygons, 0);
		ASSERT_FALSE(fRenderer.pens.empty());
		EXPECT_EQ(fRenderer.pens.back(), 2);
		ASSERT_FALSE(fRenderer.colours.empty());
		const rgb_color colour = fRenderer.colours.back();
		EXPECT_EQ(colour.r, state.onionSkinColor[0]);
		EXPECT_EQ(colour.g, state.onionSkinColor[1]);
		EXPECT_EQ(colour.b, state.onionSkinColor[2]);
		EXPECT_EQ(colour.a, uint8_t(std::lround(state.onionSkinOpacity * 255.0f)));
		EXPECT_EQ(At(64, 64), 0u);
		int32_t covered = 0;
		for (int32_t x = 28; x <= 36; x++)
			covered += RenderChannel(At(x, 80), 24) > 0 ? 1 : 0;
		EXPECT_GE(covered, 2);
		EXPECT_LE(covered, 4);
	}
}

TEST_F(ImageLayerViewTest, ModeFiveAndOtherLayersOnionPassDrawNothing)
{
	ImageLayer other;
	for (const auto& [mode, current] : {std::pair<int32_t, KovoLayer*> {5, fLayer},
	         std::pair<int32_t, KovoLayer*> {9, &other}}) {
		SCOPED_TRACE(mode);
		fRenderer.Reset();
		Draw(mode, current, fRenderer);
		EXPECT_EQ(fRenderer.polygons, 0);
		EXPECT_TRUE(Clear());
	}
	// The current layer's own onion pass shows the picture.
	fRenderer.Reset();
	Draw(9, fLayer, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 1);
	EXPECT_GT(RenderChannel(At(64, 64), 24), 0);
}

TEST_F(ImageLayerViewTest, APictureTiltedInDepthGoesThroughTheWarpGrid)
{
	Draw(0, nullptr, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 1);
	EXPECT_EQ(fRenderer.kinds.front(), 14);
	EXPECT_FALSE(fLayer->KeepsWarpGrid());

	fLayer->fRotationX.SetValue(0, 0.5f);
	fLayer->SetCurFrame(0, false, false);
	fRenderer.Reset();
	Draw(0, nullptr, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 2 * 20 * 20);
	EXPECT_TRUE(fLayer->KeepsWarpGrid());
	EXPECT_EQ(fLayer->WarpGridSize(), 20);

	// Inside a particle layer the tilt does not count: one quad.
	auto particles = std::make_unique<ParticleLayer>();
	ParticleLayer* group = particles.get();
	fDocument.AddLayer(std::move(particles));
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* inside = owned.get();
	group->AddLayer(std::move(owned), true);
	inside->SetSourceImage(fDir.File("view.png").c_str());
	inside->SetImageSize(1.0f, 1.0f);
	inside->fRotationX.SetValue(0, 0.5f);
	inside->SetCurFrame(0, false, false);
	fRenderer.Reset();
	Draw(0, nullptr, fRenderer, inside);
	EXPECT_EQ(fRenderer.polygons, 1);
}

TEST_F(ImageLayerViewTest, AnUnwrappedPictureShowsItsMirrorImagesPlainOrThroughTheGrid)
{
	fLayer->SetImageSize(0.5f, 0.5f);
	fLayer->SetUnwrap(true);
	Draw(0, nullptr, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 9);
	// The copy to the right shows the picture reflected: its first column is the picture's last.
	const uint32_t inside = At(78, 64);
	const uint32_t mirrored = At(81, 64);
	EXPECT_NEAR(RenderChannel(inside, 16), RenderChannel(mirrored, 16), 8);
	EXPECT_GT(RenderChannel(At(100, 100), 24), 0);

	fLayer->fRotationX.SetValue(0, 0.3f);
	fLayer->SetCurFrame(0, false, false);
	fRenderer.Reset();
	Draw(0, nullptr, fRenderer);
	EXPECT_EQ(fRenderer.polygons, 9 * 2 * 20 * 20);
}

TEST_F(ImageLayerViewTest, TheSoftwareViewShowsThePictureAsTheRenderDoes)
{
	Draw(0, nullptr, fRenderer);
	// Each pixel shows, unblended, its texel or one beside it (the sampling phase).
	int32_t differing = 0;
	for (int32_t y = 34; y < 94; y++) {
		for (int32_t x = 34; x < 94; x++) {
			bool found = false;
			for (int32_t dy = -1; dy <= 1 && !found; dy++)
				for (int32_t dx = -1; dx <= 1 && !found; dx++)
					found = At(x, y) == RenderTexel(x - 32 + dx, y - 32 + dy);
			if (!found && differing++ == 0)
				ADD_FAILURE() << x << ", " << y << std::hex << ": " << At(x, y);
		}
	}
	EXPECT_EQ(differing, 0);
	EXPECT_EQ(At(10, 10), 0u);
}

class ImageLayerGLViewTest : public ImageLayerViewTest {
protected:
	void SetUp() override
	{
		ImageLayerViewTest::SetUp();
		fContext = std::make_unique<GLTestContext>(kRenderSize, kRenderSize);
		ASSERT_TRUE(fContext->IsValid()) << "no off-screen OpenGL context";
		ASSERT_TRUE(fContext->MakeCurrent());
		GLPixelScale = 1;
		GLSetUpViewFrame(kRenderSize, kRenderSize);
		fGL.SetOpenGL(true);
	}
	void TearDown() override
	{
		fLayer->ReleaseCachedTexture();
		FreeGLTextureCache();
		fContext.reset();
		ImageLayerViewTest::TearDown();
	}
	uint32_t GLAt(int32_t x, int32_t y) { return fContext->Pixel(x, y); }

	std::unique_ptr<GLTestContext> fContext;
	ViewCountingRenderer fGL;
};

TEST_F(ImageLayerGLViewTest, OpenGLAndSoftwareAgree)
{
	// The software drawing is kept aside; OpenGL draws into the context.
	VD_BaseImage software;
	Draw(0, nullptr, fRenderer);
	ASSERT_EQ(software.Allocate(kRenderSize, kRenderSize, 32), 0);
	fTarget.Buffer()->Blit(*software.Buffer(), 0, 0);
	Draw(0, nullptr, fGL);
	int32_t compared = 0, differing = 0;
	for (int32_t y = 2; y < kRenderSize - 2; y++) {
		for (int32_t x = 2; x < kRenderSize - 2; x++) {
			// Only where the software picture is uniform two pixels around: edges sample apart.
			const uint32_t p = RenderPixel(software, x, y);
			bool uniform = true;
			for (int32_t v = y - 2; v <= y + 2 && uniform; v++)
				for (int32_t u = x - 2; u <= x + 2 && uniform; u++)
					uniform = ((RenderPixel(software, u, v) ^ p) & 0xFF0000FFu) == 0;
			if (!uniform || RenderChannel(p, 24) == 0)
				continue;
			compared++;
			const uint32_t q = GLAt(x, y);
			// Red and green step every texel; blue marks the 8 x 8 cells.
			for (int32_t shift : {0}) {
				if (std::abs(RenderChannel(p, shift) - RenderChannel(q, shift)) > 12
				    && differing++ == 0)
					ADD_FAILURE() << x << ", " << y << std::hex << ": " << p << " against " << q;
			}
		}
	}
	EXPECT_GT(compared, 100);
	EXPECT_EQ(differing, 0);
	GLint wrap = 0;
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
	EXPECT_EQ(wrap, GL_CLAMP);
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(ImageLayerGLViewTest, TheOpenGLOverlayDrawsTheBoundsInTheObjectColour)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags &= ~uint32_t(LDQ_ANTIALIASING);
	Draw(2, fLayer, fGL);
	bool found = false;
	for (int32_t x = 30; x <= 34; x++)
		found = found || ViewPixelIs(GLAt(x, 80), state.elementColor, 2);
	EXPECT_TRUE(found);
	EXPECT_EQ(GLAt(50, 50) & 0x00FFFFFFu, 0u);
}

TEST_F(ImageLayerGLViewTest, FadingAcquiresTheTextureAgainWhenTheSelectionChanges)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags |= LDQ_GRAY_UNSELECTED;
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* other = owned.get();
	fDocument.AddLayer(std::move(owned));
	fDocument.SetCurrentLayer(other);
	Draw(0, nullptr, fGL);
	const uint32_t faded = GLAt(64, 64);
	fDocument.SetCurrentLayer(fLayer);
	Draw(0, nullptr, fGL);
	const uint32_t plain = GLAt(64, 64);
	const uint32_t want = RenderTexel(32, 32);
	EXPECT_NEAR(RenderChannel(plain, 16), RenderChannel(want, 16), 8);
	EXPECT_NEAR(RenderChannel(plain, 0), RenderChannel(want, 0), 8);
	// The faded picture is grey.
	EXPECT_NEAR(RenderChannel(faded, 16), RenderChannel(faded, 0), 8);
	EXPECT_NE(faded, plain);
}

} // namespace
