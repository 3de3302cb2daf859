// Draws the factory brush tips into the resources' "Brushes" folder:
//
//   kovo_brushes_gen <Support/Common/Brushes folder>
//
// Every tip is black, its shape in the alpha channel, so "Tint brush using stroke color" gives it
// the line's colour. "Spatter.png" is a strip of four square tips, stamped in turn or at random.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_widgets/resources/vd_imagegen_support.h"

namespace {

using imagegen::Picture;

constexpr int32_t kBrushTip = 64;
constexpr int32_t kSpatterTiles = 4;

// The same tips on every run: a small generator of our own, not the C library's.
class BrushNoise {
public:
	explicit BrushNoise(uint32_t seed) : fState(seed) {}
	// 0 .. 1.
	float Next()
	{
		fState = fState * 1664525u + 1013904223u;
		return float(fState >> 8) / float(1u << 24);
	}

private:
	uint32_t fState;
};

void BrushPixel(Picture& p, int32_t x, int32_t y, float coverage)
{
	VD_BaseImage& image = *p.image;
	uint8_t* pixel = image.Pixels() + size_t(y) * size_t(image.Buffer()->rowBytes) + size_t(x) * 4;
	const auto alpha = static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0f, 1.0f) * 255.0f));
	pixel[0] = pixel[1] = pixel[2] = 0;
	pixel[3] = std::max(pixel[3], alpha);
}

// Distance of a pixel centre from the tip's centre, 1 at the tip's edge.
float BrushRadius(int32_t x, int32_t y, int32_t top)
{
	const float half = kBrushTip / 2.0f;
	const float dx = (float(x) + 0.5f - half) / half;
	const float dy = (float(y - top) + 0.5f - half) / half;
	return std::sqrt(dx * dx + dy * dy);
}

void DrawSoftRound(Picture& p)
{
	for (int32_t y = 0; y < kBrushTip; y++) {
		for (int32_t x = 0; x < kBrushTip; x++) {
			const float r = BrushRadius(x, y, 0);
			BrushPixel(p, x, y, r >= 1.0f ? 0.0f : (1.0f - r * r) * (1.0f - r * r));
		}
	}
}

void DrawHardRound(Picture& p)
{
	for (int32_t y = 0; y < kBrushTip; y++) {
		for (int32_t x = 0; x < kBrushTip; x++) {
			// One pixel of soft edge.
			const float r = BrushRadius(x, y, 0);
			BrushPixel(p, x, y, (1.0f - r) * kBrushTip / 2.0f);
		}
	}
}

void DrawChalk(Picture& p)
{
	BrushNoise noise(7);
	for (int32_t y = 0; y < kBrushTip; y++) {
		for (int32_t x = 0; x < kBrushTip; x++) {
			const float r = BrushRadius(x, y, 0);
			const float grain = noise.Next();
			BrushPixel(p, x, y, r < 0.95f && grain > 0.15f + 0.5f * r ? 0.6f + 0.4f * grain : 0.0f);
		}
	}
}

void DrawFlatInk(Picture& p)
{
	// An ellipse three times as wide as it is high, tilted by 30 degrees.
	const float c = std::cos(0.5236f);
	const float s = std::sin(0.5236f);
	const float half = kBrushTip / 2.0f;
	for (int32_t y = 0; y < kBrushTip; y++) {
		for (int32_t x = 0; x < kBrushTip; x++) {
			const float dx = (float(x) + 0.5f - half) / half;
			const float dy = (float(y) + 0.5f - half) / half;
			const float u = dx * c + dy * s;
			const float v = (dy * c - dx * s) * 3.0f;
			const float r = std::sqrt(u * u + v * v);
			BrushPixel(p, x, y, (1.0f - r) * half / 3.0f);
		}
	}
}

void DrawSpatter(Picture& p)
{
	BrushNoise noise(31);
	for (int32_t tile = 0; tile < kSpatterTiles; tile++) {
		const int32_t top = tile * kBrushTip;
		const int32_t drops = 9 + tile * 3;
		for (int32_t d = 0; d < drops; d++) {
			// Drops gather towards the centre and grow smaller outwards.
			const float angle = noise.Next() * 6.2832f;
			const float distance = std::sqrt(noise.Next()) * 0.75f;
			const float cx = kBrushTip / 2.0f + std::cos(angle) * distance * kBrushTip / 2.0f;
			const float cy = kBrushTip / 2.0f + std::sin(angle) * distance * kBrushTip / 2.0f;
			const float radius = 1.5f + (1.0f - distance) * noise.Next() * 6.0f;
			const int32_t left = std::max(0, int32_t(cx - radius - 1.0f));
			const int32_t right = std::min(kBrushTip - 1, int32_t(cx + radius + 1.0f));
			const int32_t upper = std::max(0, int32_t(cy - radius - 1.0f));
			const int32_t lower = std::min(kBrushTip - 1, int32_t(cy + radius + 1.0f));
			for (int32_t y = upper; y <= lower; y++) {
				for (int32_t x = left; x <= right; x++) {
					const float ex = float(x) + 0.5f - cx;
					const float ey = float(y) + 0.5f - cy;
					BrushPixel(p, x, top + y, radius - std::sqrt(ex * ex + ey * ey));
				}
			}
		}
	}
}

} // namespace

int main(int argc, char** argv)
{
	std::string folder;
	if (!imagegen::StartGenerator(argc, argv, "kovo_brushes_gen", folder))
		return 2;
	const imagegen::Recipe recipes[] = {
	    {"Soft Round", kBrushTip, kBrushTip, DrawSoftRound},
	    {"Hard Round", kBrushTip, kBrushTip, DrawHardRound},
	    {"Chalk", kBrushTip, kBrushTip, DrawChalk},
	    {"Flat Ink", kBrushTip, kBrushTip, DrawFlatInk},
	    {"Spatter", kBrushTip, kBrushTip * kSpatterTiles, DrawSpatter},
	};
	return imagegen::DrawAll(folder, recipes) ? 0 : 1;
}
