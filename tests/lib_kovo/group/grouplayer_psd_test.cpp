#include "lib_kovo/group/grouplayer.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_media/pictures/vd_psdwriter.h"

namespace {

struct PsdRefreshRecord {
	const char* name;
	int32_t id;
	bool hidden = false;
};

// The fake clock of the unforced refresh: the file's time plus the seconds "slept" so far.
uint32_t sPsdClockBase = 0;
int32_t sPsdPauses = 0;
uint32_t PsdTestNow()
{
	return sPsdClockBase + uint32_t(sPsdPauses);
}
void PsdTestPause()
{
	sPsdPauses++;
}
const VD_Path::SettleClock kPsdTestClock = {PsdTestNow, PsdTestPause};

// A group in a document, built from a layered file whose bottom layer it shows.
class PsdRefresh : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		char pattern[] = "/tmp/kovo_psdrefresh_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fPath = fFolder + "/art.psd";
		auto owned = std::make_unique<GroupLayer>();
		group = owned.get();
		ASSERT_TRUE(document.AddLayer(std::move(owned)));
		GroupLayer::SetPsdSettleClock(&kPsdTestClock);
		sPsdPauses = 0;
	}
	void TearDown() override
	{
		GroupLayer::SetPsdSettleClock(nullptr);
		std::error_code ignored;
		std::filesystem::remove_all(fFolder, ignored);
	}

	void WriteFile(const std::vector<PsdRefreshRecord>& layers)
	{
		VD_PsdWriter writer;
		ASSERT_EQ(writer.Open(fPath.c_str()), 0);
		writer.Begin(8, 8);
		for (const PsdRefreshRecord& layer : layers)
			writer.WriteLayerRecord(layer.name, "norm", 255, layer.id, layer.hidden ? 2 : 0);
		writer.Finish();
		ASSERT_EQ(writer.CloseFile(), 0);
	}

	// An image layer showing the file's layer as the import makes it.
	void AddShownLayer(int32_t index, int32_t id, const char* name)
	{
		VD_PsdLayerInfo info;
		info.layerIndex = index;
		info.layerId = id;
		info.path.Set(name);
		info.name.Set(name);
		auto image = std::make_unique<ImageLayer>();
		(void)group->AddLayer(std::move(image), true);
		auto* added = static_cast<ImageLayer*>(group->Layer(group->CountLayers() - 1));
		added->SetSourceImage((fPath + "*" + info.Encode().Buffer() + "*").c_str());
	}

	// A file of layer "A" over the whole 8 x 8 canvas and layer "B", 3 x 2 pixels at (2, 1).
	void WriteSmallLayerFile()
	{
		PsdTestFile file;
		file.width = 8;
		file.height = 8;
		PsdTestLayer whole;
		whole.right = 8;
		whole.bottom = 8;
		whole.name = "A";
		PsdTestLayer small;
		small.left = 2;
		small.top = 1;
		small.right = 5;
		small.bottom = 3;
		small.name = "B";
		for (int16_t id : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)}) {
			whole.channels.push_back(RawChannel(id, std::string(64, char(200))));
			small.channels.push_back(RawChannel(id, std::string(6, char(200))));
		}
		file.layers = {whole, small};
		file.mergedData.assign(size_t(8 * 8 * 3), char(0x80));
		const std::string bytes = BuildPsd(file);
		FILE* out = std::fopen(fPath.c_str(), "wb");
		ASSERT_NE(out, nullptr);
		const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
		ASSERT_EQ(std::fclose(out), 0);
		ASSERT_EQ(written, bytes.size());
	}

	void SetStored(const char* text) { group->ApplicationData().Set("psd_layers", text); }
	std::string Stored() { return group->ApplicationData().GetString("psd_layers").Buffer(); }

	// The file layer names the children show, bottom first.
	std::vector<std::string> Shown()
	{
		std::vector<std::string> names;
		for (int32_t i = 0; i < group->CountLayers(); i++) {
			VD_PsdLayerInfo info;
			info.Decode(static_cast<ImageLayer*>(group->Layer(i))->PsdLayerIdentifier().Buffer());
			names.push_back(info.name.Buffer());
		}
		return names;
	}

	KovoDoc document;
	GroupLayer* group = nullptr;
	std::string fFolder;
	std::string fPath;
};

