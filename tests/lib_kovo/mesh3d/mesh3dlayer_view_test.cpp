// The 3D layer in the editing views: software and OpenGL drawing, the modes that draw nothing,
// picking, thinning while the view moves and the overlay.
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer_draw_p.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "lib_kovo/mesh3d_test_util.h"
#include "lib_kovo/meshlayer_test_util.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kViewSize = 128;

// A quad textured with a green picture in a red material.
void AddViewTexturedQuad(K_Mesh3D& mesh, const MediaTempDir& folder)
{
	InitImageFiles();
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(8, 8, 32), 0);
	picture.Fill(rgb_color {0, 255, 0, 255});
	const std::string path = folder.File("green.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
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
}

class Mesh3DViewTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		fSavedFlags = KovoModelState::Instance().displayQualityFlags;
		fDocument.SetShape(kViewSize, kViewSize);
		auto owned = std::make_unique<Mesh3DLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		Mesh3DOptions& options = fLayer->Options();
		options.fSilhouetteEdges = options.fMaterialEdges = options.fCreaseEdges = false;
		options.fShadingMode = SHADING_NONE;
		fLayer->Mesh()->SetDefaultColor(rgb_color {255, 255, 255, 255});
		fLayer->Mesh()->SetDefaultEdgeColor(rgb_color {0, 0, 0, 255});
	}
	void TearDown() override { KovoModelState::Instance().displayQualityFlags = fSavedFlags; }

	// One view pass into a clear frame; a layer unit is 64 pixels.
	void Draw(int32_t mode, KovoLayer* current, XGraphics& renderer, int32_t viewState = 0,
	    const VD_Point* pick = nullptr, KovoLayer* layer = nullptr)
	{
		ASSERT_EQ(fTarget.Allocate(kViewSize, kViewSize, 32), 0);
		fTarget.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		ASSERT_EQ(renderer.AttachBuffer(fTarget.Buffer()), 0);
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.ApplyViewTransform();
		renderer.BeginDraw();
		if (renderer.IsOpenGL()) {
			glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		}
		if (pick != nullptr)
			renderer.BeginPicking(*pick, 1);
		int32_t passMode = mode;
		(layer != nullptr ? layer : fLayer)
		    ->DrawOverlay(
		        &fDocument, renderer, *fTarget.Buffer(), passMode, current, viewState, nullptr);
		renderer.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y)
	{
		const VD_PixelBuffer& b = *fTarget.Buffer();
		return *reinterpret_cast<const uint32_t*>(
		    b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4);
	}
	int32_t Opaque()
	{
		int32_t count = 0;
		for (int32_t y = 0; y < kViewSize; y++)
			for (int32_t x = 0; x < kViewSize; x++)
				count += (At(x, y) >> 24) != 0 ? 1 : 0;
		return count;
	}

	KovoDoc fDocument;
	Mesh3DLayer* fLayer = nullptr;
	VD_BaseImage fTarget;
	XGraphics fRenderer;
	uint32_t fSavedFlags = 0;
};

} // namespace

TEST_F(Mesh3DViewTest, TheSoftwareViewFillsTheModel)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.CreateNewMaterial("red")->fColor = rgb_color {255, 0, 0, 255};
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	Draw(0, fLayer, fRenderer);
	EXPECT_EQ(At(64, 64), 0xFFFF0000u);
	EXPECT_EQ(At(10, 10), 0u);
	EXPECT_EQ(fLayer->PickedFace(), -1);
}

