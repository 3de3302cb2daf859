#include "lib_kovo/image/imagelayer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

class PathRecorder : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		fDocs.push_back(message->GetString("KovoDoc").Buffer());
		fOld.push_back(message->GetString("OriginalPath").Buffer());
		fNew.push_back(message->GetString("NewPath").Buffer());
	}
	std::vector<std::string> fDocs, fOld, fNew;
};

// A file reference: only whether the layer still holds one is checked.
std::shared_ptr<VD_FileRef> DummyRef()
{
	return std::make_shared<VD_FileRef>("/pictures/held.png");
}

class ImageLayerSourceTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		VD_NotificationCenter::Get()->AddObserver(&fRecorder, KovoDoc::kFilePathChangedNotification);
	}
	void TearDown() override { VD_NotificationCenter::Get()->RemoveObserver(&fRecorder); }

	PathRecorder fRecorder;
};

TEST_F(ImageLayerSourceTest, TextFormsSetTheirFields)
{
	struct Case {
		const char* text;
		const char* source;
		int32_t listCount;
		int32_t psdID;          // the id after the call; the layer starts with 5
		const char* identifier; // the layer starts with "old"
		bool refsKept;
	};
	const Case cases[] = {
	    {"a.png|b.png|c.png", "a.png", 3, -2, "old", true},
	    {"art/scene.psd*1|12|Sky*", "art/scene.psd", 0, 5, "1|12|Sky", false},
	    {"art/scene.PSD*3*", "art/scene.PSD", 0, 5, "3", false},
	    // The mixed-case extension is not recognised: a list.
	    {"art/scene.Psd*1|2|Sky*", "art/scene.Psd*1", 3, -2, "old", true},
	    {"photo.png*", "photo.png", 0, 5, "", false},
	    // A "*" is a legal name character: only the trailing selector is split off.
	    {"/art/a*b/scene.psd*2*", "/art/a*b/scene.psd", 0, 5, "2", false},
	    {"/art/a*b/scene.psd*1|12|Sky*", "/art/a*b/scene.psd", 0, 5, "1|12|Sky", false},
	    {"/art/a*2*/scene.png*", "/art/a*2*/scene.png", 0, 5, "", false},
	    {"photo.png", "photo.png", 0, 5, "old", false},
	    {"one.png|", "one.png", 2, -2, "old", true},
	    {nullptr, "", 0, 5, "old", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
		ImageLayer layer;
		layer.SetPsdLayerID(5);
		layer.SetPsdLayerIdentifier("old");
		layer.SetAlternateImage("alt.png");
		layer.SetSourceFileRef(0, DummyRef());
		layer.SetSourceFileRef(1, DummyRef());
		layer.SetImageSize(10, 20);

		layer.SetSourceImage(c.text);
		EXPECT_STREQ(layer.SourceImage().Buffer(), c.source);
		EXPECT_EQ(layer.ImageList().Count(), c.listCount);
		EXPECT_EQ(layer.PsdLayerID(), c.psdID);
		EXPECT_STREQ(layer.PsdLayerIdentifier().Buffer(), c.identifier);
		EXPECT_EQ(layer.SourceFileRef(0) != nullptr, c.refsKept);
		EXPECT_EQ(layer.SourceFileRef(1) != nullptr, c.refsKept);
		EXPECT_TRUE(layer.AlternateImage().IsEmpty());
		// Nothing of these exists: the size stays undetermined.
		EXPECT_EQ(layer.ImageWidth(), -1.0f);
		EXPECT_EQ(layer.ImageHeight(), -1.0f);
	}
}

TEST_F(ImageLayerSourceTest, ListEntriesInOrder)
{
	ImageLayer layer;
	layer.SetSourceImage("a.png|b.png|c.png");
	ASSERT_EQ(layer.ImageList().Count(), 3);
	EXPECT_STREQ(layer.ImageList().StringAt(0), "a.png");
	EXPECT_STREQ(layer.ImageList().StringAt(2), "c.png");
}

TEST_F(ImageLayerSourceTest, SinglePathEmptiesAnEarlierList)
{
	ImageLayer layer;
	layer.SetSourceImage("a.png|b.png");
	layer.SetSourceImage("c.png");
	EXPECT_EQ(layer.ImageList().Count(), 0);
	EXPECT_STREQ(layer.SourceImage().Buffer(), "c.png");
}

TEST_F(ImageLayerSourceTest, NotifiesOnlyAChangedPathOfALayerWithADocument)
{
	KovoDoc doc;
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer* layer = owned.get();
	doc.AddLayer(std::move(owned));

	layer->SetSourceImage("first.png");
	ASSERT_EQ(fRecorder.fNew.size(), 1u);
	EXPECT_EQ(fRecorder.fDocs[0],
	    VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(&doc))).Buffer());
	EXPECT_EQ(fRecorder.fOld[0], "");
	EXPECT_EQ(fRecorder.fNew[0], "first.png");

	layer->SetSourceImage("first.png");
	layer->SetSourceImage("first.png|second.png");
	EXPECT_EQ(fRecorder.fNew.size(), 1u);

	layer->SetSourceImage("x.png|y.png");
	ASSERT_EQ(fRecorder.fNew.size(), 2u);
	EXPECT_EQ(fRecorder.fOld[1], "first.png");
	EXPECT_EQ(fRecorder.fNew[1], "x.png");

	ImageLayer loose;
	loose.SetSourceImage("elsewhere.png");
	EXPECT_EQ(fRecorder.fNew.size(), 2u);
}