std::vector<std::string> Names(std::initializer_list<const char*> names)
{
	return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

TEST_F(PsdRefresh, NewFileLayersArriveInPlaceAndVanishedOnesGo)
{
	WriteFile({{"A", 1}, {"B", 2}, {"C", 3}});
	AddShownLayer(0, 1, "A");
	SetStored("0|1|A");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"A", "B", "C"}));
	EXPECT_EQ(Stored(), "0|1|A~1|2|B~2|3|C");
	EXPECT_EQ(group->PsdFileTime(), VD_Path(fPath.c_str()).ModificationTime());

	// D between B and C comes right after B's image layer.
	WriteFile({{"A", 1}, {"B", 2}, {"D", 4}, {"C", 3}});
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"A", "B", "D", "C"}));
	EXPECT_EQ(Stored(), "0|1|A~1|2|B~2|4|D~3|3|C");

	// B renamed keeps its image layer, found through its id; D deleted loses its own.
	WriteFile({{"A", 1}, {"Bee", 2}, {"C", 3}});
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"A", "B", "C"}));
	EXPECT_EQ(Stored(), "0|1|A~1|2|Bee~2|3|C");
}

TEST_F(PsdRefresh, ALayerTheArtistDeletedStaysDeleted)
{
	WriteFile({{"A", 1}, {"B", 2}, {"C", 3}});
	AddShownLayer(0, 1, "A");
	AddShownLayer(2, 3, "C");
	SetStored("0|1|A~1|2|B~2|3|C");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"A", "C"}));
	EXPECT_EQ(Stored(), "0|1|A~1|2|B~2|3|C");
}

TEST_F(PsdRefresh, AHiddenFileLayerArrivesHidden)
{
	WriteFile({{"A", 1}, {"Ghost", 2, true}});
	AddShownLayer(0, 1, "A");
	SetStored("0|1|A");
	group->RefreshFromPsd(true, false);
	ASSERT_EQ(group->CountLayers(), 2);
	EXPECT_TRUE(group->Layer(0)->IsVisible());
	EXPECT_FALSE(group->Layer(1)->IsVisible());
}

TEST_F(PsdRefresh, TheOlderListOfIdsIsRewrittenInTheCurrentForm)
{
	WriteFile({{"A", 1}, {"B", 2}, {"C", 3}});
	AddShownLayer(0, 1, "A");
	SetStored("1|2");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Stored(), "0|1|A~1|2|B~2|3|C");
	EXPECT_EQ(Shown(), Names({"A", "C"}));
}

TEST_F(PsdRefresh, ASingleCurrentEntryIsNotTakenForIds)
{
	WriteFile({{"7", 1}, {"B", 2}});
	AddShownLayer(0, 1, "7");
	SetStored("0|1|7~");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"7", "B"}));

	// What one refresh writes for a single layer reads back as that layer.
	WriteFile({{"7", 1}});
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Stored(), "0|1|7~");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(Shown(), Names({"7"}));
	EXPECT_EQ(Stored(), "0|1|7~");
}

TEST_F(PsdRefresh, AnUnforcedRefreshWaitsForTheFileAndSkipsAKnownTime)
{
	WriteFile({{"A", 1}, {"B", 2}});
	AddShownLayer(0, 1, "A");
	SetStored("0|1|A");
	// Just saved: the wait passes one second at a time until the file is over 4 seconds old.
	sPsdClockBase = VD_Path(fPath.c_str()).ModificationTime();
	group->RefreshFromPsd(false, false);
	EXPECT_EQ(sPsdPauses, 5);
	EXPECT_EQ(Shown(), Names({"A", "B"}));

	// The same file time again: nothing is read.
	SetStored("0|1|A");
	sPsdPauses = 0;
	sPsdClockBase += 100;
	group->RefreshFromPsd(false, false);
	EXPECT_EQ(sPsdPauses, 0);
	EXPECT_EQ(Stored(), "0|1|A");
	EXPECT_EQ(group->CountLayers(), 2);

	// Still just saved, but read already at this time: the window coming forward is not held.
	sPsdPauses = 0;
	sPsdClockBase -= 100;
	group->RefreshFromPsd(false, false);
	EXPECT_EQ(sPsdPauses, 0);
	EXPECT_EQ(group->CountLayers(), 2);
}

TEST_F(PsdRefresh, OffTheInterfaceThreadOnlyALoadingDocumentRefreshes)
{
	WriteFile({{"A", 1}, {"B", 2}});
	AddShownLayer(0, 1, "A");
	SetStored("0|1|A");
	std::thread([this] { group->RefreshFromPsd(true, false); }).join();
	EXPECT_EQ(group->CountLayers(), 1);

	document.SetLoading(true);
	std::thread([this] { group->RefreshFromPsd(true, false); }).join();
	document.SetLoading(false);
	EXPECT_EQ(group->CountLayers(), 2);
}

