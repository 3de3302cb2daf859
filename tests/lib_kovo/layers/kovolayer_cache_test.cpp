#include "lib_kovo/layers/kovolayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/render_test_layer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/channels/animcolor.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_texturecacheentry.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

// Counts the polygons and mask modes the cached image is drawn with.
class CountingRenderer : public XGraphics {
public:
	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed) override
	{
		kinds.push_back(polygon.kind);
		corners.push_back(polygon.count);
		return XGraphics::DrawRasterPolygon(polygon, transformed);
	}
	uint32_t SetMaskMode(uint32_t mode) override
	{
		masks.push_back(mode);
		return XGraphics::SetMaskMode(mode);
	}
	void ClearMask() override
	{
		clears++;
		XGraphics::ClearMask();
	}

	std::vector<int32_t> kinds;
	std::vector<int32_t> corners;
	std::vector<uint32_t> masks;
	int32_t clears = 0;
};

TEST(CachedImageTest, SizeFollowsTheLayersShareOfTheFrame)
{
	const struct {
		float w, h;
		int32_t minSize, maxSize;
		int32_t result;
		int32_t width, height;
	} cases[] = {
	    // Grown to 0.9167 x 0.5417 units; 0.9167 x 540 = 495.
	    {0.6f, 0.3f, 32, 512, 0, 495, 0},
	    // Only one side over 20 units: rendered, at the maximum.
	    {30.0f, 10.0f, 32, 512, 0, 512, 172},
	    // Image layers ask for one size.
	    {0.6f, 0.3f, 300, 300, 0, 300, 177},
	    // The shorter side is raised to 128, the longer with it.
	    {0.12f, 0.01f, 32, 512, 0, 226, 128},
	    {30.0f, 25.0f, 32, 512, -2, -1, -1},
	    {0.0f, 0.0f, 32, 512, -2, -1, -1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
		KovoDoc document;
		document.SetDimensions(1920, 1080);
		auto owned = std::make_unique<SquareLayer>();
		SquareLayer* layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->boundsSize = VD_Vector2(c.w, c.h);
		EXPECT_EQ(layer->RenderToCachedImage(0, c.minSize, c.maxSize, true), c.result);
		EXPECT_EQ(layer->CachedImage().Width(), c.width);
		// 0: the height lies on a rounding edge.
		if (c.height != 0) {
			EXPECT_EQ(layer->CachedImage().Height(), c.height);
		}
		if (c.result == 0) {
			EXPECT_NEAR(layer->CachedWidth(), (c.w + 2.0f / 15.0f) * 1.25f, 1e-4f);
			EXPECT_NEAR(layer->CachedHeight(), (c.h + 2.0f / 15.0f) * 1.25f, 1e-4f);
		} else {
			EXPECT_EQ(layer->CachedWidth(), -1.0f);
		}
	}
}

TEST(CachedImageTest, WithoutADocumentTheSizeIsTheMiddle)
{
	SquareLayer layer;
	layer.boundsSize = VD_Vector2(0.6f, 0.6f);
	ASSERT_EQ(layer.RenderToCachedImage(0, 32, 512, false), 0);
	EXPECT_EQ(layer.CachedImage().Width(), 272);
	EXPECT_EQ(layer.CachedImage().Height(), 272);
}

TEST(CachedImageTest, ImageHoldsTheLayerOpaqueInStraightAlpha)
{
	KovoDoc document;
	auto owned = std::make_unique<SquareLayer>();
	SquareLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->fAlpha.SetValue(0, 0.5f);
	layer->fAlpha.SetValue(10, 0.5f);
	document.Refresh(7, false, false);
	ASSERT_EQ(layer->RenderToCachedImage(0, 32, 512, false), 0);
	VD_PixelBuffer& image = *layer->CachedImage().Buffer();
	// The opacity is the drawing's: the image holds the layer at full strength.
	EXPECT_EQ(Pixel(image, 30, 30), SquareLayer::kStraight);
	EXPECT_EQ(Pixel(image, 5, 5), 0u);
	// The layer is back at the frame it showed.
	EXPECT_EQ(layer->CurFrame(), 7);
}

// A 128 x 128 camera-immune document with a vector layer holding one filled square.
class CachedAgainstDirect : public ::testing::Test {
protected:
	void SetUp() override
	{
		savedFlags = KovoModelState::Instance().displayQualityFlags;
		KovoModelState::Instance().displayQualityFlags = 0;
		document.SetDimensions(kSize, kSize);
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->SetImmuneToCamera(true);
		layer->SetQualityFlags(0);
		layer->fShadowBlur.SetValue(0, 0.0f);
		layer->fShadingBlur.SetValue(0, 0.0f);
		layer->fPerspectiveBlur.SetValue(0, 0.0f);
		K_Mesh& mesh = *layer->Mesh();
		const int32_t curve = AddMeshPolygon(mesh,
		    {VD_Vector2(-0.2f, -0.2f), VD_Vector2(0.2f, -0.2f), VD_Vector2(0.2f, 0.2f),
		        VD_Vector2(-0.2f, 0.2f)},
		    true);
		K_Shape* shape = AddMeshShape(mesh, curve, true);
		shape->fMyStyle.fFillCol.SetValue(0, rgb_color {220, 30, 30, 255});
		shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color {220, 30, 30, 255}));
		settings.layerEffects = true;
		settings.antialiasing = true;
	}
	void TearDown() override { KovoModelState::Instance().displayQualityFlags = savedFlags; }

	// An image of the ground colour (clear unless a test sets one); the renderer draws on
	// drawing.
	void Begin(VD_BaseImage& image, VD_BaseImage& drawing)
	{
		for (VD_BaseImage* buffer : {&drawing, &image}) {
			ASSERT_EQ(buffer->Allocate(kSize, kSize, 32), 0);
			buffer->Buffer()->Fill(buffer == &image ? ground : rgb_color {0, 0, 0, 0});
		}
		ASSERT_EQ(graphics.AttachBuffer(drawing.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
	}

	// The layer drawn as the drawing of a layer tree draws it, effects and opacity included:
	// vector shapes go through the renderer's working buffer into the image.
	void DrawDirect(VD_BaseImage& image)
	{
		Begin(image, working);
		layer->SetCurFrame(0, false, false);
		graphics.BeginDraw();
		VD_BaseImage offscreen;
		const bool effects
		    = layer->BeginRender(&document, graphics, *image.Buffer(), scratch, offscreen, settings);
		VD_PixelBuffer& into = effects ? *offscreen.Buffer() : *image.Buffer();
		for (int32_t pass = 0; pass < layer->CountDrawPasses(); pass++)
			layer->DrawPass(&document, graphics, into, scratch, pass, settings);
		// Effects (opacity among them) work on the layer's own image, which is then
		// composited with the layer's blend mode, as the render manager does.
		if (effects) {
			layer->FinishRender(&document, graphics, *image.Buffer(), offscreen, scratch, settings);
			offscreen.Buffer()->CompositeBlendMode(
			    layer->BlendingMode(), *image.Buffer(), 0, 0, true);
		}
		graphics.EndDraw();
	}

	void DrawCached(VD_BaseImage& image)
	{
		ASSERT_EQ(layer->RenderToCachedImage(0, 32, 512, false), 0);
		Begin(image, image);
		graphics.BeginDraw();
		layer->DrawCachedImage(&document, graphics, *image.Buffer(), 0, nullptr, nullptr);
		graphics.EndDraw();
	}

	// Wherever the direct draw is uniform two pixels around (away from the square's edges, where
	// sampling differs), the cached draw gives the same pixel within the tolerance, channel by
	// channel. Answers the counts of covered and clear pixels compared.
	std::pair<int32_t, int32_t> ExpectAgreement(
	    VD_BaseImage& direct, VD_BaseImage& cached, int32_t tolerance)
	{
		const auto uniform = [&](int32_t x, int32_t y) {
			const uint32_t p = Pixel(*direct.Buffer(), x, y);
			for (int32_t v = y - 2; v <= y + 2; v++) {
				for (int32_t u = x - 2; u <= x + 2; u++) {
					if (Pixel(*direct.Buffer(), u, v) != p)
						return false;
				}
			}
			return true;
		};
		int32_t covered = 0;
		int32_t clear = 0;
		int32_t differing = 0;
		for (int32_t y = 2; y < kSize - 2; y++) {
			for (int32_t x = 2; x < kSize - 2; x++) {
				if (!uniform(x, y))
					continue;
				const uint32_t a = Pixel(*direct.Buffer(), x, y);
				const uint32_t b = Pixel(*cached.Buffer(), x, y);
				(Alpha(a) > 0 ? covered : clear)++;
				for (int32_t shift : {0, 8, 16, 24}) {
					const int32_t da = static_cast<int32_t>((a >> shift) & 0xFF);
					const int32_t db = static_cast<int32_t>((b >> shift) & 0xFF);
					if (std::abs(da - db) > tolerance && differing++ == 0)
						ADD_FAILURE()
						    << x << ", " << y << std::hex << ": " << a << " against " << b;
				}
			}
		}
		EXPECT_EQ(differing, 0);
		return {covered, clear};
	}

	static constexpr int32_t kSize = 128;
	KovoDoc document;
	MeshLayer* layer = nullptr;
	XGraphics graphics;
	VD_BaseImage working;
	VD_BaseImage scratch;
	ExportSettings settings;
	uint32_t savedFlags = 0;
	rgb_color ground {0, 0, 0, 0};
};

TEST_F(CachedAgainstDirect, CachedAndDirectDrawsAgree)
{
	// Opaque layers: the software renderer draws the image as it is (opacity is the OpenGL
	// texture's, tested below).
	const struct {
		const char* name;
		float x, y;
		bool immune;
	} cases[] = {{"in place", 0.0f, 0.0f, true}, {"moved", 0.15f, -0.1f, true},
	    {"moved the other way", -0.1f, 0.12f, true}, {"through the camera", 0.2f, 0.1f, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		layer->SetImmuneToCamera(c.immune);
		layer->fTranslation.SetValue(0, VD_Vector3(c.x, c.y, 0.0f));
		layer->SetCurFrame(0, false, false);
		VD_BaseImage direct;
		VD_BaseImage cached;
		DrawDirect(direct);
		DrawCached(cached);
		// Wherever the direct draw is uniform two pixels around (away from the square's edges,
		// where sampling differs), the cached draw gives the same pixel.
		const auto uniform = [&](int32_t x, int32_t y) {
			const uint32_t p = Pixel(*direct.Buffer(), x, y);
			for (int32_t v = y - 2; v <= y + 2; v++) {
				for (int32_t u = x - 2; u <= x + 2; u++) {
					if (Pixel(*direct.Buffer(), u, v) != p)
						return false;
				}
			}
			return true;
		};
		int32_t covered = 0;
		int32_t clear = 0;
		for (int32_t y = 2; y < kSize - 2; y++) {
			for (int32_t x = 2; x < kSize - 2; x++) {
				if (!uniform(x, y))
					continue;
				const uint32_t a = Pixel(*direct.Buffer(), x, y);
				const uint32_t b = Pixel(*cached.Buffer(), x, y);
				(Alpha(a) > 0 ? covered : clear)++;
				for (int32_t shift : {0, 8, 16, 24}) {
					const int32_t da = static_cast<int32_t>((a >> shift) & 0xFF);
					const int32_t db = static_cast<int32_t>((b >> shift) & 0xFF);
					ASSERT_LE(std::abs(da - db), 3) << x << ", " << y << std::hex << ": " << a
					                                << " against " << b;
				}
			}
		}
		EXPECT_GT(covered, 200);
		EXPECT_GT(clear, 10000);
	}
}

TEST_F(CachedAgainstDirect, ATranslucentLayerIsAsTranslucentCachedAsDrawnDirectly)
{
	// The software renderer draws the cached image with the layer's opacity, as the direct draw
	// composites the layer, and as OpenGL modulates the texture. Over an opaque grey ground, so
	// that both draws give plain colours.
	ground = rgb_color {128, 128, 128, 255};
	for (const float opacity : {0.5f, 0.25f}) {
		SCOPED_TRACE(opacity);
		layer->fAlpha.SetValue(0, opacity);
		layer->SetCurFrame(0, false, false);
		VD_BaseImage direct;
		VD_BaseImage cached;
		DrawDirect(direct);
		DrawCached(cached);
		// The middle of the square, worked by hand: the fill (220, 30, 30) over the grey at the
		// layer's opacity.
		for (VD_BaseImage* image : {&direct, &cached}) {
			const uint32_t middle = Pixel(*image->Buffer(), kSize / 2, kSize / 2);
			EXPECT_EQ(Alpha(middle), 255u);
			const float expected[3] = {128.0f + opacity * (220.0f - 128.0f),
			    128.0f + opacity * (30.0f - 128.0f), 128.0f + opacity * (30.0f - 128.0f)};
			for (int32_t c = 0; c < 3; c++) {
				EXPECT_NEAR(static_cast<float>((middle >> (16 - 8 * c)) & 0xFF), expected[c], 2.0f)
				    << (image == &direct ? "direct" : "cached") << " channel " << c;
			}
		}
		ExpectAgreement(direct, cached, 3);
	}
}

class DrawCachedImageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(target.Allocate(64, 64, 32), 0);
		ASSERT_EQ(renderer.AttachBuffer(target.Buffer()), 0);
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.BeginDraw();
		layer.SetImmuneToCamera(true);
		ASSERT_EQ(layer.RenderToCachedImage(0, 64, 64, false), 0);
		savedFlags = KovoModelState::Instance().displayQualityFlags;
		KovoModelState::Instance().displayQualityFlags = 0;
		layer.SetQualityFlags(0);
	}
	void TearDown() override { KovoModelState::Instance().displayQualityFlags = savedFlags; }

	void Draw(int32_t pass, const bool* options = nullptr)
	{
		layer.DrawCachedImage(nullptr, renderer, *target.Buffer(), pass, nullptr, options);
	}

	VD_BaseImage target;
	CountingRenderer renderer;
	SquareLayer layer;
	uint32_t savedFlags = 0;
};

