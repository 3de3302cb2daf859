#include "lib_kovo/document/kovodoc.h"

#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/render_test_support.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A layer that writes one line naming itself for the kinds it takes.
class ExportingLayer : public KovoLayer {
public:
	ExportingLayer(const char* name, int32_t kind)
	    : fKind(kind)
	{
		SetName(name);
	}

	bool SupportsExportPass(int32_t kind) const override { return kind == fKind; }
	void ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options) override
	{
		sawOptions = &options;
		stream.WriteText("<g id=\"");
		stream.WriteText(Name());
		stream.WriteText("\"/>");
		stream.WriteNewline();
		(void)kind;
	}

	VD_Message* sawOptions = nullptr;

private:
	int32_t fKind;
};

// A memory stream whose writes fail from the given write on.
class FailingStream : public VD_MemStream {
public:
	explicit FailingStream(int32_t goodWrites)
	    : fGoodWrites(goodWrites)
	{
	}
	int32_t WriteBytes(const void* data, int32_t count) override
	{
		if (fGoodWrites-- <= 0)
			return 0;
		return VD_MemStream::WriteBytes(data, count);
	}

private:
	int32_t fGoodWrites;
};

std::string Contents(VD_MemStream& stream)
{
	return std::string(stream.Data(), static_cast<size_t>(stream.Size()));
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

class SceneExportTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(872, 486);
		ASSERT_EQ(stream.OpenForWriting(1024), 0);
	}

	ExportingLayer* Add(const char* name, int32_t kind = KovoDoc::kExportSVG)
	{
		auto owned = std::make_unique<ExportingLayer>(name, kind);
		ExportingLayer* layer = owned.get();
		document.AddLayer(std::move(owned));
		return layer;
	}

	std::string Export(int32_t kind, VD_Message* options = nullptr)
	{
		document.ExportScene(stream, kind, options);
		return Contents(stream);
	}

	KovoDoc document;
	VD_MemStream stream;
};

