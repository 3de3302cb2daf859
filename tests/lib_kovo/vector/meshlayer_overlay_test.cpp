#include "lib_kovo/vector/meshlayer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layer_view_test_util.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/gltestcontext.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

void ExpectColour(const rgb_color& actual, const rgb_color& expected, int32_t tolerance = 0)
{
	EXPECT_NEAR(actual.r, expected.r, tolerance);
	EXPECT_NEAR(actual.g, expected.g, tolerance);
	EXPECT_NEAR(actual.b, expected.b, tolerance);
}

void SetShapeColours(K_Shape& shape, const rgb_color& fill)
{
	shape.fMyStyle.fFillCol.SetValue(0, fill);
	shape.fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(fill));
}

// A 96 x 96 white view onto a camera-immune vector layer of a document.
class MeshOverlay : public LayerViewTest<MeshLayer, 96> {
protected:
	K_Shape* Square(float left, float bottom, float size, const rgb_color& fill)
	{
		K_Mesh& mesh = *layer->Mesh();
		const int32_t curve = AddMeshPolygon(mesh,
		    {{left, bottom}, {left + size, bottom}, {left + size, bottom + size},
		        {left, bottom + size}},
		    true);
		K_Shape* shape = AddMeshShape(mesh, curve, true);
		SetShapeColours(*shape, fill);
		return shape;
	}

	void Overlay(int32_t mode, KovoLayer* current)
	{
		int32_t viewState = 0;
		layer->DrawOverlay(&document, graphics, *target.Buffer(), mode, current, viewState, nullptr);
	}

	bool Untouched()
	{
		for (int32_t y = 0; y < kSize; y++) {
			for (int32_t x = 0; x < kSize; x++) {
				const rgb_color c = LayerViewPixel(target, x, y);
				if (c.r != 255 || c.g != 255 || c.b != 255)
					return false;
			}
		}
		return true;
	}

	// The view's picking: every shape up to the limit drawn in opaque white into a cleared
	// buffer; the highest index that touched the pick area.
	int32_t Pick(const VD_Vector2& world)
	{
		LayerViewStateScope state;
		KovoModelState::Instance().displayQualityFlags = LDQ_FILLS | LDQ_OUTLINES;
		const VD_Point point = PixelOf(world);
		VD_BaseImage picking;
		EXPECT_EQ(picking.Allocate(kSize, kSize, 32), 0);
		VD_Graphics picker;
		EXPECT_EQ(picker.AttachBuffer(picking.Buffer()), 0);
		picker.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		picker.ApplyViewTransform();
		picker.Clear(0, 0, 0, 0);
		picker.BeginPicking(point, 1);
		picker.Push();
		layer->ApplyParentTransforms(0, picker);
		picker.SetColor(255, 255, 255, 255);
		picker.SetBezierTolerance(10.0f);
		picker.SetSmoothing(false);
		int32_t picked = -1;
		K_Mesh& mesh = *layer->Mesh();
		for (int32_t s = 0; s < mesh.CountShapes(); s++) {
			K_Shape& shape = *mesh.Shape(s);
			const bool selected = shape.fSelected;
			const rgb_color fill = shape.fMyStyle.fFillCol.CurRGB();
			shape.fSelected = false;
			SetShapeColours(shape, rgb_color {255, 255, 255, 255});
			layer->DrawShapeForView(s, &document, picker, *picking.Buffer(), 1, false, nullptr, nullptr);
			shape.fSelected = selected;
			SetShapeColours(shape, fill);
			if (picker.Pick())
				picked = s;
		}
		picker.Pop();
		return picked;
	}
};

TEST_F(MeshOverlay, PickingFindsTheTopmostShownShape)
{
	Square(-0.3f, -0.3f, 0.4f, rgb_color {255, 0, 0, 255});
	K_Shape* upper = Square(-0.1f, -0.1f, 0.4f, rgb_color {0, 0, 255, 255});
	const struct {
		VD_Vector2 at;
		int32_t picked;
	} cases[] = {{{0.0f, 0.0f}, 1}, {{-0.25f, -0.25f}, 0}, {{0.25f, 0.25f}, 1}, {{0.4f, -0.4f}, -1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.at.x);
		EXPECT_EQ(Pick(c.at), c.picked);
	}
	upper->fHidden = true;
	EXPECT_EQ(Pick(VD_Vector2(0.0f, 0.0f)), 0);
	EXPECT_EQ(Pick(VD_Vector2(0.25f, 0.25f)), -1);
}

TEST_F(MeshOverlay, UnselectedLayersDrawGreyOnRequest)
{
	LayerViewStateScope state;
	Square(-0.3f, -0.3f, 0.6f, rgb_color {255, 0, 0, 255});
	int32_t viewState = 0;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), rgb_color {255, 0, 0, 255});

	KovoModelState::Instance().displayQualityFlags |= LDQ_GRAY_UNSELECTED;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	// Grey (85) a quarter of the way to the grey-out colour (192).
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), rgb_color {111, 111, 111, 255}, 1);

	// The current layer keeps its colours.
	document.SetCurrentLayer(layer);
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), rgb_color {255, 0, 0, 255});
}

TEST_F(MeshOverlay, ModesThatDrawNothing)
{
	Square(-0.3f, -0.3f, 0.6f, rgb_color {255, 0, 0, 255});
	// The onion skin of the current layer only.
	Overlay(9, nullptr);
	EXPECT_TRUE(Untouched());
	Overlay(5, layer);
	EXPECT_TRUE(Untouched());
	// Content only.
	Overlay(1, nullptr);
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), rgb_color {255, 0, 0, 255});
}

