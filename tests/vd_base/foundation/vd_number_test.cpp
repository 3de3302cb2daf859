#include "vd_base/foundation/vd_number.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(VD_Number, NewNumberIsInt32Zero)
{
	VD_Number number;
	EXPECT_EQ(number.Type(), VD_Number::kInt32);
	EXPECT_STREQ(number.Text(), "0");
	char expected[64];
	std::snprintf(expected, sizeof expected, "VD_Number (%p) - Type 3. Value: 0",
	    static_cast<void*>(&number));
	EXPECT_STREQ(number.Describe(), expected);
}

TEST(VD_Number, SetUInt32)
{
	VD_Number number;
	number.SetUInt32(7);
	EXPECT_EQ(number.Type(), VD_Number::kUInt32);
	EXPECT_STREQ(number.Text(), "7");
	EXPECT_TRUE(number.AsBool());
	EXPECT_EQ(number.AsInt(), 7);

	number.SetUInt32(4294967295u);
	EXPECT_STREQ(number.Text(), "4294967295");
	EXPECT_EQ(number.AsInt(), -1);
	EXPECT_EQ(number.AsUInt(), 4294967295u);
	EXPECT_FLOAT_EQ(number.AsFloat(), 4294967295.0f);
}

// One row per type: how it reads back through every accessor.
struct ReadCase {
	const char* name;
	std::function<void(VD_Number&)> set;
	int32_t type;
	const char* text;
	int32_t asInt;
	uint32_t asUInt;
	float asFloat;
	bool asBool;
};

TEST(VD_Number, ReadsEveryType)
{
	const ReadCase cases[] = {
	    {"bool true", [](VD_Number& n) { n.SetBool(true); }, 0, "1", 1, 1, 1, true},
	    {"bool false", [](VD_Number& n) { n.SetBool(false); }, 0, "0", 0, 0, 0, false},
	    {"int8", [](VD_Number& n) { n.SetInt8(-5); }, 1, "-5", -5, 4294967291u, -5, true},
	    {"int16", [](VD_Number& n) { n.SetInt16(-300); }, 2, "-300", -300, 4294966996u, -300, true},
	    {"int32", [](VD_Number& n) { n.SetInt32(-70000); }, 3, "-70000", -70000, 4294897296u,
	        -70000, true},
	    {"int64 low bits", [](VD_Number& n) { n.SetInt64(0x100000005LL); }, 4, "4294967301", 5, 5,
	        4294967301.0f, true},
	    {"int64 negative", [](VD_Number& n) { n.SetInt64(-2); }, 4, "-2", -2, 4294967294u, -2,
	        true},
	    {"uint8", [](VD_Number& n) { n.SetUInt8(200); }, 5, "200", 200, 200, 200, true},
	    {"uint16", [](VD_Number& n) { n.SetUInt16(65535); }, 6, "65535", 65535, 65535, 65535, true},
	    {"uint64", [](VD_Number& n) { n.SetUInt64(18446744073709551615ull); }, 8,
	        "18446744073709551615", -1, 4294967295u, 18446744073709551616.0f, true},
	    {"uint64 high bits only", [](VD_Number& n) { n.SetUInt64(1ull << 40); }, 8, "1099511627776",
	        0, 0, 1099511627776.0f, true},
	    {"float", [](VD_Number& n) { n.SetFloat(2.9f); }, 9, "2.900000", 2, 2, 2.9f, true},
	    {"float negative", [](VD_Number& n) { n.SetFloat(-2.9f); }, 9, "-2.900000", -2, 4294967294u,
	        -2.9f, true},
	    {"float tiny", [](VD_Number& n) { n.SetFloat(5e-7f); }, 9, "0.000000", 0, 0, 5e-7f, false},
	    {"float at the bound", [](VD_Number& n) { n.SetFloat(-1e-6f); }, 9, "-0.000001", 0, 0,
	        -1e-6f, true},
	    {"double", [](VD_Number& n) { n.SetDouble(-7.75); }, 10, "-7.750000", -7, 4294967289u,
	        -7.75f, true},
	    {"double tiny", [](VD_Number& n) { n.SetDouble(9.99e-7); }, 10, "0.000001", 0, 0, 9.99e-7f,
	        false},
	    {"double above 32 bits", [](VD_Number& n) { n.SetDouble(5e9); }, 10, "5000000000.000000",
	        std::numeric_limits<int32_t>::min(), 705032704u, 5e9f, true},
	    {"null pointer", [](VD_Number& n) { n.SetPointer(nullptr); }, 11, nullptr, 0, 0, 0, false},
	    {"text", [](VD_Number& n) { n.SetText(" -12.5xyz"); }, 12, " -12.5xyz", -12, 4294967284u,
	        -12.5f, true},
	    {"text true", [](VD_Number& n) { n.SetText("true"); }, 12, "true", 0, 0, 0, false},
	    {"no text", [](VD_Number& n) { n.SetText(nullptr); }, 12, "", 0, 0, 0, false},
	};
	for (const ReadCase& c : cases) {
		VD_Number number;
		c.set(number);
		EXPECT_EQ(number.Type(), c.type) << c.name;
		if (c.text != nullptr) {
			EXPECT_STREQ(number.Text(), c.text) << c.name;
		}
		EXPECT_EQ(number.AsInt(), c.asInt) << c.name;
		EXPECT_EQ(number.AsUInt(), c.asUInt) << c.name;
		EXPECT_FLOAT_EQ(number.AsFloat(), c.asFloat) << c.name;
		EXPECT_EQ(number.AsBool(), c.asBool) << c.name;
	}
}

