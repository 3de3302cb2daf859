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
	    {U'\u4E2D', "Noto Sans CJK JP"},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.family);
		vdp::FontMatch match;
		ASSERT_TRUE(fallback.FaceFor(entry.code, match));
		EXPECT_EQ(match.family, entry.family);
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
	EXPECT_EQ(han.family, "Noto Sans CJK JP");
}
