#include "lib_kovo/image/imagelayer.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/media/movie_test_util.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/pictures/vd_psdwriter.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

// A canvas-sized Photoshop file of one layer named "Box" whose opaque pixels fill the square of
// the given side at (left, top); cmyk turns the header's colour mode to CMYK.
std::string ImageLoadPsd(const MediaTempDir& dir, const char* name, int32_t canvas, int32_t left,
    int32_t top, int32_t side, bool cmyk = false)
{
	VD_BaseImage pixels;
	MakeSolid(pixels, canvas, canvas, 0x00000000);
	for (int32_t y = top; y < top + side; y++)
		for (int32_t x = left; x < left + side; x++)
			SetPixel(pixels, x, y, 0xFF3366CC);
	const std::string path = dir.File(name);
	VD_PsdWriter writer;
	EXPECT_EQ(writer.Open(path.c_str()), 0);
	writer.Begin(canvas, canvas);
	writer.WriteLayerRecord("Box", "norm", 255, 7);
	writer.WriteLayerPixels(*pixels.Buffer());
	writer.Finish();
	EXPECT_EQ(writer.CloseFile(), 0);
	if (cmyk) {
		// The colour mode is the header's 16-bit field at byte 24.
		std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
		file.seekp(24);
		file.put(0);
		file.put(4);
	}
	return path;
}

// A movie of the given length without sound, or with a sine track.
std::string ImageLoadMovie(
    const MediaTempDir& dir, const char* name, int32_t fps, int32_t frames, bool withSound = false)
{
	const std::string path = dir.File(name);
	// The picture's length is the source's, so that a longer sound is not cut to it.
	std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
	    "testsrc=size=32x24:rate=" + std::to_string(fps)
	        + ":duration=" + std::to_string(double(frames) / fps)};
	if (withSound)
		args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
	args.insert(args.end(), {"-c:v", "mpeg4"});
	if (withSound)
		args.insert(args.end(), {"-c:a", "aac"});
	args.push_back(path);
	EXPECT_TRUE(RunTool(args));
	return path;
}

// An image layer inside a document of the given height.
struct ImageLoadDoc {
	explicit ImageLoadDoc(int32_t height = 1080)
	{
		doc.SetShape(height * 16 / 9, height);
		auto owned = std::make_unique<ImageLayer>();
		layer = owned.get();
		doc.AddLayer(std::move(owned));
	}
	KovoDoc doc;
	ImageLayer* layer = nullptr;
};

int sImageLoadAlerts = 0;
bool sImageLoadTickBox = false;

bool ImageLoadCountAlert(const char*, const char* message, const char* checkBox)
{
	sImageLoadAlerts++;
	EXPECT_TRUE(std::string(message).find("CMYK Photoshop file is unsupported") == 0) << message;
	EXPECT_STREQ(checkBox, "Do not display additional Photoshop format errors.");
	return sImageLoadTickBox;
}

class ImageLayerLoadTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override { RecordMainThread(); }

	MediaTempDir fDir;
};

