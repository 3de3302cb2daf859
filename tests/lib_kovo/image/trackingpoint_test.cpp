#include "lib_kovo/image/trackingpoint.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

constexpr uint32_t kTrackBackdrop = 0xFF304050;
constexpr uint32_t kTrackSquare = 0xFFE0C040;

// A frame of the generated footage: a 10 x 10 square with its centre at (cx, cy) on a flat
// backdrop of the given size.
std::unique_ptr<VD_BaseImage> TrackFrame(int32_t width, int32_t height, int32_t cx, int32_t cy)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, 32), 0);
	for (int32_t y = 0; y < height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(image->RowAddress(y));
		for (int32_t x = 0; x < width; x++) {
			const bool inside = x >= cx - 5 && x < cx + 5 && y >= cy - 5 && y < cy + 5;
			row[x] = inside ? kTrackSquare : kTrackBackdrop;
		}
	}
	return image;
}

// A frame of panning footage: a fixed pattern of noisy colours moved shift pixels right, so that
// every window has a single best match, even where little of it lies inside the picture.
std::unique_ptr<VD_BaseImage> TrackPanFrame(int32_t width, int32_t height, int32_t shift)
{
	auto image = std::make_unique<VD_BaseImage>();
	EXPECT_EQ(image->Allocate(width, height, 32), 0);
	for (int32_t y = 0; y < height; y++) {
		auto* row = reinterpret_cast<uint32_t*>(image->RowAddress(y));
		for (int32_t x = 0; x < width; x++) {
			uint32_t h = uint32_t(x - shift) * 2654435761u ^ uint32_t(y) * 40503u;
			h ^= h >> 13;
			h *= 0x5BD1E995u;
			row[x] = 0xFF000000u | (h & 0x00FFFFFFu);
		}
	}
	return image;
}

// A point started at frame 0 on the square's centre.
std::unique_ptr<TrackingPoint> TrackStart(int32_t cx, int32_t cy)
{
	auto point = std::make_unique<TrackingPoint>(0);
	point->fAnimPos.SetValue(0, VD_Vector2(float(cx), float(cy)));
	point->BeginTracking(0);
	return point;
}

} // namespace

TEST(TrackingPoint, FollowsASquareMovingThreePixelsAFrame)
{
	auto point = TrackStart(20, 30);
	auto previous = TrackFrame(160, 60, 20, 30);
	for (int32_t frame = 1; frame <= 30; frame++) {
		auto image = TrackFrame(160, 60, 20 + 3 * frame, 30);
		point->Track(frame, *image, *previous);
		ASSERT_FALSE(point->IsLost()) << frame;
		const VD_Vector2 key = point->fAnimPos.GetValue(frame);
		ASSERT_TRUE(point->fAnimPos.HasKey(frame));
		EXPECT_NEAR(key.x, 20.0f + 3.0f * float(frame), 1.0f) << frame;
		EXPECT_NEAR(key.y, 30.0f, 1.0f) << frame;
		previous = std::move(image);
	}
	EXPECT_EQ(point->LastTrackedFrame(), 30);
	EXPECT_FLOAT_EQ(point->LastError(), 0.0f);
	EXPECT_NEAR(point->Motion().x, 3.0f, 1e-6f);
}

TEST(TrackingPoint, SuddenReversalLosesThePoint)
{
	auto point = TrackStart(60, 30);
	// The search reaches far enough for the jump to be the best match.
	point->fSearchRadius = 24;
	auto previous = TrackFrame(160, 60, 60, 30);
	for (int32_t frame = 1; frame <= 5; frame++) {
		auto image = TrackFrame(160, 60, 60 + 3 * frame, 30);
		point->Track(frame, *image, *previous);
		previous = std::move(image);
	}
	ASSERT_FALSE(point->IsLost());
	auto jumped = TrackFrame(160, 60, 75 - 20, 30);
	point->Track(6, *jumped, *previous);
	EXPECT_TRUE(point->IsLost());
	EXPECT_FALSE(point->fAnimPos.HasKey(6));
	EXPECT_EQ(point->CurrentPoint().x, 75);
	// A lost point takes no further steps.
	point->Track(7, *jumped, *jumped);
	EXPECT_EQ(point->LastTrackedFrame(), 5);
}