TEST_F(MeshOverlay, OutlinesStopWhereTheCurvesExposureEnds)
{
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {{-0.4f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.0f}}, false);
	K_Shape* line = AddMeshShape(mesh, curve, false);
	line->fMyStyle.fLineWidth = 0.05f;
	line->fMyStyle.fLineCol.SetValue(0, rgb_color {0, 0, 0, 255});
	line->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 0, 255}));
	int32_t viewState = 0;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(-0.3f, 0.0f)), rgb_color {0, 0, 0, 255});
	ExpectColour(At(VD_Vector2(0.3f, 0.0f)), rgb_color {0, 0, 0, 255});

	graphics.Clear(255, 255, 255, 255);
	mesh.Curve(curve)->fEndPercent->SetCurValue(0.5f);
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(-0.3f, 0.0f)), rgb_color {0, 0, 0, 255});
	ExpectColour(At(VD_Vector2(0.3f, 0.0f)), rgb_color {255, 255, 255, 255});
	// A hidden shape draws nothing.
	graphics.Clear(255, 255, 255, 255);
	line->fHidden = true;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	EXPECT_TRUE(Untouched());
}

TEST_F(MeshOverlay, SelectedShapeGetsItsBoxUnlessCheckerboard)
{
	LayerViewStateScope state;
	// Without construction curves only the shapes and the box are drawn.
	KovoModelState::Instance().displayQualityFlags &= ~uint32_t(LDQ_WIREFRAME);
	K_Shape* shape = Square(-0.3f, -0.3f, 0.6f, rgb_color {0, 0, 255, 255});
	shape->fSelected = true;
	auto selectionPixels = [this]() {
		int32_t count = 0;
		for (int32_t y = 0; y < kSize; y++) {
			for (int32_t x = 0; x < kSize; x++) {
				const rgb_color c = LayerViewPixel(target, x, y);
				// The box's anti-aliased line, over white or over the blue fill.
				count += c.r >= 120 && c.g <= 140 && c.r - c.g >= 100 ? 1 : 0;
			}
		}
		return count;
	};
	Overlay(3, layer);
	EXPECT_GT(selectionPixels(), 40);

	graphics.Clear(255, 255, 255, 255);
	KovoModelState::Instance().selectedShapeCheckerboard = true;
	Overlay(3, layer);
	EXPECT_EQ(selectionPixels(), 0);
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), rgb_color {0, 0, 255, 255});
}

TEST_F(MeshOverlay, EditingModeMarksPointsBySelection)
{
	const rgb_color element = {35, 199, 187, 255};
	const rgb_color selection = {255, 0, 0, 255};
	K_Mesh& mesh = *layer->Mesh();
	AddMeshPolygon(mesh, {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}}, false);
	mesh.Point(1)->fSelected = true;
	mesh.Point(2)->fHidden = true;
	document.SetCurrentLayer(layer);
	Overlay(2, layer);
	// An unselected point is a frame in the element colour; a selected one a filled square.
	ExpectColour(At(VD_Vector2(-0.3f, -0.3f), 2, 0), element);
	ExpectColour(At(VD_Vector2(0.3f, -0.3f)), selection);
	ExpectColour(At(VD_Vector2(0.3f, -0.3f), 2, 2), selection);
	// A hidden point is not marked.
	ExpectColour(At(VD_Vector2(0.3f, 0.3f), 2, 0), rgb_color {255, 255, 255, 255});
}

TEST_F(MeshOverlay, BindPointsColoursPointsByTheirBonesTag)
{
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	document.AddLayer(std::move(rigOwned));
	rig->SetImmuneToCamera(true);
	rig->Skeleton()->AddBone(0)->SetTags(4);
	rig->Skeleton()->AddBone(0);
	auto childOwned = std::make_unique<MeshLayer>();
	MeshLayer* child = childOwned.get();
	rig->AddLayer(std::move(childOwned), true);
	child->SetImmuneToCamera(true);
	K_Mesh& mesh = *child->Mesh();
	AddMeshPolygon(mesh, {{-0.3f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.0f}}, false);
	mesh.Point(0)->fParent = 0;
	mesh.Point(1)->fParent = 0;
	mesh.Point(1)->fSelected = true;
	mesh.Point(2)->fParent = -1;
	document.SetCurrentTool("VD_BindPoints");
	document.SetCurrentLayer(child);

	graphics.Push();
	child->ApplyParentTransforms(0, graphics);
	graphics.SetSmoothing(false);
	child->DrawPoints(&document, graphics, 2, 0);
	graphics.Pop();
	const rgb_color green = {64, 220, 64, 255};
	ExpectColour(At(VD_Vector2(-0.3f, 0.0f)), green);
	ExpectColour(At(VD_Vector2(-0.3f, 0.0f), 3, 3), rgb_color {35, 199, 187, 255});
	// Selected and bound: the bone colour inside a square of the selection colour.
	ExpectColour(At(VD_Vector2(0.0f, 0.0f)), green);
	ExpectColour(At(VD_Vector2(0.0f, 0.0f), 4, 4), rgb_color {255, 0, 0, 255});
	// Unbound: the plain marker frame.
	ExpectColour(At(VD_Vector2(0.3f, 0.0f)), rgb_color {255, 255, 255, 255});
	ExpectColour(At(VD_Vector2(0.3f, 0.0f), 2, 0), rgb_color {35, 199, 187, 255});
}