TEST_F(SceneExportTest, SvgFrameCarriesItsFrameAndSize)
{
	document.Refresh(12, false, false);
	const std::vector<std::string> lines = Lines(Export(KovoDoc::kExportSVG));
	ASSERT_EQ(lines.size(), 5u);
	EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
	EXPECT_TRUE(std::regex_match(
	    lines[1], std::regex("<!-- Generator: Kovo [0-9]+\\.[0-9]+\\.[0-9]+ build [0-9]{8} -->")))
	    << lines[1];
	EXPECT_EQ(lines[2],
	    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
	    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
	EXPECT_EQ(lines[3],
	    "<svg version=\"1.1\" id=\"Frame_12\" xmlns=\"http://www.w3.org/2000/svg\" "
	    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"872px\" height=\"486px\">");
	EXPECT_EQ(lines[4], "</svg>");
}

TEST_F(SceneExportTest, OnlyVisibleLayersThatTakeTheKindWrite)
{
	Add("shown");
	Add("hidden")->SetVisible(false);
	Add("editonly")->SetEditOnly(true);
	Add("objonly", KovoDoc::kExportOBJ);
	const std::vector<std::string> lines = Lines(Export(KovoDoc::kExportSVG));
	ASSERT_EQ(lines.size(), 6u);
	EXPECT_EQ(lines[4], "<g id=\"shown\"/>");
	EXPECT_EQ(lines[5], "</svg>");
}

TEST_F(SceneExportTest, GroupsPassTheExportToTheirChildren)
{
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* parent = group.get();
	document.AddLayer(std::move(group));
	parent->AddLayer(std::make_unique<ExportingLayer>("inner", KovoDoc::kExportSVG), false);
	auto hidden = std::make_unique<ExportingLayer>("innerhidden", KovoDoc::kExportSVG);
	hidden->SetVisible(false);
	parent->AddLayer(std::move(hidden), false);
	// Group-like layers take every pass and hand it on.
	EXPECT_TRUE(parent->SupportsExportPass(KovoDoc::kExportSVG));
	EXPECT_TRUE(parent->SupportsExportPass(KovoDoc::kExportOBJ));
	const std::string text = Export(KovoDoc::kExportSVG);
	EXPECT_NE(text.find("<g id=\"inner\"/>"), std::string::npos);
	EXPECT_EQ(text.find("innerhidden"), std::string::npos);
	// An invisible group adds nothing at all.
	parent->SetVisible(false);
	ASSERT_EQ(stream.OpenForWriting(1024), 0);
	EXPECT_EQ(Export(KovoDoc::kExportSVG).find("inner"), std::string::npos);
}

TEST(SceneExportKindTest, LayerKindsAnswerForThemselves)
{
	const std::unique_ptr<KovoLayer> vector = std::make_unique<MeshLayer>();
	const std::unique_ptr<KovoLayer> plain = std::make_unique<SquareLayer>();
	for (const int32_t kind :
	    {KovoDoc::kExportOBJ, KovoDoc::kExportPOVRay, KovoDoc::kExportFBX, KovoDoc::kExportSVG}) {
		EXPECT_TRUE(vector->SupportsExportPass(kind)) << kind;
		EXPECT_FALSE(plain->SupportsExportPass(kind)) << kind;
	}
	EXPECT_FALSE(vector->SupportsExportPass(5));
	// A group takes every pass, even while empty.
	EXPECT_TRUE(GroupLayer().SupportsExportPass(KovoDoc::kExportSVG));
}

TEST_F(SceneExportTest, ObjHasNoDocumentPartAndOptionsReachTheLayers)
{
	ExportingLayer* layer = Add("mesh", KovoDoc::kExportOBJ);
	VD_Message options;
	EXPECT_EQ(Export(KovoDoc::kExportOBJ, &options), "<g id=\"mesh\"/>\n");
	EXPECT_EQ(layer->sawOptions, &options);
	// Without options the layers still get a message.
	ASSERT_EQ(stream.OpenForWriting(1024), 0);
	Export(KovoDoc::kExportOBJ);
	EXPECT_NE(layer->sawOptions, nullptr);
}

TEST(SceneExportFailureTest, FailedWriteLeavesTheClosingElementOut)
{
	KovoDoc document;
	document.SetDimensions(64, 64);
	FailingStream stream(2);
	ASSERT_EQ(stream.OpenForWriting(1024), 0);
	document.ExportScene(stream, KovoDoc::kExportSVG, nullptr);
	EXPECT_TRUE(stream.HasWriteError());
	const std::string text = Contents(stream);
	EXPECT_EQ(text.find("</svg>"), std::string::npos);
	EXPECT_EQ(text.find("<svg"), std::string::npos);
}

// The Base64 preview text and the rendered thumbnail.
class ThumbnailTextTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		ASSERT_TRUE(folder.IsValid());
		document.SetDimensions(872, 486);
		ASSERT_EQ(image.Allocate(300, 200, 32), 0);
		image.Fill(rgb_color {20, 120, 220, 255});
		savedSize = KovoModelState::Instance().documentThumbnailSize;
	}
	void TearDown() override { KovoModelState::Instance().documentThumbnailSize = savedSize; }

	void AddLayer() { document.AddLayer(std::make_unique<SquareLayer>()); }

	// The image the text holds; false when it does not decode.
	bool Decode(const VD_String& text, VD_BaseImage& decoded)
	{
		uint8_t* bytes = nullptr;
		int32_t size = 0;
		if (!text.DecodeBase64(&bytes, &size))
			return false;
		const std::string path = folder.Path("decoded.jpg");
		{
			std::ofstream out(path, std::ios::binary);
			out.write(reinterpret_cast<const char*>(bytes), size);
		}
		std::free(bytes);
		// JPEG files start with the SOI marker.
		return size > 2 && ReadFileText(path).substr(0, 2) == "\xFF\xD8"
		    && ReadImageFile(path.c_str(), &decoded) == 0;
	}

	TempFolder folder;
	KovoDoc document;
	VD_BaseImage image;
	int32_t savedSize = 0;
};

TEST_F(ThumbnailTextTest, NothingWithoutLayersOrPixels)
{
	EXPECT_TRUE(document.ThumbnailText(&image).IsEmpty());
	AddLayer();
	VD_BaseImage empty;
	EXPECT_TRUE(document.ThumbnailText(&empty).IsEmpty());
	EXPECT_TRUE(document.ThumbnailText(nullptr).IsEmpty());
}