TEST_F(ImageLayerLoadTest, PictureSizeFollowsTheDocumentHeight)
{
	VD_BaseImage image;
	MakeSolid(image, 1920, 1080, 0xFF808080);
	const std::string path = fDir.File("wide.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
	MakeSolid(image, 960, 540, 0xFF808080);
	const std::string half = fDir.File("half.png");
	ASSERT_EQ(SaveImageFile(half.c_str(), &image), 0);

	ImageLoadDoc fixture;
	fixture.layer->SetSourceImage(path.c_str());
	EXPECT_NEAR(fixture.layer->ImageWidth(), 3.5556f, 1e-4f);
	EXPECT_NEAR(fixture.layer->ImageHeight(), 2.0f, 1e-6f);
	EXPECT_EQ(fixture.layer->PlaceholderName(), nullptr);
	fixture.layer->SetSourceImage(half.c_str());
	EXPECT_NEAR(fixture.layer->ImageHeight(), 1.0f, 1e-6f);

	// Without a document the size waits for a load that has one.
	ImageLayer loose;
	loose.SetSourceImage(path.c_str());
	EXPECT_EQ(loose.ImageHeight(), -1.0f);
	loose.UnloadImage();
	EXPECT_EQ(loose.LoadImage(32, &fixture.doc), 0);
	EXPECT_NEAR(loose.ImageHeight(), 2.0f, 1e-6f);
}

TEST_F(ImageLayerLoadTest, PlaceholdersKeepTheLoadersCode)
{
	fDir.Write("notes.png", "this is text, not a picture");
	struct Case {
		std::string path;
		const char* placeholder;
		int32_t code;
	};
	const Case cases[] = {
	    {fDir.File("missing.png"), "lib_kovo/missing_img", -6},
	    {fDir.File("notes.png"), "lib_kovo/unreadable_img", -5},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		ImageLoadDoc fixture;
		fixture.layer->SetSourceImage(c.path.c_str());
		ASSERT_STREQ(fixture.layer->PlaceholderName(), c.placeholder);
		EXPECT_NE(fixture.layer->LoadedImage(), nullptr);
		fixture.layer->UnloadImage();
		EXPECT_EQ(fixture.layer->LoadImage(32, &fixture.doc), c.code);
		EXPECT_STREQ(fixture.layer->PlaceholderName(), c.placeholder);
		// Placeholders give the layer no size.
		EXPECT_EQ(fixture.layer->ImageWidth(), -1.0f);
	}
}

TEST_F(ImageLayerLoadTest, LoadsAtThirtyTwoBitsDecodeOnce)
{
	VD_BaseImage image;
	MakeSolid(image, 40, 30, 0xFF102030);
	const std::string path = fDir.File("shared.png");
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);

	ImageLoadDoc fixture;
	ImageLayer& first = *fixture.layer;
	first.SetSourceImage(path.c_str());
	const VD_CachedImage* picture = first.LoadedImage();
	ASSERT_NE(picture, nullptr);
	const uint8_t* pixels = picture->Pixels();
	EXPECT_EQ(first.LoadImage(32, &fixture.doc), 0);
	EXPECT_EQ(first.LoadedImage()->Pixels(), pixels);

	ImageLayer second;
	second.SetSourceImage(path.c_str());
	ASSERT_NE(second.LoadedImage(), nullptr);
	ASSERT_NE(first.LoadedImage()->SharedEntry(), nullptr);
	EXPECT_EQ(second.LoadedImage()->SharedEntry(), first.LoadedImage()->SharedEntry());

	// Other depths are converted from the 32-bit picture.
	first.UnloadImage();
	EXPECT_EQ(first.LoadImage(8, &fixture.doc), 0);
	EXPECT_EQ(first.LoadedImage()->Depth(), 8);
	EXPECT_EQ(first.LoadedImage()->Width(), 40);
}

TEST_F(ImageLayerLoadTest, CmykPhotoshopFileAlertsUntilTheBoxIsTicked)
{
	const std::string path = ImageLoadPsd(fDir, "cmyk.psd", 64, 8, 8, 16, true);
	ImageLayer::SetPsdAlertFunction(&ImageLoadCountAlert);
	ImageLayer::SetShowPsdErrors(true);
	sImageLoadAlerts = 0;
	sImageLoadTickBox = false;

	ImageLoadDoc fixture;
	fixture.layer->SetSourceImage(path.c_str());
	EXPECT_EQ(sImageLoadAlerts, 1);
	fixture.layer->UnloadImage();
	EXPECT_EQ(fixture.layer->LoadImage(32, &fixture.doc), -20);
	EXPECT_EQ(sImageLoadAlerts, 2);
	sImageLoadTickBox = true;
	fixture.layer->UnloadImage();
	EXPECT_EQ(fixture.layer->LoadImage(32, &fixture.doc), -20);
	EXPECT_EQ(sImageLoadAlerts, 3);
	EXPECT_FALSE(ImageLayer::ShowPsdErrors());
	fixture.layer->UnloadImage();
	EXPECT_EQ(fixture.layer->LoadImage(32, &fixture.doc), -20);
	EXPECT_EQ(sImageLoadAlerts, 3);

	// A render worker prints one line and shows nothing.
	ImageLayer::SetShowPsdErrors(true);
	ConsoleCapture console;
	fixture.layer->UnloadImage();
	int32_t workerResult = 0;
	std::thread worker([&]() { workerResult = fixture.layer->LoadImage(32, &fixture.doc); });
	worker.join();
	EXPECT_EQ(workerResult, -20);
	EXPECT_EQ(sImageLoadAlerts, 3);
	ASSERT_EQ(console.Lines().size(), 1u);
	EXPECT_EQ(console.Lines()[0], "CMYK Photoshop file is unsupported. Try RGB. File: " + path);

	ImageLayer::SetPsdAlertFunction(nullptr);
	ImageLayer::SetShowPsdErrors(true);
}

