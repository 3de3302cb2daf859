#include "vd_base/drawing/vd_interfacefonts.h"

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_font.h"

TEST(InterfaceFonts, BuiltinSetsFillTheSlots)
{
	CreateBuiltinInterfaceFonts();
	struct Slot {
		const std::unique_ptr<VD_Font>& font;
		int32_t set;
	};
	const Slot slots[] = {{RegularFont, 0}, {ItalicFont, 2}, {SecondaryFont, 1}, {MenuFont, 1},
	    {LargeRegularFont, 3}, {LargeItalicFont, 5}, {LargeSecondaryFont, 4}, {LargeMenuFont, 4}};
	const char* text = "Interface Fonts 123";
	for (const Slot& slot : slots) {
		ASSERT_TRUE(slot.font);
		EXPECT_EQ(slot.font->FontKind(), VD_Font::kBitmap);
		EXPECT_EQ(slot.font->Height(), slot.set < 3 ? 15 : 18);
		EXPECT_EQ(slot.font->Ascent(), slot.set < 3 ? 11 : 13);
		EXPECT_EQ(slot.font->StringWidth(text), CreateBuiltinFont(slot.set)->StringWidth(text))
		    << "set " << slot.set;
	}
	// Each slot owns a font of its own, even where two share a glyph set.
	EXPECT_NE(SecondaryFont.get(), MenuFont.get());
	EXPECT_EQ(CurrentRegularFont, RegularFont.get());
	EXPECT_EQ(CurrentSecondaryFont, SecondaryFont.get());
	EXPECT_EQ(CurrentItalicFont, ItalicFont.get());
	EXPECT_EQ(CurrentMenuFont, MenuFont.get());

	// Making them again replaces the fonts.
	CreateBuiltinInterfaceFonts();
	EXPECT_EQ(CurrentRegularFont, RegularFont.get());

	DestroyInterfaceFonts();
	EXPECT_FALSE(RegularFont);
	EXPECT_FALSE(LargeMenuFont);
	EXPECT_EQ(CurrentRegularFont, nullptr);
	EXPECT_EQ(CurrentMenuFont, nullptr);
}