TEST_F(DrawCachedImageTest, PassValuesThatSuppressTheImage)
{
	for (int32_t pass : {2, 8, 9})
		Draw(pass);
	EXPECT_TRUE(renderer.kinds.empty());
	Draw(0);
	EXPECT_EQ(renderer.kinds, (std::vector<int32_t> {12}));
	EXPECT_EQ(renderer.corners, (std::vector<int32_t> {4}));
	EXPECT_FALSE(target.Buffer()->IsTransparent());
}

TEST_F(DrawCachedImageTest, EmptyImageDrawsNothing)
{
	layer.FreeCachedImage();
	Draw(0);
	EXPECT_TRUE(renderer.kinds.empty());
	EXPECT_TRUE(renderer.masks.empty());
}

TEST_F(DrawCachedImageTest, HighQualityImagesNeedBothFlagsAndNoFirstOption)
{
	constexpr uint32_t kImagesHQ = 32;
	KovoModelState::Instance().displayQualityFlags |= kImagesHQ;
	Draw(0);
	layer.SetQualityFlags(layer.QualityFlags() | kImagesHQ);
	Draw(0);
	const bool options[] = {true};
	Draw(0, options);
	EXPECT_EQ(renderer.kinds, (std::vector<int32_t> {12, 14, 12}));
}

