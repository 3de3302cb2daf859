// The 3D layer's render: fill kinds and lighting, transparency, hatching, the three kinds of
// edges, depth across layers, supersampling and faulty meshes.
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer_draw_p.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/mesh3d_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kDrawSize = 128;
constexpr float kDrawPi = 3.14159265f;

class Mesh3DDrawTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fDocument.SetShape(kDrawSize, kDrawSize);
		fLayer = AddModel();
	}

	Mesh3DLayer* AddModel()
	{
		auto owned = std::make_unique<Mesh3DLayer>();
		Mesh3DLayer* layer = owned.get();
		layer->Options().fSilhouetteEdges = false;
		layer->Options().fMaterialEdges = false;
		layer->Options().fCreaseEdges = false;
		layer->Options().fShadingMode = SHADING_NONE;
		layer->Mesh()->SetDefaultColor(rgb_color {255, 255, 255, 255});
		layer->Mesh()->SetDefaultEdgeColor(rgb_color {0, 0, 0, 255});
		fDocument.AddLayer(std::move(owned));
		return layer;
	}

	// The layers rendered in order into a clear frame; a layer unit is 64 pixels, y up.
	void Render(std::initializer_list<KovoLayer*> layers, int32_t width = kDrawSize,
	    int32_t height = kDrawSize)
	{
		ASSERT_EQ(fImage.Allocate(width, height, 32), 0);
		fImage.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		XGraphics graphics;
		ASSERT_EQ(graphics.AttachBuffer(fImage.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		graphics.BeginDraw();
		ExportSettings settings;
		settings.workImage = &fWork;
		settings.antialiasing = fAntialiasing;
		// Every pass the layer counts before it draws, as the render passes ask.
		for (KovoLayer* layer : layers) {
			const int32_t passes = layer->CountDrawPasses();
			for (int32_t pass = 0; pass < passes; pass++)
				layer->DrawPass(&fDocument, graphics, *fImage.Buffer(), fScratch, pass, settings);
		}
		graphics.EndDraw();
	}
	void Render() { Render({fLayer}); }

	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *fImage.Buffer();
		return *reinterpret_cast<const uint32_t*>(
		    b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4);
	}
	// 0xRRGGBB of an opaque pixel, or -1 for a see-through one.
	int64_t Colour(int32_t x, int32_t y)
	{
		const uint32_t p = At(x, y);
		return (p >> 24) == 0 ? -1 : int64_t(p & 0xFFFFFFu);
	}
	int32_t CountColour(uint32_t rgb)
	{
		int32_t count = 0;
		for (int32_t y = 0; y < fImage.Height(); y++)
			for (int32_t x = 0; x < fImage.Width(); x++)
				count += Colour(x, y) == int64_t(rgb) ? 1 : 0;
		return count;
	}
	std::set<int64_t> ColoursInside(int32_t left, int32_t top, int32_t right, int32_t bottom)
	{
		std::set<int64_t> colours;
		for (int32_t y = top; y <= bottom; y++)
			for (int32_t x = left; x <= right; x++)
				colours.insert(Colour(x, y));
		return colours;
	}

	KovoDoc fDocument;
	Mesh3DLayer* fLayer = nullptr;
	VD_BaseImage fImage;
	VD_BaseImage fWork;
	VD_BaseImage fScratch;
	bool fAntialiasing = false;
};

} // namespace

TEST(Mesh3DDrawRules, HatchStrokesFollowDensityAndLight)
{
	struct Case {
		int32_t density;
		float light;
		int32_t strokes;
	};
	for (const Case& c : {Case {50, 0.3f, 1}, Case {100, 0.3f, 1}, Case {150, 0.3f, 2},
	         Case {50, 0.6f, 0}, Case {50, 1.0f, 0}, Case {0, 0.1f, 0}, Case {-50, 0.1f, 0}})
		EXPECT_EQ(mesh3d_draw::HatchStrokeCount(c.density, c.light), c.strokes)
		    << c.density << " " << c.light;
}