TEST_F(MeshOverlay, HandlesOfCurvedPointsOnly)
{
	LayerViewStateScope state;
	const rgb_color handle = {63, 77, 76, 255};
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {{-0.3f, 0.0f}, {0.0f, 0.0f}, {0.3f, 0.0f}}, false);
	K_Curve& c = *mesh.Curve(curve);
	c.SetCurvature(1, 0.3f, 0);
	c.Curvature(1)->SetCurValue(0.3f);
	const VD_Vector2 before = c.GetControlHandle(1, true);
	const VD_Vector2 after = c.GetControlHandle(1, false);
	ASSERT_GT((after - before).Mag(), 0.05f);

	graphics.Push();
	layer->ApplyParentTransforms(0, graphics);
	layer->DrawHandles(graphics, false);
	graphics.Pop();
	ExpectColour(At(before), handle);
	ExpectColour(At(after), handle);

	// Selected only: nothing while the middle point is not selected; a circle once it is.
	graphics.Clear(255, 255, 255, 255);
	graphics.Push();
	layer->ApplyParentTransforms(0, graphics);
	layer->DrawHandles(graphics, true);
	graphics.Pop();
	EXPECT_TRUE(Untouched());
	mesh.Point(1)->fSelected = true;
	graphics.Push();
	layer->ApplyParentTransforms(0, graphics);
	layer->DrawHandles(graphics, true);
	graphics.Pop();
	ExpectColour(At(after, 3, 0), rgb_color {255, 0, 0, 255});

	// A corner (curvature below 1e-6) has none at all.
	graphics.Clear(255, 255, 255, 255);
	c.Curvature(1)->SetCurValue(0.0f);
	graphics.Push();
	layer->ApplyParentTransforms(0, graphics);
	layer->DrawHandles(graphics, false);
	graphics.Pop();
	EXPECT_TRUE(Untouched());
}

TEST_F(MeshOverlay, OverlayPutsBonePreviewPointsBack)
{
	Square(-0.3f, -0.3f, 0.6f, rgb_color {0, 0, 255, 255});
	document.SetCurrentTool("VD_ManipulateBones");
	std::vector<VD_Vector2> before;
	for (int32_t i = 0; i < layer->Mesh()->CountPoints(); i++)
		before.push_back(layer->Mesh()->Point(i)->fPos);
	Overlay(2, layer);
	Overlay(3, layer);
	for (int32_t i = 0; i < layer->Mesh()->CountPoints(); i++) {
		EXPECT_FLOAT_EQ(layer->Mesh()->Point(i)->fPos.x, before[size_t(i)].x);
		EXPECT_FLOAT_EQ(layer->Mesh()->Point(i)->fPos.y, before[size_t(i)].y);
	}
	EXPECT_EQ(graphics.MatrixTop(), 0);
}

// The bundled sample's rig in the editing mode with its vector layer current: saved as
// "sample_overlay.png" in the test folder for a reviewer, and probed where the model puts the
// bones and the points.
TEST(SampleRigOverlay, BonesAndPointsLieWhereTheModelPutsThem)
{
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE_DOCUMENT);
	ASSERT_NE(document, nullptr);
	ASSERT_FALSE(document->LoadFailed());
	BoneLayer* rig = nullptr;
	MeshLayer* body = nullptr;
	for (int32_t i = 0; i < document->CountLayers() && rig == nullptr; i++)
		rig = dynamic_cast<BoneLayer*>(document->Layer(i));
	ASSERT_NE(rig, nullptr);
	for (int32_t i = 0; i < rig->CountLayers() && body == nullptr; i++)
		body = dynamic_cast<MeshLayer*>(rig->Layer(i));
	ASSERT_NE(body, nullptr);
	ASSERT_GT(rig->Skeleton()->CountBones(), 0);

	constexpr int32_t kWidth = 640, kHeight = 360;
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(kWidth, kHeight, 32), 0);
	VD_Graphics graphics;
	ASSERT_EQ(graphics.AttachBuffer(image.Buffer()), 0);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	graphics.Clear(255, 255, 255, 255);
	document->SetCurFrame(document->StartFrame());
	document->SetCurrentLayer(body);
	int32_t mode = 2;
	int32_t viewState = 0;
	// The view walks the top-level layers; the root group is no layer of its own.
	for (int32_t i = 0; i < document->CountLayers(); i++)
		document->Layer(i)->DrawOverlay(
		    document.get(), graphics, *image.Buffer(), mode, body, viewState, nullptr);
	const std::string path = "sample_overlay.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);

	// The pixel of a point of a layer's space, through the same transforms the overlay used.
	auto pixelOf = [&](KovoLayer& layer, const VD_Vector2& point) {
		VD_Matrix full;
		layer.GetFullTransform(document->CurFrame(), full, document.get());
		graphics.Push();
		graphics.ApplyMatrix(full);
		VD_Point pixel;
		EXPECT_TRUE(graphics.WorldToScreen(point, pixel));
		graphics.Pop();
		return pixel;
	};
	auto hasColourNear = [&](const VD_Point& p, const rgb_color& colour, int32_t reach) {
		for (int32_t dy = -reach; dy <= reach; dy++) {
			for (int32_t dx = -reach; dx <= reach; dx++) {
				if (p.x + dx < 0 || p.y + dy < 0 || p.x + dx >= kWidth || p.y + dy >= kHeight)
					continue;
				const rgb_color c = LayerViewPixel(image, p.x + dx, p.y + dy);
				if (std::abs(c.r - colour.r) <= 40 && std::abs(c.g - colour.g) <= 40
				    && std::abs(c.b - colour.b) <= 40)
					return true;
			}
		}
		return false;
	};
	auto notWhiteNear = [&](const VD_Point& p) {
		for (int32_t dy = -1; dy <= 1; dy++) {
			for (int32_t dx = -1; dx <= 1; dx++) {
				const rgb_color c = LayerViewPixel(image, p.x + dx, p.y + dy);
				if (c.r != 255 || c.g != 255 || c.b != 255)
					return true;
			}
		}
		return false;
	};

	// Each bone's diamond has its base and tip where the bone's matrix puts them.
	const bool atRest = document->CurFrame() == 0;
	for (int32_t i = 0; i < rig->Skeleton()->CountBones(); i++) {
		SCOPED_TRACE(i);
		const K_Bone& bone = *rig->Skeleton()->Bone(i);
		const VD_Matrix& matrix = atRest ? bone.fRestMatrix : bone.fMovedMatrix;
		VD_Vector2 base(0.0f, 0.0f), tip(bone.fLength, 0.0f);
		matrix.Transform(base);
		matrix.Transform(tip);
		EXPECT_TRUE(notWhiteNear(pixelOf(*rig, base)));
		EXPECT_TRUE(notWhiteNear(pixelOf(*rig, tip)));
	}
	// Each visible point has its marker in the element colour around its position.
	K_Mesh& mesh = *body->Mesh();
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		SCOPED_TRACE(i);
		const K_Point& point = *mesh.Point(i);
		if (point.fHidden)
			continue;
		const VD_Point p = pixelOf(*body, point.fPos);
		const rgb_color marker = point.fSelected ? rgb_color {255, 0, 0, 255}
		                                         : rgb_color {35, 199, 187, 255};
		EXPECT_TRUE(hasColourNear(p, marker, 3));
	}
}

