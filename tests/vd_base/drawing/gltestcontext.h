#pragma once

#include <cstdint>
#include <memory>

// An off-screen OpenGL context rendering into memory, for the tests of the OpenGL code. Pixels
// are 0xAARRGGBB words, row 0 at the top; the context has 24 depth and 8 stencil bits.
class GLTestContext {
public:
	GLTestContext(int32_t width, int32_t height);
	~GLTestContext();
	GLTestContext(const GLTestContext&) = delete;
	GLTestContext& operator=(const GLTestContext&) = delete;

	bool IsValid() const { return fValid; }
	bool MakeCurrent();
	// Finishes drawing and returns the pixel at (x, y), y counted from the top.
	uint32_t Pixel(int32_t x, int32_t y);
	// The stencil value at (x, y), y counted from the top.
	uint8_t Stencil(int32_t x, int32_t y);
	uint32_t* Pixels() { return fPixels.get(); }
	int32_t Width() const { return fWidth; }
	int32_t Height() const { return fHeight; }

private:
	void* fContext = nullptr;
	std::unique_ptr<uint32_t[]> fPixels;
	int32_t fWidth;
	int32_t fHeight;
	bool fValid = false;
};