TEST_F(ImageLayerSourceTest, LoadTakesThePictureSizeAndUnloadDropsIt)
{
	char folder[] = "/tmp/imagelayer_test_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/pic.png";
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(7, 3, 32), 0);
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);

	// A picture as tall as the document is two units high.
	KovoDoc doc;
	doc.SetShape(12, 3);
	auto owned = std::make_unique<ImageLayer>();
	ImageLayer& layer = *owned;
	doc.AddLayer(std::move(owned));
	layer.SetSourceImage(path.c_str());
	EXPECT_FLOAT_EQ(layer.ImageWidth(), 14.0f / 3.0f);
	EXPECT_FLOAT_EQ(layer.ImageHeight(), 2.0f);
	EXPECT_NE(layer.LoadedImage(), nullptr);
	layer.UnloadImage();
	EXPECT_EQ(layer.LoadedImage(), nullptr);

	std::remove(path.c_str());
	rmdir(folder);
}

TEST(ImageLayerSettingsTest, ExportKindsFollowTheSource)
{
	struct Case {
		const char* source;
		bool web;
		bool fbx;
		bool svg;
	};
	const Case cases[] = {
	    {"still.png", true, true, true},
	    {"clip.mp4", false, false, true},
	    {"anim.gif", false, false, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.source);
		ImageLayer layer;
		layer.SetSourceImage(c.source);
		EXPECT_EQ(layer.SupportsExportPass(KovoLayer::kExportWebAnimation), c.web);
		EXPECT_EQ(layer.SupportsExportPass(KovoLayer::kExportFBX), c.fbx);
		EXPECT_EQ(layer.SupportsExportPass(KovoDoc::kExportSVG), c.svg);
		EXPECT_FALSE(layer.SupportsExportPass(KovoDoc::kExportOBJ));
	}
}

TEST(ImageLayerSettingsTest, PhotoshopLayerNameStandsInForAnEmptyName)
{
	ImageLayer layer;
	layer.SetName("");
	layer.SetPsdLayerIdentifier("3|12|Body/Arm");
	EXPECT_STREQ(layer.Name(), "Arm");
	layer.SetName("Arm");
	EXPECT_STREQ(layer.Name(), "Arm");
	layer.SetPsdLayerIdentifier("");
	EXPECT_STREQ(layer.Name(), "");
	layer.SetPsdLayerIdentifier("3|12|Body/Arm");
	layer.SetName("Hand");
	EXPECT_STREQ(layer.Name(), "Hand");
}

TEST(ImageLayerSettingsTest, CopiesKeepTheSettingsButNotThePicture)
{
	ImageLayer layer;
	layer.SetMovieLooping(true);
	layer.SetPersistFrames(true, false);
	layer.SetQualityLevel(2);
	layer.SetSamplingMode(SM_BILINEAR);
	layer.SetUnwrap(true);
	ImageLayer::ToonSettings toon;
	toon.quantize = 3;
	layer.SetToonEffect(true, toon);
	layer.SetImageSize(1.5f, 2.0f);
	std::unique_ptr<KovoLayer> clone = layer.Clone();
	auto& copy = static_cast<ImageLayer&>(*clone);
	EXPECT_TRUE(copy.MovieLooping());
	bool first = false;
	bool last = true;
	copy.PersistFrames(first, last);
	EXPECT_TRUE(first);
	EXPECT_FALSE(last);
	EXPECT_EQ(copy.QualityLevel(), 2);
	EXPECT_EQ(copy.SamplingMode(), SM_BILINEAR);
	EXPECT_TRUE(copy.IsUnwrapped());
	ImageLayer::ToonSettings copied;
	EXPECT_TRUE(copy.HasToonEffect(&copied));
	EXPECT_EQ(copied.quantize, 3);
	EXPECT_FLOAT_EQ(copy.ImageWidth(), 1.5f);
	EXPECT_EQ(copy.LoadedImage(), nullptr);
	EXPECT_EQ(copy.LayerParentBone(), -3);
	// Nothing loaded: nothing to reload, even when forced.
	EXPECT_FALSE(copy.ReloadChangedFiles(true));
}


TEST(ImageLayerSettingsTest, BoundsFollowSizeAndCropping)
{
	ImageLayer layer;
	layer.SetImageSize(2.0f, 2.0f);
	VD_BBox bounds;
	layer.Bounds(bounds);
	EXPECT_FALSE(bounds.IsEmpty());
	EXPECT_FLOAT_EQ(bounds.fMin.x, -1.0f);
	EXPECT_FLOAT_EQ(bounds.fMax.y, 1.0f);
	VD_BBox crop;
	crop.fMin = VD_Vector3(0.25f, 0.5f, 0.0f);
	crop.fMax = VD_Vector3(0.75f, 1.0f, 0.0f);
	layer.SetCropping(true, crop);
	layer.Bounds(bounds);
	EXPECT_FLOAT_EQ(bounds.fMin.x, -0.5f);
	EXPECT_FLOAT_EQ(bounds.fMax.x, 0.5f);
	EXPECT_FLOAT_EQ(bounds.fMin.y, -1.0f);
	EXPECT_FLOAT_EQ(bounds.fMax.y, 0.0f);
	// A still picture is not limited in time.
	EXPECT_EQ(layer.LayerDuration(), -1);
}

} // namespace