TEST_F(Mesh3DViewTest, FillsFollowTheDisplayFlags)
{
	AddQuad3D(*fLayer->Mesh(), -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	KovoModelState::Instance().displayQualityFlags &= ~uint32_t(LDQ_FILLS | LDQ_OUTLINES);
	Draw(0, fLayer, fRenderer);
	EXPECT_EQ(Opaque(), 0);
}

TEST_F(Mesh3DViewTest, TexturesShowOnlyWithTheImageFlags)
{
	MediaTempDir folder;
	AddViewTexturedQuad(*fLayer->Mesh(), folder);
	Draw(0, fLayer, fRenderer);
	EXPECT_EQ(At(64, 64), 0xFF00FF00u);
	KovoModelState::Instance().displayQualityFlags &= ~uint32_t(LDQ_IMAGES | LDQ_IMAGES_HQ);
	Draw(0, fLayer, fRenderer);
	EXPECT_EQ(At(64, 64), 0xFFFF0000u);
}

TEST_F(Mesh3DViewTest, SomeModesDrawNothing)
{
	AddQuad3D(*fLayer->Mesh(), -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	for (int32_t mode : {5, 8, 9}) {
		Draw(mode, fLayer, fRenderer);
		EXPECT_EQ(Opaque(), 0) << mode;
		Draw(mode, nullptr, fRenderer);
		EXPECT_EQ(Opaque(), 0) << mode;
	}
}

TEST_F(Mesh3DViewTest, PickingAnswersTheLastFaceUnderThePoint)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	AddQuad3D(mesh, -0.2f, -0.2f, 0.2f, 0.2f, 0.5f);
	AddQuad3D(mesh, 0.3f, 0.3f, 0.45f, 0.45f, 0.5f);
	const VD_Point centre(64, 64);
	Draw(10, fLayer, fRenderer, 0, &centre);
	EXPECT_EQ(fLayer->PickedFace(), 1);
	const VD_Point corner(40, 88);
	Draw(10, fLayer, fRenderer, 0, &corner);
	EXPECT_EQ(fLayer->PickedFace(), 0);
	const VD_Point empty(5, 5);
	Draw(10, fLayer, fRenderer, 0, &empty);
	EXPECT_EQ(fLayer->PickedFace(), -1);
	// Any other drawing forgets the pick.
	Draw(10, fLayer, fRenderer, 0, &centre);
	Draw(0, fLayer, fRenderer);
	EXPECT_EQ(fLayer->PickedFace(), -1);
}

TEST_F(Mesh3DViewTest, ALargeModelIsThinnedWhileTheViewMoves)
{
	// 40000 small faces: those whose index ends in 0 to 4 on the left, the others on the right.
	// While the view moves only every tenth face's first five are drawn.
	K_Mesh3D& mesh = *fLayer->Mesh();
	const int32_t faces = 40000;
	for (int32_t i = 0; i < faces; i++) {
		const float x = i % 10 < 5 ? -0.5f : 0.5f;
		AddQuad3D(mesh, x - 0.05f, -0.05f, x + 0.05f, 0.05f, 0.0f);
	}
	ASSERT_EQ(mesh3d_draw::ThinningStep(fLayer->FaceLimit(), faces), 5);
	Draw(0, fLayer, fRenderer, 0);
	EXPECT_EQ(At(32, 64), 0xFFFFFFFFu);
	EXPECT_EQ(At(96, 64), 0xFFFFFFFFu);
	Draw(0, fLayer, fRenderer, 1);
	EXPECT_EQ(At(32, 64), 0xFFFFFFFFu);
	EXPECT_EQ(At(96, 64), 0u);
}

TEST_F(Mesh3DViewTest, HatchStrokesShowOnlyWhileTheViewIsStill)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	AddQuad3D(mesh, -0.8f, -0.8f, 0.8f, 0.8f, 0.0f);
	const int32_t n = mesh.AddNormal(mesh3d_draw::LightDirection(0.0f, 0.0f) * -1.0f);
	for (int32_t k = 0; k < 4; k++)
		mesh.Face(0)->N(k) = n;
	Mesh3DOptions& options = fLayer->Options();
	options.fShadingMode = SHADING_HATCHED;
	options.fShadingColor = rgb_color {0, 200, 0, 255};
	options.fShadingDensity = 150;
	const auto strokes = [this]() {
		int32_t count = 0;
		for (int32_t y = 0; y < kViewSize; y++)
			for (int32_t x = 0; x < kViewSize; x++)
				count += At(x, y) == 0xFF00C800u ? 1 : 0;
		return count;
	};
	Draw(0, fLayer, fRenderer, 0);
	EXPECT_GT(strokes(), 20);
	Draw(0, fLayer, fRenderer, 2);
	EXPECT_EQ(strokes(), 0);
}

