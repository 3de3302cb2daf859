// The font and mesh previews scripts put into their dialogs, drawn in a headless window.
#include "scripting/vd_fontpreview.h"
#include "scripting/vd_meshpreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "scripting_test_util.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class PreviewTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		bed = std::make_unique<ScriptingTestBed>();
	}
	void TearDown() override
	{
		bed.reset();
		WidgetFixture::TearDown();
	}
	void Ok(const std::string& text) { EXPECT_EQ(bed->Run(text.c_str()), "") << text; }
	template <class T> T* Global(const char* name, const char* type)
	{
		VD_ScriptLock lock;
		lua_State* L = bed->manager->State();
		lua_getglobal(L, name);
		void* object = vdlua::ToObjectOf(L, -1, vdlua::FindType(type));
		lua_pop(L, 1);
		return static_cast<T*>(object);
	}

	std::unique_ptr<ScriptingTestBed> bed;
};

TEST(FontPreviewGround, TheGroundContrastsWithTheTextColour)
{
	struct Case {
		rgb_color text;
		rgb_color ground;
	};
	const rgb_color white {255, 255, 255, 255};
	const rgb_color black {0, 0, 0, 255};
	const Case cases[] = {{{255, 255, 255, 255}, black}, {{128, 128, 128, 255}, black},
	    {{255, 0, 0, 255}, black}, {{0, 0, 128, 255}, white}, {{100, 100, 100, 255}, white}};
	for (const Case& c : cases) {
		SCOPED_TRACE(Describe(c.text));
		EXPECT_TRUE(NearColor(VD_FontPreview::GroundFor(c.text), c.ground, 0));
	}
	EXPECT_EQ(VD_FontPreview::FontSizeFor(40), 20);
	EXPECT_EQ(VD_FontPreview::FontSizeFor(20), 10);
}