TEST(VD_Number, PointerTextAndValue)
{
	int target = 0;
	VD_Number number;
	number.SetPointer(&target);
	char expected[32];
	std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&target));
	EXPECT_STREQ(number.Text(), expected);
	EXPECT_TRUE(number.AsBool());
	EXPECT_EQ(number.AsUInt(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&target)));
}

TEST(VD_Number, NanAndHugeFloatsDoNotReadAsValues)
{
	VD_Number number;
	number.SetFloat(std::numeric_limits<float>::quiet_NaN());
	EXPECT_EQ(number.AsInt(), std::numeric_limits<int32_t>::min());
	EXPECT_EQ(number.AsUInt(), 0u);
	EXPECT_FALSE(number.AsBool());

	number.SetDouble(1e300);
	EXPECT_EQ(number.AsInt(), std::numeric_limits<int32_t>::min());
	EXPECT_EQ(number.AsUInt(), 0u);
	// The text form is never cut, however long.
	EXPECT_EQ(std::string(number.Text()).size(), 301u + 7u);
	EXPECT_EQ(std::string(number.Text()).substr(0, 4), "1000");
}

TEST(VD_Number, SettersDropTheCachedText)
{
	VD_Number number;
	number.SetInt32(42);
	const std::string first = number.Text();
	EXPECT_EQ(first, "42");
	number.SetInt16(-1);
	EXPECT_STREQ(number.Text(), "-1");

	number.ClearValue();
	EXPECT_EQ(number.Type(), VD_Number::kInt16);
	EXPECT_STREQ(number.Text(), "0");

	number.SetText("hello");
	EXPECT_STREQ(number.Text(), "hello");
	number.ClearValue();
	EXPECT_EQ(number.Type(), VD_Number::kText);
	EXPECT_STREQ(number.Text(), "");

	number.SetDouble(3);
	EXPECT_STREQ(number.Text(), "3.000000");
	number.Reset();
	EXPECT_EQ(number.Type(), VD_Number::kInt32);
	EXPECT_STREQ(number.Text(), "0");
}

TEST(VD_Number, SetTextKeepsItsOwnCopy)
{
	char source[] = "123";
	VD_Number number;
	number.SetText(source);
	source[0] = '9';
	EXPECT_STREQ(number.Text(), "123");
	EXPECT_EQ(number.AsInt(), 123);
}

TEST(VD_Number, DescribeFollowsTheValue)
{
	VD_Number number;
	number.SetUInt32(7);
	const std::string first = number.Describe();
	EXPECT_NE(first.find(" - Type 7. Value: 7"), std::string::npos) << first;
	number.SetFloat(1.5f);
	const std::string second = number.Describe();
	EXPECT_NE(second.find(" - Type 9. Value: 1.500000"), std::string::npos) << second;
}

TEST(VD_Number, Identity)
{
	VD_Number number;
	EXPECT_STREQ(number.ClassName(), "VD_Number");
	EXPECT_TRUE(number.IsKindOf("VD_Number"));
	EXPECT_TRUE(number.IsKindOf("VD_Object"));
	EXPECT_FALSE(number.IsKindOf("VD_String"));
	EXPECT_FALSE(number.IsKindOf(nullptr));
	EXPECT_TRUE(number.IsMemberOf("VD_Number"));
	EXPECT_FALSE(number.IsMemberOf("VD_Object"));
}

TEST(TextToNumber, ReadsAsTheScanfConversions)
{
	struct Case {
		const char* text;
		int32_t asInt;
		uint32_t asUInt;
		float asFloat;
		bool asBool;
	};
	const Case cases[] = {
	    {nullptr, 0, 0, 0, false},
	    {"", 0, 0, 0, false},
	    {"abc", 0, 0, 0, false},
	    {"1", 1, 1, 1, true},
	    {"true", 0, 0, 0, false},
	    {"  \t42abc", 42, 42, 42, true},
	    {"+7", 7, 7, 7, true},
	    {"-1", -1, 4294967295u, -1, true},
	    {"0.9", 0, 0, 0.9f, false},
	    {"2.5e3", 2, 2, 2500, true},
	    {".5", 0, 0, 0.5f, false},
	    {"- 3", 0, 0, 0, false},
	    {"2147483647", 2147483647, 2147483647u, 2147483647.0f, true},
	    {"99999999999", std::numeric_limits<int32_t>::max(), 4294967295u, 99999999999.0f, true},
	    {"-99999999999", std::numeric_limits<int32_t>::min(), 1u, -99999999999.0f, true},
	    {"4294967295", std::numeric_limits<int32_t>::max(), 4294967295u, 4294967295.0f, true},
	};
	for (const Case& c : cases) {
		const char* name = c.text != nullptr ? c.text : "(null)";
		EXPECT_EQ(TextToInt(c.text), c.asInt) << name;
		EXPECT_EQ(TextToUInt(c.text), c.asUInt) << name;
		EXPECT_FLOAT_EQ(TextToFloat(c.text), c.asFloat) << name;
		EXPECT_EQ(TextToBool(c.text), c.asBool) << name;
	}
}

} // namespace
