#include "vd_base/drawing/vd_palette.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"

namespace {

// Greys in steps of 8, ramps of blue, red and green, and a six-level colour cube with a few extra
// colours placed among it.
constexpr std::array<uint32_t, 256> kDefaultColors = {
    0x000000, 0x080808, 0x101010, 0x181818, 0x202020, 0x282828, 0x303030, 0x383838, //
    0x404040, 0x484848, 0x505050, 0x585858, 0x606060, 0x686868, 0x707070, 0x787878, //
    0x808080, 0x888888, 0x909090, 0x989898, 0xA0A0A0, 0xA8A8A8, 0xB0B0B0, 0xB8B8B8, //
    0xC0C0C0, 0xC8C8C8, 0xD0D0D0, 0xD8D8D8, 0xE0E0E0, 0xE8E8E8, 0xF0F0F0, 0xF8F8F8, //
    0x0000FF, 0x0000E5, 0x0000CC, 0x0000B3, 0x00009A, 0x000081, 0x000069, 0x000050, //
    0x000037, 0x00001E, 0xFF0000, 0xE40000, 0xCB0000, 0xB20000, 0x990000, 0x800000, //
    0x690000, 0x500000, 0x370000, 0x1E0000, 0x00FF00, 0x00E400, 0x00CB00, 0x00B200, //
    0x009900, 0x008000, 0x006900, 0x005000, 0x003700, 0x001E00, 0x009833, 0xFFFFFF, //
    0xCBFFFF, 0xCBFFCB, 0xCBFF98, 0xCBFF66, 0xCBFF33, 0xCBFF00, 0x98FFFF, 0x98FFCB, //
    0x98FF98, 0x98FF66, 0x98FF33, 0x98FF00, 0x66FFFF, 0x66FFCB, 0x66FF98, 0x66FF66, //
    0x66FF33, 0x66FF00, 0x33FFFF, 0x33FFCB, 0x33FF98, 0x33FF66, 0x33FF33, 0x33FF00, //
    0xFF98FF, 0xFF98CB, 0xFF9898, 0xFF9866, 0xFF9833, 0xFF9800, 0x0066FF, 0x0066CB, //
    0xCBCBFF, 0xCBCBCB, 0xCBCB98, 0xCBCB66, 0xCBCB33, 0xCBCB00, 0x98CBFF, 0x98CBCB, //
    0x98CB98, 0x98CB66, 0x98CB33, 0x98CB00, 0x66CBFF, 0x66CBCB, 0x66CB98, 0x66CB66, //
    0x66CB33, 0x66CB00, 0x33CBFF, 0x33CBCB, 0x33CB98, 0x33CB66, 0x33CB33, 0x33CB00, //
    0xFF66FF, 0xFF66CB, 0xFF6698, 0xFF6666, 0xFF6633, 0xFF6600, 0x006698, 0x006666, //
    0xCB98FF, 0xCB98CB, 0xCB9898, 0xCB9866, 0xCB9833, 0xCB9800, 0x9898FF, 0x9898CB, //
    0x989898, 0x989866, 0x989833, 0x989800, 0x6698FF, 0x6698CB, 0x669898, 0x669866, //
    0x669833, 0x669800, 0x3398FF, 0x3398CB, 0x339898, 0x339866, 0x339833, 0x339800, //
    0xE68600, 0xFF33CB, 0xFF3398, 0xFF3366, 0xFF3333, 0xFF3300, 0x006633, 0x006600, //
    0xCB66FF, 0xCB66CB, 0xCB6698, 0xCB6666, 0xCB6633, 0xCB6600, 0x9866FF, 0x9866CB, //
    0x986698, 0x986666, 0x986633, 0x986600, 0x6666FF, 0x6666CB, 0x666698, 0x666666, //
    0x666633, 0x666600, 0x3366FF, 0x3366CB, 0x336698, 0x336666, 0x336633, 0x336600, //
    0xFF00FF, 0xFF00CB, 0xFF0098, 0xFF0066, 0xFF0033, 0xFFAF13, 0x0033FF, 0x0033CB, //
    0xCB33FF, 0xCB33CB, 0xCB3398, 0xCB3366, 0xCB3333, 0xCB3300, 0x9833FF, 0x9833CB, //
    0x983398, 0x983366, 0x983333, 0x983300, 0x6633FF, 0x6633CB, 0x663398, 0x663366, //
    0x663333, 0x663300, 0x3333FF, 0x3333CB, 0x333398, 0x333366, 0x333333, 0x333300, //
    0xFFCB66, 0xFFCB98, 0xFFCBCB, 0xFFCBFF, 0x003398, 0x003366, 0x003333, 0x003300, //
    0xCB00FF, 0xCB00CB, 0xCB0098, 0xCB0066, 0xCB0033, 0xFFE346, 0x9800FF, 0x9800CB, //
    0x980098, 0x980066, 0x980033, 0x980000, 0x6600FF, 0x6600CB, 0x660098, 0x660066, //
    0x660033, 0x660000, 0x3300FF, 0x3300CB, 0x330098, 0x330066, 0x330033, 0x330000, //
    0xFFCB33, 0xFFCB00, 0xFFFF00, 0xFFFF33, 0xFFFF66, 0xFFFF98, 0xFFFFCB, 0xFFFFFF, //
};

// Pixels with this alpha or less take no part in an image's palette.
constexpr uint32_t kMaxIgnoredAlpha = 12;

// A colour box of BuildFromImage: colours packed 0x00RRGGBB, one per counted pixel.
struct ColorBox {
	std::vector<uint32_t> colors;
	// Per channel (red, green, blue) lowest and highest value; valid when not stale.
	int32_t low[3] = {0, 0, 0};
	int32_t high[3] = {0, 0, 0};
	bool stale = true;

