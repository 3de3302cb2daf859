#include "vd_platform/fonts/vdp_fontfallback.h"

#include <gtest/gtest.h>

// For each character, the first face of DejaVu Sans's ranking that holds it: DejaVu itself for
// its own characters, the Noto face of the script for the others, never a face of colour
// bitmaps, and nothing for a character no face has.
TEST(FontFallback, TheFirstRankedOutlineFaceThatHasTheCharacter)
{
	vdp::FontFallback fallback("DejaVu Sans", vdp::kFontRegular);
	const struct {
		char32_t code;
		const char* family;
	} cases[] = {
	    {U'A', "DejaVu Sans"},
	    {U'\u0915', "Noto Sans Devanagari"},
	    // The collection's face for the locale's language (JP unless the locale says otherwise).
	    {U'\u4E2D', "Noto Sans CJK"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.family);
		vdp::FontMatch match;
		ASSERT_TRUE(fallback.FaceFor(entry.code, match));
		EXPECT_EQ(match.family.rfind(entry.family, 0), 0u) << match.family;
		EXPECT_FALSE(match.path.empty());
	}
	// A face-smiling emoji: Noto Color Emoji has it, but no outlines.
	vdp::FontMatch emoji;
	if (fallback.FaceFor(U'\U0001F970', emoji)) {
		EXPECT_NE(emoji.family, "Noto Color Emoji");
	}
	vdp::FontMatch none;
	EXPECT_FALSE(fallback.FaceFor(U'\U0010FFFD', none));

	vdp::FontFallback bold("DejaVu Sans", vdp::kFontBold);
	vdp::FontMatch han;
	ASSERT_TRUE(bold.FaceFor(U'\u4E2D', han));
	EXPECT_EQ(han.family.rfind("Noto Sans CJK", 0), 0u) << han.family;
}
