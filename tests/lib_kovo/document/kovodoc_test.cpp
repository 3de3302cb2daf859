#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/document/rootedpathset.h"

namespace {

std::unique_ptr<KovoLayer> Named(const char* name, bool visible = true)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	layer->SetVisible(visible);
	return layer;
}

// Counts its deletions so ownership can be checked.
class CountedLayer : public KovoLayer {
public:
	explicit CountedLayer(int* deletions)
	    : fDeletions(deletions)
	{
	}
	~CountedLayer() override { (*fDeletions)++; }

private:
	int* fDeletions;
};

} // namespace

TEST(KovoDocTest, NewDocumentHasTheDefaults)
{
	KovoDoc document;
	EXPECT_EQ(document.Width(), 872);
	EXPECT_EQ(document.Height(), 486);
	EXPECT_EQ(document.StartFrame(), 1);
	EXPECT_EQ(document.RawEndFrame(), 240);
	EXPECT_EQ(document.EndFrame(), 240);
	EXPECT_FLOAT_EQ(document.Fps(), 24.0f);
	EXPECT_EQ(document.BackCol().r, 255);
	EXPECT_EQ(document.BackCol().g, 255);
	EXPECT_EQ(document.BackCol().b, 255);
	EXPECT_EQ(document.BackCol().a, 255);
	EXPECT_EQ(document.CountLayers(), 0);
	EXPECT_EQ(document.CountStyles(), 0);
	EXPECT_EQ(document.CountLayerComps(), 0);
	EXPECT_EQ(document.CurFrame(), 0);
	EXPECT_FALSE(document.IsDirty());
	EXPECT_STREQ(document.Name(), "Untitled.kovo");
	EXPECT_FALSE(document.fOnionsEnabled);
	for (int32_t frame : document.fOnionFrames)
		EXPECT_LT(frame, KovoDoc::kEmptyOnionLimit);
	const VD_Vector3 camera = document.fCameraTrack.GetValue(0);
	EXPECT_FLOAT_EQ(camera.x, 0.0f);
	EXPECT_FLOAT_EQ(camera.y, 0.0f);
	EXPECT_FLOAT_EQ(camera.z, 3.7320508f);
	EXPECT_FLOAT_EQ(document.fCameraZoom.GetValue(0), 2.0f);
	EXPECT_FLOAT_EQ(document.fCameraRoll.GetValue(0), 0.0f);

	EXPECT_EQ(document.Version(), 1040);
	EXPECT_EQ(document.MajorVersion(), 1);
	EXPECT_EQ(document.TextVersion(), 56);
	EXPECT_TRUE(document.Antialiasing());
	EXPECT_TRUE(document.Allow3D());
	EXPECT_FALSE(document.IsDepthSortOn());
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	EXPECT_FALSE(document.GetDepthOfField(distance, range, blur));
	EXPECT_FLOAT_EQ(distance, 2.0f);
	EXPECT_FLOAT_EQ(range, 1.0f);
	EXPECT_FLOAT_EQ(blur, 0.024691358f);
	EXPECT_FLOAT_EQ(document.StereoSeparation(), -1.0f);
	EXPECT_FLOAT_EQ(document.PlayTime(), -1.0f);
	EXPECT_TRUE(document.fRunDynamics);
	ASSERT_NE(document.GlobalRenderStyle(), nullptr);
	EXPECT_TRUE(document.GlobalRenderStyle()->fMinimizeRandomness);
	EXPECT_EQ(document.CurrentLayer(), nullptr);
	// The markers hold only their far-away sentinel key.
	EXPECT_EQ(document.fTimelineMarkers.CountKeys(), 1);
	EXPECT_FALSE(document.fTimelineMarkers.HasKey(0));
	EXPECT_FALSE(document.HasFilePath());
	// The root exists and belongs to the document.
	ASSERT_NE(document.Root(), nullptr);
	EXPECT_EQ(document.Root()->Document(), &document);
}

TEST(KovoDocTest, EachDocumentGetsItsOwnUUID)
{
	KovoDoc first;
	KovoDoc second;
	EXPECT_STRNE(first.DocUUID(), "");
	EXPECT_STRNE(first.DocUUID(), second.DocUUID());
}

TEST(KovoDocTest, SettersClampOrIgnoreWhatTheyMust)
{
	KovoDoc document;
	document.SetPixelation(2000);
	EXPECT_EQ(document.Pixelation(), 1024);
	document.SetPixelation(-5);
	EXPECT_EQ(document.Pixelation(), 0);
	document.SetPixelation(17);
	EXPECT_EQ(document.Pixelation(), 17);

	document.SetAllow3D(false);
	EXPECT_TRUE(document.Allow3D());

	document.SetShape(1920, 1080);
	EXPECT_FLOAT_EQ(document.AspectRatio(), 1920.0f / 1080.0f);
}