TEST_F(PreviewTest, AFontPreviewDrawsItsTextAtHalfItsHeight)
{
	const std::string face = DejaVuSansFace();
	ASSERT_FALSE(face.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
	KovoModelState::Instance().newShapeProperties = nullptr;
	KovoModelState::Instance().fillCol = rgb_color {0, 0, 0, 255};
	Ok("preview = KOVO.FontPreview(200, 40)");
	auto* preview = Global<VD_FontPreview>("preview", "VD_FontPreview");
	ASSERT_NE(preview, nullptr);
	EXPECT_STREQ(preview->PreviewText(), "");
	EXPECT_STREQ(preview->FontName(), "");
	EXPECT_EQ(preview->Width(), 200);
	EXPECT_EQ(preview->Height(), 40);
	Add(preview, 10, 10);
	Ok("preview:SetPreviewText('H') preview:SetFontName('" + face + "') preview:Refresh()");
	// Black text on white; the frame in the outline colour.
	EXPECT_TRUE(NearColor(PixelAt(12, 12), rgb_color {255, 255, 255, 255}, 0));
	EXPECT_TRUE(NearColor(PixelAt(10, 30), VD_ThemeColors::WidgetOutline, 0));
	const VD_Rect ink = InkBounds(VD_Rect(12, 12, 207, 47));
	// A capital of a 20-pixel DejaVu Sans is about 15 pixels high, centred.
	EXPECT_GE(ink.Height(), 13) << SavePng("fontpreview");
	EXPECT_LE(ink.Height(), 17);
	EXPECT_NEAR((ink.left + ink.right) / 2, 110, 2);
	EXPECT_NEAR((ink.top + ink.bottom) / 2, 30, 2);
}

TEST_F(PreviewTest, AFontPreviewWithoutAnInstalledFontShowsOnlyItsGroundAndFrame)
{
	KovoModelState::Instance().newShapeProperties = nullptr;
	KovoModelState::Instance().fillCol = rgb_color {255, 255, 255, 255};
	auto* preview = Add(new VD_FontPreview(120, 30), 20, 20);
	preview->SetPreviewText("Hello");
	for (const char* name : {"", "No Such Font Anywhere"}) {
		SCOPED_TRACE(name);
		preview->SetFontName(name);
		preview->UpdateScreen();
		// White text gets a black ground, with nothing on it.
		EXPECT_TRUE(NearColor(PixelAt(21, 21), rgb_color {0, 0, 0, 255}, 0));
		const VD_Rect ink = InkBounds(VD_Rect(21, 21, 138, 48));
		EXPECT_LT(ink.right, ink.left);
	}
}

// A mesh of one open curve of three points.
void ThreePointCurve(K_Mesh& mesh)
{
	mesh.AddPoint(VD_Vector2(-0.5f, 0.0f), -1, 0);
	mesh.AddPoint(VD_Vector2(0.0f, 0.5f), 0, 0);
	mesh.AddPoint(VD_Vector2(0.5f, 0.0f), 1, 0);
}

TEST_F(PreviewTest, MeshPreviewShapesFollowTheSelectedEdges)
{
	Ok("preview = KOVO.MeshPreview(100, 80) mesh = preview:Mesh()");
	auto* preview = Global<VD_MeshPreview>("preview", "VD_MeshPreview");
	ASSERT_NE(preview, nullptr);
	K_Mesh& mesh = *preview->Mesh();
	ThreePointCurve(mesh);
	ASSERT_EQ(mesh.CountCurves(), 1);
	mesh.SelectNone();
	mesh.Point(0)->fSelected = true;
	mesh.Point(1)->fSelected = true;
	Ok("filled = preview:CreateShape(true) outline = preview:CreateShape()");
	EXPECT_EQ(bed->Global("filled"), "false");
	EXPECT_EQ(bed->Global("outline"), "true");
	ASSERT_EQ(mesh.CountShapes(), 1);
	EXPECT_FALSE(mesh.Shape(0)->fHasFill);
	EXPECT_TRUE(mesh.Shape(0)->fHasOutline);

	// Edges identical to a filled shape select it and add nothing.
	int32_t curve = -1, segment = -1;
	mesh.Shape(0)->GetEdge(0, curve, segment);
	auto same = std::make_unique<K_Shape>(0);
	same->AddEdge(curve, segment, K_Shape::kEdgeOpenEnd);
	same->fHasFill = true;
	mesh.AddShape(std::move(same));
	Ok("again = preview:CreateShape()");
	EXPECT_EQ(bed->Global("again"), "true");
	EXPECT_EQ(mesh.CountShapes(), 2);
	EXPECT_TRUE(mesh.Shape(1)->fSelected);
	EXPECT_FALSE(mesh.Shape(0)->fSelected);
}

TEST_F(PreviewTest, AutoZoomFitsOnlyOnceThePreviewDrew)
{
	auto* preview = Add(new VD_MeshPreview(100, 80), 0, 0);
	float x = 0.0f, y = 0.0f, zoom = 0.0f;
	preview->RendererView(x, y, zoom);
	const float startZoom = zoom;
	preview->AutoZoom();
	preview->RendererView(x, y, zoom);
	EXPECT_EQ(zoom, startZoom);
	// Drawing keeps the program-wide quality flags as they were.
	KovoModelState::Instance().displayQualityFlags = 0xFFE;
	DrawAll();
	EXPECT_EQ(KovoModelState::Instance().displayQualityFlags, 0xFFEu);
	preview->AutoZoom();
	preview->RendererView(x, y, zoom);
	EXPECT_FLOAT_EQ(zoom, 0.9f);
	EXPECT_FLOAT_EQ(x, 0.0f);
	EXPECT_FLOAT_EQ(y, 0.0f);

	ThreePointCurve(*preview->Mesh());
	preview->AutoZoom();
	preview->RendererView(x, y, zoom);
	// Points from -0.5 to 0.5 across and 0 to 0.5 up: centred, the width fitted.
	EXPECT_NEAR(x, 0.0f, 1e-6f);
	EXPECT_NEAR(y, -0.25f, 1e-6f);
	EXPECT_NEAR(zoom, 0.9f * (100.0f / 80.0f) / 0.5f, 1e-4f);
}

TEST_F(PreviewTest, AFilledSquareShowsInThePreview)
{
	auto* preview = Add(new VD_MeshPreview(100, 80), 0, 0);
	K_Mesh& mesh = *preview->Mesh();
	{
		ShapeBuilder builder(&mesh, 0, 1.0f);
		builder.MoveTo(VD_Vector2(-0.5f, -0.5f));
		builder.LineTo(VD_Vector2(0.5f, -0.5f), false);
		builder.LineTo(VD_Vector2(0.5f, 0.5f), false);
		builder.LineTo(VD_Vector2(-0.5f, 0.5f), false);
		(void)builder.CloseContour(-1.0f);
	}
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		mesh.Point(i)->fSelected = true;
	KovoModelState::Instance().newShapeProperties = nullptr;
	ASSERT_TRUE(preview->CreateShape(true));
	mesh.Shape(mesh.CountShapes() - 1)->fMyStyle.fFillCol.SetValue(0, rgb_color {200, 0, 0, 255});
	DrawAll();
	preview->AutoZoom();
	preview->UpdateScreen();
	EXPECT_TRUE(NearColor(PixelAt(50, 40), rgb_color {200, 0, 0, 255}, 8))
	    << SavePng("meshpreview");
	EXPECT_TRUE(NearColor(PixelAt(3, 3), KovoModelState::Instance().viewBackColor, 0));
	EXPECT_TRUE(NearColor(PixelAt(0, 40), VD_ThemeColors::WidgetOutline, 0));
}

TEST_F(PreviewTest, PreviewsNeverPlacedAreFreedWhenTheEngineCloses)
{
	auto* placed = Add(new VD_MeshPreview(60, 40), 0, 0);
	Ok("left = KOVO.MeshPreview(60, 40) leftMesh = left:Mesh()");
	// Another engine closing frees every preview that no dialog took.
	(void)std::make_unique<ScriptManager>();
	EXPECT_NE(bed->Run("left:Mesh()"), "");
	EXPECT_NE(placed->Mesh(), nullptr);
}

} // namespace