TEST(Mesh3DDrawRules, ThinningKeepsATenthsShareOfTheFaces)
{
	EXPECT_EQ(mesh3d_draw::ThinningStep(20000, 40000), 5);
	EXPECT_EQ(mesh3d_draw::ThinningStep(20000, 21000), 9);
	EXPECT_EQ(mesh3d_draw::ThinningStep(20000, 200001), 1);
	EXPECT_EQ(mesh3d_draw::ThinningStep(20000, 5000000), 1);
}

TEST(Mesh3DDrawRules, LightComesFromTheUpperLeftFront)
{
	const VD_Vector3 light = mesh3d_draw::LightDirection(0.0f, 0.0f);
	const float length = std::sqrt(6.0f);
	EXPECT_NEAR(light.x, -1.0f / length, 1e-5f);
	EXPECT_NEAR(light.y, 1.0f / length, 1e-5f);
	EXPECT_NEAR(light.z, 2.0f / length, 1e-5f);
	// A quarter turn of tilt about y carries the light from the front to the side.
	const VD_Vector3 turned = mesh3d_draw::LightDirection(0.0f, kDrawPi / 2.0f);
	EXPECT_NEAR(turned.x, 2.0f / length, 1e-5f);
	EXPECT_NEAR(turned.z, 1.0f / length, 1e-5f);

	EXPECT_FLOAT_EQ(mesh3d_draw::LightValue(light * -1.0f, light), 0.1f);
	EXPECT_FLOAT_EQ(mesh3d_draw::LightValue(light, light), 1.0f);
	EXPECT_NEAR(mesh3d_draw::LightValue(VD_Vector3(0.0f, 0.0f, 1.0f), light),
	    0.1f + 2.0f / length, 1e-5f);
}

TEST_F(Mesh3DDrawTest, AQuadWithoutShadingFillsInItsMaterialColour)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.CreateNewMaterial("red")->fColor = rgb_color {255, 0, 0, 255};
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	Render();
	EXPECT_EQ(Colour(64, 64), 0xFF0000);
	EXPECT_EQ(Colour(40, 40), 0xFF0000);
	EXPECT_EQ(Colour(10, 64), -1);
	EXPECT_EQ(Colour(64, 10), -1);
	// The winding is put back after the drawing.
	EXPECT_FALSE(mesh.Clockwise());
}

TEST_F(Mesh3DDrawTest, ToonShadingGivesAFewTonesAndSmoothShadingAGradient)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddSphere3D(mesh, 0.8f, 24, 32);
	mesh.RebuildNormals(true);
	fLayer->Options().fShadingMode = SHADING_TOON;
	Render();
	const std::set<int64_t> toon = ColoursInside(44, 44, 84, 84);
	EXPECT_GE(toon.size(), 2u);
	EXPECT_LE(toon.size(), 3u);
	EXPECT_EQ(toon.count(-1), 0u);

	fLayer->Options().fShadingMode = mesh3d_draw::kShadingSmooth;
	Render();
	EXPECT_GT(ColoursInside(44, 44, 84, 84).size(), 20u);
	// Lit from the upper left: that side is brighter than the lower right.
	EXPECT_GT(At(50, 50) & 0xFF, At(78, 78) & 0xFF);
}

TEST_F(Mesh3DDrawTest, WithoutNormalsEveryFaceFillsFlat)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddSphere3D(mesh, 0.8f, 12, 16);
	ASSERT_EQ(mesh.CountNormals(), 0);
	for (int32_t mode : {int32_t(SHADING_TOON), mesh3d_draw::kShadingSmooth}) {
		fLayer->Options().fShadingMode = mode;
		Render();
		const std::set<int64_t> colours = ColoursInside(44, 44, 84, 84);
		EXPECT_EQ(colours, std::set<int64_t>({0xFFFFFF})) << mode;
	}
}

TEST_F(Mesh3DDrawTest, ACornerFacingAwayFromTheLightGetsATenth)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	const VD_Vector3 light = mesh3d_draw::LightDirection(0.0f, 0.0f);
	fLayer->Options().fShadingMode = mesh3d_draw::kShadingSmooth;
	const struct {
		VD_Vector3 normal;
		int32_t grey;
	} cases[] = {{light * -1.0f, 26}, {light, 255}};
	for (const auto& c : cases) {
		while (mesh.CountNormals() > 0)
			mesh.RemoveNormal(0);
		const int32_t n = mesh.AddNormal(c.normal);
		K_Face3D& face = *mesh.Face(0);
		for (int32_t k = 0; k < 4; k++)
			face.N(k) = n;
		Render();
		EXPECT_NEAR(int32_t(At(64, 64) & 0xFF), c.grey, 3) << c.grey;
	}
}