TEST(TrackingPoint, WalkingOffThePictureKeysTheDriftAThousandFramesLater)
{
	auto point = TrackStart(80, 30);
	auto previous = TrackPanFrame(100, 60, 0);
	int32_t frame = 0;
	while (!point->IsLost() && frame < 20) {
		frame++;
		auto image = TrackPanFrame(100, 60, 3 * frame);
		point->Track(frame, *image, *previous);
		previous = std::move(image);
	}
	ASSERT_TRUE(point->IsLost());
	EXPECT_EQ(frame, 7);
	const VD_Vector2 now = point->fAnimPos.GetValue(frame);
	EXPECT_FLOAT_EQ(now.x, 101.0f);
	const VD_Vector2 before = point->fAnimPos.GetValue(frame - 4);
	ASSERT_TRUE(point->fAnimPos.HasKey(frame + 1000));
	const VD_Vector2 drift = point->fAnimPos.GetValue(frame + 1000);
	EXPECT_NEAR(drift.x, now.x + 250.0f * (now.x - before.x), 1e-3f);
	EXPECT_NEAR(drift.x, now.x + 3000.0f, 1e-3f);
	EXPECT_NEAR(drift.y, 30.0f, 1e-3f);
}

TEST(TrackingPoint, HandKeyIsTakenWithoutSearching)
{
	auto point = TrackStart(20, 30);
	point->fAnimPos.SetValue(20, VD_Vector2(81.7f, 29.2f));
	auto previous = TrackFrame(160, 60, 20, 30);
	for (int32_t frame = 1; frame <= 22; frame++) {
		auto image = TrackFrame(160, 60, 20 + 3 * frame, 30);
		point->Track(frame, *image, *previous);
		if (frame == 20) {
			EXPECT_FLOAT_EQ(point->LastError(), 0.0f);
			EXPECT_EQ(point->CurrentPoint().x, 81);
			EXPECT_EQ(point->CurrentPoint().y, 29);
			EXPECT_NEAR(point->fAnimPos.GetValue(20).x, 81.7f, 1e-5f);
		}
		previous = std::move(image);
	}
	// Tracking goes on from the key.
	EXPECT_FALSE(point->IsLost());
	EXPECT_NEAR(point->fAnimPos.GetValue(22).x, 86.0f, 1.0f);
}

TEST(TrackingPoint, OnlyTheNextFrameTracks)
{
	auto point = TrackStart(20, 30);
	auto first = TrackFrame(160, 60, 20, 30);
	auto later = TrackFrame(160, 60, 29, 30);
	point->Track(3, *later, *first);
	EXPECT_EQ(point->LastTrackedFrame(), 0);
	point->Track(0, *later, *first);
	point->Track(-1, *later, *first);
	EXPECT_EQ(point->LastTrackedFrame(), 0);
	EXPECT_FALSE(point->fAnimPos.HasKey(3));
	// Past the last frame nothing moves either.
	point->fLastFrame = 0;
	point->Track(1, *later, *first);
	EXPECT_EQ(point->LastTrackedFrame(), 0);
}

TEST(TrackingPoint, RestartDeletesTheEarlierRunUpToTheNextLinearKey)
{
	auto point = TrackStart(20, 30);
	for (int32_t frame = 1; frame <= 10; frame++)
		point->fAnimPos.SetValue(frame, VD_Vector2(20.0f + float(frame), 30.0f));
	// An earlier run's start at frame 8.
	point->fAnimPos.SetKeyInterp(8, INTERP_LINEAR, -1.0f, -1.0f);
	point->BeginTracking(4);
	EXPECT_TRUE(point->fAnimPos.HasKey(4));
	for (int32_t frame = 5; frame <= 7; frame++)
		EXPECT_FALSE(point->fAnimPos.HasKey(frame)) << frame;
	EXPECT_TRUE(point->fAnimPos.HasKey(8));
	EXPECT_TRUE(point->fAnimPos.HasKey(9));
	EXPECT_EQ(point->CurrentPoint().x, 24);
	EXPECT_EQ(point->fAnimPos.GetKeyInterpMode(4), INTERP_LINEAR);
}

