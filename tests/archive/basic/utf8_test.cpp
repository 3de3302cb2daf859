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
	EXPECT_EQ(basic::utf8_encoded_length(u'\xD83D'), 2);
	EXPECT_EQ(basic::utf8_encoded_length(u'\xDE00'), 2);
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
	    {"\xF4\x90\x80\x80", u"\uFFFD"}, // above U+10FFFF
	    {"\xF0\x8F\xBF\xBF", u"\uFFFD"}, // overlong four-byte form
	    {"\xF8\x88\x80\x80\x80", u"\uFFFD"}, // five bytes
	    {"\xF0\x9F\x98x", u"\uFFFDx"}, // four-byte form cut short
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

TEST(Utf8Test, CodePointsBeyondTheBasicPlaneRoundTrip)
{
	struct {
		const char* bytes;
		std::u16string wide;
	} const cases[] = {
	    {"\xF0\x9F\x98\x80", u"\U0001F600"}, // emoji
	    {"\xF0\xA0\x80\x8B", u"\U0002000B"}, // CJK extension B
	    {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"}, // last code point
	    {"a\xF0\x90\x80\x80" "b", u"a\U00010000b"}, // first code point past the plane
	};
	for (const auto& c : cases) {
		EXPECT_EQ(basic::utf8_to_utf16(c.bytes), c.wide) << c.bytes;
		EXPECT_EQ(basic::utf16_to_utf8(c.wide), c.bytes) << c.bytes;
	}
}

TEST(Utf8Test, LoneSurrogatesEncodeAsReplacement)
{
	struct {
		std::u16string wide;
		const char* bytes;
	} const cases[] = {
	    {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"}, // high at the end
	    {std::u16string {char16_t(0xD83D), u'x'}, "\xEF\xBF\xBDx"}, // high before a non-low
	    {std::u16string(1, char16_t(0xDE00)), "\xEF\xBF\xBD"}, // low alone
	    {std::u16string {char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(basic::utf16_to_utf8(c.wide), c.bytes);
}

} // namespace