// A vector layer that shows whether it holds a cached image.
class CachedOverlayLayer : public MeshLayer {
public:
	bool HasCachedImage() const { return fCachedImage.HasPixels(); }
};

// In an OpenGL view a static layer is drawn from its cached image, made once; the layer being
// edited drops its image and draws live.
TEST(MeshOverlayOpenGL, StaticLayersShowTheirCachedImage)
{
	constexpr int32_t kGLSize = 64;
	GLTestContext context(kGLSize, kGLSize);
	ASSERT_TRUE(context.IsValid()) << "no off-screen OpenGL context";
	GLPixelScale = 1;
	GLSetUpViewFrame(kGLSize, kGLSize);
	LayerViewStateScope state;

	KovoDoc document;
	document.SetDimensions(kGLSize, kGLSize);
	auto owned = std::make_unique<CachedOverlayLayer>();
	CachedOverlayLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetImmuneToCamera(true);
	// Construction curves would make the layer's look depend on the editing.
	layer->SetQualityFlags(layer->QualityFlags() & ~uint32_t(LDQ_WIREFRAME));
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(
	    mesh, {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}, true);
	SetShapeColours(*AddMeshShape(mesh, curve, true), rgb_color {255, 0, 0, 255});

	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kGLSize, kGLSize, 32), 0);
	XGraphics renderer(target.Buffer());
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.ApplyViewTransform();
	renderer.SetOpenGL(true);
	renderer.UseTessellator(true);
	renderer.BeginDraw();
	auto overlay = [&](KovoLayer* current) {
		renderer.Clear(255, 255, 255, 255);
		int32_t mode = 3;
		int32_t viewState = 0;
		layer->DrawOverlay(&document, renderer, *target.Buffer(), mode, current, viewState, nullptr);
		return context.Pixel(kGLSize / 2, kGLSize / 2) & 0xFFFFFFu;
	};

	EXPECT_TRUE(layer->IsGeometryStatic());
	EXPECT_EQ(overlay(nullptr), 0xFF0000u);
	EXPECT_TRUE(layer->HasCachedImage());
	// Drawn again from the same image.
	EXPECT_EQ(overlay(nullptr), 0xFF0000u);
	EXPECT_TRUE(layer->HasCachedImage());

	// Edited, the layer drops the image and draws its shapes itself.
	document.SetCurrentLayer(layer);
	EXPECT_EQ(overlay(layer), 0xFF0000u);
	EXPECT_FALSE(layer->HasCachedImage());
	EXPECT_FALSE(layer->IsGeometryStatic());

	// An animated layer is not static: no image, drawn live.
	document.SetCurrentLayer(nullptr);
	mesh.Point(0)->SetPos(VD_Vector2(-0.35f, -0.3f), 10);
	layer->ActivateAction(nullptr);
	EXPECT_EQ(overlay(nullptr), 0xFF0000u);
	EXPECT_FALSE(layer->HasCachedImage());
	FreeGLTextureCache();
}

// A stale edge past the end of an open curve names no segment: an open curve has one segment
// fewer than points, and the view does not close the curve with it.
TEST_F(MeshOverlay, StaleEdgePastAnOpenCurvesEndDrawsNothing)
{
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve
	    = AddMeshPolygon(mesh, {{-0.4f, -0.2f}, {0.0f, 0.3f}, {0.4f, -0.2f}}, false);
	K_Shape* line = AddMeshShape(mesh, curve, false);
	line->AddEdge(curve, 2, 0);
	line->fMyStyle.fLineWidth = 0.03f;
	line->fMyStyle.fLineCol.SetValue(0, rgb_color {0, 0, 0, 255});
	line->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 0, 255}));
	int32_t viewState = 0;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(-0.2f, 0.05f)), rgb_color {0, 0, 0, 255}, 40);
	ExpectColour(At(VD_Vector2(0.0f, -0.2f)), rgb_color {255, 255, 255, 255});
}