TEST(TrackingPoint, WindowComparison)
{
	auto a = TrackFrame(40, 40, 20, 20);
	auto b = TrackFrame(40, 40, 20, 20);
	EXPECT_FLOAT_EQ(TrackingPoint::CompareWindows(*a, 10, 10, 30, 30, *b, 10, 10), 0.0f);
	// Wholly outside the second picture, or an empty window.
	EXPECT_FLOAT_EQ(TrackingPoint::CompareWindows(*a, 10, 10, 30, 30, *b, 100, 10), 20.0f);
	EXPECT_FLOAT_EQ(TrackingPoint::CompareWindows(*a, 10, 10, 9, 30, *b, 10, 10), 20.0f);
	// One pixel of each: the mean of |dR| + |dG| + |dB| over three channels.
	const float expected = float(0xE0 - 0x30 + 0xC0 - 0x40 + 0x50 - 0x40) / 3.0f;
	EXPECT_FLOAT_EQ(TrackingPoint::CompareWindows(*a, 20, 20, 20, 20, *b, 0, 0), expected);
	// Only the pixels inside both count.
	EXPECT_FLOAT_EQ(TrackingPoint::CompareWindows(*a, -5, -5, 2, 2, *b, -5, -5), 0.0f);
}

TEST(TrackingPoint, BothFileFormsGiveThePointBack)
{
	auto point = TrackStart(20, 30);
	point->SetName("Nose \"tip\"");
	EXPECT_STREQ(point->Name(), "Nose tip");
	point->fCompareRadius = 5;
	point->fSearchRadius = 12;
	point->fSelected = true;
	auto previous = TrackFrame(160, 60, 20, 30);
	auto image = TrackFrame(160, 60, 23, 30);
	point->Track(1, *image, *previous);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	point->WriteLegacy(out);
	const std::string text(out.Data(), size_t(out.Tell()));
	EXPECT_EQ(text.rfind("\"Nose tip\" 5 12 1000000 true 5 true 1 0 1 20 30 23 30 23 30", 0), 0u)
	    << text;
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(text.data(), int32_t(text.size())), 0);
	TrackingPoint legacy(7);
	ASSERT_TRUE(legacy.ReadLegacy(in));
	EXPECT_STREQ(legacy.Name(), "Nose tip");
	EXPECT_EQ(legacy.fCompareRadius, 5);
	EXPECT_EQ(legacy.fSearchRadius, 12);
	EXPECT_TRUE(legacy.fSelected);
	EXPECT_TRUE(legacy.IsTracking());
	EXPECT_EQ(legacy.StartFrame(), 0);
	EXPECT_EQ(legacy.CurrentPoint().x, 23);
	EXPECT_NEAR(legacy.fAnimPos.GetValue(1).x, 23.0f, 1e-6f);

	// A line that stops early fails.
	const std::string cut = text.substr(0, text.find(" true"));
	VD_MemStream shortIn;
	ASSERT_EQ(shortIn.OpenForReading(cut.data(), int32_t(cut.size())), 0);
	TrackingPoint broken(0);
	EXPECT_FALSE(broken.ReadLegacy(shortIn));

	KovoDocWriter writer;
	point->WriteJSON(writer);
	std::string json;
	writer.WithOutput([&](const char* bytes, size_t length) { json.assign(bytes, length); });
	EXPECT_NE(json.find("\"type\":\"TrackingPoint\""), std::string::npos) << json;
	EXPECT_NE(json.find("\"last_point\""), std::string::npos);
	KovoDocReader reader;
	ASSERT_TRUE(reader.Parse(json.data(), json.size(), nullptr));
	TrackingPoint read(9);
	read.ReadJSON(reader);
	EXPECT_STREQ(read.Name(), "Nose tip");
	EXPECT_EQ(read.fSearchRadius, 12);
	EXPECT_EQ(read.StartFrame(), 0);
	EXPECT_EQ(read.LastTrackedFrame(), 1);
	EXPECT_EQ(read.ReferencePoint().x, 23);
	EXPECT_NEAR(read.fAnimPos.GetValue(1).x, 23.0f, 1e-6f);
}
