#include "lib_kovo/text/textlayer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/export_test_util.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace fs = std::filesystem;

namespace {

// A text layer whose picture the test gives it, in place of a render.
class TextWebHolder : public TextLayer {
public:
	void GivePicture(int32_t side)
	{
		ASSERT_EQ(fCachedImage.Allocate(side, side, 32), 0);
		fCachedImage.Fill(rgb_color {10, 20, 30, 255});
		fCachedImageWidth = 1.5f;
		fCachedImageHeight = 1.5f;
	}
	bool HasPicture() { return fCachedImage.HasPixels(); }
};

// Text layers of DejaVu Sans in a 640 x 360 document; the page goes into a scratch folder.
class TextLayerWebExport : public testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override
	{
		fFace = TextTestDejaVuFace();
		ASSERT_FALSE(fFace.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
		fSaved = KovoModelState::Instance().insertText;
		InsertTextParams& current = KovoModelState::Instance().insertText;
		current = InsertTextParams();
		current.FontName.Set(fFace.c_str());
		current.Text.Set("Hg");
		current.Fill = true;
		current.FillCol = {0, 0, 255, 255};
		fDocument.SetDimensions(640, 360);
		char pattern[] = "/tmp/textlayer_export_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		fOptions.Set("htmlFolderPath", fFolder.c_str());
	}
	void TearDown() override
	{
		KovoModelState::Instance().insertText = fSaved;
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
	}

	TextWebHolder* Add(const char* text)
	{
		auto owned = std::make_unique<TextWebHolder>();
		InsertTextParams params = owned->GetTextSettings();
		params.Text.Set(text);
		owned->SetTextParams(&params);
		TextWebHolder* layer = owned.get();
		fDocument.AddLayer(std::move(owned));
		return layer;
	}
	std::string Block(TextLayer* layer) { return ExportPassText(*layer, 3, fOptions, fFolder); }
	std::string Images() const { return fFolder + "/images"; }

	std::string fFace;
	InsertTextParams fSaved;
	KovoDoc fDocument;
	std::string fFolder;
	VD_Message fOptions;
};

TEST_F(TextLayerWebExport, LayersAreNumberedPicturesPresentedAsImageLayers)
{
	EXPECT_TRUE(Add("Hg")->SupportsExportPass(3));
	std::vector<std::string> blocks;
	for (const char* text : {"One \"quoted\"", "Two words", "Three"})
		blocks.push_back(Block(Add(text)));
	// The first layer added above took no part.
	EXPECT_EQ(fOptions.GetInt("textID"), 3);
	for (int32_t i = 0; i < 3; i++) {
		const std::string name = "text" + std::to_string(i + 1) + ".png";
		SCOPED_TRACE(name);
		EXPECT_TRUE(fs::is_regular_file(Images() + "/" + name));
		const std::string& block = blocks[size_t(i)];
		EXPECT_EQ(block.substr(0, 27), "{\"_vdType_\":\"ImageLayer\",\\\n") << block;
		EXPECT_NE(block.find(",\\\n\"imgSrc\":\"images/" + name + "\",\\\n\"width\":"),
		    std::string::npos)
		    << block;
		EXPECT_NE(block.find("\"height\":"), std::string::npos);
		EXPECT_EQ(block.back(), '}');
		for (const char* absent : {"pixelWidth", "unwrapped", "isVideo", "scaledImages"})
			EXPECT_EQ(block.find(absent), std::string::npos) << absent;
	}
}

TEST_F(TextLayerWebExport, AnExistingPictureIsNotOverwritten)
{
	fs::create_directories(Images());
	{
		std::ofstream old(Images() + "/text1.png");
		old << "earlier";
	}
	const std::string block = Block(Add("Hg"));
	EXPECT_TRUE(fs::is_regular_file(Images() + "/text1_1.png"));
	EXPECT_NE(block.find("\"imgSrc\":\"images/text1_1.png\""), std::string::npos) << block;
	std::ifstream old(Images() + "/text1.png");
	std::string kept;
	old >> kept;
	EXPECT_EQ(kept, "earlier");
}

TEST_F(TextLayerWebExport, LargePicturesGetASmallCompanion)
{
	TextWebHolder* large = Add("Hg");
	large->GivePicture(512);
	Block(large);
	ASSERT_TRUE(fs::is_regular_file(Images() + "/text1_small.png"));
	VD_BaseImage small;
	ASSERT_EQ(ReadImageFile((Images() + "/text1_small.png").c_str(), &small), 0);
	EXPECT_LE(std::max(small.Width(), small.Height()), 256);
	EXPECT_GT(std::max(small.Width(), small.Height()), 0);
	VD_BaseImage whole;
	ASSERT_EQ(ReadImageFile((Images() + "/text1.png").c_str(), &whole), 0);
	EXPECT_EQ(whole.Width(), 512);

	TextWebHolder* exact = Add("Hg");
	exact->GivePicture(256);
	Block(exact);
	EXPECT_TRUE(fs::is_regular_file(Images() + "/text2.png"));
	EXPECT_FALSE(fs::exists(Images() + "/text2_small.png"));
}

TEST_F(TextLayerWebExport, PreviewsReuseThePictureAndExportsForgetIt)
{
	TextWebHolder* layer = Add("Hg");
	fOptions.Set("preview", true);
	const std::string first = Block(layer);
	const std::vector<std::string> written = SortedListing(Images());
	ASSERT_FALSE(written.empty());
	fOptions.Set("textID", "0");
	const std::string second = Block(layer);
	EXPECT_EQ(SortedListing(Images()), written);
	EXPECT_EQ(first, second);
	EXPECT_FALSE(layer->WebImagePath().IsEmpty());

	fOptions.Set("preview", false);
	fOptions.Set("textID", "5");
	const std::string block = Block(layer);
	EXPECT_TRUE(layer->WebImagePath().IsEmpty());
	EXPECT_NE(block.find("images/text6.png"), std::string::npos) << block;
}

TEST_F(TextLayerWebExport, NoFileWithoutAFileStreamADocumentOrAFolder)
{
	TextWebHolder* layer = Add("Hg");
	VD_MemStream memory;
	ASSERT_EQ(memory.OpenForWriting(0), 0);
	layer->ExportPass(memory, 3, fOptions);
	const std::string text(memory.Data(), size_t(memory.Size()));
	EXPECT_NE(text.find("\"imgSrc\":\"images/text1\""), std::string::npos) << text;
	EXPECT_FALSE(fs::exists(Images()));

	TextWebHolder loose;
	VD_MemStream nothing;
	ASSERT_EQ(nothing.OpenForWriting(0), 0);
	loose.ExportPass(nothing, 3, fOptions);
	EXPECT_EQ(nothing.Size(), 0);
	EXPECT_EQ(fOptions.GetInt("textID"), 1);

	// A file where the images folder should be: reported, and the block claims no file.
	{
		std::ofstream blocker(Images());
		blocker << "x";
	}
	const std::string block = Block(layer);
	EXPECT_EQ(fOptions.GetInt("exportFailures"), 1);
	EXPECT_NE(block.find("\"imgSrc\":\"images/text2\""), std::string::npos) << block;
}

} // namespace
