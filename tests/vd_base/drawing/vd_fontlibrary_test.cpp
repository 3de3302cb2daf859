#include "vd_base/drawing/vd_fontlibrary.h"

#include <gtest/gtest.h>

#include "vd_base/drawing/font_test_util.h"
#include "vd_base/drawing/vd_font.h"

using FontLibrary = FontLibraryTest;

// Outline and system fonts need the library; the built-in fonts do not.
TEST_F(FontLibrary, FontsFromFilesNeedTheLibrary)
{
	EXPECT_TRUE(FontLibraryReady());
	EXPECT_TRUE(InitFontLibrary());

	ShutdownFontLibrary();
	EXPECT_FALSE(FontLibraryReady());
	EXPECT_FALSE(LoadFontFile(sRegular.c_str()));
	EXPECT_FALSE(CreateSystemFont("DejaVu Sans", 12, 0, false));
	EXPECT_TRUE(CreateBuiltinFont(0));
	ShutdownFontLibrary();

	ASSERT_TRUE(InitFontLibrary());
	EXPECT_TRUE(LoadFontFile(sRegular.c_str()));
}
