// The Layers panel's import of files: layered Photoshop files (written by our own writer) rebuilt
// as groups, switches and image layers, the question answered as a person does, and composites.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layerwnd_panel_fixture.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainwindow/alert_answers.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/pictures/vd_psdreader.h"
#include "vd_media/pictures/vd_psdwriter.h"

namespace {

struct LayerImportRecord {
	std::string name;
	std::string blend = "norm";
	uint8_t flags = 0;
	int32_t section = 0;
};

constexpr uint8_t kLayerImportTestHidden = 2;

LayerImportRecord LayerImportDivider()
{
	return {"</Layer group>", "norm", 0, 3};
}

LayerImportRecord LayerImportFolder(const char* name, bool open = true, bool hidden = false)
{
	return {name, "pass", uint8_t(hidden ? kLayerImportTestHidden : 0), open ? 1 : 2};
}

std::string LayerImportWritePsd(
    const std::string& path, const std::vector<LayerImportRecord>& records)
{
	VD_PsdWriter writer;
	EXPECT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(4, 4);
	int32_t id = 1;
	for (const LayerImportRecord& record : records)
		writer.WriteLayerRecord(
		    record.name.c_str(), record.blend.c_str(), 255, id++, record.flags, record.section);
	writer.Finish();
	EXPECT_EQ(writer.CloseFile(), 0);
	return path;
}

std::vector<std::string> LayerImportChildNames(const GroupLayer* group)
{
	std::vector<std::string> names;
	for (int32_t i = 0; i < group->CountLayers(); i++)
		names.emplace_back(group->Layer(i)->Name());
	std::sort(names.begin(), names.end());
	return names;
}

class LayerWndImportTest : public LayerWndPanelFixture {
protected:
	std::string Psd(const char* name, const std::vector<LayerImportRecord>& records)
	{
		return LayerImportWritePsd(fFolder.File(name), records);
	}
	// The one top-level layer the import made.
	GroupLayer* Outer()
	{
		EXPECT_EQ(fDoc->CountLayers(), 1);
		KovoLayer* layer = fDoc->CountLayers() > 0 ? fDoc->Layer(0) : nullptr;
		EXPECT_NE(layer, nullptr);
		EXPECT_TRUE(layer != nullptr && layer->LayerType() == LT_GROUP);
		return static_cast<GroupLayer*>(layer);
	}
};

} // namespace

TEST_F(LayerWndImportTest, ATwoLayerFileImportedIndividuallyKeepsNamesVisibilityAndBlending)
{
	const std::string path = Psd("two.psd",
	    {{"Back", "norm", 0, 0}, {"Front", "mul ", kLayerImportTestHidden, 0}});
	OpenPanel();
	AlertAnswers answers(fFake);
	answers.Press(0);
	EXPECT_TRUE(fPanel->ImportFile(path.c_str(), nullptr));
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Import layers individually?");
	EXPECT_EQ(answers.Seen()[0].informative, "Or as a composite?");
	EXPECT_EQ(answers.Seen()[0].buttons,
	    (std::vector<std::string>{"Individually", "Composite", "Select Layers"}));
	// A single file has no batch to apply the answer to.
	EXPECT_EQ(answers.Seen()[0].checkBox, "");

	GroupLayer* outer = Outer();
	EXPECT_STREQ(outer->Name(), "two.psd");
	EXPECT_EQ(fDoc->CurrentLayer(), outer);
	ASSERT_EQ(outer->CountLayers(), 2);
	EXPECT_EQ(LayerImportChildNames(outer), (std::vector<std::string>{"Back", "Front"}));
	for (int32_t i = 0; i < 2; i++) {
		KovoLayer* child = outer->Layer(i);
		ASSERT_EQ(child->LayerType(), LT_IMAGE);
		const bool front = std::string(child->Name()) == "Front";
		EXPECT_EQ(child->IsVisible(), !front) << child->Name();
		EXPECT_EQ(child->BlendingMode(), KovoLayer::BlendModeFromPSDKey(front ? "mul " : "norm"));
		EXPECT_EQ(std::string(static_cast<ImageLayer*>(child)->SourceImage().Buffer()), path);
	}

	VD_PsdReader reader;
	ASSERT_EQ(reader.Open(path.c_str()), 0);
	std::string expected;
	for (int32_t i = 0; i < reader.LayerCount(); i++) {
		VD_PsdLayerInfo info;
		reader.DescribeLayer(i, info);
		expected += (i > 0 ? "~" : "") + std::string(info.Encode().Buffer());
	}
	VD_String stored;
	ASSERT_TRUE(outer->ApplicationData().FindString("psd_layers", stored));
	EXPECT_EQ(std::string(stored.Buffer()), expected);
}