TEST_F(ImageLayerLoadTest, PhotoshopLayerMovedInTheFileMovesTheKeys)
{
	const std::string path = ImageLoadPsd(fDir, "scene.psd", 1000, 200, 400, 100);
	ImageLoadDoc fixture(1000);
	ImageLayer& layer = *fixture.layer;
	layer.SetName("");
	layer.SetSourceImage((path + "*0|-2|Box*").c_str());
	ASSERT_EQ(layer.PlaceholderName(), nullptr);
	EXPECT_STREQ(layer.Name(), "Box");
	EXPECT_EQ(layer.PsdLayerID(), 7);
	const VD_Vector3 placed = layer.fTranslation.GetValue(0);
	EXPECT_LT(placed.x, 0.0f);
	EXPECT_GT(placed.y, 0.0f);
	layer.fTranslation.SetValue(24, VD_Vector3(placed.x + 1.0f, placed.y, 0.0f));

	ImageLoadPsd(fDir, "scene.psd", 1000, 300, 400, 100);
	layer.UnloadImage();
	EXPECT_EQ(layer.LoadImage(32, &fixture.doc), 0);
	EXPECT_NEAR(layer.fTranslation.GetValue(0).x, placed.x + 0.2f, 1e-4f);
	EXPECT_NEAR(layer.fTranslation.GetValue(24).x, placed.x + 1.2f, 1e-4f);
	EXPECT_NEAR(layer.fTranslation.GetValue(24).y, placed.y, 1e-5f);
	EXPECT_TRUE(layer.fTranslation.LayerChannelFlag());

	// Renaming after the Photoshop layer keeps following it; another name sticks.
	layer.SetName("Box");
	EXPECT_STREQ(layer.Name(), "Box");
	layer.SetName("Hand");
	EXPECT_STREQ(layer.Name(), "Hand");
}