	void Measure()
	{
		for (int c = 0; c < 3; c++) {
			low[c] = 255;
			high[c] = 0;
		}
		for (uint32_t color : colors) {
			for (int c = 0; c < 3; c++) {
				const int32_t v = int32_t((color >> (16 - 8 * c)) & 0xFF);
				low[c] = std::min(low[c], v);
				high[c] = std::max(high[c], v);
			}
		}
		stale = false;
	}
};

int32_t ChannelOf(uint32_t color, int channel)
{
	return int32_t((color >> (16 - 8 * channel)) & 0xFF);
}

uint8_t MeanChannel(uint64_t sum, size_t count)
{
	const double mean = double(sum) / double(count);
	return uint8_t(std::min(255.0, std::floor(mean + 0.5)));
}

VD_Palette sDefaultPalette;
std::once_flag sDefaultOnce;

} // namespace

VD_Palette::~VD_Palette() = default;

void VD_Palette::Free()
{
	fCount = 0;
	fColors.reset();
	fCube.reset();
}

void VD_Palette::_SetTable(const uint32_t* entries, int32_t count)
{
	assert(count >= 1 && count <= kMaxColors);
	Free();
	fColors = std::make_unique<uint32_t[]>(kMaxColors);
	std::copy(entries, entries + count, fColors.get());
	std::fill(fColors.get() + count, fColors.get() + kMaxColors, entries[0]);
	fCount = count;
	BuildTables();
}

