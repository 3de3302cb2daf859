// An image layer in an SVG frame rendered from the command line: the frame embeds the picture,
// and an independent image reader sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"
#include "support/skip_missing.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"

TEST(RenderSvgImage, TheFrameEmbedsThePictureAsPng)
{
	InitImageFiles();
	TempFolder folder;
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(100, 360, 32), 0);
	picture.Fill(rgb_color {255, 0, 0, 255});
	const std::string png = folder.File("red.png");
	ASSERT_EQ(SaveImageFile(png.c_str(), &picture), 0);

	KovoDoc document;
	document.SetDimensions(320, 240);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage(png.c_str());
	document.AddLayer(std::move(layer));
	const std::string scene = folder.Write(
	    "scene.kovoproj", SampleSceneJson(document, folder.File("scene.kovoproj").c_str()));
	const std::string out = folder.Folder("out");
	const std::string status = ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(scene)
	    + " -format svg -start 1 -end 1 -outfolder " + ShellQuoted(out) + " >/dev/null 2>&1; echo $?");
	ASSERT_EQ(status, "0\n");

	const std::string frame = FileText(out + "/scene_00001.svg");
	const std::string marker = "xlink:href=\"data:image/png;base64,";
	const size_t element = frame.find("<image transform=\"translate(");
	ASSERT_NE(element, std::string::npos) << frame;
	const size_t start = frame.find(marker, element);
	ASSERT_NE(start, std::string::npos) << frame;
	const size_t end = frame.find('"', start + marker.size());
	ASSERT_NE(end, std::string::npos);
	const VD_String base64(frame.substr(start + marker.size(), end - start - marker.size()).c_str());
	uint8_t* bytes = nullptr;
	int32_t count = 0;
	ASSERT_TRUE(base64.DecodeBase64(&bytes, &count));
	const std::string decoded(reinterpret_cast<const char*>(bytes), size_t(count));
	std::free(bytes);
	const std::string copy = folder.Write("decoded.png", decoded);

	VD_BaseImage read;
	ASSERT_EQ(ReadImageFile(copy.c_str(), &read), 0);
	EXPECT_EQ(read.Width(), 100);
	EXPECT_EQ(read.Height(), 360);
	const std::string centre
	    = ToolOutput("convert " + ShellQuoted(copy) + " -format '%[pixel:p{50,180}]' info: 2>&1");
	if (centre.find("not found") != std::string::npos || centre.empty())
		KOVO_SKIP_MISSING() << "ImageMagick is not installed";
	EXPECT_TRUE(centre == "red" || centre == "srgb(255,0,0)" || centre == "srgba(255,0,0,1)")
	    << centre;
}
