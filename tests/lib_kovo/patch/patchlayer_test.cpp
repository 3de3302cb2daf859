#include "lib_kovo/patch/patchlayer.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render_test_layer.h"
#include "lib_kovo/text_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

// Three vector layers and a patch at the top level of a document.
class PatchLinks : public testing::Test {
protected:
	void SetUp() override
	{
		for (const char* name : {"Body", "Leg", "Arm"}) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(name);
			vectors.push_back(layer.get());
			document.AddLayer(std::move(layer));
		}
		auto owned = std::make_unique<PatchLayer>();
		patch = owned.get();
		document.AddLayer(std::move(owned));
	}

	KovoDoc document;
	std::vector<MeshLayer*> vectors;
	PatchLayer* patch = nullptr;
};

TEST_F(PatchLinks, TargetIsWrittenByPlaceAndUuidAndFoundByUuid)
{
	patch->SetTargetLayer(vectors[2]);
	EXPECT_STREQ(patch->Name(), "Arm-Patch");
	const std::string json = JsonOf(*patch);
	EXPECT_TRUE(Has(json, "\"target_layer_id\":2")) << json;
	EXPECT_TRUE(
	    Has(json, (std::string("\"target_layer_uuid\":\"") + vectors[2]->UUID() + "\"").c_str()));

	// Another document holds the same layers in another order.
	KovoDoc other;
	MeshLayer* arm = nullptr;
	for (int32_t i : {2, 0, 1}) {
		auto copy = std::make_unique<MeshLayer>();
		copy->SetUUID(vectors[i]->UUID());
		if (i == 2)
			arm = copy.get();
		other.AddLayer(std::move(copy));
	}
	std::unique_ptr<KovoLayer> read = LayerFromJson(json);
	ASSERT_NE(read, nullptr);
	auto* readPatch = static_cast<PatchLayer*>(read.get());
	other.AddLayer(std::move(read));
	readPatch->ResolveLinks(nullptr);
	EXPECT_EQ(readPatch->TargetLayer(), arm);
	EXPECT_STREQ(readPatch->TargetUUID(), "");
}

TEST_F(PatchLinks, OlderFilesLinkByAbsoluteIdOrPlace)
{
	const std::string block = "{\n\t### patch layer values\n\ttarget_layer 1\n}\n";
	std::string error;
	ASSERT_TRUE(ReadLegacyText(*patch, block, error, 35)) << error;
	EXPECT_EQ(patch->TargetLayer(), vectors[1]);

	auto owned = std::make_unique<PatchLayer>();
	PatchLayer* absolute = owned.get();
	ASSERT_TRUE(ReadLegacyText(*absolute, block, error, 25)) << error;
	document.AddLayer(std::move(owned));
	EXPECT_EQ(absolute->TargetLayer(), document.LayerByAbsoluteID(1));
	EXPECT_NE(absolute->TargetLayer(), nullptr);
}

TEST_F(PatchLinks, VersionDecidesTheWrittenLink)
{
	patch->SetTargetLayer(vectors[2]);
	const std::string old = LegacyOf(*patch, 46);
	EXPECT_TRUE(Has(old, "target_layer 2\n")) << old;
	EXPECT_FALSE(Has(old, "target_layer_uuid"));
	const std::string current = LegacyOf(*patch, 47);
	EXPECT_TRUE(Has(current, "target_layer_uuid \"")) << current;

	std::string error;
	PatchLayer reader;
	EXPECT_FALSE(ReadLegacyText(reader, "{\n\ttarget_layer x\n}\n", error));
	EXPECT_TRUE(Has(error, "line 73.")) << error;
	EXPECT_FALSE(ReadLegacyText(reader, "{\n\ttarget_layer 1\n", error));
	EXPECT_TRUE(Has(error, "line 59.")) << error;
}

TEST_F(PatchLinks, RefusedTargetsAndUnlinkedName)
{
	EXPECT_STREQ(patch->Name(), "(Unlinked Patch)");
	patch->SetTargetLayer(vectors[0]);
	auto image = std::make_unique<ImageLayer>();
	ImageLayer* picture = image.get();
	document.AddLayer(std::move(image));
	patch->SetTargetLayer(picture);
	EXPECT_EQ(patch->TargetLayer(), vectors[0]);
	patch->SetTargetLayer(patch);
	EXPECT_EQ(patch->TargetLayer(), vectors[0]);
	EXPECT_STREQ(patch->Name(), "Body-Patch");
	patch->SetTargetLayer(nullptr);
	EXPECT_EQ(patch->TargetLayer(), nullptr);
	EXPECT_STREQ(patch->Name(), "(Unlinked Patch)");
	EXPECT_FALSE(patch->SupportsExportPass(6));
	EXPECT_EQ(patch->CountDrawPasses(), 3);
}

