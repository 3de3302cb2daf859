#include "lib_kovo/text/textlayer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_pointgroup.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render_test_support.h"
#include "lib_kovo/text_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

struct TextLayerExtent {
	float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
	float Width() const { return maxX - minX; }
	float Height() const { return maxY - minY; }
	float CentreX() const { return (maxX + minX) * 0.5f; }
	float CentreY() const { return (maxY + minY) * 0.5f; }
};

TextLayerExtent TextLayerPointExtent(const K_Mesh& mesh, int32_t from = 0, int32_t to = -1)
{
	TextLayerExtent e;
	if (to < 0)
		to = mesh.CountPoints();
	for (int32_t i = from; i < to; i++) {
		const VD_Vector2 p = mesh.Point(i)->fPos;
		e.minX = std::min(e.minX, p.x);
		e.maxX = std::max(e.maxX, p.x);
		e.minY = std::min(e.minY, p.y);
		e.maxY = std::max(e.maxY, p.y);
	}
	return e;
}

// A 640 x 360 document and insertion settings in DejaVu Sans; the process-wide settings are put
// back afterwards.
class TextLayerBuild : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = TextTestDejaVuFace();
		ASSERT_FALSE(fFace.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
		fSaved = KovoModelState::Instance().insertText;
		fSavedUserFolder = KovoModelState::Instance().editableFilesDir;
		document.SetDimensions(640, 360);
		InsertTextParams& current = KovoModelState::Instance().insertText;
		current = InsertTextParams();
		current.FontName.Set(fFace.c_str());
		current.Text.Set("Hg");
		current.Fill = true;
		current.FillCol = {0, 0, 255, 255};
		current.LineCol = {255, 0, 0, 255};
		current.LineWidth = 0.01f;
	}

	void TearDown() override
	{
		KovoModelState::Instance().insertText = fSaved;
		KovoModelState::Instance().editableFilesDir = fSavedUserFolder;
	}

	// A new text layer of the current settings with the changes, in the document.
	TextLayer* Add(const char* text, int32_t textSize = 0)
	{
		auto owned = std::make_unique<TextLayer>();
		InsertTextParams params = owned->GetTextSettings();
		params.Text.Set(text);
		params.TextSize = textSize;
		owned->SetTextParams(&params);
		TextLayer* layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->BuildTextMesh();
		return layer;
	}

	std::string fFace;
	InsertTextParams fSaved;
	VD_Path fSavedUserFolder;
	KovoDoc document;
};

TEST_F(TextLayerBuild, GlyphsAreCentredOnTheOrigin)
{
	TextLayer* layer = Add("Hg\nxyz");
	const K_Mesh& mesh = *layer->TextMesh();
	ASSERT_GT(mesh.CountShapes(), 0);
	const TextLayerExtent e = TextLayerPointExtent(mesh);
	EXPECT_NEAR(e.CentreX(), 0.0f, 1e-4f);
	EXPECT_NEAR(e.CentreY(), 0.0f, 1e-4f);
	// The frame-0 values follow, so the next frame update keeps the centring.
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		const VD_Vector2 value = mesh.Point(i)->fAnimPos.GetValue(0);
		EXPECT_NEAR(value.x, mesh.Point(i)->fPos.x, 1e-6f);
		EXPECT_NEAR(value.y, mesh.Point(i)->fPos.y, 1e-6f);
	}
	for (int32_t s = 0; s < mesh.CountShapes(); s++) {
		const K_Style& style = mesh.Shape(s)->fMyStyle;
		EXPECT_FLOAT_EQ(style.fFillCol.GetValue(0).b, 1.0f);
		EXPECT_FLOAT_EQ(style.fLineCol.GetValue(0).r, 1.0f);
		EXPECT_FLOAT_EQ(style.fLineWidth, 0.01f);
	}
}

TEST_F(TextLayerBuild, TextSizeZeroIsHundredAndTwoHundredDoubles)
{
	const float standard = TextLayerPointExtent(*Add("Hg", 100)->TextMesh()).Width();
	const float zero = TextLayerPointExtent(*Add("Hg", 0)->TextMesh()).Width();
	const float doubled = TextLayerPointExtent(*Add("Hg", 200)->TextMesh()).Width();
	ASSERT_GT(standard, 0.0f);
	EXPECT_NEAR(zero, standard, standard * 1e-4f);
	EXPECT_NEAR(doubled, 2.0f * standard, standard * 1e-3f);
}