TEST_F(Mesh3DDrawTest, AlphaBelowHalfWithoutAnOpacityImageSkipsTheFace)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	K_Material3D* glass = mesh.CreateNewMaterial("glass");
	glass->fColor = rgb_color {0, 0, 255, 127};
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	Render();
	EXPECT_EQ(Colour(64, 64), -1);
	glass->fColor.a = 128;
	Render();
	EXPECT_EQ(Colour(64, 64), 0x0000FF);
}

TEST_F(Mesh3DDrawTest, HatchingDrawsStrokesInTheShadingColourOverDarkFaces)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddQuad3D(mesh, -0.8f, -0.8f, 0.8f, 0.8f, 0.0f);
	// Facing away from the light: every corner gets 0.1.
	const int32_t n = mesh.AddNormal(mesh3d_draw::LightDirection(0.0f, 0.0f) * -1.0f);
	for (int32_t k = 0; k < 4; k++)
		mesh.Face(0)->N(k) = n;
	Mesh3DOptions& options = fLayer->Options();
	options.fShadingMode = SHADING_HATCHED;
	options.fShadingColor = rgb_color {0, 200, 0, 255};
	options.fShadingDensity = 150;
	Render();
	// The face fills flat, unlit, under the strokes.
	EXPECT_GT(CountColour(0xFFFFFF), 1000);
	EXPECT_GT(CountColour(0x00C800), 20);

	options.fShadingDensity = 0;
	Render();
	EXPECT_EQ(CountColour(0x00C800), 0);
}

namespace {

// Two quads sharing the edge x = 0: the right one turned back about the y axis by the angle.
void AddDrawHinge(K_Mesh3D& mesh, float degrees)
{
	const float angle = degrees * kDrawPi / 180.0f;
	const int32_t a = mesh.AddPoint(VD_Vector3(-0.6f, -0.5f, 0.0f));
	const int32_t b = mesh.AddPoint(VD_Vector3(0.0f, -0.5f, 0.0f));
	const int32_t c = mesh.AddPoint(VD_Vector3(0.0f, 0.5f, 0.0f));
	const int32_t d = mesh.AddPoint(VD_Vector3(-0.6f, 0.5f, 0.0f));
	const float x = 0.6f * std::cos(angle);
	const float z = -0.6f * std::sin(angle);
	const int32_t e = mesh.AddPoint(VD_Vector3(x, -0.5f, z));
	const int32_t f = mesh.AddPoint(VD_Vector3(x, 0.5f, z));
	mesh.AddFace(a, b, c, d);
	mesh.AddFace(b, e, f, c);
	mesh.RebuildEdgeList();
}

} // namespace

TEST_F(Mesh3DDrawTest, CreasesAreDrawnPastTheCreaseAngleOnly)
{
	fLayer->Options().fCreaseEdges = true;
	for (const auto& [degrees, drawn] : {std::pair {31.0f, true}, std::pair {29.0f, false}}) {
		K_Mesh3D& mesh = *fLayer->Mesh();
		mesh.Clear(true);
		AddDrawHinge(mesh, degrees);
		Render();
		int32_t black = 0;
		for (int32_t y = 40; y <= 88; y++)
			for (int32_t x = 62; x <= 66; x++)
				black += Colour(x, y) == 0 ? 1 : 0;
		EXPECT_EQ(black > 20, drawn) << degrees << ": " << black;
	}
}

