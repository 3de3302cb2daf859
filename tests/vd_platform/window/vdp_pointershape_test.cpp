#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

vdp::PointerShape Shape(int32_t width, int32_t height)
{
	vdp::PointerShape shape;
	shape.width = width;
	shape.height = height;
	const size_t bytes = width > 0 && height > 0 ? size_t(width / 8) * size_t(height) : 0;
	shape.andMask.assign(bytes, 0xFF);
	shape.xorMask.assign(bytes, 0x00);
	if (bytes > 0)
		shape.andMask[0] = 0x0F;
	return shape;
}

} // namespace

TEST(PointerShapeTest, OnlyWholeBytesWithFullMasksFit)
{
	EXPECT_TRUE(vdp::PointerShapeFits(Shape(32, 32)));
	EXPECT_TRUE(vdp::PointerShapeFits(Shape(8, 1)));
	EXPECT_FALSE(vdp::PointerShapeFits(Shape(12, 16)));
	EXPECT_FALSE(vdp::PointerShapeFits(Shape(0, 16)));
	EXPECT_FALSE(vdp::PointerShapeFits(Shape(16, -1)));
	vdp::PointerShape shortMask = Shape(16, 16);
	shortMask.xorMask.pop_back();
	EXPECT_FALSE(vdp::PointerShapeFits(shortMask));
}

TEST(PointerShapeTest, TheFakeRecordsWhatItShows)
{
	auto fake = std::make_unique<vdp::FakeWindowSystem>();
	vdp::FakeWindowSystem* system = fake.get();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	vdp::PointerShape shape = Shape(16, 16);
	shape.hotX = 4;
	EXPECT_TRUE(system->ShowCursor(shape));
	EXPECT_FALSE(system->ShowCursor(Shape(12, 16)));
	EXPECT_EQ(system->CursorsShown(), 1);
	EXPECT_EQ(system->ShownCursor().hotX, 4);
	EXPECT_EQ(system->ShownCursor().andMask, shape.andMask);
	ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
}

// A real cursor needs a display: X11 under the display given, skipped without one.
TEST(PointerShapeTest, SdlMakesTheCursorOnAnXDisplay)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		KOVO_SKIP_MISSING() << "no X display";
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	auto sdl = std::make_unique<vdp::SdlWindowSystem>();
	vdp::SdlWindowSystem* system = sdl.get();
	if (!vdp::WindowSystem::Install(std::move(sdl)))
		KOVO_SKIP_MISSING() << "SDL does not start on the display";
	EXPECT_TRUE(system->ShowCursor(Shape(32, 32)));
	// The same shape again, then another one.
	EXPECT_TRUE(system->ShowCursor(Shape(32, 32)));
	EXPECT_TRUE(system->ShowCursor(Shape(16, 16)));
	EXPECT_FALSE(system->ShowCursor(Shape(12, 16)));
	ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
}