TEST_F(MeshOverlay, OverlayClearsTheVectorLayerMark)
{
	Square(-0.3f, -0.3f, 0.6f, rgb_color {255, 0, 0, 255});
	graphics.SetVectorLayerMark(true);
	// The onion skin of another layer stops before the mark is touched.
	Overlay(9, nullptr);
	EXPECT_TRUE(graphics.VectorLayerMark());
	Overlay(5, layer);
	EXPECT_FALSE(graphics.VectorLayerMark());
}

// A square filled green under a live gradient from red at its centre to blue at its top edge.
class MeshOverlayLiveEffect : public MeshOverlay {
protected:
	void SetUp() override
	{
		MeshOverlay::SetUp();
		document.SetCurrentLayer(layer);
		shape = Square(-0.3f, -0.3f, 0.6f, rgb_color {0, 255, 0, 255});
		auto gradient = std::make_unique<SS_Gradient2>();
		gradient->RemoveAllStops();
		gradient->AddStop(0, 0.0f, rgb_color {255, 0, 0, 255});
		gradient->AddStop(0, 1.0f, rgb_color {0, 0, 255, 255});
		effect = gradient.get();
		shape->fMyStyle.SetFillEffect(std::move(gradient));
	}

	K_Shape* shape = nullptr;
	SS_Gradient2* effect = nullptr;
};

TEST_F(MeshOverlayLiveEffect, GradientPaintsOverTheShapeOnlyWhileTheViewRests)
{
	LayerViewStateScope state;
	const rgb_color white {255, 255, 255, 255};
	const rgb_color green {0, 255, 0, 255};
	struct Case {
		int32_t viewState;
		bool shapeEffects;
		const char* tool;
		bool gradient;
	};
	// Interaction hides the effect, except for the tools that pick what the render shows;
	// without the shape-effects flag only those tools show it.
	const Case cases[] = {
	    {0, true, "", true},
	    {1, true, "", false},
	    {2, true, "", false},
	    {1, true, "VD_Eyedropper", true},
	    {0, false, "", false},
	    {0, false, "VD_Eyedropper", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.viewState << " " << c.shapeEffects << " " << c.tool);
		KovoModelState& model = KovoModelState::Instance();
		model.displayQualityFlags = c.shapeEffects ? model.displayQualityFlags | LDQ_SHAPE_EFFECTS
		                                           : model.displayQualityFlags & ~uint32_t(LDQ_SHAPE_EFFECTS);
		// The view's pass, with the process-wide bits: the request stays with the pass.
		KovoModelState::DrawPass pass(model.displayQualityFlags);
		document.SetCurrentTool(c.tool);
		graphics.Clear(255, 255, 255, 255);
		int32_t viewState = c.viewState;
		layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
		EXPECT_EQ(pass.LiveContentDrawn(), c.gradient);
		const rgb_color low = At(VD_Vector2(0.0f, -0.2f));
		const rgb_color high = At(VD_Vector2(0.0f, 0.27f));
		if (c.gradient) {
			EXPECT_GT(low.r, 200);
			EXPECT_LT(low.g, 60);
			EXPECT_GT(high.b, 150);
			EXPECT_LT(high.r, 100);
		} else {
			ExpectColour(low, green);
			ExpectColour(high, green);
		}
		// Nothing spills past the shape into the room kept around it.
		ExpectColour(At(VD_Vector2(0.0f, 0.36f)), white);
		ExpectColour(At(VD_Vector2(-0.36f, 0.0f)), white);
	}
}

TEST_F(MeshOverlayLiveEffect, HighlightPassSkipsAShapeWithAVisibleEffect)
{
	LayerViewStateScope state;
	KovoModelState::Instance().displayQualityFlags |= LDQ_SHAPE_EFFECTS;
	int32_t viewState = 0;
	layer->DrawShapeForView(0, &document, graphics, *target.Buffer(), 1, true, &viewState, nullptr);
	EXPECT_TRUE(Untouched());
	// Hidden from the view, the effect no longer stands in the highlight's way.
	viewState = 1;
	layer->DrawShapeForView(0, &document, graphics, *target.Buffer(), 1, true, &viewState, nullptr);
	EXPECT_FALSE(Untouched());
}

TEST_F(MeshOverlayLiveEffect, TransparentGradientLeavesTheShapeSeeThrough)
{
	LayerViewStateScope state;
	KovoModelState::Instance().displayQualityFlags |= LDQ_SHAPE_EFFECTS;
	effect->RemoveAllStops();
	effect->AddStop(0, 0.0f, rgb_color {255, 0, 0, 0});
	effect->AddStop(0, 1.0f, rgb_color {255, 0, 0, 0});
	int32_t viewState = 0;
	// Without transparency allowed the shape's own colour shows under the clear gradient.
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(0.0f, -0.2f)), rgb_color {0, 255, 0, 255}, 2);
	effect->fThroughAlpha = true;
	graphics.Clear(255, 255, 255, 255);
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	ExpectColour(At(VD_Vector2(0.0f, -0.2f)), rgb_color {255, 255, 255, 255}, 2);
}