TEST_F(Mesh3DDrawTest, EdgeExtensionPushesBothEndsOutward)
{
	fLayer->Options().fCreaseEdges = true;
	AddDrawHinge(*fLayer->Mesh(), 60.0f);
	// Black beyond the crease's ends at y = 0.5 and -0.5 (rows 32 and 96).
	const auto beyond = [this]() {
		int32_t black = 0;
		for (int32_t x = 62; x <= 66; x++) {
			for (int32_t y = 14; y < 30; y++)
				black += Colour(x, y) == 0 ? 1 : 0;
			for (int32_t y = 99; y < 115; y++)
				black += Colour(x, y) == 0 ? 1 : 0;
		}
		return black;
	};
	Render();
	EXPECT_EQ(beyond(), 0);
	// The model is about 1.1 across: ends pushed out by 0.055 to 0.22, 3.5 to 14 pixels.
	fLayer->Options().fEdgeExtension = 0.2f;
	Render();
	EXPECT_GT(beyond(), 0);
	int32_t far = 0;
	for (int32_t x = 62; x <= 66; x++)
		for (int32_t y = 0; y < 14; y++)
			far += Colour(x, y) == 0 ? 1 : 0;
	EXPECT_EQ(far, 0);
}

namespace {

int32_t DrawBlackOnTheMiddleColumn(const std::function<int64_t(int32_t, int32_t)>& colour)
{
	int32_t black = 0;
	for (int32_t y = 48; y <= 80; y++)
		for (int32_t x = 62; x <= 66; x++)
			black += colour(x, y) == 0 ? 1 : 0;
	return black;
}

} // namespace

TEST_F(Mesh3DDrawTest, SilhouettesLieBetweenAFrontAndABackFace)
{
	fLayer->Options().fSilhouetteEdges = true;
	K_Mesh3D& mesh = *fLayer->Mesh();
	const int32_t p0 = mesh.AddPoint(VD_Vector3(-0.5f, -0.5f, 0.0f));
	const int32_t p1 = mesh.AddPoint(VD_Vector3(0.0f, -0.5f, 0.0f));
	const int32_t p2 = mesh.AddPoint(VD_Vector3(0.0f, 0.5f, 0.0f));
	const int32_t p3 = mesh.AddPoint(VD_Vector3(-0.4f, 0.0f, 0.3f));
	// The second face folds back over the first and looks away.
	mesh.AddFace(p0, p1, p2);
	mesh.AddFace(p2, p1, p3);
	mesh.RebuildEdgeList();
	Render();
	const auto colour = [this](int32_t x, int32_t y) { return Colour(x, y); };
	EXPECT_GT(DrawBlackOnTheMiddleColumn(colour), 20);
	EXPECT_EQ(Colour(48, 80), 0xFFFFFF);
}

TEST_F(Mesh3DDrawTest, EdgesBetweenTwoFacesLookingAwayGoWithBackFaceRemoval)
{
	Mesh3DOptions& options = fLayer->Options();
	options.fSilhouetteEdges = options.fCreaseEdges = true;
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddDrawHinge(mesh, 60.0f);
	// Both faces turned round: they look away from the viewer.
	mesh.SetClockwise(true);
	Render();
	const auto colour = [this](int32_t x, int32_t y) { return Colour(x, y); };
	EXPECT_EQ(DrawBlackOnTheMiddleColumn(colour), 0);
	EXPECT_EQ(CountColour(0xFFFFFF), 0);

	options.fBackfaceRemoval = false;
	Render();
	// No silhouette between two faces looking the same way, but the crease.
	EXPECT_GT(DrawBlackOnTheMiddleColumn(colour), 20);
	EXPECT_GT(CountColour(0xFFFFFF), 1000);
}

TEST_F(Mesh3DDrawTest, OpenBordersAreNeverDrawn)
{
	Mesh3DOptions& options = fLayer->Options();
	options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = true;
	options.fCreaseAngle = 0.0f;
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	mesh.RebuildEdgeList();
	ASSERT_EQ(mesh.CountEdges(), 4);
	Render();
	EXPECT_EQ(CountColour(0), 0);
	EXPECT_GT(CountColour(0xFFFFFF), 3000);
}