TEST_F(PatchLinks, CopyFindsTheTargetAgain)
{
	patch->SetTargetLayer(vectors[1]);
	std::unique_ptr<KovoLayer> copy = patch->Clone();
	auto* copied = static_cast<PatchLayer*>(copy.get());
	EXPECT_EQ(copied->TargetIndex(), 1);
	EXPECT_STREQ(copied->TargetUUID(), vectors[1]->UUID());
	document.AddLayer(std::move(copy));
	EXPECT_EQ(copied->TargetLayer(), vectors[1]);
}

// A 64 x 64 document over a green background: a red square of half size 0.25 with a blue
// outline as the target, and a patch whose disc sits on the square's right edge.
class PatchRender : public testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(working.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(working.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		target.Fill(rgb_color {0, 255, 0, 255});

		auto vector = std::make_unique<MeshLayer>();
		arm = vector.get();
		arm->SetImmuneToCamera(true);
		TextTestAddOutline(
		    *arm->Mesh(), {{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}});
		K_Style& style = arm->Mesh()->Shape(0)->fMyStyle;
		style.fFillCol.SetValue(0, rgb_color {255, 0, 0, 255});
		style.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color {255, 0, 0, 255}));
		style.fLineCol.SetValue(0, rgb_color {0, 0, 255, 255});
		style.fLineCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 255, 255}));
		style.fLineWidth = 0.04f;
		document.AddLayer(std::move(vector));

		auto owned = std::make_unique<PatchLayer>();
		patch = owned.get();
		patch->SetImmuneToCamera(true);
		patch->fTranslation.SetValue(0, VD_Vector3(0.25f, 0.0f, 0.0f));
		patch->fTranslation.SetCurValue(VD_Vector3(0.25f, 0.0f, 0.0f));
		document.AddLayer(std::move(owned));
		patch->SetTargetLayer(arm);
	}

	void DrawPatch()
	{
		graphics.BeginDraw();
		for (int32_t i = 0; i < patch->CountDrawPasses(); i++)
			patch->DrawPass(&document, graphics, *target.Buffer(), scratch, i, settings);
		graphics.EndDraw();
	}

	rgb_color AtWorld(float x, float y)
	{
		graphics.Push();
		patch->ApplyParentTransforms(0, graphics);
		VD_Point pixel;
		EXPECT_TRUE(graphics.WorldToScreen(VD_Vector2(x, y), pixel));
		graphics.Pop();
		return Colour(Pixel(*target.Buffer(), pixel.x, pixel.y));
	}

	static rgb_color Colour(uint32_t pixel)
	{
		return rgb_color {
		    uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24)};
	}

	static constexpr int32_t kSize = 64;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage working;
	VD_BaseImage scratch;
	XGraphics graphics;
	ExportSettings settings;
	MeshLayer* arm = nullptr;
	PatchLayer* patch = nullptr;
};

TEST_F(PatchRender, FillsCoverInsideTheDiscAndOutlinesStay)
{
	DrawPatch();
	EXPECT_FALSE(patch->IsOffScreen());
	// Inside the disc and the square: the target's fill.
	const rgb_color fill = AtWorld(0.19f, 0.0f);
	EXPECT_GT(fill.r, 200);
	EXPECT_LT(fill.g, 60);
	// On the outline inside the disc the patch leaves what lies below.
	const rgb_color edge = AtWorld(0.25f, 0.0f);
	EXPECT_LT(edge.r, 100);
	EXPECT_GT(edge.g, 150);
	// Inside the disc but outside the square, and outside the disc: unchanged.
	for (const VD_Vector2 probe : {VD_Vector2(0.31f, 0.0f), VD_Vector2(0.0f, 0.0f),
	         VD_Vector2(0.25f, 0.2f), VD_Vector2(-0.2f, -0.2f)}) {
		const rgb_color below = AtWorld(probe.x, probe.y);
		EXPECT_EQ(below.r, 0) << probe.x << "," << probe.y;
		EXPECT_EQ(below.g, 255) << probe.x << "," << probe.y;
		EXPECT_EQ(below.a, 255) << probe.x << "," << probe.y;
	}
	// The target's drawing is left as it was.
	EXPECT_EQ(arm->PartsSelector(), 2);
	EXPECT_EQ(patch->LayerParentBone(), -1);
}

TEST_F(PatchRender, DiscOutsideTheFrameDrawsNothing)
{
	patch->fTranslation.SetValue(0, VD_Vector3(3.0f, 0.0f, 0.0f));
	patch->fTranslation.SetCurValue(VD_Vector3(3.0f, 0.0f, 0.0f));
	DrawPatch();
	EXPECT_TRUE(patch->IsOffScreen());
	const rgb_color fill = AtWorld(0.19f, 0.0f);
	EXPECT_EQ(fill.g, 255);
}

} // namespace
