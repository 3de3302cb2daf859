#include "lib_kovo/image/imagelayer.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/image/trackingpoint.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr uint32_t kSeqBackdrop = 0xFF204060;
constexpr uint32_t kSeqSquare = 0xFFF0D020;
constexpr uint32_t kBackdropGreen = 0xFF10C020;
constexpr uint32_t kNearGreen = 0xFF38C848;
constexpr uint32_t kFigure = 0xFFB03020;

// An image layer inside a document as tall as the pictures.
struct TrackDoc {
	explicit TrackDoc(int32_t height)
	{
		doc.SetShape(height * 4 / 3, height);
		auto owned = std::make_unique<ImageLayer>();
		layer = owned.get();
		doc.AddLayer(std::move(owned));
	}
	KovoDoc doc;
	ImageLayer* layer = nullptr;
};

class ImageLayerTrackTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }
	void SetUp() override { RecordMainThread(); }

	// The generated sequence: frames of 96 x 48 with a 10 x 10 square moving 3 pixels right a
	// frame from centre (20, 24); the "|"-joined list of their files.
	std::string MakeSequence(int32_t frames)
	{
		std::string list;
		for (int32_t f = 0; f < frames; f++) {
			VD_BaseImage image;
			MakeSolid(image, 96, 48, kSeqBackdrop);
			const int32_t cx = 20 + 3 * f;
			for (int32_t y = 19; y < 29; y++)
				for (int32_t x = cx - 5; x < cx + 5; x++)
					SetPixel(image, x, y, kSeqSquare);
			const std::string path = fDir.File("frame" + std::to_string(100 + f) + ".png");
			EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
			list += (f > 0 ? "|" : "") + path;
		}
		return list;
	}

	// A green backdrop with a red figure in the middle and a patch of nearly green touching
	// the backdrop at the top left.
	std::string MakeBackdrop()
	{
		VD_BaseImage image;
		MakeSolid(image, 40, 30, kBackdropGreen);
		for (int32_t y = 10; y < 20; y++)
			for (int32_t x = 15; x < 25; x++)
				SetPixel(image, x, y, kFigure);
		for (int32_t y = 0; y < 4; y++)
			for (int32_t x = 0; x < 4; x++)
				SetPixel(image, x, y, kNearGreen);
		const std::string path = fDir.File("backdrop.png");
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
		return path;
	}

	MediaTempDir fDir;
};

uint32_t TrackPixel(const ImageLayer& layer, int32_t x, int32_t y)
{
	const VD_CachedImage* image = layer.LoadedImage();
	return *reinterpret_cast<const uint32_t*>(image->PixelAddress(x, y));
}

} // namespace

TEST_F(ImageLayerTrackTest, StepsTrackOnlyFrameByFrameForward)
{
	TrackDoc fixture(48);
	ImageLayer& layer = *fixture.layer;
	layer.SetSourceImage(MakeSequence(8).c_str());
	ASSERT_TRUE(layer.IsImageSequenceLayer());
	ASSERT_EQ(layer.LoadImage(32, &fixture.doc), 0);

	// Without tracking points there is no previous-frame image.
	layer.SetCurFrame(1, false, false);
	layer.SetCurFrame(2, false, false);
	EXPECT_EQ(layer.PreviousFrameImage(), nullptr);

	layer.SetCurFrame(1, false, false);
	ASSERT_EQ(layer.LastFrameRead(), 0);
	TrackingPoint* point = layer.AddTrackingPoint(VD_Vector2(20.0f, 24.0f), 1);
	ASSERT_NE(point, nullptr);
	EXPECT_EQ(point->fLastFrame, 8);
	EXPECT_EQ(point->StartFrame(), 1);

	layer.SetCurFrame(2, false, false);
	ASSERT_NE(layer.PreviousFrameImage(), nullptr);
	const VD_BaseImage& previous = *layer.PreviousFrameImage();
	EXPECT_EQ(*reinterpret_cast<const uint32_t*>(previous.PixelAddress(20, 24)), kSeqSquare);
	EXPECT_EQ(*reinterpret_cast<const uint32_t*>(previous.PixelAddress(26, 24)), kSeqBackdrop);
	EXPECT_EQ(layer.LastFrameRead(), 1);
	EXPECT_EQ(point->LastTrackedFrame(), 2);
	EXPECT_NEAR(point->fAnimPos.GetValue(2).x, 23.0f, 1.0f);

	layer.SetCurFrame(3, false, false);
	EXPECT_EQ(point->LastTrackedFrame(), 3);
	EXPECT_NEAR(point->fAnimPos.GetValue(3).x, 26.0f, 1.0f);
	// The channel is brought along to the layer's frame.
	EXPECT_NEAR(point->fAnimPos.CurValue().x, 26.0f, 1.0f);

	// Backwards: the frame is read, nothing tracks.
	layer.SetCurFrame(2, false, false);
	EXPECT_EQ(layer.LastFrameRead(), 1);
	EXPECT_EQ(point->LastTrackedFrame(), 3);
	// Two frames past the last tracked one: nothing tracks either.
	layer.SetCurFrame(5, false, false);
	EXPECT_EQ(layer.LastFrameRead(), 4);
	EXPECT_EQ(point->LastTrackedFrame(), 3);
	EXPECT_FALSE(point->fAnimPos.HasKey(5));
}

