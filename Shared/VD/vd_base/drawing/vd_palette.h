#pragma once

#include <cstdint>
#include <memory>

struct VD_PixelBuffer;
struct rgb_color;

// What the rasterisers keep of a palette: the count and the palette's own tables, valid while the
// palette lives and is not rebuilt.
struct VD_PaletteView {
	int32_t count = 0;
	const uint32_t* colors = nullptr;
	const uint8_t* cube = nullptr;
};

// The 256 colours of 8-bit pixel buffers, with a 32 x 32 x 32 inverse cube that turns a colour
// (the top five bits of each channel) into the nearest entry in one read.
//
// Entries are 0xXXRRGGBB words; entries past the count repeat entry 0. Only the thread that owns
// a palette changes it; the default palette never changes once built.
class VD_Palette {
public:
	// Entries of the 32 x 32 x 32 inverse cube.
	static constexpr int32_t kCubeSize = 32 * 32 * 32;
	static constexpr int32_t kMaxColors = 256;

	VD_Palette() = default;
	VD_Palette(const VD_Palette&) = delete;
	VD_Palette& operator=(const VD_Palette&) = delete;
	~VD_Palette();

	// n colours (red, green, blue and a fourth byte each), n at most 256. 0 on success; -3 for
	// n below 1, which leaves the palette as it was.
	[[nodiscard]] int32_t SetColors(int32_t n, const rgb_color* colors);
	// Black, white and up to n (2 to 254) colours of a 32-bit image, found by splitting its
	// colours into boxes. Returns 0.
	int32_t BuildFromImage(VD_PixelBuffer& image, int32_t n);
	// Rebuilds the inverse cube from the colour table.
	void BuildTables();
	// 0, or -5 for an empty palette.
	[[nodiscard]] int32_t CopyView(VD_PaletteView& out) const;
	// Empties the palette.
	void Free();

	bool HasColors() const { return fCount != 0; }
	int32_t Count() const { return fCount; }
	// Null while the palette is empty.
	const uint32_t* Colors() const { return fColors.get(); }
	const uint8_t* InverseCube() const { return fCube.get(); }
	// Entry index, or 0 for an empty palette.
	uint32_t ColorAt(uint8_t index) const { return fColors ? fColors[index] : 0; }
	// The cube entry of the colour, or 0 when there is no cube.
	uint8_t IndexOf(uint8_t red, uint8_t green, uint8_t blue) const
	{
		return fCube ? fCube[CubeIndex(red, green, blue)] : 0;
	}

	static constexpr int32_t CubeIndex(uint8_t red, uint8_t green, uint8_t blue)
	{
		return (red >> 3) * 1024 + (green >> 3) * 32 + (blue >> 3);
	}

private:
	void _SetTable(const uint32_t* entries, int32_t count);

	int32_t fCount = 0;
	std::unique_ptr<uint32_t[]> fColors;
	std::unique_ptr<uint8_t[]> fCube;
};

// The process-wide default palette of 8-bit buffers without a palette of their own. Built once,
// on the first call from any thread, and never changed afterwards.
const VD_Palette* GetDefaultPalette();