TEST_F(LayerWndImportTest, GroupsBecomeSwitchesGroupsOrHiddenAndClosedFolders)
{
	struct Case {
		const char* label;
		std::vector<uint8_t> childFlags;
		bool open;
		bool hidden;
		int32_t type;
	};
	const Case cases[] = {
	    {"one of three visible", {kLayerImportTestHidden, 0, kLayerImportTestHidden}, true, false,
	        LT_SWITCH},
	    {"two of three visible", {kLayerImportTestHidden, 0, 0}, true, false, LT_GROUP},
	    {"a single visible layer", {0}, true, false, LT_GROUP},
	    {"hidden and closed", {0, 0}, false, true, LT_GROUP},
	};
	int32_t number = 0;
	for (const Case& one : cases) {
		SCOPED_TRACE(one.label);
		std::vector<LayerImportRecord> records = {LayerImportDivider()};
		const char* names[] = {"a", "b", "c"};
		for (size_t i = 0; i < one.childFlags.size(); i++)
			records.push_back({names[i], "norm", one.childFlags[i], 0});
		records.push_back(LayerImportFolder("Eyes", one.open, one.hidden));
		records.push_back({"Face", "norm", 0, 0});
		const std::string path = Psd(("g" + std::to_string(number++) + ".psd").c_str(), records);

		fDoc = std::make_unique<KovoDoc>();
		OpenPanel();
		AlertAnswers answers(fFake);
		answers.Press(0);
		fPanel->ImportFile(path.c_str(), nullptr);
		GroupLayer* outer = Outer();
		ASSERT_EQ(outer->CountLayers(), 2);
		EXPECT_EQ(LayerImportChildNames(outer), (std::vector<std::string>{"Eyes", "Face"}));
		auto* group = static_cast<GroupLayer*>(
		    std::string(outer->Layer(0)->Name()) == "Eyes" ? outer->Layer(0) : outer->Layer(1));
		EXPECT_EQ(group->LayerType(), one.type);
		EXPECT_EQ(group->CountLayers(), static_cast<int32_t>(one.childFlags.size()));
		EXPECT_EQ(group->IsVisible(), !one.hidden);
		EXPECT_EQ(group->IsExpanded(), one.open);
		if (one.type == LT_SWITCH) {
			auto* switchLayer = static_cast<SwitchLayer*>(group);
			for (int32_t i = 0; i < group->CountLayers(); i++)
				EXPECT_TRUE(group->Layer(i)->IsVisible()) << group->Layer(i)->Name();
			EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "b");
			ASSERT_NE(switchLayer->ActiveChildAt(0), nullptr);
			EXPECT_STREQ(switchLayer->ActiveChildAt(0)->Name(), "b");
		}
	}
}

TEST_F(LayerWndImportTest, ApplyToAllAsksOnceForABatchAndUncheckedAsksEachFile)
{
	std::vector<std::string> paths;
	for (const char* name : {"b1.psd", "b2.psd", "b3.psd"})
		paths.push_back(Psd(name, {{"x"}, {"y"}}));
	OpenPanel();
	{
		AlertAnswers answers(fFake);
		answers.Press(1, true);
		int32_t remembered = 0;
		for (const std::string& path : paths)
			fPanel->ImportFile(path.c_str(), &remembered);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].checkBox, "Apply to all");
		EXPECT_EQ(remembered, 2);
		// Three composites: one image layer per file.
		EXPECT_EQ(fDoc->CountLayers(), 3);
	}
	fDoc = std::make_unique<KovoDoc>();
	OpenPanel();
	AlertAnswers answers(fFake);
	for (int32_t i = 0; i < 3; i++)
		answers.Press(1);
	int32_t remembered = 0;
	for (const std::string& path : paths)
		fPanel->ImportFile(path.c_str(), &remembered);
	EXPECT_EQ(answers.Seen().size(), 3u);
	EXPECT_EQ(remembered, 0);
}

TEST_F(LayerWndImportTest, ARememberedCompositeMakesOneLayerWithoutAsking)
{
	const std::string path = Psd("c.psd", {{"x"}, {"y"}});
	OpenPanel();
	int32_t remembered = 2;
	EXPECT_TRUE(fPanel->ImportFile(path.c_str(), &remembered));
	ASSERT_EQ(fDoc->CountLayers(), 1);
	KovoLayer* layer = fDoc->Layer(0);
	ASSERT_EQ(layer->LayerType(), LT_IMAGE);
	EXPECT_EQ(std::string(static_cast<ImageLayer*>(layer)->SourceImage().Buffer()), path);
}