TEST_F(ImageLayerTrackTest, PointsAreNamedInOrderAndCheckedByIndex)
{
	TrackDoc fixture(30);
	ImageLayer& layer = *fixture.layer;
	EXPECT_EQ(layer.AddTrackingPoint(VD_Vector2(1.0f, 1.0f), 0), nullptr);
	layer.SetSourceImage(MakeBackdrop().c_str());
	for (int32_t i = 0; i < 3; i++)
		ASSERT_NE(layer.AddTrackingPoint(VD_Vector2(5.0f + i, 5.0f), 0), nullptr);
	ASSERT_EQ(layer.CountTrackingPoints(), 3);
	EXPECT_STREQ(layer.GetTrackingPoint(0)->Name(), "TrackPoint 1");
	EXPECT_STREQ(layer.GetTrackingPoint(1)->Name(), "TrackPoint 2");
	EXPECT_STREQ(layer.GetTrackingPoint(2)->Name(), "TrackPoint 3");
	// A still picture: the point tracks without end.
	EXPECT_EQ(layer.GetTrackingPoint(0)->fLastFrame, 1000000);

	ConsoleCapture console;
	EXPECT_EQ(layer.GetTrackingPoint(3), nullptr);
	EXPECT_EQ(layer.GetTrackingPoint(-1), nullptr);
	EXPECT_TRUE(console.Saw("ImageLayer:GetTrackingPoint - out of range"));

	layer.GetTrackingPoint(0)->fSelected = true;
	layer.GetTrackingPoint(2)->fSelected = true;
	layer.DeleteSelectedTrackingPoints();
	ASSERT_EQ(layer.CountTrackingPoints(), 1);
	EXPECT_STREQ(layer.GetTrackingPoint(0)->Name(), "TrackPoint 2");

	// A copy carries equal points that move on their own.
	ImageLayer copy(layer);
	ASSERT_EQ(copy.CountTrackingPoints(), 1);
	EXPECT_STREQ(copy.GetTrackingPoint(0)->Name(), "TrackPoint 2");
	copy.GetTrackingPoint(0)->fAnimPos.SetValue(9, VD_Vector2(1.0f, 2.0f));
	EXPECT_FALSE(layer.GetTrackingPoint(0)->fAnimPos.HasKey(9));
}

TEST_F(ImageLayerTrackTest, MaskingPointClearsTheBackdropFromTheUnmaskedPicture)
{
	TrackDoc fixture(30);
	ImageLayer& layer = *fixture.layer;
	layer.SetSourceImage(MakeBackdrop().c_str());
	ASSERT_NE(layer.LoadedImage(), nullptr);

	VD_Vector2 seed(99.0f, 99.0f);
	layer.ImageToLayer(VD_Vector2(35.0f, 25.0f), seed);
	VD_Vector2 back;
	layer.LayerToImage(seed, back);
	EXPECT_NEAR(back.x, 35.0f, 1e-4f);
	EXPECT_NEAR(back.y, 25.0f, 1e-4f);

	// A wide tolerance takes the nearly green patch along.
	layer.AddMaskingPoint(seed, 60, false);
	EXPECT_EQ(layer.CurrentMaskingPoint(), 0);
	ASSERT_EQ(layer.LoadImage(32, &fixture.doc), 0);
	EXPECT_EQ(TrackPixel(layer, 35, 25) >> 24, 0u);
	EXPECT_EQ(TrackPixel(layer, 1, 1) >> 24, 0u);
	EXPECT_EQ(TrackPixel(layer, 20, 15), kFigure);

	// A narrow one starts again from the picture before the point: the patch is back.
	layer.AdjustMaskingPointTolerance(10);
	EXPECT_EQ(TrackPixel(layer, 35, 25) >> 24, 0u);
	EXPECT_EQ(TrackPixel(layer, 1, 1), kNearGreen);
	EXPECT_EQ(layer.MaskingPointAt(0).tolerance, 10);
	layer.AdjustMaskingPointTolerance(60);
	EXPECT_EQ(TrackPixel(layer, 1, 1) >> 24, 0u);
	layer.FinalizeMaskingPoint();
	EXPECT_EQ(layer.CurrentMaskingPoint(), -1);
	EXPECT_EQ(layer.CountMaskingPoints(), 1);
	// Without a current point there is nothing to adjust.
	layer.AdjustMaskingPointTolerance(0);
	EXPECT_EQ(layer.MaskingPointAt(0).tolerance, 60);

	// A fresh load applies every point; clearing them shows the picture whole.
	layer.UnloadImage();
	ASSERT_EQ(layer.LoadImage(32, &fixture.doc), 0);
	EXPECT_EQ(TrackPixel(layer, 1, 1) >> 24, 0u);
	layer.ClearMaskingPoints();
	ASSERT_EQ(layer.LoadImage(32, &fixture.doc), 0);
	EXPECT_EQ(TrackPixel(layer, 35, 25), kBackdropGreen);

	// Nothing is converted without a picture.
	layer.UnloadImage();
	VD_Vector2 untouched(7.0f, 8.0f);
	layer.LayerToImage(seed, untouched);
	EXPECT_EQ(untouched.x, 7.0f);
	EXPECT_EQ(layer.PixelWidth(), -1);
}

