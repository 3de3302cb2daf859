#include "vd_base/drawing/vd_blurkernel.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

int32_t Sum(const VD_BlurKernel& kernel)
{
	int32_t sum = 0;
	for (int32_t q = 0; q <= 2 * kernel.radius; q++) {
		for (int32_t c = 0; c <= 2 * kernel.radius; c++)
			sum += kernel.At(c, q);
	}
	return sum;
}

bool SameWeights(const VD_BlurKernel& a, const VD_BlurKernel& b)
{
	if (a.radius != b.radius || a.weightSum != b.weightSum)
		return false;
	for (int32_t i = 0; i < VD_BlurKernel::kStride * VD_BlurKernel::kStride; i++) {
		if (a.weights[i] != b.weights[i])
			return false;
	}
	return true;
}

} // namespace

TEST(BuildDiscKernel, Profile)
{
	auto kernel = std::make_unique<VD_BlurKernel>();
	int32_t size = 5;
	BuildDiscKernel(*kernel, size);
	EXPECT_EQ(size, 2);
	EXPECT_EQ(kernel->radius, 2);
	EXPECT_EQ(kernel->At(2, 2), 3);
	const int32_t belowCentre[] = {1, 1, 2, 1, 1};
	for (int32_t c = 0; c < 5; c++)
		EXPECT_EQ(kernel->At(c, 3), belowCentre[c]) << c;
	// Corners lie beyond the radius and weigh 1.
	EXPECT_EQ(kernel->At(0, 0), 1);
	EXPECT_EQ(kernel->weightSum, Sum(*kernel));
	// Nothing outside the (2r + 1) square.
	EXPECT_EQ(kernel->At(5, 2), 0);
	EXPECT_EQ(kernel->At(2, 5), 0);
}

TEST(BuildDiscKernel, RadiusLimits)
{
	auto kernel = std::make_unique<VD_BlurKernel>();
	for (int32_t in : {0, 1, 3}) {
		int32_t size = in;
		BuildDiscKernel(*kernel, size);
		EXPECT_EQ(size, 1) << in;
		EXPECT_EQ(kernel->At(1, 1), 2) << in;
	}
	int32_t size = 500;
	BuildDiscKernel(*kernel, size);
	EXPECT_EQ(size, 30);
	EXPECT_EQ(kernel->At(30, 30), 31);
	EXPECT_EQ(kernel->At(60, 30), 1);
	EXPECT_EQ(kernel->weightSum, Sum(*kernel));
}

TEST(BuildMotionBlurKernel, LengthAndAngleLimits)
{
	auto kernel = std::make_unique<VD_BlurKernel>();
	auto other = std::make_unique<VD_BlurKernel>();
	int32_t length = 0;
	BuildMotionBlurKernel(*kernel, length, 30);
	EXPECT_EQ(length, 1);
	EXPECT_EQ(kernel->radius, 1);
	length = 99;
	BuildMotionBlurKernel(*kernel, length, 30);
	EXPECT_EQ(length, 30);

	const struct {
		int32_t angle, same;
	} angles[] = {{-1, 359}, {720, 0}, {-360, 0}, {-361, 359}, {400, 40}, {200, 20}};
	for (const auto& a : angles) {
		int32_t l1 = 6, l2 = 6;
		BuildMotionBlurKernel(*kernel, l1, a.angle);
		BuildMotionBlurKernel(*other, l2, a.same);
		EXPECT_TRUE(SameWeights(*kernel, *other)) << a.angle;
	}
}

TEST(BuildMotionBlurKernel, SmearsAlongItsLine)
{
	auto kernel = std::make_unique<VD_BlurKernel>();
	int32_t length = 5;
	BuildMotionBlurKernel(*kernel, length, 0);
	const int32_t r = 5;
	EXPECT_EQ(kernel->At(r, r), 6);
	// Every tap of the horizontal line counts; the perpendicular reaches one step.
	for (int32_t c = 0; c <= 2 * r; c++)
		EXPECT_GE(kernel->At(c, r), 1) << c;
	EXPECT_EQ(kernel->At(r, r + 1), 1);
	EXPECT_EQ(kernel->At(r, r + 2), 0);
	EXPECT_EQ(kernel->weightSum, Sum(*kernel));

	length = 5;
	BuildMotionBlurKernel(*kernel, length, 90);
	for (int32_t q = 0; q <= 2 * r; q++)
		EXPECT_GE(kernel->At(r, q), 1) << q;
	EXPECT_EQ(kernel->At(r + 2, r), 0);
}

TEST(BuildMotionBlurKernel, SymmetricAboutItsLine)
{
	// Mirroring a tap across the kernel's line keeps its weight, on both sides of the line.
	auto kernel = std::make_unique<VD_BlurKernel>();
	const int32_t r = 10;
	for (int32_t angle : {0, 45, 90, 135, 180, 225}) {
		int32_t length = r;
		BuildMotionBlurKernel(*kernel, length, angle);
		for (int32_t dy = -r; dy <= r; dy++) {
			for (int32_t dx = -r; dx <= r; dx++) {
				int32_t mx = dx, my = dy;
				switch (angle % 180) {
				case 0:
					my = -dy;
					break;
				case 90:
					mx = -dx;
					break;
				case 45:
					// The line runs up and to the right (y grows downwards).
					mx = -dy, my = -dx;
					break;
				default:
					mx = dy, my = dx;
					break;
				}
				ASSERT_EQ(kernel->At(r + dx, r + dy), kernel->At(r + mx, r + my))
				    << "angle " << angle << " tap " << dx << "," << dy;
				// And a half turn about the centre.
				ASSERT_EQ(kernel->At(r + dx, r + dy), kernel->At(r - dx, r - dy));
			}
		}
	}
}