TEST_F(LayerWndImportTest, SelectLayersHandsTheFileToTheMainWindowAndMakesNoLayer)
{
	const std::string path = Psd("s.psd", {{"x"}, {"y"}});
	OpenPanel();
	AlertAnswers answers(fFake);
	answers.Press(2);
	fRecording->codes.clear();
	fPanel->ImportFile(path.c_str(), nullptr);
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(fDoc->CountLayers(), 0);
	EXPECT_NE(std::find(fRecording->codes.begin(), fRecording->codes.end(), 3141),
	    fRecording->codes.end());
}

TEST_F(LayerWndImportTest, DismissingTheQuestionImportsTheComposite)
{
	const std::string path = Psd("d.psd", {{"x"}, {"y"}});
	OpenPanel();
	AlertAnswers answers(fFake);
	// Escape ends the three-button question with its last button, so it is pressed by code.
	answers.Press(1);
	fPanel->ImportFile(path.c_str(), nullptr);
	ASSERT_EQ(fDoc->CountLayers(), 1);
	EXPECT_EQ(fDoc->Layer(0)->LayerType(), LT_IMAGE);
}

TEST_F(LayerWndImportTest, NestingStopsAt256LevelsAndDeeperLayersGoIntoTheDeepestGroup)
{
	std::vector<LayerImportRecord> records;
	for (int32_t i = 0; i < 300; i++)
		records.push_back(LayerImportDivider());
	records.push_back({"deep"});
	for (int32_t i = 0; i < 300; i++)
		records.push_back(LayerImportFolder(("g" + std::to_string(i)).c_str()));
	const std::string path = Psd("deep.psd", records);
	OpenPanel();
	AlertAnswers answers(fFake);
	answers.Press(0);
	fPanel->ImportFile(path.c_str(), nullptr);
	GroupLayer* group = Outer();
	int32_t depth = 0;
	while (group->CountLayers() == 1 && group->Layer(0)->LayerType() == LT_GROUP) {
		group = static_cast<GroupLayer*>(group->Layer(0));
		depth++;
	}
	EXPECT_EQ(depth, 256);
	ASSERT_EQ(group->CountLayers(), 1);
	EXPECT_STREQ(group->Layer(0)->Name(), "deep");
}

TEST_F(LayerWndImportTest, OtherFilesAndUnreadablePhotoshopFilesBecomeOneLayer)
{
	const std::string single = Psd("one.psd", {{"only"}});
	const std::string broken = fFolder.Write("broken.psd", "8BPS not really");
	for (const std::string& path : {single, broken}) {
		fDoc = std::make_unique<KovoDoc>();
		OpenPanel();
		AlertAnswers answers(fFake);
		// The unreadable file's layer reports its picture; no import question comes first.
		if (path == broken)
			answers.Press(0);
		EXPECT_TRUE(fPanel->ImportFile(path.c_str(), nullptr));
		// The picture's problem is told from the loop once the import has returned.
		Pump();
		if (path == broken) {
			ASSERT_EQ(answers.Seen().size(), 1u);
			EXPECT_NE(answers.Seen()[0].message, "Import layers individually?");
		}
		ASSERT_EQ(fDoc->CountLayers(), 1) << path;
		EXPECT_EQ(fDoc->Layer(0)->LayerType(), LT_IMAGE);
	}
}

TEST_F(LayerWndImportTest, AFileNameHoldingAStarStillShowsItsLayers)
{
	const std::string path = Psd("a*b.psd", {{"Back"}, {"Front"}});
	OpenPanel();
	AlertAnswers answers(fFake);
	answers.Press(0);
	fPanel->ImportFile(path.c_str(), nullptr);
	GroupLayer* outer = Outer();
	EXPECT_STREQ(outer->Name(), "a*b.psd");
	EXPECT_EQ(LayerImportChildNames(outer), (std::vector<std::string>{"Back", "Front"}));
	for (int32_t i = 0; i < outer->CountLayers(); i++) {
		auto* image = static_cast<ImageLayer*>(outer->Layer(i));
		EXPECT_EQ(std::string(image->SourceImage().Buffer()), path);
		EXPECT_FALSE(image->PsdLayerIdentifier().IsEmpty());
	}
	// The loader reads the layer of such a path directly too.
	VD_BaseImage picture;
	EXPECT_EQ(LoadImageFile((path + "*1*").c_str(), &picture, 0, false, nullptr, false), 0);
}
