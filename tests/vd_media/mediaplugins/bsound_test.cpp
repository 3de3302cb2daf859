#include "MediaPlugins/Common/bsound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingSound : public BSound {
public:
	void Render(double step) override { fSteps.push_back(step); }
	std::vector<double> fSteps;
};

TEST(BSoundTest, RangeOfPositions)
{
	const struct {
		double first;
		double second;
		int32_t firstFrame;
		int32_t lastFrame;
	} cases[] = {
	    // offset 10, rate 2, factor 4: frame = (position - offset) * 2.
	    {21, 31, 21, 43},
	    {11, 11, 1, 3},
	    // Before the offset the range starts at frame 1.
	    {0, 20, 1, 21},
	    // Limited to the 100 frames.
	    {21, 500, 21, 100},
	    // Empty: frames 1 ... factor / rate.
	    {60, 30, 1, 2},
	};
	for (const auto& c : cases) {
		BSound sound;
		sound.SetSamples(std::make_unique<float[]>(100), 100);
		sound.SetTiming(10, 2, 4);
		sound.SetRange(c.first, c.second);
		EXPECT_EQ(sound.FirstFrame(), c.firstFrame) << c.first << " " << c.second;
		EXPECT_EQ(sound.LastFrame(), c.lastFrame) << c.first << " " << c.second;
	}
}

TEST(BSoundTest, SeekRendersInsideTheSpanOnly)
{
	RecordingSound sound;
	sound.SetSamples(std::make_unique<float[]>(100), 100);
	sound.SetTiming(10, 2, 4);
	sound.SetSpan(5, 50);
	EXPECT_EQ(sound.Seek(20, 0), 20);
	EXPECT_EQ(sound.Seek(20, 3), 20);
	// Offset taken as 0 meanwhile.
	EXPECT_EQ(sound.FirstFrame(), 39);
	EXPECT_EQ(sound.Seek(4, 1), 4);
	EXPECT_EQ(sound.Seek(51, 1), 51);
	sound.SetBusy(true);
	EXPECT_EQ(sound.Seek(20, 1), 20);
	const std::vector<double> expected = {2, 12};
	EXPECT_EQ(sound.fSteps, expected);
}

} // namespace