TEST_F(Mesh3DDrawTest, EdgeWidthsScaleWithTheFrameHeight)
{
	// 0.005 of a 1080-pixel frame is 5 pixels.
	fDocument.SetShape(64, 1080);
	fLayer->Options().fCreaseEdges = true;
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.SetDefaultEdgeWidth(0.005f);
	// A horizontal crease at y = 0, bent by 90 degrees.
	const int32_t a = mesh.AddPoint(VD_Vector3(-0.05f, -0.5f, 0.0f));
	const int32_t b = mesh.AddPoint(VD_Vector3(0.05f, -0.5f, 0.0f));
	const int32_t c = mesh.AddPoint(VD_Vector3(0.05f, 0.0f, 0.0f));
	const int32_t d = mesh.AddPoint(VD_Vector3(-0.05f, 0.0f, 0.0f));
	const int32_t e = mesh.AddPoint(VD_Vector3(0.05f, 0.0f, 0.5f));
	const int32_t f = mesh.AddPoint(VD_Vector3(-0.05f, 0.0f, 0.5f));
	mesh.AddFace(a, b, c, d);
	mesh.AddFace(d, c, e, f);
	mesh.RebuildEdgeList();
	Render({fLayer}, 64, 1080);
	int32_t rows = 0;
	for (int32_t y = 500; y < 580; y++)
		rows += Colour(32, y) == 0 ? 1 : 0;
	EXPECT_EQ(rows, 5);
}

TEST_F(Mesh3DDrawTest, ResetDepthDrawsALaterLayerOverAnEarlierOne)
{
	// Seen through the document's camera: the red quad is nearer than the blue one.
	fLayer->Mesh()->SetDefaultColor(rgb_color {255, 0, 0, 255});
	AddQuad3D(*fLayer->Mesh(), -0.5f, -0.5f, 0.2f, 0.2f, 0.5f);
	Mesh3DLayer* behind = AddModel();
	behind->Mesh()->SetDefaultColor(rgb_color {0, 0, 255, 255});
	AddQuad3D(*behind->Mesh(), -0.3f, -0.3f, 0.9f, 0.9f, -0.5f);
	Render({fLayer, behind});
	EXPECT_EQ(Colour(64, 64), 0xFF0000);
	EXPECT_EQ(Colour(100, 30), 0x0000FF);
	EXPECT_EQ(Colour(40, 90), 0xFF0000);

	behind->Options().fResetZ = true;
	Render({fLayer, behind});
	EXPECT_EQ(Colour(64, 64), 0x0000FF);
	EXPECT_EQ(Colour(40, 90), 0xFF0000);
}

TEST_F(Mesh3DDrawTest, ACameraImmuneLayerSqueezesItsDepth)
{
	// A quad leaning far deeper than the depth range: without the camera's perspective only its
	// middle would lie within it, but the squeeze keeps all of it.
	K_Mesh3D& mesh = *fLayer->Mesh();
	const int32_t a = mesh.AddPoint(VD_Vector3(-0.5f, -0.5f, -3.0f));
	const int32_t b = mesh.AddPoint(VD_Vector3(0.5f, -0.5f, -3.0f));
	const int32_t c = mesh.AddPoint(VD_Vector3(0.5f, 0.5f, 3.0f));
	const int32_t d = mesh.AddPoint(VD_Vector3(-0.5f, 0.5f, 3.0f));
	mesh.AddFace(a, b, c, d);
	fLayer->SetImmuneToCamera(true);
	Render();
	for (int32_t y = 34; y <= 94; y += 6)
		EXPECT_EQ(Colour(64, y), 0xFFFFFF) << y;
	EXPECT_EQ(Colour(64, 98), -1);
}

TEST_F(Mesh3DDrawTest, OneFlipMirrorsTheModelAndItsFrontFaces)
{
	AddQuad3D(*fLayer->Mesh(), 0.1f, -0.5f, 0.6f, 0.5f, 0.0f);
	Render();
	EXPECT_EQ(Colour(90, 64), 0xFFFFFF);
	EXPECT_EQ(Colour(38, 64), -1);
	fLayer->fFlipH.SetValue(0, true);
	fLayer->SetCurFrame(0, false, false);
	Render();
	// Mirrored, and still seen from the front with back faces removed.
	EXPECT_EQ(Colour(90, 64), -1);
	EXPECT_EQ(Colour(38, 64), 0xFFFFFF);
	EXPECT_FALSE(fLayer->Mesh()->Clockwise());
}