TEST_F(TextLayerBuild, NameFollowsTheText)
{
	struct Case {
		const char* text;
		const char* name;
	} cases[] = {
	    {"Say \"hi\"\nnow", "Say hi now"},
	    {"", "(Text Layer)"},
	    {"\"\"", "(Text Layer)"},
	    {"Plain", "Plain"},
	};
	for (const Case& c : cases) {
		TextLayer* layer = Add(c.text);
		EXPECT_STREQ(layer->Name(), c.name) << c.text;
	}
	TextLayer* empty = Add("");
	EXPECT_EQ(empty->TextMesh()->CountPoints(), 0);
	EXPECT_EQ(empty->CountDrawPasses(), 0);
}

TEST_F(TextLayerBuild, SceneExportKinds)
{
	TextLayer* layer = Add("Hg");
	EXPECT_FALSE(layer->SupportsExportPass(2));
	EXPECT_FALSE(layer->SupportsExportPass(4));
	EXPECT_TRUE(layer->SupportsExportPass(6));
	EXPECT_TRUE(layer->SupportsExportPass(7));
	EXPECT_FALSE(layer->SupportsExportPass(1));
}

TEST_F(TextLayerBuild, ShapesAreKeptUntilTheSettingsChange)
{
	TextLayer* layer = Add("Hg");
	K_Mesh& mesh = *layer->TextMesh();
	const int32_t shapes = mesh.CountShapes();
	ASSERT_GT(shapes, 0);
	mesh.Point(0)->fPos = VD_Vector2(5.0f, 5.0f);
	layer->BuildTextMesh();
	EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 5.0f);

	// A copy keeps the built shapes and needs no layout.
	std::unique_ptr<KovoLayer> copy = layer->Clone();
	auto* text = static_cast<TextLayer*>(copy.get());
	EXPECT_EQ(text->TextMesh()->CountShapes(), shapes);
	EXPECT_EQ(text->TextMeshLayer()->OwnerLayer(), text);

	InsertTextParams params = layer->GetTextSettings();
	params.Text.Set("HgHg");
	layer->SetTextParams(&params);
	EXPECT_EQ(mesh.CountPoints(), 0);
	EXPECT_EQ(layer->CountDrawPasses(), 2 * shapes);
	EXPECT_LT(mesh.Point(0)->fPos.x, 1.0f);
}

TEST_F(TextLayerBuild, NewSettingsDropTheInnerLayersPictureOfTheOldText)
{
	TextLayer* layer = Add("Hg");
	MeshLayer* inner = layer->TextMeshLayer();
	inner->SetImmuneToCamera(true);
	ASSERT_EQ(inner->RenderToCachedImage(0, 64, 64, false), 0);
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(64, 64, 32), 0);
	XGraphics renderer;
	ASSERT_EQ(renderer.AttachBuffer(target.Buffer()), 0);
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.BeginDraw();
	inner->DrawCachedImage(&document, renderer, *target.Buffer(), 0, nullptr, nullptr);
	ASSERT_FALSE(target.Buffer()->IsTransparent());

	VD_BaseImage again;
	ASSERT_EQ(again.Allocate(64, 64, 32), 0);
	ASSERT_TRUE(again.Buffer()->IsTransparent());
	ASSERT_EQ(renderer.AttachBuffer(again.Buffer()), 0);
	renderer.BeginDraw();
	InsertTextParams params = layer->GetTextSettings();
	params.Text.Set("Xy");
	layer->SetTextParams(&params);
	inner->DrawCachedImage(&document, renderer, *again.Buffer(), 0, nullptr, nullptr);
	EXPECT_TRUE(again.Buffer()->IsTransparent());
}

