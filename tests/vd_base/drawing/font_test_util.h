#pragma once

#include <string>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_platform/fonts/vdp_fonts.h"

// The font files the font tests use: DejaVu Sans and DejaVu Sans Bold of fonts-dejavu-core,
// found through fontconfig.
inline std::string DejaVuFile(int32_t style)
{
	vdp::FontMatch match;
	if (!vdp::MatchFont("DejaVu Sans", 12, style, match) || match.family != "DejaVu Sans")
		return std::string();
	return match.path;
}

// Every font test runs with the process's FreeType instance made, as after the framework start.
class FontLibraryTest : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sLibraryMade = InitFontLibrary();
		sRegular = DejaVuFile(vdp::kFontRegular);
		sBold = DejaVuFile(vdp::kFontBold);
	}

	void SetUp() override
	{
		ASSERT_TRUE(sLibraryMade);
		ASSERT_FALSE(sRegular.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
		ASSERT_FALSE(sBold.empty()) << "DejaVu Sans Bold (fonts-dejavu-core) is not installed";
	}

	static inline bool sLibraryMade = false;

	static inline std::string sRegular;
	static inline std::string sBold;
};