TEST_F(DrawCachedImageTest, MaskingModesBecomeRendererMaskModes)
{
	constexpr uint32_t kMasking = 64;
	Draw(0);
	EXPECT_EQ(renderer.masks, (std::vector<uint32_t> {1, 1}));

	KovoModelState::Instance().displayQualityFlags |= kMasking;
	layer.SetQualityFlags(layer.QualityFlags() | kMasking);
	const uint32_t expected[] = {4, 1, 12, 20, 8, 16, 12, 8};
	for (int32_t mode = MM_MASKED; mode <= MM_CLEAR_ADD_MASK_INVIS; mode++) {
		SCOPED_TRACE(mode);
		renderer.masks.clear();
		renderer.clears = 0;
		layer.SetMaskingMode(mode);
		Draw(0);
		EXPECT_EQ(renderer.masks, (std::vector<uint32_t> {expected[mode], 1}));
		EXPECT_EQ(renderer.clears, mode >= MM_CLEAR_ADD_MASK ? 1 : 0);
	}

	// A parent group without a group mask lends its own masking mode.
	GroupLayer group;
	group.SetMaskingMode(MM_SUB_MASK);
	layer.SetParent(&group);
	layer.SetMaskingMode(MM_ADD_MASK);
	renderer.masks.clear();
	Draw(0);
	EXPECT_EQ(renderer.masks.front(), 20u);
	group.SetGroupMask(GROUP_MASK_SHOW_ALL);
	renderer.masks.clear();
	Draw(0);
	EXPECT_EQ(renderer.masks.front(), 12u);
	layer.SetParent(nullptr);
}