TEST_F(Mesh3DDrawTest, AntialiasingBlendsTheEdgesOfFaces)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	const int32_t a = mesh.AddPoint(VD_Vector3(-0.7f, -0.6f, 0.0f));
	const int32_t b = mesh.AddPoint(VD_Vector3(0.7f, -0.5f, 0.0f));
	const int32_t c = mesh.AddPoint(VD_Vector3(0.1f, 0.6f, 0.0f));
	mesh.AddFace(a, b, c);
	const auto partial = [this]() {
		int32_t count = 0;
		for (int32_t y = 0; y < kDrawSize; y++)
			for (int32_t x = 0; x < kDrawSize; x++) {
				const uint32_t alpha = At(x, y) >> 24;
				count += alpha > 0 && alpha < 255 ? 1 : 0;
			}
		return count;
	};
	Render();
	EXPECT_EQ(partial(), 0);
	fAntialiasing = true;
	Render();
	EXPECT_GT(partial(), 50);
	EXPECT_EQ(Colour(64, 64), 0xFFFFFF);
}

TEST_F(Mesh3DDrawTest, FacesNamingMissingPointsOrMaterialsAreHandled)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.SetDefaultColor(rgb_color {0, 255, 0, 255});
	fLayer->Options().fMaterialEdges = true;
	AddQuad3D(mesh, -0.5f, -0.5f, 0.0f, 0.5f, 0.0f);
	AddQuad3D(mesh, 0.0f, -0.5f, 0.5f, 0.5f, 0.0f);
	// Share the middle edge, and give the right face a material the mesh lacks.
	mesh.Face(1)->p1 = mesh.Face(0)->p2;
	mesh.Face(1)->p4 = mesh.Face(0)->p3;
	mesh.Face(1)->matID = 7;
	K_Face3D broken;
	broken.numP = 3;
	broken.p1 = 0;
	broken.p2 = 42;
	broken.p3 = -3;
	mesh.AppendFace(broken);
	mesh.RebuildEdgeList();
	ConsoleCapture console;
	Render();
	// Drawn in the default colour, without a material edge between them.
	EXPECT_EQ(Colour(40, 64), 0x00FF00);
	EXPECT_EQ(Colour(90, 64), 0x00FF00);
	EXPECT_EQ(CountColour(0), 0);
}

TEST_F(Mesh3DDrawTest, AtFrameZeroOnlyTheBoneToolsBendTheModel)
{
	// A bone along x, and the model moved into a rig of its own.
	auto rig = std::make_unique<BoneLayer>();
	BoneLayer* bones = rig.get();
	K_Skeleton& skeleton = *bones->Skeleton();
	K_Bone* bone = skeleton.AddBone(0);
	bone->fParent = -1;
	bone->fAnimParent.SetValue(0, -1.0f);
	bone->fAnimPos.SetValue(0, VD_Vector2(-0.5f, 0.0f));
	bone->fAnimAngle.SetValue(0, 0.0f);
	bone->fLength = 1.5f;
	auto owned = std::make_unique<Mesh3DLayer>();
	Mesh3DLayer* layer = owned.get();
	layer->Options().fShadingMode = SHADING_NONE;
	layer->Options().fSilhouetteEdges = false;
	layer->Options().fCreaseEdges = false;
	layer->Options().fMaterialEdges = false;
	layer->Mesh()->SetDefaultColor(rgb_color {255, 0, 0, 255});
	AddQuad3D(*layer->Mesh(), 0.0f, -0.1f, 0.2f, 0.1f, 0.0f);
	bones->AddLayer(std::move(owned), true);
	fDocument.AddLayer(std::move(rig));
	fDocument.SetCurFrame(0);
	bone->fAngle = kDrawPi / 2.0f;
	skeleton.UpdateBoneMatrix(-1);

	fDocument.SetCurrentTool("VD_SelectPoints");
	Render({layer});
	EXPECT_EQ(Colour(70, 64), 0xFF0000);
	fDocument.SetCurrentTool("VD_ManipulateBones");
	Render({layer});
	// Turned a quarter about the bone's root at (-0.5, 0).
	EXPECT_EQ(Colour(70, 64), -1);
	EXPECT_EQ(Colour(32, 26), 0xFF0000);
}