TEST_F(Mesh3DViewTest, TheOverlayMarksPointsOnlyWithTheWireframeBit)
{
	AddQuad3D(*fLayer->Mesh(), -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	ASSERT_EQ(fLayer->QualityFlags() & LDQ_WIREFRAME, 0u);
	const uint8_t* object = KovoModelState::Instance().elementColor;
	const uint32_t marker = 0xFF000000u | uint32_t(object[0]) << 16 | uint32_t(object[1]) << 8
	    | uint32_t(object[2]);
	const auto markers = [this, marker]() {
		int32_t count = 0;
		for (int32_t y = 0; y < kViewSize; y++)
			for (int32_t x = 0; x < kViewSize; x++)
				count += At(x, y) == marker ? 1 : 0;
		return count;
	};
	Draw(2, fLayer, fRenderer);
	EXPECT_EQ(markers(), 0);
	// The overlay fills nothing.
	EXPECT_EQ(At(40, 40) >> 24, 0u);
	fLayer->SetQualityFlags(fLayer->QualityFlags() | LDQ_WIREFRAME);
	Draw(2, fLayer, fRenderer);
	EXPECT_GT(markers(), 0);
	// Near the corner at (-0.5, 0.5): pixel (32, 32).
	bool near = false;
	for (int32_t y = 29; y <= 35; y++)
		for (int32_t x = 29; x <= 35; x++)
			near = near || At(x, y) == marker;
	EXPECT_TRUE(near);
}

TEST_F(Mesh3DViewTest, AVectorLayersThreeDVersionDrawsInTheEditingView)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* vector = owned.get();
	fDocument.AddLayer(std::move(owned));
	K_Mesh& shapes = *vector->Mesh();
	K_Shape* shape = AddMeshShape(shapes,
	    AddMeshPolygon(shapes,
	        {VD_Vector2(-0.5f, -0.5f), VD_Vector2(0.5f, -0.5f), VD_Vector2(0.5f, 0.5f),
	            VD_Vector2(-0.5f, 0.5f)},
	        true),
	    true);
	shape->f3DThickness.SetValue(0, 0.25f);
	shape->f3DThickness.SetCurValue(0.25f);
	vector->f3DMode = VECTOR3D_EXTRUDE;
	vector->Convert3D(true);
	ASSERT_NE(vector->Get3DVersion(), nullptr);
	// Not the layer being edited: only its 3D version is drawn.
	Draw(0, nullptr, fRenderer, 0, nullptr, vector);
	EXPECT_EQ(At(64, 64) >> 24, 255u);
	EXPECT_GT(Opaque(), 3000);
	EXPECT_EQ(At(10, 10), 0u);
}

namespace {

class Mesh3DGLViewTest : public Mesh3DViewTest {
protected:
	void SetUp() override
	{
		Mesh3DViewTest::SetUp();
		fContext = std::make_unique<GLTestContext>(kViewSize, kViewSize);
		ASSERT_TRUE(fContext->IsValid()) << "no off-screen OpenGL context";
		ASSERT_TRUE(fContext->MakeCurrent());
		GLPixelScale = 1;
		GLSetUpViewFrame(kViewSize, kViewSize);
		fGL.SetOpenGL(true);
	}
	void TearDown() override
	{
		fLayer->ReleaseCachedTexture();
		FreeGLTextureCache();
		fContext.reset();
		Mesh3DViewTest::TearDown();
	}