// Brush stamps along the outlines of a view drawn by the document renderer.
class MeshOverlayBrush : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_NE(mkdtemp(folder), nullptr);
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(renderer.AttachBuffer(target.Buffer()), 0);
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.ApplyViewTransform();
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->SetImmuneToCamera(true);
		document.SetCurrentLayer(layer);
		K_Mesh& mesh = *layer->Mesh();
		const int32_t curve = AddMeshPolygon(
		    mesh, {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}, true);
		shape = AddMeshShape(mesh, curve, false);
		shape->fMyStyle.fLineWidth = 0.06f;
		shape->fMyStyle.fLineCol.SetValue(0, rgb_color {0, 0, 255, 255});
		shape->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 255, 255}));
		shape->fMyStyle.fBrushJitter = 0.0f;
	}

	void TearDown() override
	{
		shape->fMyStyle.ForgetBrush();
		ClearLoadedBrushes();
		for (const std::string& file : files)
			std::remove(file.c_str());
		rmdir(folder);
	}

	void AddTip(const char* name, uint32_t pixel)
	{
		VD_BaseImage tip;
		ASSERT_EQ(tip.Allocate(16, 16, 32), 0);
		tip.Buffer()->EnsureRowBytes();
		for (int32_t y = 0; y < 16; y++) {
			for (int32_t x = 0; x < 16; x++)
				reinterpret_cast<uint32_t*>(tip.Buffer()->data + y * tip.Buffer()->rowBytes)[x]
				    = pixel;
		}
		const std::string path = std::string(folder) + "/" + name;
		ASSERT_EQ(SaveImageFile(path.c_str(), &tip), 0);
		files.push_back(path);
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(path.c_str()));
		AddLoadedBrush(std::move(brush));
	}

	// White round tips, stacked in a strip, whose alpha falls off from their centres to nothing
	// at their rims.
	void AddSoftTip(const char* name, int32_t tiles)
	{
		constexpr int32_t kTip = 32;
		VD_BaseImage tip;
		ASSERT_EQ(tip.Allocate(kTip, kTip * tiles, 32), 0);
		tip.Buffer()->EnsureRowBytes();
		for (int32_t y = 0; y < kTip * tiles; y++) {
			auto* row
			    = reinterpret_cast<uint32_t*>(tip.Buffer()->data + y * tip.Buffer()->rowBytes);
			for (int32_t x = 0; x < kTip; x++) {
				const float dx = float(x) + 0.5f - kTip / 2.0f;
				const float dy = float(y % kTip) + 0.5f - kTip / 2.0f;
				const float r = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / (kTip / 2.0f));
				row[x] = uint32_t(std::lround(255.0f * (1.0f - r))) << 24 | 0xFFFFFFu;
			}
		}
		const std::string path = std::string(folder) + "/" + name;
		ASSERT_EQ(SaveImageFile(path.c_str(), &tip), 0);
		files.push_back(path);
		auto brush = std::make_unique<Brush>();
		ASSERT_TRUE(brush->Load(path.c_str()));
		AddLoadedBrush(std::move(brush));
	}

	// The pixel on the square's left edge after a view drawing in the mode.
	rgb_color EdgeAfterDrawing(int32_t mode)
	{
		renderer.Clear(255, 255, 255, 255);
		int32_t viewState = 0;
		layer->DrawShapesForView(&document, renderer, *target.Buffer(), mode, viewState, nullptr);
		renderer.Push();
		layer->ApplyParentTransforms(0, renderer);
		VD_Point pixel;
		EXPECT_TRUE(renderer.WorldToScreen(VD_Vector2(-0.3f, 0.0f), pixel));
		renderer.Pop();
		return LayerViewPixel(target, pixel.x, pixel.y);
	}

	static constexpr int32_t kSize = 96;
	char folder[40] = "/tmp/kovo_viewbrush_XXXXXX";
	std::vector<std::string> files;
	KovoDoc document;
	VD_BaseImage target;
	XGraphics renderer;
	MeshLayer* layer = nullptr;
	K_Shape* shape = nullptr;
};

TEST_F(MeshOverlayBrush, OutlinesAreStampedWhereBrushesShow)
{
	LayerViewStateScope state;
	AddTip("view_clear.png", 0u);
	AddTip("view_solid.png", 0xFFFFFFFFu);
	const rgb_color white {255, 255, 255, 255};
	const rgb_color blue {0, 0, 255, 255};
	struct Case {
		const char* brush;
		bool brushesFlag;
		bool selected;
		int32_t mode;
		rgb_color edge;
	};
	// A clear tip stamps nothing where the brush is used and leaves the plain stroke where it
	// is not; a white tip takes the line colour.
	const Case cases[] = {
	    {"view_clear.png", true, false, 3, white},
	    {"view_solid.png", true, false, 3, blue},
	    {"view_clear.png", false, false, 3, blue},
	    {"view_clear.png", false, true, 1, white},
	    {"view_clear.png", false, true, 3, blue},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.brush << " " << c.brushesFlag << " " << c.mode);
		KovoModelState& model = KovoModelState::Instance();
		model.displayQualityFlags = c.brushesFlag ? model.displayQualityFlags | LDQ_BRUSHES
		                                          : model.displayQualityFlags & ~uint32_t(LDQ_BRUSHES);
		shape->fMyStyle.ForgetBrush();
		shape->fMyStyle.fBrushName = c.brush;
		shape->fSelected = c.selected;
		ExpectColour(EdgeAfterDrawing(c.mode), c.edge, 8);
	}
}

// The style's brush texture and the texture cache go while the context is still current.
class ViewBrushTextureScope {
public:
	explicit ViewBrushTextureScope(K_Style& style)
	    : fStyle(style)
	{
	}
	~ViewBrushTextureScope()
	{
		fStyle.ForgetBrush();
		FreeGLTextureCache();
	}
	ViewBrushTextureScope(const ViewBrushTextureScope&) = delete;
	ViewBrushTextureScope& operator=(const ViewBrushTextureScope&) = delete;

private:
	K_Style& fStyle;
};

