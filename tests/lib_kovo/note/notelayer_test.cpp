#include "lib_kovo/note/notelayer.h"
#include "support/skip_missing.h"

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/xgraphics.h"

namespace {

TEST(NoteLayerData, NewNoteAndTexts)
{
	NoteLayer note;
	EXPECT_STREQ(note.NoteText(), "Empty note.");
	EXPECT_STREQ(note.Name(), "Empty note.");
	EXPECT_TRUE(note.IsEditOnly());
	EXPECT_EQ(note.CountDrawPasses(), 1);

	note.SetNoteText("Fix the \"arm\" here");
	EXPECT_STREQ(note.NoteText(), "Fix the arm here");

	std::unique_ptr<KovoLayer> read
	    = LayerFromJson("{\"type\":\"NoteLayer\",\"text\":\"Keep \\\"this\\\"\"}");
	ASSERT_NE(read, nullptr);
	EXPECT_STREQ(static_cast<NoteLayer*>(read.get())->NoteText(), "Keep \"this\"");
	EXPECT_TRUE(Has(JsonOf(*read), "\"text\":\"Keep \\\"this\\\"\""));
	EXPECT_STREQ(static_cast<NoteLayer*>(read->Clone().get())->NoteText(), "Keep \"this\"");
}

TEST(NoteLayerData, LegacyBlock)
{
	NoteLayer note;
	note.SetNoteText("Hello there");
	const std::string block = LegacyOf(note);
	EXPECT_TRUE(Has(block, "### note layer values\n")) << block;
	EXPECT_TRUE(Has(block, "note_text \"Hello there\"\n")) << block;
	NoteLayer read;
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, block, error)) << error;
	EXPECT_STREQ(read.NoteText(), "Hello there");

	EXPECT_FALSE(ReadLegacyText(read, "{\n\tnote_text x\n}\n", error));
	EXPECT_TRUE(Has(error, "line 50.")) << error;
	EXPECT_FALSE(ReadLegacyText(read, "{\n\tnote_text \"a\"\n", error));
	EXPECT_TRUE(Has(error, "line 36.")) << error;
}

// The preference is put back afterwards.
class NoteLayerScaling : public testing::Test {
protected:
	void SetUp() override { fSaved = KovoModelState::Instance().enableNoteLayerScaling; }
	void TearDown() override { KovoModelState::Instance().enableNoteLayerScaling = fSaved; }
	bool fSaved = false;
};

TEST_F(NoteLayerScaling, BoxKeepsItsPixelSizeUnlessScalingIsOn)
{
	KovoModelState::Instance().enableNoteLayerScaling = false;
	for (float scale : {0.25f, 1.0f, 2.5f, 8.0f}) {
		EXPECT_EQ(NoteLayer::NotePixelSize(scale, false), 12) << scale;
		EXPECT_EQ(NoteLayer::NotePixelSize(scale, true), 12) << scale;
	}
	KovoModelState::Instance().enableNoteLayerScaling = true;
	EXPECT_EQ(NoteLayer::NotePixelSize(2.5f, false), 30);
	EXPECT_EQ(NoteLayer::NotePixelSize(2.5f, true), 24);
	EXPECT_EQ(NoteLayer::NotePixelSize(0.5f, false), 6);
	EXPECT_EQ(NoteLayer::NotePixelSize(0.5f, true), 1);

	int32_t right = 0, bottom = 0;
	NoteLayer::NoteBox(10, 20, 50, 12, right, bottom);
	EXPECT_EQ(right, 73);
	EXPECT_EQ(bottom, 38);
}

TEST(NoteLayerRender, VisibleNoteKeepsTheBackgroundAroundItsBox)
{
	ASSERT_TRUE(InitFontLibrary());
	constexpr int32_t kSize = 64;
	KovoDoc document;
	document.SetDimensions(kSize, kSize);
	VD_BaseImage target;
	ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
	target.Fill(rgb_color {0, 255, 0, 255});
	// The renderer draws straight into the frame, as a render without layer effects does.
	XGraphics graphics;
	ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.ApplyViewTransform();
	auto owned = std::make_unique<NoteLayer>();
	NoteLayer* note = owned.get();
	note->SetEditOnly(false);
	note->SetImmuneToCamera(true);
	note->SetNoteText("Hi");
	document.AddLayer(std::move(owned));
	if (CreateSystemFont("Sans", 12, 0, false) == nullptr)
		KOVO_SKIP_MISSING() << "no system font";

	VD_BaseImage scratch;
	ExportSettings settings;
	graphics.BeginDraw();
	note->DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
	graphics.EndDraw();
	// The box starts at the origin (the frame's centre) and reaches right and down.
	EXPECT_NE(Pixel(*target.Buffer(), 34, 34), 0xFF00FF00u);
	for (const auto& probe : {std::pair<int, int>(2, 2), std::pair<int, int>(30, 30),
	         std::pair<int, int>(2, 60), std::pair<int, int>(60, 2)})
		EXPECT_EQ(Pixel(*target.Buffer(), probe.first, probe.second), 0xFF00FF00u)
		    << probe.first << "," << probe.second;
}

} // namespace
