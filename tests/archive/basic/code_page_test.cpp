#include "archive/basic/code_page.h"

#include <gtest/gtest.h>

#include "archive/basic/exception.h"
#include "archive/archive_test_support.h"

namespace {

TEST(CodePageTest, Cp437BothWays)
{
	// Capital A with diaeresis is 0x8E; the euro sign is missing.
	EXPECT_EQ(basic::utf8_to_code_page("\xC3\x84", basic::kOemCodePage), "\x8E");
	EXPECT_EQ(basic::utf8_to_code_page("a\xE2\x82\xAC", basic::kOemCodePage), "a_");
	EXPECT_EQ(
	    basic::code_page_to_utf8("\x8E\xE1\xFF", basic::kOemCodePage), "\xC3\x84\xC3\x9F\xC2\xA0");
	EXPECT_EQ(basic::code_page_length("\xC3\x84x", basic::kOemCodePage), 2u);
	EXPECT_EQ(basic::code_page_length("\xC3\x84x", basic::kUtf8CodePage), 3u);
}

TEST(CodePageTest, EveryCp437ByteRoundTrips)
{
	std::string all;
	for (int b = 1; b < 256; ++b)
		all.push_back(static_cast<char>(b));
	const std::string utf8 = basic::code_page_to_utf8(all, basic::kOemCodePage);
	EXPECT_EQ(basic::utf8_to_code_page(utf8, basic::kOemCodePage), all);
}

TEST(CodePageTest, TrailingZeroBytesAreDropped)
{
	EXPECT_EQ(basic::utf16_to_code_page(std::u16string(u"ab\0\0", 4), basic::kOemCodePage), "ab");
}

TEST(CodePageTest, ReadTextNeedsTheWholeLength)
{
	archive_test::memory_input in("\x8E"
	                              "bc");
	EXPECT_EQ(basic::read_text(in, basic::kOemCodePage, 2),
	    "\xC3\x84"
	    "b");
	try {
		basic::read_text(in, basic::kUtf8CodePage, 2);
		FAIL();
	} catch (const basic::exception& e) {
		EXPECT_STREQ(e.message(), "input stream is too short to complete a string");
	}
}

TEST(CodePageTest, WritingText)
{
	archive_test::memory_output out;
	basic::write_code_page(out, "\xC3\x84", basic::kOemCodePage);
	basic::write_code_page(out, "\xC3\x84", basic::kUtf8CodePage);
	basic::write_text(out, "z");
	EXPECT_EQ(out.fData, "\x8E\xC3\x84z");
}

} // namespace
