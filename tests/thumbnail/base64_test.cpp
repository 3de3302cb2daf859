#include "base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Base64Decode, WellFormedAndMalformedText)
{
	struct Case {
		const char* text;
		bool decodes;
		std::string bytes;
	} const cases[] = {
	    {"", true, ""},
	    {"TWFu", true, "Man"},
	    {"TWE=", true, "Ma"},
	    {"TQ==", true, "M"},
	    // Padding may be left off at the end.
	    {"TWE", true, "Ma"},
	    {"TQ", true, "M"},
	    {"TW\r\nFu TQ\t==\n", true, "ManM"},
	    {"+/+/", true, "\xfb\xff\xbf"},
	    {"T", false, ""},
	    {"TWFuT", false, ""},
	    {"TQ=", false, ""},
	    {"TQ===", false, ""},
	    {"TWFu=", false, ""},
	    {"TQ==TWFu", false, ""},
	    {"TW-u", false, ""},
	    {"TW_u", false, ""},
	    {"TW\\/u", false, ""},
	    {"TWFu\x80", false, ""},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<uint8_t> bytes = {1, 2, 3};
		EXPECT_EQ(Base64Decode(c.text, &bytes), c.decodes);
		if (c.decodes) {
			EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
		}
	}
}

TEST(Base64Decode, StopsAtTheViewsEnd)
{
	const std::string text = "TWFuTWFu";
	std::vector<uint8_t> bytes;
	ASSERT_TRUE(Base64Decode(std::string_view(text).substr(0, 4), &bytes));
	EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Man");
}

} // namespace