// An OpenGL view stamps a brushed outline with the brush's texture: the same stamps as the
// software view, up to the filtering of the texture and the rasterisers' edge rules; with
// brushes hidden it strokes the outline plainly.
TEST_F(MeshOverlayBrush, OpenGLViewStampsOutlinesAsTheSoftwareViewDoes)
{
	LayerViewStateScope state;
	GLTestContext context(kSize, kSize);
	ASSERT_TRUE(context.IsValid()) << "no off-screen OpenGL context";
	GLPixelScale = 1;
	GLSetUpViewFrame(kSize, kSize);
	ViewBrushTextureScope textures(shape->fMyStyle);
	AddTip("view_clear_gl.png", 0u);
	AddSoftTip("view_soft_gl.png", 1);
	AddSoftTip("view_strip_gl.png", 4);
	shape->fMyStyle.fLineWidth = 0.3f;
	shape->fMyStyle.fBrushRandomize = false;

	VD_BaseImage glTarget;
	ASSERT_EQ(glTarget.Allocate(kSize, kSize, 32), 0);
	XGraphics gl(glTarget.Buffer());
	gl.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	gl.ApplyViewTransform();
	gl.SetOpenGL(true);
	gl.UseTessellator(true);
	gl.BeginDraw();
	auto drawBoth = [&] {
		(void)EdgeAfterDrawing(3);
		gl.Clear(255, 255, 255, 255);
		int32_t viewState = 0;
		layer->DrawShapesForView(&document, gl, *glTarget.Buffer(), 3, viewState, nullptr);
		EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
	};
	// The largest difference of a colour channel between a pixel of one view and the closest
	// pixel of the other within one pixel of it, both ways (the software spans take the nearest
	// texel and place it up to a pixel from where OpenGL filters); and the pixels the outline
	// changed in software.
	auto compare = [&](int32_t& changed) {
		const auto soft = [&](int32_t x, int32_t y, int32_t shift) {
			const rgb_color c = LayerViewPixel(target, x, y);
			return int32_t(shift == 16 ? c.r : (shift == 8 ? c.g : c.b));
		};
		const auto viewGL = [&](int32_t x, int32_t y, int32_t shift) {
			return int32_t((context.Pixel(x, y) >> shift) & 0xFF);
		};
		int32_t largest = 0;
		changed = 0;
		for (int32_t y = 0; y < kSize; y++) {
			for (int32_t x = 0; x < kSize; x++) {
				const rgb_color c = LayerViewPixel(target, x, y);
				if (c.r != 255 || c.g != 255 || c.b != 255)
					changed++;
				for (int32_t shift : {0, 8, 16}) {
					int32_t softToGL = 255;
					int32_t glToSoft = 255;
					for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, kSize - 1); ny++) {
						for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, kSize - 1);
						     nx++) {
							softToGL = std::min(
							    softToGL, std::abs(soft(x, y, shift) - viewGL(nx, ny, shift)));
							glToSoft = std::min(
							    glToSoft, std::abs(viewGL(x, y, shift) - soft(nx, ny, shift)));
						}
					}
					largest = std::max({largest, softToGL, glToSoft});
				}
			}
		}
		return largest;
	};

	KovoModelState& model = KovoModelState::Instance();
	model.displayQualityFlags |= LDQ_BRUSHES;
	int32_t changed = 0;
	// One tip, and a strip of four whose stamps must each take one tile.
	for (const char* brush : {"view_soft_gl.png", "view_strip_gl.png"}) {
		SCOPED_TRACE(brush);
		shape->fMyStyle.ForgetBrush();
		shape->fMyStyle.fBrushName = brush;
		drawBoth();
		ASSERT_NE(shape->fMyStyle.BrushTexture(), nullptr);
		EXPECT_LE(compare(changed), 20);
		EXPECT_GT(changed, 400);
	}

	// A clear tip stamps nothing in either view.
	shape->fMyStyle.ForgetBrush();
	shape->fMyStyle.fBrushName = "view_clear_gl.png";
	drawBoth();
	EXPECT_EQ(compare(changed), 0);
	EXPECT_EQ(changed, 0);

	// Brushes hidden: both views stroke the outline in the line colour.
	model.displayQualityFlags &= ~uint32_t(LDQ_BRUSHES);
	drawBoth();
	(void)compare(changed);
	EXPECT_GT(changed, 400);
	VD_Point edge;
	gl.Push();
	layer->ApplyParentTransforms(0, gl);
	EXPECT_TRUE(gl.WorldToScreen(VD_Vector2(-0.3f, 0.0f), edge));
	gl.Pop();
	EXPECT_EQ(context.Pixel(edge.x, edge.y) & 0xFFFFFFu, 0x0000FFu);
}

