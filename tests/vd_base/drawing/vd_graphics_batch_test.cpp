#include "vd_base/drawing/vd_graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vd_base/drawing/graphics_test_util.h"

namespace {

constexpr int32_t kWidth = 173;
constexpr int32_t kHeight = 131;

// A small generator of its own, so that every run draws the same scene.
class Dice {
public:
	explicit Dice(uint32_t seed)
	    : fState(seed)
	{
	}
	int32_t Int(int32_t low, int32_t high)
	{
		fState = fState * 1664525u + 1013904223u;
		return low + int32_t((fState >> 8) % uint32_t(high - low + 1));
	}
	float Float(float low, float high)
	{
		return low + (high - low) * float(Int(0, 10000)) / 10000.0f;
	}

private:
	uint32_t fState;
};

enum class Extra { kNone, kHatchShape, kPausedRect };

// Fills, outlines and round caps of every kind the view draws, in opaque and translucent
// colours, with and without smoothing, crossing the target's edges and the clip's; with an
// extra that is not a plain fill halfway through.
void DrawScene(VD_Graphics& g, uint32_t seed, bool clipped, Extra extra)
{
	Dice dice(seed);
	if (clipped)
		g.SetClipRect(VD_Rect(3, 7, kWidth - 9, kHeight - 5));
	const uint8_t alphas[] = {255, 200, 90};
	for (int32_t i = 0; i < 60; i++) {
		g.SetColor(uint8_t(dice.Int(0, 255)), uint8_t(dice.Int(0, 255)), uint8_t(dice.Int(0, 255)),
		    alphas[dice.Int(0, 2)]);
		g.SetSmoothing(dice.Int(0, 3) != 0);
		if (i == 30 && extra == Extra::kHatchShape) {
			(void)g.SetMaskMode(VD_Graphics::kMaskHatchFill);
			g.FillCircle(VD_Vector2(80.0f, 60.0f), 40.0f);
			(void)g.SetMaskMode(VD_Graphics::kMaskColorFill);
		}
		if (i == 30 && extra == Extra::kPausedRect) {
			const VD_Graphics::ShapeBatchPause pause(g, true);
			g.FillRect(VD_Rect(20, 20, 120, 90));
		}
		const VD_Vector2 centre(
		    dice.Float(-20.0f, kWidth + 20.0f), dice.Float(-20.0f, kHeight + 20.0f));
		switch (dice.Int(0, 2)) {
		case 0:
			g.FillCircle(centre, dice.Float(1.5f, 45.0f));
			break;
		case 1: {
			VD_Vector2 curve[4];
			curve[0] = centre;
			for (int32_t k = 1; k < 4; k++)
				curve[k] = VD_Vector2(
				    dice.Float(-30.0f, kWidth + 30.0f), dice.Float(-30.0f, kHeight + 30.0f));
			const bool round = dice.Int(0, 1) == 1;
			g.SetStrokeOptions(false, false, round, round);
			const bool part = dice.Int(0, 3) == 0;
			g.DrawFatLine(curve, dice.Float(1.0f, 14.0f), dice.Float(1.0f, 14.0f),
			    part ? 0.2f : -1.0f, part ? 0.7f : 2.0f);
			g.SetStrokeOptions(false, false, false, false);
			break;
		}
		default: {
			// A star of curves: a fill with crossings of its own.
			g.BeginShape();
			const int32_t points = dice.Int(3, 9);
			VD_Vector2 previous = centre + VD_Vector2(dice.Float(5.0f, 50.0f), 0.0f);
			const VD_Vector2 first = previous;
			for (int32_t k = 1; k <= points; k++) {
				const VD_Vector2 next = k == points
				    ? first
				    : centre + VD_Vector2(dice.Float(-50.0f, 50.0f), dice.Float(-50.0f, 50.0f));
				const VD_Vector2 curve[4] = {previous, (previous * 2.0f + next) / 3.0f,
				    (previous + next * 2.0f) / 3.0f, next};
				g.AddCurve(curve);
				previous = next;
			}
			(void)g.EndShape();
			break;
		}
		}
	}
}

// Runs the bands one after the other, last first: no band may rely on another's having run.
void BackwardsRunner(int32_t bands, const std::function<void(int32_t)>& paint)
{
	for (int32_t band = bands - 1; band >= 0; band--)
		paint(band);
}

// Each band on a thread of its own.
void ThreadRunner(int32_t bands, const std::function<void(int32_t)>& paint)
{
	std::vector<std::thread> threads;
	for (int32_t band = 0; band < bands; band++)
		threads.emplace_back([&paint, band] { paint(band); });
	for (std::thread& thread : threads)
		thread.join();
}

bool SamePixels(const Canvas& a, const Canvas& b)
{
	const VD_PixelBuffer* x = a.image->Buffer();
	const VD_PixelBuffer* y = b.image->Buffer();
	for (int32_t row = 0; row < kHeight; row++) {
		if (std::memcmp(x->data + size_t(row) * size_t(x->rowBytes),
		        y->data + size_t(row) * size_t(y->rowBytes), size_t(kWidth) * 4)
		    != 0)
			return false;
	}
	return true;
}

struct BandCase {
	int32_t bands;
	bool threads;
};

// The scene drawn again in one batch painted in the case's bands, the clip set first when
// given: the same pixels as in immediate.
bool BatchPaintsTheSame(const Canvas& immediate, const BandCase& c, uint32_t seed, bool clipped,
    Extra extra, const VD_Rect* clip)
{
	Canvas batched(kWidth, kHeight, 0xFF336699);
	VD_Graphics& g = *batched.graphics;
	if (clip != nullptr)
		g.SetClipRect(*clip);
	g.SetBandRunner(c.threads ? ThreadRunner : BackwardsRunner, c.bands);
	{
		const VD_Graphics::ShapeBatchScope batch(g);
		DrawScene(g, seed, clipped, extra);
	}
	return SamePixels(immediate, batched);
}

std::string Describe(const BandCase& c)
{
	return std::to_string(c.bands) + (c.threads ? " bands on threads" : " bands");
}

} // namespace