TEST_F(ImageLayerTrackTest, SlowPlaybackCoarsensTheWarpGrid)
{
	TrackDoc fixture(30);
	ImageLayer& layer = *fixture.layer;
	KovoDoc& doc = fixture.doc;
	// Without the flag no grid is built.
	layer.SetCurFrame(1, false, false);
	EXPECT_EQ(layer.WarpGridSize(), 0);

	layer.SetKeepWarpGrid(true);
	layer.BuildWarpGrid(20);
	doc.SetPlaying(true);
	doc.fPlaybackRate = doc.Fps() / 2.0f - 1.0f;
	int32_t expected = 20;
	for (int32_t frame = 2; frame < 14; frame++) {
		expected = std::max(expected - 2, 4);
		layer.SetCurFrame(frame, false, false);
		EXPECT_EQ(layer.WarpGridSize(), expected) << frame;
	}
	EXPECT_EQ(layer.WarpGridSize(), 4);
	// Playing fast enough keeps the size; stopping builds it at 20 again.
	doc.fPlaybackRate = doc.Fps();
	layer.SetCurFrame(20, false, false);
	EXPECT_EQ(layer.WarpGridSize(), 4);
	doc.SetPlaying(false);
	layer.SetCurFrame(21, false, false);
	EXPECT_EQ(layer.WarpGridSize(), 20);
}

TEST_F(ImageLayerTrackTest, ReferenceFollowsItsSourceButNotAnAncestor)
{
	KovoDoc doc;
	doc.SetShape(400, 300);
	auto ownedSource = std::make_unique<ImageLayer>();
	ImageLayer* source = ownedSource.get();
	ASSERT_TRUE(doc.AddLayer(std::move(ownedSource)));
	auto ownedReference = std::make_unique<ImageLayer>();
	ImageLayer* reference = ownedReference.get();
	ASSERT_TRUE(doc.AddLayer(std::move(ownedReference)));

	source->SetSourceImage("/nowhere/one.psd*1|2|Arm*");
	source->SetImageSize(1.5f, 0.75f);
	source->SetPsdLayerBounds(VD_Rect(1, 2, 30, 40));
	source->SetPsdLayerTranslation(VD_Vector2(0.25f, -0.5f));
	VD_BBox crop;
	crop.fEmpty = false;
	crop.fMin = VD_Vector3(0.1f, 0.2f, 0.0f);
	crop.fMax = VD_Vector3(0.6f, 0.9f, 0.0f);
	source->SetCropping(true, crop);

	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(source->UUID());
	reference->SetLayerRef(ref);
	(void)reference->UpdateReferencedLayer(nullptr);
	EXPECT_STREQ(reference->SourceImage().Buffer(), "/nowhere/one.psd");
	EXPECT_STREQ(reference->PsdLayerIdentifier().Buffer(), source->PsdLayerIdentifier().Buffer());
	EXPECT_FLOAT_EQ(reference->ImageWidth(), 1.5f);
	EXPECT_FLOAT_EQ(reference->ImageHeight(), 0.75f);
	EXPECT_EQ(reference->PsdLayerBounds().right, 30);
	EXPECT_FLOAT_EQ(reference->PsdLayerTranslation().y, -0.5f);
	EXPECT_TRUE(reference->IsCropped());
	EXPECT_FLOAT_EQ(reference->CropBounds().fMax.y, 0.9f);

	// Same path: the crop still follows, the size does not.
	reference->SetImageSize(3.0f, 3.0f);
	crop.fMax = VD_Vector3(0.5f, 0.5f, 0.0f);
	source->SetCropping(true, crop);
	(void)reference->UpdateReferencedLayer(nullptr);
	EXPECT_FLOAT_EQ(reference->CropBounds().fMax.x, 0.5f);
	EXPECT_FLOAT_EQ(reference->ImageWidth(), 3.0f);
	source->ClearCroppingBounds();
	(void)reference->UpdateReferencedLayer(nullptr);
	EXPECT_FALSE(reference->IsCropped());

	// An image layer inside a group that it references is not changed by it.
	auto ownedGroup = std::make_unique<GroupLayer>();
	GroupLayer* group = ownedGroup.get();
	auto ownedChild = std::make_unique<ImageLayer>();
	ImageLayer* child = ownedChild.get();
	ASSERT_TRUE(group->AddLayer(std::move(ownedChild), false));
	ASSERT_TRUE(doc.AddLayer(std::move(ownedGroup)));
	child->SetCropping(true, crop);
	KovoLayerRef up;
	up.fSameDoc = true;
	up.fLayerUUID.Set(group->UUID());
	child->SetLayerRef(up);
	EXPECT_FALSE(child->UpdateReferencedLayer(nullptr));
	EXPECT_TRUE(child->IsCropped());
}