// An OpenGL view fills a shape from the mesh's stored triangles while they are up to date,
// which here still hold the square before its corner moved.
TEST(MeshOverlayOpenGL, FillsFromTheStoredTriangulation)
{
	constexpr int32_t kGLSize = 64;
	GLTestContext context(kGLSize, kGLSize);
	ASSERT_TRUE(context.IsValid()) << "no off-screen OpenGL context";
	GLPixelScale = 1;
	GLSetUpViewFrame(kGLSize, kGLSize);
	LayerViewStateScope state;

	KovoDoc document;
	document.SetDimensions(kGLSize, kGLSize);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	document.AddLayer(std::move(owned));
	layer->SetImmuneToCamera(true);
	K_Mesh& mesh = *layer->Mesh();
	mesh.fContinuousTriangulation = true;
	const int32_t curve = AddMeshPolygon(
	    mesh, {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}, true);
	SetShapeColours(*AddMeshShape(mesh, curve, true), rgb_color {255, 0, 0, 255});

	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kGLSize, kGLSize, 32), 0);
	XGraphics renderer(target.Buffer());
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.ApplyViewTransform();
	renderer.SetOpenGL(true);
	renderer.UseTessellator(true);
	renderer.BeginDraw();
	auto drawAndProbe = [&](const VD_Vector2& world) {
		renderer.Clear(255, 255, 255, 255);
		int32_t viewState = 0;
		layer->DrawShapesForView(&document, renderer, *target.Buffer(), 3, viewState, nullptr);
		renderer.Push();
		layer->ApplyParentTransforms(0, renderer);
		VD_Point pixel;
		EXPECT_TRUE(renderer.WorldToScreen(world, pixel));
		renderer.Pop();
		return context.Pixel(pixel.x, pixel.y) & 0xFFFFFFu;
	};

	mesh.Triangulate();
	ASSERT_NE(mesh.ShapeTriangles(0), nullptr);
	// The corner moves without the mesh hearing of it: the stored triangles still cover the
	// old corner and not the new one.
	mesh.Point(2)->fPos = VD_Vector2(0.1f, 0.1f);
	EXPECT_EQ(drawAndProbe(VD_Vector2(0.25f, 0.25f)), 0xFF0000u);
	// Without stored triangles the renderer builds the fill from the moved outline.
	mesh.fContinuousTriangulation = false;
	mesh.Triangulate();
	EXPECT_EQ(mesh.ShapeTriangles(0), nullptr);
	EXPECT_EQ(drawAndProbe(VD_Vector2(0.25f, 0.25f)), 0xFFFFFFu);
	EXPECT_EQ(drawAndProbe(VD_Vector2(-0.2f, -0.2f)), 0xFF0000u);
	FreeGLTextureCache();
}

} // namespace

TEST_F(MeshOverlay, PointColoursShowOverTheFillWithEffectsOn)
{
	LayerViewStateScope state;
	KovoModelState::Instance().displayQualityFlags |= LDQ_SHAPE_EFFECTS;
	K_Shape* shape = Square(-0.3f, -0.3f, 0.6f, rgb_color {0, 255, 0, 255});
	const rgb_color colours[4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255},
	    {0, 0, 255, 255}};
	for (int32_t i = 0; i < 4; i++) {
		K_Point* point = layer->Mesh()->Point(i);
		point->fColored = true;
		point->fColor.SetValue(0, colours[i]);
		point->fColor.SetCurValue(AnimColor::FromRGB(colours[i]));
		point->fColorStrength.SetValue(0, 1.0f);
		point->fColorStrength.SetCurValue(1.0f);
	}
	ASSERT_TRUE(shape->HasPointColors());
	int32_t viewState = 0;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	// Points 0 and 1 lie at the bottom, 2 and 3 at the top; the green fill does not show.
	ExpectColour(At(VD_Vector2(-0.27f, -0.27f)), rgb_color {255, 0, 0, 255}, 16);
	ExpectColour(At(VD_Vector2(0.27f, 0.27f)), rgb_color {0, 0, 255, 255}, 16);
	// Outside the shape the view stays white.
	ExpectColour(At(VD_Vector2(0.4f, 0.4f)), rgb_color {255, 255, 255, 255});
}

TEST_F(MeshOverlay, PointColoursShowAlongALineWithoutFill)
{
	LayerViewStateScope state;
	KovoModelState::Instance().displayQualityFlags |= LDQ_SHAPE_EFFECTS;
	K_Mesh& mesh = *layer->Mesh();
	const int32_t curve = AddMeshPolygon(mesh, {{-0.4f, 0.0f}, {0.0f, 0.0f}, {0.4f, 0.0f}}, false);
	K_Shape* line = AddMeshShape(mesh, curve, false);
	line->fMyStyle.fLineWidth = 0.08f;
	line->fMyStyle.fLineCol.SetValue(0, rgb_color {0, 255, 0, 255});
	line->fMyStyle.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 255, 0, 255}));
	const rgb_color colours[3] = {{255, 0, 0, 255}, {128, 0, 128, 255}, {0, 0, 255, 255}};
	for (int32_t i = 0; i < 3; i++) {
		K_Point* point = mesh.Point(i);
		point->fColored = true;
		point->fColor.SetValue(0, colours[i]);
		point->fColor.SetCurValue(AnimColor::FromRGB(colours[i]));
		point->fColorStrength.SetValue(0, 1.0f);
		point->fColorStrength.SetCurValue(1.0f);
	}
	ASSERT_FALSE(line->fHasFill);
	ASSERT_TRUE(line->HasPointColors());
	int32_t viewState = 0;
	layer->DrawShapesForView(&document, graphics, *target.Buffer(), 3, viewState, nullptr);
	// Red near the first point, blue near the last; the green line colour does not show.
	ExpectColour(At(VD_Vector2(-0.37f, 0.0f)), rgb_color {255, 0, 0, 255}, 40);
	ExpectColour(At(VD_Vector2(0.37f, 0.0f)), rgb_color {0, 0, 255, 255}, 40);
	// Away from the line the view stays white.
	ExpectColour(At(VD_Vector2(0.0f, 0.3f)), rgb_color {255, 255, 255, 255});
}