TEST_F(ThumbnailTextTest, JpegOfThePreferredSizeInTheDocumentsProportions)
{
	AddLayer();
	const struct {
		int32_t preference, width, height;
	} cases[] = {{0, 512, 285}, {512, 512, 285}, {128, 128, 71}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.preference);
		KovoModelState::Instance().documentThumbnailSize = c.preference;
		VD_BaseImage decoded;
		ASSERT_TRUE(Decode(document.ThumbnailText(&image), decoded));
		EXPECT_EQ(decoded.Width(), c.width);
		EXPECT_EQ(decoded.Height(), c.height);
	}
}

TEST_F(ThumbnailTextTest, RenderedThumbnailHasTheThumbnailSize)
{
	AddLayer();
	const std::string path = folder.Path("thumb.png");
	ASSERT_EQ(document.RenderThumbnail(path.c_str(), 0, 64, 256), 0);
	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(path.c_str(), &read), 0);
	EXPECT_EQ(read.Width(), 256);
	EXPECT_EQ(read.Height(), 142);
}

} // namespace

TEST_F(SceneExportTest, PovRayOpeningHasTheCameraAndLightOfTheDocument)
{
	document.SetDimensions(640, 360);
	document.SetBackCol(rgb_color {255, 0, 51, 255});
	// The default zoom of 2: a field of view of 30 degrees.
	document.Refresh(1, false, true);
	Add("mesh", KovoDoc::kExportPOVRay);
	EXPECT_EQ(Export(KovoDoc::kExportPOVRay),
	    "// -w320 -h180\n"
	    "// -w640 -h360 +a0.3\n"
	    "\n"
	    "global_settings {\n"
	    "\tcharset ascii\n"
	    "\tambient_light rgb <3, 3, 3>\n"
	    "}\n"
	    "\n"
	    "background { color <1, 0, 0.2> }\n"
	    "\n"
	    "camera {\n"
	    "\tlocation <0, 0, 3.732051>\n"
	    "\tlook_at <0, 0, -1.267949>\n"
	    "\tright <-1.777778, 0, 0>\n"
	    "\tangle 53.333332\n"
	    "}\n"
	    "\n"
	    "light_source {\n"
	    "\t<-0.408248, 0.408248, 0.816497>\n"
	    "\tcolor rgb <1, 1, 1>\n"
	    "\tparallel\n"
	    "\tpoint_at <0, 0, 0>\n"
	    "}\n"
	    "\n"
	    "<g id=\"mesh\"/>\n");
}

TEST_F(SceneExportTest, PovRayCameraAngleFollowsTheZoomWithinItsLimits)
{
	const struct {
		float zoom;
		const char* angle;
	} cases[] = {{1.0f, "\tangle 107.65432"}, {1000.0f, "\tangle 0.44856"},
	    {0.1f, "\tangle 287.078186"}};
	for (const auto& c : cases) {
		document.fCameraZoom.SetValue(0, c.zoom);
		document.Refresh(0, false, true);
		ASSERT_EQ(stream.OpenForWriting(1024), 0);
		const std::vector<std::string> lines = Lines(Export(KovoDoc::kExportPOVRay));
		ASSERT_GT(lines.size(), 14u);
		EXPECT_EQ(lines[0], "// -w436 -h243");
		EXPECT_EQ(lines[1], "// -w872 -h486 +a0.3");
		EXPECT_EQ(lines[14], c.angle) << "zoom " << c.zoom;
	}
}

TEST_F(SceneExportTest, PovRayLooksAlongTheTurnedAxis)
{
	document.fCameraTrack.SetValue(0, VD_Vector3(1.0f, 2.0f, 3.0f));
	// A quarter turn of pan about x looks up the y axis.
	document.fCameraPanTilt.SetValue(0, VD_Vector2(1.5707964f, 0.0f));
	document.Refresh(0, false, true);
	const std::vector<std::string> lines = Lines(Export(KovoDoc::kExportPOVRay));
	ASSERT_GT(lines.size(), 12u);
	EXPECT_EQ(lines[11], "\tlocation <1, 2, 3>");
	EXPECT_EQ(lines[12], "\tlook_at <1, 7, 3>");
}