	std::unique_ptr<GLTestContext> fContext;
	XGraphics fGL;
};

int32_t ViewChannel(uint32_t pixel, int32_t shift)
{
	return static_cast<int32_t>((pixel >> shift) & 0xFF);
}

} // namespace

TEST_F(Mesh3DGLViewTest, OpenGLAndSoftwareAgree)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.SetDefaultColor(rgb_color {200, 120, 60, 255});
	AddSphere3D(mesh, 0.8f, 16, 24);
	mesh.RebuildNormals(true);
	fLayer->Options().fShadingMode = mesh3d_draw::kShadingSmooth;

	Draw(0, fLayer, fRenderer);
	VD_BaseImage software;
	ASSERT_EQ(software.Allocate(kViewSize, kViewSize, 32), 0);
	fTarget.Buffer()->Blit(*software.Buffer(), 0, 0);
	const auto softwareAt = [&software](int32_t x, int32_t y) {
		const VD_PixelBuffer& b = *software.Buffer();
		return *reinterpret_cast<const uint32_t*>(
		    b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4);
	};
	Draw(0, fLayer, fGL);
	int32_t compared = 0;
	int32_t differing = 0;
	for (int32_t y = 2; y < kViewSize - 2; y++) {
		for (int32_t x = 2; x < kViewSize - 2; x++) {
			// Inside the model only: its outline falls a pixel apart.
			bool inside = true;
			for (int32_t v = y - 2; v <= y + 2 && inside; v++)
				for (int32_t u = x - 2; u <= x + 2 && inside; u++)
					inside = (softwareAt(u, v) >> 24) == 255;
			if (!inside)
				continue;
			compared++;
			const uint32_t p = softwareAt(x, y);
			const uint32_t q = fContext->Pixel(x, y);
			bool same = true;
			for (int32_t shift : {0, 8, 16})
				same = same && std::abs(ViewChannel(p, shift) - ViewChannel(q, shift)) <= 8;
			if (!same && differing++ == 0)
				ADD_FAILURE() << x << ", " << y << std::hex << ": " << p << " against " << q;
		}
	}
	EXPECT_GT(compared, 4000);
	EXPECT_EQ(differing, 0);
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Mesh3DGLViewTest, OpenGLRemovesBackFacesByTheWinding)
{
	K_Mesh3D& mesh = *fLayer->Mesh();
	mesh.SetDefaultColor(rgb_color {0, 0, 255, 255});
	AddQuad3D(mesh, -0.5f, -0.5f, 0.5f, 0.5f, 0.0f);
	Draw(0, fLayer, fGL);
	EXPECT_EQ(fContext->Pixel(64, 64) & 0xFFFFFFu, 0x0000FFu);
	EXPECT_EQ(fContext->Pixel(10, 10) & 0xFFFFFFu, 0u);
	mesh.SetClockwise(true);
	Draw(0, fLayer, fGL);
	EXPECT_EQ(fContext->Pixel(64, 64) & 0xFFFFFFu, 0u);
	fLayer->Options().fBackfaceRemoval = false;
	Draw(0, fLayer, fGL);
	EXPECT_EQ(fContext->Pixel(64, 64) & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(Mesh3DGLViewTest, OpenGLBindsTheMaterialsTexture)
{
	MediaTempDir folder;
	AddViewTexturedQuad(*fLayer->Mesh(), folder);
	Draw(0, fLayer, fGL);
	EXPECT_EQ(fContext->Pixel(64, 64) & 0xFFFFFFu, 0x00FF00u);
	EXPECT_NE(fLayer->Mesh()->MaterialAt(1)->Texture(), nullptr);
	EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	KovoModelState::Instance().displayQualityFlags &= ~uint32_t(LDQ_IMAGES | LDQ_IMAGES_HQ);
	Draw(0, fLayer, fGL);
	EXPECT_EQ(fContext->Pixel(64, 64) & 0xFFFFFFu, 0xFF0000u);
}