TEST_F(ImageLayerLoadTest, MovieTiming)
{
	const std::string movie = ImageLoadMovie(fDir, "clip.mp4", 30, 300);
	struct Case {
		const char* name;
		bool reversed;
		bool looping;
		int32_t jumpKey;
		int32_t docFrame;
		int32_t movieFrame;
	};
	const Case cases[] = {
	    {"forward", false, false, 0, 25, 30},
	    {"first frame", false, false, 0, 1, 0},
	    {"document frame 0", false, false, 0, 0, 0},
	    {"reversed looping at 0", true, true, 0, 0, 299},
	    {"reversed at 1", true, false, 0, 1, 299},
	    {"looping past the end", false, true, 0, 250, 11},
	    {"jump key restarts", false, false, 48, 48, 0},
	    {"after the jump", false, false, 48, 49, 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ImageLoadDoc fixture;
		ImageLayer& layer = *fixture.layer;
		layer.SetSourceImage(movie.c_str());
		ASSERT_TRUE(layer.IsMovieLayer());
		ASSERT_EQ(layer.PlaceholderName(), nullptr);
		EXPECT_FLOAT_EQ(layer.MovieFps(), 30.0f);
		EXPECT_EQ(layer.MovieDuration(), 240);
		EXPECT_EQ(layer.SoundClip(), nullptr);
		layer.SetMovieLooping(c.looping);
		EXPECT_EQ(layer.LayerDuration(), c.looping ? -1 : 240);
		layer.SetReverseMovie(c.reversed);
		if (c.jumpKey > 0)
			layer.fJumpToFrame.SetValue(c.jumpKey, 17.0f);
		fixture.doc.SetCurFrame(c.docFrame);
		EXPECT_EQ(layer.MovieFrameNow(), c.movieFrame);
		layer.SetCurFrame(c.docFrame, false, false);
		EXPECT_EQ(layer.LastFrameRead(), c.movieFrame);
		EXPECT_TRUE(layer.FrameChanged());
	}
}

TEST_F(ImageLayerLoadTest, InterpretedRateDrivesTheSoundRate)
{
	const std::string movie = ImageLoadMovie(fDir, "voice.mp4", 25, 25, true);
	ImageLoadDoc fixture;
	ImageLayer& layer = *fixture.layer;
	layer.SetSourceImage(movie.c_str());
	ASSERT_TRUE(layer.HasMovieSoundTrack());
	EXPECT_FLOAT_EQ(layer.AudioPlaybackRate(), 1.0f);
	layer.SetMovieFps(50.0f);
	EXPECT_FLOAT_EQ(layer.MovieFps(), 50.0f);
	EXPECT_FLOAT_EQ(layer.AudioPlaybackRate(), 2.0f);
	// The picture lasts 12 frames played twice as fast; the sound (2 s, give or take the
	// encoder's padding) outlasts it.
	EXPECT_GE(layer.MovieDuration(), 48);
	EXPECT_LE(layer.MovieDuration(), 50);

	// A still picture ignores an interpreted rate.
	VD_BaseImage image;
	MakeSolid(image, 8, 8, 0xFFFFFFFF);
	const std::string still = fDir.File("still.png");
	ASSERT_EQ(SaveImageFile(still.c_str(), &image), 0);
	ImageLayer plain;
	plain.SetSourceImage(still.c_str());
	plain.SetMovieFps(50.0f);
	EXPECT_FLOAT_EQ(plain.MovieFps(), 0.0f);
	EXPECT_FLOAT_EQ(plain.AudioPlaybackRate(), 1.0f);
}

} // namespace

TEST_F(ImageLayerLoadTest, ASequenceNotOpenedYetCountsItsFilesAtTheDocumentRate)
{
	ImageLoadDoc fixture;
	ImageLayer& layer = *fixture.layer;
	// Files that were never read: the sequence is known from its list alone.
	std::string list;
	for (int32_t i = 0; i < 6; i++)
		list += (i > 0 ? "|" : "") + fDir.File("never" + std::to_string(i) + ".png");
	layer.SetSourceImage(list.c_str());
	ASSERT_TRUE(layer.IsImageSequenceLayer());
	EXPECT_EQ(layer.MovieDuration(), 6);
	EXPECT_EQ(layer.LayerDuration(), 6);
	const struct {
		int32_t docFrame;
		int32_t offset;
		int32_t index;
	} cases[] = {{1, 0, 0}, {4, 0, 3}, {6, 0, 5}, {7, 0, 6}, {1, -2, -2}, {3, -2, 0}, {2, 3, 4}};
	for (const auto& c : cases) {
		layer.SetTimingOffset(c.offset);
		fixture.doc.SetCurFrame(c.docFrame);
		EXPECT_EQ(layer.SequenceFrameIndex(), c.index) << c.docFrame << " " << c.offset;
	}
	layer.SetTimingOffset(0);
	layer.SetMovieLooping(true);
	fixture.doc.SetCurFrame(8);
	EXPECT_EQ(layer.SequenceFrameIndex(), 1);
}