TEST_F(PsdRefresh, ReloadAnswersTrueWhenTheRefreshAddedALayer)
{
	WriteFile({{"A", 1}, {"B", 2}});
	AddShownLayer(0, 1, "A");
	SetStored("0|1|A");
	sPsdClockBase = VD_Path(fPath.c_str()).ModificationTime() + 10;
	EXPECT_TRUE(group->ReloadChangedFiles(false));
	EXPECT_EQ(group->CountLayers(), 2);
	EXPECT_TRUE(document.IsModified());
	EXPECT_FALSE(group->ReloadChangedFiles(false));
}

TEST_F(PsdRefresh, AGroupWithoutAListOrFileIsLeftAlone)
{
	WriteFile({{"A", 1}, {"B", 2}});
	AddShownLayer(0, 1, "A");
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(group->CountLayers(), 1);

	SetStored("0|1|A");
	std::filesystem::remove(fPath);
	group->RefreshFromPsd(true, false);
	EXPECT_EQ(group->CountLayers(), 1);
	EXPECT_EQ(Stored(), "0|1|A");
}

TEST_F(PsdRefresh, ASwitchLayerFollowsItsFileWhenItIsRead)
{
	WriteFile({{"A", 1}, {"B", 2}});
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switchLayer = owned.get();
	ASSERT_TRUE(document.AddLayer(std::move(owned)));
	VD_PsdLayerInfo info;
	info.layerIndex = 0;
	info.layerId = 1;
	info.path.Set("A");
	auto image = std::make_unique<ImageLayer>();
	(void)switchLayer->AddLayer(std::move(image), true);
	static_cast<ImageLayer*>(switchLayer->Layer(0))
	    ->SetSourceImage((fPath + "*" + info.Encode().Buffer() + "*").c_str());
	switchLayer->ApplicationData().Set("psd_layers", "0|1|A");
	document.ClearDirty();

	// Read as an undo snapshot of the layer alone reads it: the children stay.
	switchLayer->SetChildrenNotWritten(true);
	const std::string text = "{\"type\":\"SwitchLayer\"}";
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size(), nullptr));
	ASSERT_TRUE(switchLayer->ReadJSON(reader));
	switchLayer->SetChildrenNotWritten(false);
	ASSERT_EQ(switchLayer->CountLayers(), 2);
	EXPECT_EQ(switchLayer->Layer(1)->LayerType(), LT_IMAGE);
	EXPECT_EQ(std::string(switchLayer->ApplicationData().GetString("psd_layers").Buffer()),
	    "0|1|A~1|2|B");
	// Taking the file's new layer in while reading is no edit of the document.
	EXPECT_FALSE(document.IsModified());
}

TEST_F(PsdRefresh, ALayerTheRefreshAddsHasTheSizeAndPlaceOfItsFileLayer)
{
	WriteSmallLayerFile();
	AddShownLayer(0, -2, "A");
	SetStored(static_cast<ImageLayer*>(group->Layer(0))->PsdLayerIdentifier().Buffer());
	group->RefreshFromPsd(true, false);
	ASSERT_EQ(Shown(), Names({"A", "B"}));
	auto* added = static_cast<ImageLayer*>(group->Layer(1));

	// 2 layer units are the document's height; the canvas is centred on the origin.
	const float unit = 2.0f / float(document.Height());
	const float height = 2.0f * unit;
	const float width = 3.0f * unit;
	EXPECT_FLOAT_EQ(added->ImageHeight(), height);
	EXPECT_FLOAT_EQ(added->ImageWidth(), width);
	const VD_Vector3 place = added->fTranslation.GetValue(0);
	EXPECT_FLOAT_EQ(place.x, width / 2.0f - 4.0f * unit + 2.0f * unit);
	EXPECT_FLOAT_EQ(place.y, 4.0f * unit - height / 2.0f - 1.0f * unit);

	// The same as the layer an import makes from the source alone.
	ImageLayer imported;
	imported.SetDocument(&document);
	imported.SetSourceImage(
	    (fPath + "*" + added->PsdLayerIdentifier().Buffer() + "*").c_str());
	EXPECT_FLOAT_EQ(added->ImageWidth(), imported.ImageWidth());
	EXPECT_FLOAT_EQ(added->ImageHeight(), imported.ImageHeight());
	EXPECT_FLOAT_EQ(place.y, imported.fTranslation.GetValue(0).y);
}
