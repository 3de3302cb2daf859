// A document whose image layer carries every member renders from the command line; the same
// document with a member of the wrong kind is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "samplescene.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kImgRunSize = 32;

// The document text with the point records put in after the layer's type.
std::string ImgRunDocument(const TempFolder& folder)
{
	InitImageFiles();
	VD_BaseImage picture;
	EXPECT_EQ(picture.Allocate(8, 8, 32), 0);
	picture.Fill(rgb_color {40, 160, 220, 255});
	const std::string png = folder.File("walk_1.png");
	EXPECT_EQ(SaveImageFile(png.c_str(), &picture), 0);
	EXPECT_EQ(SaveImageFile(folder.File("walk_2.png").c_str(), &picture), 0);

	KovoDoc document;
	document.SetDimensions(kImgRunSize, kImgRunSize);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	auto layer = std::make_unique<ImageLayer>();
	layer->SetSourceImage((png + "|" + folder.File("walk_2.png")).c_str());
	layer->SetPsdLayerIdentifier("1|4|Sky");
	VD_BBox box;
	box.fMin = VD_Vector3(0.1f, 0.1f, 0.0f);
	box.fMax = VD_Vector3(0.9f, 0.9f, 0.0f);
	layer->SetCropping(true, box);
	(void)layer->SetAudioFile(folder.File("voice.wav").c_str(), false, true);
	document.AddLayer(std::move(layer));
	std::string text = SampleSceneJson(document, folder.File("scene.kovoproj").c_str());
	const std::string type = "\"type\": \"ImageLayer\"";
	const size_t at = text.find(type);
	EXPECT_NE(at, std::string::npos) << text;
	if (at != std::string::npos) {
		text.insert(at + type.size(),
		    ", \"masking_points\": [{\"seed_point\": {\"x\": 0.0, \"y\": 0.0}, \"tolerance\": 4, "
		    "\"reverse_mask\": false}], \"tracking_points\": [{\"type\": \"TrackingPoint\", "
		    "\"name\": \"Eye\", \"selected\": true, \"start_point\": {\"x\": 2, \"y\": 3}}]");
	}
	return text;
}

// The exit status of a one-frame PNG render of the document, as the shell prints it.
std::string ImgRunStatus(const std::string& document, const std::string& out)
{
	std::filesystem::create_directories(out);
	return ToolOutput(ShellQuoted(KOVO_PROGRAM) + " -r " + ShellQuoted(document)
	    + " -format png -start 1 -end 1 -outfolder " + ShellQuoted(out)
	    + " >/dev/null 2>&1; echo $?");
}

} // namespace

TEST(RenderImageLayer, EveryMemberReadsAndAMemberOfTheWrongKindIsRefused)
{
	TempFolder folder;
	const std::string text = ImgRunDocument(folder);
	for (const char* member : {"\"images\"", "\"psd_layer_identifier\": \"1|4|Sky\"",
	         "\"image_cropping_min\"", "\"audio_level\"", "\"quality_level\": 1"})
		ASSERT_NE(text.find(member), std::string::npos) << member;

	const std::string good = folder.Write("scene.kovoproj", text);
	EXPECT_EQ(ImgRunStatus(good, folder.File("out-good")), "0\n");
	EXPECT_TRUE(std::filesystem::exists(folder.File("out-good/scene_00001.png")));

	std::string wrong = text;
	const std::string level = "\"quality_level\": 1";
	wrong.replace(wrong.find(level), level.size(), "\"quality_level\": \"high\"");
	const std::string bad = folder.Write("wrong.kovoproj", wrong);
	EXPECT_NE(ImgRunStatus(bad, folder.File("out-bad")), "0\n");
	EXPECT_FALSE(std::filesystem::exists(folder.File("out-bad/wrong_00001.png")));
}