TEST(KovoDocTest, FilePathNamesTheDocument)
{
	KovoDoc document;
	document.SetFilePath("/film/shots/scene.kovo");
	EXPECT_TRUE(document.HasFilePath());
	EXPECT_STREQ(document.Name(), "scene.kovo");
	EXPECT_STREQ(document.Path(), "/film/shots/scene.kovo");

	document.SetFilePath("");
	EXPECT_FALSE(document.HasFilePath());
	EXPECT_STREQ(document.Name(), "");
	document.SetFilePath(nullptr);
	EXPECT_FALSE(document.HasFilePath());
}

TEST(KovoDocTest, SaveTimeGoesIntoTheMetadata)
{
	KovoDoc document;
	document.SetSaveTime(3);
	EXPECT_TRUE(document.LastSaveWasSlow());
	VD_String text;
	ASSERT_TRUE(document.Metadata().FindString("save_time", text));
	EXPECT_STREQ(text.Buffer(), "3");

	document.SetSaveTime(2);
	EXPECT_FALSE(document.LastSaveWasSlow());
	ASSERT_TRUE(document.Metadata().FindString("save_time", text));
	EXPECT_STREQ(text.Buffer(), "2");
	EXPECT_EQ(document.Metadata().CountKeys(), 1);
}

TEST(KovoDocTest, MarkModifiedAndClearDirty)
{
	KovoDoc document;
	document.MarkModified();
	EXPECT_TRUE(document.IsDirty());
	EXPECT_GE(document.LastChangeTime(), 0.0);
	document.ClearDirty();
	EXPECT_FALSE(document.IsDirty());
}

// Whether muted channels play is the document's own switch, off until a render lends it its
// setting: the last export's "renderMutedChannels" (on for a new document) neither sets it nor
// is set by it, and a copy starts with it off.
TEST(KovoDocTest, RenderMutedChannelsIsOffWhateverTheExportSettingsSay)
{
	KovoDoc document;
	EXPECT_TRUE(document.ExportEntry().settings.renderMutedChannels);
	EXPECT_FALSE(document.RenderMutedChannels());
	ExportSettingsEntry entry;
	entry.settings.Reset();
	for (bool on : {true, false}) {
		entry.settings.renderMutedChannels = on;
		document.SetExportEntry(entry);
		EXPECT_FALSE(document.RenderMutedChannels());
	}
	document.SetRenderMutedChannels(true);
	EXPECT_TRUE(document.RenderMutedChannels());
	EXPECT_FALSE(document.ExportEntry().settings.renderMutedChannels);
	KovoDoc copy(&document, false);
	EXPECT_FALSE(copy.RenderMutedChannels());
}

