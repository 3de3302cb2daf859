#pragma once

#include <cstdint>
#include <memory>

class VD_BaseImage;
class VD_Palette;
struct TraceSettings;
struct VD_PixelBuffer;

// The pictures of the Trace Image dialog and the preparation of the bitmap it traces: the
// source picture at preview size (A), the prepared picture the preview shows and the tracer
// traces (B), the palette indices of colour mode (C) and the palette. Alpha tracing enlarges B
// by the scale so that the grown outline has room around the picture.
class TracePreprocessor {
public:
	// The longest side of the preview.
	static constexpr int32_t kPreviewSize = 400;

	TracePreprocessor();
	~TracePreprocessor();
	TracePreprocessor(const TracePreprocessor&) = delete;
	TracePreprocessor& operator=(const TracePreprocessor&) = delete;

	// The preview size of a picture: the largest that fits 400 x 400 with its aspect ratio, or
	// the picture's own size when it fits already.
	static void PreviewSize(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);
	// The number of colours colour mode shows and traces for a threshold: 4 to 10.
	static int32_t ColorCountFor(int32_t threshold);
	// Alpha tracing's growth in pixels for a threshold on a preview width.
	static int32_t AlphaBorderFor(int32_t threshold, int32_t width);

	// A from a 32-bit picture (scaled down to the preview size when larger), B a copy, C blank.
	// False when the picture is not 32 bits deep or the pictures cannot be made.
	[[nodiscard]] bool SetSource(const VD_PixelBuffer& picture);
	// A into B as the settings ask.
	void Run(const TraceSettings& settings);

	// Above 1.001 B is enlarged by it about A.
	void SetScale(float scale) { fScale = scale; }
	float Scale() const { return fScale; }
	int32_t OffsetX() const { return fOffsetX; }
	int32_t OffsetY() const { return fOffsetY; }
	// Palette entries after a colour run (black, white, then the colours found).
	int32_t ColorCount() const { return fColorCount; }
	const VD_Palette& Palette() const { return *fPalette; }

	VD_BaseImage& Source() { return *fSource; }
	VD_BaseImage& Work() { return *fWork; }
	VD_BaseImage& Indices() { return *fIndices; }

private:
	void _PhotoEdges(int32_t threshold);
	void _Colors(int32_t threshold);
	void _Alpha(int32_t threshold);
	void _BlackAndWhite(int32_t threshold, int32_t fatten);

	std::unique_ptr<VD_BaseImage> fSource;
	std::unique_ptr<VD_BaseImage> fWork;
	std::unique_ptr<VD_BaseImage> fIndices;
	std::unique_ptr<VD_Palette> fPalette;
	int32_t fColorCount = 0;
	float fScale = 1.0f;
	int32_t fOffsetX = 0;
	int32_t fOffsetY = 0;
};