// A batch painted in any number of bands, in any order or at once on threads, leaves every pixel
// as painting each shape when it ends does.
TEST(VD_GraphicsBatch, BandsPaintExactlyWhatEachShapeAtOncePaints)
{
	const BandCase cases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {7, false},
	    {16, false}, {kHeight + 5, false}, {4, true}, {8, true}};
	for (const uint32_t seed : {1u, 2u, 3u}) {
		for (const bool clipped : {false, true}) {
			for (const Extra extra : {Extra::kNone, Extra::kHatchShape, Extra::kPausedRect}) {
				Canvas immediate(kWidth, kHeight, 0xFF336699);
				DrawScene(*immediate.graphics, seed, clipped, extra);
				// The scene reaches well inside the target: a blank one proves nothing.
				ASSERT_GT(immediate.CountNot(0xFF336699), kWidth * kHeight / 3);
				for (const BandCase& c : cases) {
					SCOPED_TRACE("seed " + std::to_string(seed) + (clipped ? ", clipped" : "")
					    + ", extra " + std::to_string(int(extra)) + ", " + Describe(c));
					EXPECT_TRUE(BatchPaintsTheSame(immediate, c, seed, clipped, extra, nullptr));
				}
			}
		}
	}
}

// A scene clipped to a strip of rows leaves most bands nothing to paint, or only rim pixels
// pulled into the clip from shapes outside their rows: still every pixel is as painting at once
// leaves it.
TEST(VD_GraphicsBatch, BandsOverAStripOfRowsPaintExactlyTheSame)
{
	const BandCase cases[]
	    = {{2, false}, {5, false}, {16, false}, {kHeight + 5, false}, {3, true}, {12, true}};
	// A strip near the top, one near the bottom, and one row.
	const VD_Rect strips[] = {VD_Rect(0, 4, kWidth - 1, 21),
	    VD_Rect(10, kHeight - 12, kWidth - 1, kHeight - 1), VD_Rect(0, 60, kWidth - 1, 60)};
	for (const VD_Rect& strip : strips) {
		Canvas immediate(kWidth, kHeight, 0xFF336699);
		immediate.graphics->SetClipRect(strip);
		DrawScene(*immediate.graphics, 5u, false, Extra::kNone);
		ASSERT_GT(immediate.CountNot(0xFF336699), strip.Width() / 2);
		for (const BandCase& c : cases) {
			SCOPED_TRACE("strip from row " + std::to_string(strip.top) + ", " + Describe(c));
			EXPECT_TRUE(BatchPaintsTheSame(immediate, c, 5u, false, Extra::kNone, &strip));
		}
	}
}

// A new target takes over only after what was kept for the old one is painted there.
TEST(VD_GraphicsBatch, ANewTargetPaintsWhatWasKeptFirst)
{
	Canvas first(kWidth, kHeight, 0xFF000000);
	Canvas second(kWidth, kHeight, 0xFFFFFFFF);
	Canvas firstAlone(kWidth, kHeight, 0xFF000000);
	Canvas secondAlone(kWidth, kHeight, 0xFFFFFFFF);
	DrawScene(*firstAlone.graphics, 5, false, Extra::kNone);
	DrawScene(*secondAlone.graphics, 6, false, Extra::kNone);

	VD_Graphics& g = *first.graphics;
	g.SetBandRunner(BackwardsRunner, 3);
	{
		const VD_Graphics::ShapeBatchScope batch(g);
		DrawScene(g, 5, false, Extra::kNone);
		ASSERT_EQ(g.AttachBuffer(second.image->Buffer()), 0);
		DrawScene(g, 6, false, Extra::kNone);
	}
	EXPECT_TRUE(SamePixels(firstAlone, first));
	EXPECT_TRUE(SamePixels(secondAlone, second));
}

// Without a runner, or outside a batch, shapes are painted when they end.
TEST(VD_GraphicsBatch, NothingIsKeptWithoutARunnerOrABatch)
{
	Canvas canvas(kWidth, kHeight, 0xFF000000);
	VD_Graphics& g = *canvas.graphics;
	g.SetColor(255, 255, 255, 255);
	{
		const VD_Graphics::ShapeBatchScope batch(g);
		g.FillCircle(VD_Vector2(50.0f, 50.0f), 20.0f);
		EXPECT_EQ(canvas.At(50, 50), 0xFFFFFFFF);
	}
	g.SetBandRunner(BackwardsRunner, 4);
	g.FillCircle(VD_Vector2(100.0f, 50.0f), 20.0f);
	EXPECT_EQ(canvas.At(100, 50), 0xFFFFFFFF);
	{
		const VD_Graphics::ShapeBatchScope batch(g);
		g.FillCircle(VD_Vector2(50.0f, 100.0f), 20.0f);
		EXPECT_EQ(canvas.At(50, 100), 0xFF000000);
	}
	EXPECT_EQ(canvas.At(50, 100), 0xFFFFFFFF);
}