TEST_F(TextLayerBuild, AnUndoneTextChangeDrawsNoPictureOfTheUndoneText)
{
	TextLayer* layer = Add("Hg");
	document.SetCurrentLayer(layer);
	document.PrepUndo(nullptr, layer, false);
	InsertTextParams params = layer->GetTextSettings();
	params.Text.Set("Xy");
	layer->SetTextParams(&params);
	layer->BuildTextMesh();
	MeshLayer* inner = layer->TextMeshLayer();
	inner->SetImmuneToCamera(true);
	ASSERT_EQ(inner->RenderToCachedImage(0, 64, 64, false), 0);

	document.Undo();
	auto* now = static_cast<TextLayer*>(document.Layer(0));
	ASSERT_STREQ(now->GetTextSettings().Text.Buffer(), "Hg");
	// The picture cached for "Xy" is gone: nothing is drawn from it.
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(64, 64, 32), 0);
	XGraphics renderer;
	ASSERT_EQ(renderer.AttachBuffer(target.Buffer()), 0);
	renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	renderer.BeginDraw();
	now->TextMeshLayer()->DrawCachedImage(&document, renderer, *target.Buffer(), 0, nullptr, nullptr);
	EXPECT_TRUE(target.Buffer()->IsTransparent());
}

TEST_F(TextLayerBuild, NewLayerTakesTheCurrentSettingsOnce)
{
	TextLayer* layer = Add("Hg");
	KovoModelState::Instance().insertText.Text.Set("Changed");
	EXPECT_STREQ(layer->GetTextSettings().Text.Buffer(), "Hg");
	TextLayer fresh;
	EXPECT_STREQ(fresh.GetTextSettings().Text.Buffer(), "Changed");
	// Without a document nothing is built.
	fresh.BuildTextMesh();
	EXPECT_EQ(fresh.TextMesh()->CountPoints(), 0);
}

TEST_F(TextLayerBuild, TreeNodesFontsAndVectorCopy)
{
	TextLayer* layer = Add("Hg");
	std::vector<std::unique_ptr<VD_Message>> tree;
	layer->AddToLayerTree(tree);
	ASSERT_GE(tree.size(), 2u);
	VD_String value;
	ASSERT_TRUE(tree.front()->FindString("LayerType", value));
	EXPECT_STREQ(value.Buffer(), "11");
	ASSERT_TRUE(tree.back()->FindString("NodeType", value));
	EXPECT_STREQ(value.Buffer(), "LEnd");
	ASSERT_TRUE(tree.back()->FindString("BranchName", value));
	EXPECT_STREQ(value.Buffer(), "Hg");

	VD_StringList fonts;
	layer->ListFontNames(fonts);
	layer->ListFontNames(fonts);
	ASSERT_EQ(fonts.Count(), 1);

	std::unique_ptr<MeshLayer> vector = layer->CopyAsVectorLayer();
	EXPECT_STREQ(vector->Name(), "Hg");
	EXPECT_EQ(vector->Mesh()->CountShapes(), layer->TextMesh()->CountShapes());
	EXPECT_EQ(vector->OwnerLayer(), nullptr);
}

TEST_F(TextLayerBuild, BalloonIsFittedAndEverythingCentred)
{
	TempFolder folder;
	ASSERT_TRUE(folder.IsValid());
	std::filesystem::create_directories(folder.Path("Word Balloons"));
	// The region lies off the balloon's centre, so centring must move the whole.
	ASSERT_TRUE(TextTestWriteBalloon(folder.Path("Word Balloons/Box.kovo"), 1,
	    {{-1.0f, -1.0f}, {3.0f, -1.0f}, {3.0f, 1.0f}, {-1.0f, 1.0f}},
	    {{-0.5f, -0.5f}, {0.5f, 0.5f}}));
	KovoModelState::Instance().editableFilesDir.Set(folder.Path("").c_str());
	KovoModelState::Instance().insertText.BalloonStyle.Set("Box");
	KovoModelState::Instance().insertText.BalloonSize = 100;
	TextLayer* layer = Add("Hg");
	const K_Mesh& mesh = *layer->TextMesh();
	ASSERT_GT(mesh.CountPoints(), 4);
	EXPECT_EQ(mesh.CountGroups(), 0);
	const TextLayerExtent all = TextLayerPointExtent(mesh);
	EXPECT_NEAR(all.CentreX(), 0.0f, 1e-4f);
	EXPECT_NEAR(all.CentreY(), 0.0f, 1e-4f);
	// The balloon's first four points were made to span the text's height in y.
	const TextLayerExtent text = TextLayerPointExtent(mesh, 4);
	const TextLayerExtent balloon = TextLayerPointExtent(mesh, 0, 4);
	EXPECT_NEAR(balloon.Height(), 2.0f * text.Height(), text.Height() * 1e-3f);
}

} // namespace