TEST_F(Mesh3DDrawTest, ATexturedFaceShowsItsTexture)
{
	InitImageFiles();
	MediaTempDir folder;
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(8, 8, 32), 0);
	picture.Fill(rgb_color {0, 255, 0, 255});
	const std::string path = folder.File("green.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);

	K_Mesh3D& mesh = *fLayer->Mesh();
	K_Material3D* material = mesh.CreateNewMaterial("textured");
	material->fColor = rgb_color {255, 0, 0, 255};
	material->SetTexturePath(path.c_str());
	for (const VD_Vector2& uv : {VD_Vector2(0.0f, 0.0f), VD_Vector2(1.0f, 0.0f),
	         VD_Vector2(1.0f, 1.0f), VD_Vector2(0.0f, 1.0f)})
		mesh.AddTexturePoint(uv);
	mesh.AddPoint(VD_Vector3(-0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.5f, -0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(0.5f, 0.5f, 0.0f));
	mesh.AddPoint(VD_Vector3(-0.5f, 0.5f, 0.0f));
	mesh.AddFaceWithTexture(0, 1, 2, 3);
	Render();
	EXPECT_EQ(Colour(64, 64), 0x00FF00);
	// Without texture coordinates the face fills in its colour.
	mesh.Face(0)->t1 = -1;
	Render();
	EXPECT_EQ(Colour(64, 64), 0xFF0000);
}

// A vector layer in 3D mode renders through its 3D version: the model, drawn once however many
// shapes the render counted before the first conversion, and its 2D shapes again when the mode
// is switched off.
TEST_F(Mesh3DDrawTest, AVectorLayerInThreeDModeRendersItsThreeDVersion)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* vector = owned.get();
	fDocument.AddLayer(std::move(owned));
	K_Mesh& shapes = *vector->Mesh();
	for (float offset : {0.0f, 0.25f}) {
		K_Shape* shape = AddMeshShape(shapes,
		    AddMeshPolygon(shapes,
		        {VD_Vector2(-0.5f + offset, -0.5f), VD_Vector2(0.25f + offset, -0.5f),
		            VD_Vector2(0.25f + offset, 0.5f), VD_Vector2(-0.5f + offset, 0.5f)},
		        true),
		    true);
		shape->f3DThickness.SetValue(0, 0.25f);
		shape->f3DThickness.SetCurValue(0.25f);
	}
	ASSERT_EQ(vector->CountDrawPasses(), 2);

	auto renderVector = [&](VD_BaseImage& into) {
		Render({vector});
		into.CopyFrom(fImage);
	};
	auto samePixels = [](VD_BaseImage& a, VD_BaseImage& b) {
		const VD_PixelBuffer& x = *a.Buffer();
		const VD_PixelBuffer& y = *b.Buffer();
		for (int32_t row = 0; row < x.height; row++)
			if (std::memcmp(x.data + ptrdiff_t(row) * x.rowBytes,
			        y.data + ptrdiff_t(row) * y.rowBytes, size_t(x.width) * 4)
			    != 0)
				return false;
		return true;
	};

	VD_BaseImage flat;
	renderVector(flat);

	vector->f3DMode = VECTOR3D_EXTRUDE;
	// The render counted two shapes before the layer was converted.
	VD_BaseImage modelled;
	renderVector(modelled);
	ASSERT_NE(vector->Get3DVersion(), nullptr);
	EXPECT_EQ(vector->CountDrawPasses(), 1);

	// The same pixels as the 3D version drawn on its own, once.
	Render({vector->Get3DVersion()});
	EXPECT_TRUE(samePixels(modelled, fImage));
	int32_t opaque = 0;
	for (int32_t y = 0; y < kDrawSize; y++)
		for (int32_t x = 0; x < kDrawSize; x++)
			opaque += (At(x, y) >> 24) == 255 ? 1 : 0;
	EXPECT_GT(opaque, 1000);
	EXPECT_FALSE(samePixels(modelled, flat));

	vector->f3DMode = VECTOR3D_NONE;
	EXPECT_EQ(vector->CountDrawPasses(), 2);
	VD_BaseImage flatAgain;
	renderVector(flatAgain);
	EXPECT_TRUE(samePixels(flatAgain, flat));
}