TEST(KovoDocTest, CopyWithoutLayersKeepsSettingsNotState)
{
	KovoDoc source;
	source.SetShape(640, 360);
	source.SetStartFrame(5);
	source.SetEndFrame(99);
	source.SetFps(30.0f);
	source.SetBackCol(rgb_color {1, 2, 3, 4});
	source.SetPixelation(8);
	source.SetDepthOfField(true, 3.0f, 0.5f, 0.1f);
	source.SetStereoSeparation(0.25f);
	source.SetColorPalette("palette.gpl");
	source.GlobalRenderStyle()->fFillStyle = 4;
	source.fCameraZoom.SetValue(10, 4.0f);
	source.fOnionsEnabled = true;
	source.fHasViewState = true;
	source.fGridSize = 12;
	source.SetUserTags("a,b");
	auto style = std::make_unique<K_Style>();
	style->fName.Set("Skin");
	source.AddStyle(std::move(style));
	source.AddLayerCompWithName("Front");
	source.AddLayer(Named("layer"));
	source.SetSelLayer(source.Layer(0), false, false);
	source.Refresh(12, false, false);
	source.fOnionFrames[2] = 7;
	source.MarkModified();

	KovoDoc copy(&source, false);
	EXPECT_STREQ(copy.DocUUID(), source.DocUUID());
	EXPECT_EQ(copy.Width(), 640);
	EXPECT_EQ(copy.Height(), 360);
	EXPECT_EQ(copy.StartFrame(), 5);
	EXPECT_EQ(copy.RawEndFrame(), 99);
	EXPECT_FLOAT_EQ(copy.Fps(), 30.0f);
	EXPECT_EQ(copy.BackCol().b, 3);
	EXPECT_EQ(copy.Pixelation(), 8);
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	EXPECT_TRUE(copy.GetDepthOfField(distance, range, blur));
	EXPECT_FLOAT_EQ(distance, 3.0f);
	EXPECT_FLOAT_EQ(copy.StereoSeparation(), 0.25f);
	EXPECT_STREQ(copy.ColorPalette(), "palette.gpl");
	EXPECT_EQ(copy.GlobalRenderStyle()->fFillStyle, 4);
	EXPECT_NE(copy.GlobalRenderStyle(), source.GlobalRenderStyle());
	EXPECT_FLOAT_EQ(copy.fCameraZoom.GetValue(10), 4.0f);
	EXPECT_TRUE(copy.fOnionsEnabled);
	EXPECT_EQ(copy.fOnionFrames[2], 7);
	EXPECT_TRUE(copy.fHasViewState);
	EXPECT_EQ(copy.fGridSize, 12);
	EXPECT_STREQ(copy.UserTags(), "a,b");
	ASSERT_EQ(copy.CountStyles(), 1);
	EXPECT_STREQ(copy.StyleByID(0)->fName.Buffer(), "Skin");
	EXPECT_NE(copy.StyleByID(0), source.StyleByID(0));
	ASSERT_EQ(copy.CountLayerComps(), 1);
	EXPECT_STREQ(copy.GetLayerComp(0)->Name(), "Front");
	EXPECT_STREQ(copy.GetLayerComp(0)->UUID(), source.GetLayerComp(0)->UUID());

	EXPECT_EQ(copy.CountLayers(), 0);
	EXPECT_EQ(copy.CurrentLayer(), nullptr);
	EXPECT_FALSE(copy.IsDirty());
	EXPECT_EQ(copy.CurFrame(), 0);
	EXPECT_STREQ(copy.Name(), "Untitled.kovo");
}

TEST(KovoDocTest, CopyWithLayersKeepsTheCurrentLayerByUUID)
{
	KovoDoc source;
	source.AddLayer(Named("bottom"));
	source.AddLayer(Named("middle"));
	source.AddLayer(Named("top"));
	source.SetSelLayer(source.Layer(1), false, false);

	KovoDoc copy(&source, true);
	ASSERT_EQ(copy.CountLayers(), 3);
	EXPECT_STREQ(copy.Layer(2)->Name(), "top");
	for (int32_t i = 0; i < 3; i++) {
		EXPECT_NE(copy.Layer(i), source.Layer(i));
		EXPECT_EQ(copy.Layer(i)->Document(), &copy);
		EXPECT_EQ(copy.Layer(i)->Parent(), nullptr);
	}
	ASSERT_NE(copy.CurrentLayer(), nullptr);
	EXPECT_STREQ(copy.CurrentLayer()->Name(), "middle");
	EXPECT_EQ(copy.CountLayersByDepth(), 3);
}

TEST(KovoDocTest, CopyWithoutAMatchingCurrentLayerTakesTheTopmostVisible)
{
	struct Case {
		bool visible[3];
		const char* expected;
	};
	const Case cases[] = {
	    {{true, true, true}, "2"},
	    {{true, true, false}, "1"},
	    // Index 0 is taken only when no layer above it is visible, and is then shown.
	    {{true, false, false}, "0"},
	    {{false, false, false}, "0"},
	};
	for (const Case& c : cases) {
		KovoDoc source;
		for (int32_t i = 0; i < 3; i++)
			source.AddLayer(Named(std::to_string(i).c_str(), c.visible[i]));
		KovoDoc copy(&source, true);
		ASSERT_NE(copy.CurrentLayer(), nullptr);
		EXPECT_STREQ(copy.CurrentLayer()->Name(), c.expected);
		EXPECT_TRUE(copy.CurrentLayer()->IsVisible());
	}
}

TEST(KovoDocTest, SearchRootsAreCopied)
{
	KovoDoc source;
	RootedPathSet roots;
	roots.Add("/work/project", ROOT_CUSTOM, "project");
	source.SetSearchRoots(roots);
	KovoDoc copy(&source, false);
	EXPECT_EQ(copy.SearchRoots().Count(), source.SearchRoots().Count());
	EXPECT_GT(copy.SearchRoots().Count(), 0);
}

TEST(KovoDocTest, DestructionDeletesEveryLayer)
{
	int deletions = 0;
	{
		KovoDoc document;
		document.AddLayer(std::make_unique<CountedLayer>(&deletions));
		auto group = std::make_unique<GroupLayer>();
		group->AddLayer(std::make_unique<CountedLayer>(&deletions), false);
		document.AddLayer(std::move(group));
	}
	EXPECT_EQ(deletions, 2);
}