int32_t VD_Palette::SetColors(int32_t n, const rgb_color* colors)
{
	if (n < 1 || colors == nullptr)
		return -3;
	n = std::min(n, kMaxColors);
	uint32_t entries[kMaxColors];
	for (int32_t i = 0; i < n; i++) {
		const rgb_color& c = colors[i];
		entries[i] = (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
	}
	_SetTable(entries, n);
	return 0;
}

void VD_Palette::BuildTables()
{
	if (!fColors)
		return;
	if (!fCube)
		fCube = std::make_unique<uint8_t[]>(kCubeSize);
	// Every entry, whatever the count, competes for every cell by the squared distance from the
	// cell's centre; a tie keeps the lower index. The distance splits into three per-axis squares,
	// so each entry costs one add and compare per cell. The winners are kept as whole words, as
	// the distances are, so that a row of 32 cells is compared and chosen in vector registers
	// without a branch; the default palette is built at the first drawing of every run.
	std::vector<int32_t> best(kCubeSize, INT32_MAX);
	std::vector<int32_t> winner(kCubeSize, 0);
	for (int32_t k = 0; k < kMaxColors; k++) {
		const uint32_t entry = fColors[k];
		int32_t axis[3][32];
		for (int c = 0; c < 3; c++) {
			const int32_t v = ChannelOf(entry, c);
			for (int32_t i = 0; i < 32; i++) {
				const int32_t d = 8 * i + 4 - v;
				axis[c][i] = d * d;
			}
		}
		for (int32_t r = 0; r < 32; r++) {
			for (int32_t g = 0; g < 32; g++) {
				const int32_t base = axis[0][r] + axis[1][g];
				const int32_t cell = r * 1024 + g * 32;
				int32_t* bestRow = best.data() + cell;
				int32_t* winnerRow = winner.data() + cell;
				for (int32_t b = 0; b < 32; b++) {
					const int32_t d = base + axis[2][b];
					const bool closer = d < bestRow[b];
					bestRow[b] = closer ? d : bestRow[b];
					winnerRow[b] = closer ? k : winnerRow[b];
				}
			}
		}
	}
	uint8_t* cube = fCube.get();
	for (int32_t i = 0; i < kCubeSize; i++)
		cube[i] = uint8_t(winner[size_t(i)]);
}

int32_t VD_Palette::BuildFromImage(VD_PixelBuffer& image, int32_t n)
{
	n = std::clamp(n, 2, 254);
	Free();

	std::vector<ColorBox> boxes(static_cast<size_t>(n));
	image.EnsureRowBytes();
	if (image.data != nullptr && image.bytesPerPixel == 4) {
		for (int32_t y = 0; y < image.height; y++) {
			const uint32_t* row
			    = reinterpret_cast<const uint32_t*>(image.data + ptrdiff_t(y) * image.rowBytes);
			for (int32_t x = 0; x < image.width; x++) {
				if ((row[x] >> 24) > kMaxIgnoredAlpha)
					boxes[0].colors.push_back(row[x] & 0x00FFFFFF);
			}
		}
	}

	for (int32_t c = 1; c < n; c++) {
		// The box with the widest channel range, the first on ties.
		int32_t chosen = 0;
		int32_t widest = -1;
		for (int32_t i = 0; i < c; i++) {
			ColorBox& box = boxes[size_t(i)];
			if (box.colors.empty())
				continue;
			if (box.stale)
				box.Measure();
			for (int ch = 0; ch < 3; ch++) {
				if (box.high[ch] - box.low[ch] > widest) {
					widest = box.high[ch] - box.low[ch];
					chosen = i;
				}
			}
		}
		ColorBox& box = boxes[size_t(chosen)];
		int32_t channel = 2;
		if (!box.colors.empty()) {
			const int32_t range[3]
			    = {box.high[0] - box.low[0], box.high[1] - box.low[1], box.high[2] - box.low[2]};
			if (range[0] > range[1] && range[0] > range[2])
				channel = 0;
			else if (range[1] > range[0] && range[1] > range[2])
				channel = 1;
		}
		int32_t split = 128;
		if (!box.colors.empty()) {
			size_t histogram[256] = {};
			for (uint32_t color : box.colors)
				histogram[ChannelOf(color, channel)]++;
			const size_t half = box.colors.size() / 2;
			size_t running = 0;
			for (int32_t v = 0; v < 256; v++) {
				running += histogram[v];
				if (running > half) {
					split = v == 255 ? 254 : v;
					break;
				}
			}
		}
		ColorBox& target = boxes[size_t(c)];
		std::vector<uint32_t> kept;
		kept.reserve(box.colors.size());
		for (uint32_t color : box.colors) {
			if (ChannelOf(color, channel) >= split)
				target.colors.push_back(color);
			else
				kept.push_back(color);
		}
		box.colors.swap(kept);
		box.stale = true;
		target.stale = true;
	}

	uint32_t entries[kMaxColors];
	entries[0] = 0xFF000000;
	entries[1] = 0xFFFFFFFF;
	for (int32_t i = 0; i < n; i++) {
		const std::vector<uint32_t>& colors = boxes[size_t(i)].colors;
		uint32_t entry = 0xFF000000;
		if (!colors.empty()) {
			uint64_t sum[3] = {0, 0, 0};
			for (uint32_t color : colors) {
				for (int ch = 0; ch < 3; ch++)
					sum[ch] += uint64_t(ChannelOf(color, ch));
			}
			entry |= (uint32_t(MeanChannel(sum[0], colors.size())) << 16)
			    | (uint32_t(MeanChannel(sum[1], colors.size())) << 8)
			    | MeanChannel(sum[2], colors.size());
		}
		entries[i + 2] = entry;
	}
	_SetTable(entries, n + 2);
	return 0;
}

int32_t VD_Palette::CopyView(VD_PaletteView& out) const
{
	if (fCount == 0)
		return -5;
	out.count = fCount;
	out.colors = fColors.get();
	out.cube = fCube.get();
	return 0;
}

const VD_Palette* GetDefaultPalette()
{
	// 8-bit drawing runs on render workers too: the first callers race, so the table is built
	// under call_once and only read afterwards.
	std::call_once(sDefaultOnce, [] {
		rgb_color colors[VD_Palette::kMaxColors];
		for (size_t i = 0; i < kDefaultColors.size(); i++) {
			const uint32_t c = kDefaultColors[i];
			colors[i] = rgb_color {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255};
		}
		(void)sDefaultPalette.SetColors(VD_Palette::kMaxColors, colors);
	});
	return &sDefaultPalette;
}
