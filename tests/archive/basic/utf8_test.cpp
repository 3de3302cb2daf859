#include "archive/basic/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, SequenceAndEncodedLengths)
{
	EXPECT_EQ(basic::utf8_sequence_length(0x41), 1);
	EXPECT_EQ(basic::utf8_sequence_length(0xC3), 2);
	EXPECT_EQ(basic::utf8_sequence_length(0xE2), 3);
	EXPECT_EQ(basic::utf8_sequence_length(0xF0), 4);
	EXPECT_EQ(basic::utf8_sequence_length(0xF8), 5);
	EXPECT_EQ(basic::utf8_sequence_length(0xFC), 6);
	EXPECT_EQ(basic::utf8_sequence_length(0x80), 0);
	EXPECT_EQ(basic::utf8_sequence_length(0xFE), 0);
	EXPECT_EQ(basic::utf8_encoded_length(u'A'), 1);
	EXPECT_EQ(basic::utf8_encoded_length(u'\u00E4'), 2);
	EXPECT_EQ(basic::utf8_encoded_length(u'\u20AC'), 3);
}

TEST(Utf8Test, RoundTripOfTheBasicPlane)
{
	const std::string text = "a\xC3\xA4\xE2\x82\xAC/";
	const std::u16string wide = basic::utf8_to_utf16(text);
	EXPECT_EQ(wide, std::u16string(u"a\u00E4\u20AC/"));
	EXPECT_EQ(basic::utf16_to_utf8(wide), text);
}

TEST(Utf8Test, InvalidInputBecomesReplacement)
{
	struct {
		const char* bytes;
		std::u16string expected;
	} const cases[] = {
	    {"\xC0\xAF", u"\uFFFD"}, // overlong slash
	    {"\xF0\x9F\x98\x80", u"\uFFFD"}, // beyond the basic plane
	    {"\xED\xA0\x80", u"\uFFFD"}, // surrogate
	    {"\xEF\xBF\xBE", u"\uFFFD"}, // U+FFFE
	    {"\x80x", u"\uFFFDx"}, // lone continuation byte
	    {"\xC3x", u"\uFFFDx"}, // cut short by an ordinary byte
	    {"\xE2\x82", u"\uFFFD"}, // cut short by the end
	    {"\xE0\x80\x80", u"\uFFFD"}, // overlong three-byte form
	};
	for (const auto& c : cases)
		EXPECT_EQ(basic::utf8_to_utf16(c.bytes), c.expected) << c.bytes;
}

TEST(Utf8Test, SurrogatesAreEncodedOneByOne)
{
	const std::u16string pair = u"\U0001F600";
	ASSERT_EQ(pair.size(), 2u);
	EXPECT_EQ(basic::utf16_to_utf8(pair), "\xED\xA0\xBD\xED\xB8\x80");
}

} // namespace