TEST_F(DrawCachedImageTest, TurnedLayerIsCutIntoTriangles)
{
	layer.fRotationY.SetValue(0, 0.5f);
	layer.SetCurFrame(0, false, false);
	Draw(0);
	EXPECT_EQ(renderer.kinds.size(), 800u);
	EXPECT_EQ(renderer.corners.front(), 3);
}

TEST_F(DrawCachedImageTest, OpenGLModulatesTheTextureByTheLayersOpacity)
{
	GLTestContext context(64, 64);
	ASSERT_TRUE(context.IsValid());
	renderer.SetOpenGL(true);
	const struct {
		float alpha;
		GLint mode;
	} cases[] = {{0.5f, GL_MODULATE}, {1.0f, GL_REPLACE}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.alpha);
		layer.fAlpha.SetValue(0, c.alpha);
		layer.SetCurFrame(0, false, false);
		Draw(0);
		GLint mode = 0;
		glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
		EXPECT_EQ(mode, c.mode);
		GLfloat color[4] = {};
		glGetFloatv(GL_CURRENT_COLOR, color);
		EXPECT_FLOAT_EQ(color[3], c.alpha);
		EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
		EXPECT_NE(layer.HeldTexture(), nullptr);
	}
	// One texture, kept between draws, let go with the image.
	EXPECT_EQ(layer.HeldTexture()->useCount, 1);
	layer.FreeCachedImage();
	EXPECT_EQ(layer.HeldTexture(), nullptr);
	FreeGLTextureCache();
}

} // namespace
