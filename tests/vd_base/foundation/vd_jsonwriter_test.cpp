#include "vd_base/foundation/vd_jsonwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

std::string WriterText(const VD_JSONWriter& writer)
{
	return std::string(writer.OutputText(), writer.OutputLength());
}

std::string NumberText(double value)
{
	char buffer[64];
	const int32_t length = FormatJsonNumber(value, buffer);
	EXPECT_EQ(size_t(length), strlen(buffer));
	return buffer;
}

// The number text as printf writes it: the reference the writer's own formatting must match.
std::string PrintfNumberText(double value)
{
	float x = float(value);
	if (std::isnan(x))
		x = 0.0f;
	else if (std::isinf(x))
		x = 1000000.0f;
	const double rounded = x > 0.0f ? std::trunc(double(x) + 0.5) : -std::trunc(0.5 - double(x));
	char buffer[64];
	if (rounded >= -2147483648.0 && rounded <= 2147483647.0
	    && std::fabs(x - float(int32_t(rounded))) < 1e-6f) {
		snprintf(buffer, sizeof(buffer), "%d.0", int32_t(rounded));
		return buffer;
	}
	int32_t length = snprintf(buffer, sizeof(buffer), "%.6f", double(x));
	while (length > 0 && buffer[length - 1] == '0')
		length--;
	if (length > 0 && buffer[length - 1] == '.')
		buffer[length++] = '0';
	buffer[length] = 0;
	return buffer;
}

std::string ReadWrittenFile(const std::string& path)
{
	std::string text;
	if (FILE* file = fopen(path.c_str(), "rb")) {
		char buffer[4096];
		size_t n;
		while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
			text.append(buffer, n);
		fclose(file);
	}
	return text;
}

} // namespace

TEST(VD_JSONWriterTest, NumberText)
{
	const float inf = std::numeric_limits<float>::infinity();
	const struct {
		double value;
		const char* text;
	} cases[] = {
	    {1.0, "1.0"},
	    {0.5, "0.5"},
	    {1.1, "1.1"},
	    {3.14159265, "3.141593"},
	    {-3.0, "-3.0"},
	    {-0.5, "-0.5"},
	    {-1.25, "-1.25"},
	    {0.0000004, "0.0"},
	    {-0.0000004, "0.0"},
	    {-0.0, "0.0"},
	    {0.000001, "0.000001"},
	    {2.0000001, "2.0"},
	    {123.456, "123.456001"},
	    {std::nan(""), "0.0"},
	    {inf, "1000000.0"},
	    {-inf, "1000000.0"},
	    {3000000000.0, "3000000000.0"},
	    {-3000000000.0, "-3000000000.0"},
	    {2147483520.0, "2147483520.0"},
	    {1e300, "1000000.0"},
	    {16777217.0, "16777216.0"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// Every bit pattern class a document holds (tiny, huge, negative, near-whole, halves) formats
// exactly as printf would.
TEST(VD_JSONWriterTest, NumberTextMatchesPrintf)
{
	uint32_t state = 12345u;
	const auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return state;
	};
	for (int32_t i = 0; i < 50000; i++) {
		uint32_t bits = next();
		float value;
		static_assert(sizeof(value) == sizeof(bits));
		std::memcpy(&value, &bits, sizeof(value));
		const double scaled = double(int32_t(next() % 2000001) - 1000000) / 1000.0;
		for (const double v : {double(value), scaled, scaled + 0.0000005, std::ldexp(scaled, 20)}) {
			const std::string expected = PrintfNumberText(v);
			ASSERT_EQ(NumberText(v), expected) << "value " << v;
		}
	}
}

TEST(VD_JSONWriterTest, CompactLayoutOfValueTypes)
{
	VD_JSONWriter writer;
	writer.StartObject();
	writer.WriteRect("rect", VD_Rect(1, 2, 3, 4));
	writer.WritePoint("point", VD_Point(-5, 6));
	writer.WriteColor("color", rgb_color {1, 2, 3, 255});
	writer.WriteColorVector("colorVector", VD_ColorVector(1.0f, 0.5f, 0.25f, 0.0f));
	writer.WriteVector2("v2", VD_Vector2(1.5f, -2.0f));
	writer.WriteVector3("v3", VD_Vector3(0.1f, 0.2f, 3.0f));
	writer.Float("f", 7.0f);
	writer.Double("d", 0.125);
	writer.Int("i", -7);
	writer.Uint("u", 4000000000u);
	writer.Bool("b", false);
	writer.String("s", "x");
	writer.StartArray("list");
	writer.Int(1);
	writer.String(nullptr);
	writer.StartObject();
	writer.EndObject();
	writer.EndArray();
	writer.EndObject();
	EXPECT_EQ(WriterText(writer),
	    "{\"rect\":{\"top\":2,\"left\":1,\"right\":3,\"bottom\":4},"
	    "\"point\":{\"x\":-5,\"y\":6},"
	    "\"color\":{\"r\":1,\"g\":2,\"b\":3,\"a\":255},"
	    "\"colorVector\":{\"r\":1.0,\"g\":0.5,\"b\":0.25,\"a\":0.0},"
	    "\"v2\":{\"x\":1.5,\"y\":-2.0},"
	    "\"v3\":{\"x\":0.1,\"y\":0.2,\"z\":3.0},"
	    "\"f\":7.0,\"d\":0.125,\"i\":-7,\"u\":4000000000,\"b\":false,\"s\":\"x\","
	    "\"list\":[1,\"\",{}]}");
}

TEST(VD_JSONWriterTest, UnkeyedRectMatchesTheDocumentedText)
{
	VD_JSONWriter writer;
	writer.WriteRect(VD_Rect(1, 2, 3, 4));
	EXPECT_EQ(WriterText(writer), "{\"top\":2,\"left\":1,\"right\":3,\"bottom\":4}");
}

TEST(VD_JSONWriterTest, PrettyLayout)
{
	VD_JSONWriter writer(true);
	writer.StartObject();
	writer.Float("a", 1.0f);
	writer.StartArray("list");
	writer.Int(1);
	writer.Double(2.5);
	writer.EndArray();
	writer.StartArray("none");
	writer.EndArray();
	writer.StartObject("empty");
	writer.EndObject();
	writer.WritePoint("p", VD_Point(1, 2));
	writer.EndObject();
	EXPECT_EQ(WriterText(writer),
	    "{\n"
	    "  \"a\": 1.0,\n"
	    "  \"list\": [\n"
	    "    1,\n"
	    "    2.5\n"
	    "  ],\n"
	    "  \"none\": [],\n"
	    "  \"empty\": {},\n"
	    "  \"p\": {\n"
	    "    \"x\": 1,\n"
	    "    \"y\": 2\n"
	    "  }\n"
	    "}");
}

TEST(VD_JSONWriterTest, EmptyPrettyObject)
{
	VD_JSONWriter writer(true);
	writer.StartObject();
	writer.EndObject();
	EXPECT_EQ(WriterText(writer), "{}");
}

TEST(VD_JSONWriterTest, StringsAreEscaped)
{
	VD_JSONWriter writer;
	writer.StartObject();
	writer.String("q\"k", "a\"b\\c\n\t\x01/é");
	writer.EndObject();
	EXPECT_EQ(WriterText(writer), "{\"q\\\"k\":\"a\\\"b\\\\c\\n\\t\\u0001/é\"}");
}

TEST(VD_JSONWriterTest, CopyTextReplacesTheBuffer)
{
	VD_JSONWriter source;
	source.StartObject();
	source.Int("n", 3);
	source.EndObject();
	VD_JSONWriter copy(true);
	copy.CopyText(source);
	EXPECT_EQ(WriterText(copy), "{\"n\":3}");
	EXPECT_STREQ(copy.OutputText(), "{\"n\":3}");

	VD_JSONWriter empty;
	copy.CopyText(empty);
	EXPECT_EQ(copy.OutputLength(), 0u);
}

// Everything the writer writes, in either layout, reads back with the strict getters.
// A writer of exact numbers gives back every float bit for bit through the reader (the six-
// decimal text moves most of them), and still writes whole values as "%d.0".
TEST(VD_JSONWriterTest, ExactNumbersReadBackAsTheSameFloat)
{
	uint32_t state = 4321u;
	const auto next = [&state]() {
		state = state * 1664525u + 1013904223u;
		return state;
	};
	std::vector<float> values = {1.5707964f, 0.1f, -0.0f, 1e-5f, 3e20f, 2.0f, -7.0f, 1e-40f,
	    0.9999999f, 123.456f, -2147483648.0f, 16777217.0f};
	while (values.size() < 20000) {
		const uint32_t bits = next();
		float value;
		std::memcpy(&value, &bits, sizeof(value));
		if (std::isfinite(value))
			values.push_back(value);
	}
	VD_JSONWriter writer;
	writer.SetExactNumbers(true);
	writer.StartObject();
	writer.StartArray("values");
	for (const float value : values) {
		writer.StartObject();
		writer.Float("v", value);
		writer.EndObject();
	}
	writer.EndArray();
	writer.Float("whole", -7.0f);
	writer.Float("zero", -0.0f);
	writer.EndObject();
	const std::string text = WriterText(writer);
	EXPECT_NE(text.find("\"whole\":-7.0"), std::string::npos) << text.substr(text.size() - 40);
	EXPECT_NE(text.find("\"zero\":-0.0"), std::string::npos) << text.substr(text.size() - 40);

	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse(text.c_str(), text.size()));
	size_t changed = 0;
	EXPECT_TRUE(reader.ForEachInArray("values", [&](int32_t index) {
		float read = 0.0f;
		EXPECT_TRUE(reader.GetFloat("v", read, true)) << index;
		const float written = values[size_t(index)];
		if (std::memcmp(&read, &written, sizeof(read)) != 0)
			changed++;
		return true;
	}));
	EXPECT_EQ(changed, 0u);
	// The file text of the same values does move most of them.
	EXPECT_NE(NumberText(1.5707964f), "1.5707964");
}

TEST(VD_JSONWriterTest, BothLayoutsRoundTrip)
{
	for (const bool pretty : {false, true}) {
		VD_JSONWriter writer(pretty);
		writer.StartObject();
		writer.Float("whole", 3.0f);
		writer.Float("half", 0.5f);
		writer.Double("tiny", 1e-7);
		writer.Float("nan", std::nanf(""));
		writer.Int("int", -12);
		writer.Uint("byte", 200);
		writer.Bool("flag", true);
		writer.String("name", "Take \"one\"");
		writer.WriteVector2("v", VD_Vector2(0.25f, 4.0f));
		writer.StartArray("items");
		for (int32_t i = 0; i < 3; i++) {
			writer.StartObject();
			writer.Int("i", i * 10);
			writer.EndObject();
		}
		writer.EndArray();
		writer.EndObject();

		VD_JSONReader reader;
		ASSERT_TRUE(reader.Parse(writer.OutputText(), writer.OutputLength())) << WriterText(writer);
		float f = 0;
		EXPECT_TRUE(reader.GetFloat("whole", f, true));
		EXPECT_EQ(f, 3.0f);
		EXPECT_TRUE(reader.GetFloat("half", f, true));
		EXPECT_EQ(f, 0.5f);
		EXPECT_TRUE(reader.GetFloat("tiny", f, true));
		EXPECT_EQ(f, 0.0f);
		EXPECT_TRUE(reader.GetFloat("nan", f, true));
		EXPECT_EQ(f, 0.0f);
		int32_t n = 0;
		EXPECT_TRUE(reader.GetInt("int", n, true));
		EXPECT_EQ(n, -12);
		uint8_t byte = 0;
		EXPECT_TRUE(reader.GetByte("byte", byte, true));
		EXPECT_EQ(byte, 200);
		bool flag = false;
		EXPECT_TRUE(reader.GetBool("flag", flag, true));
		EXPECT_TRUE(flag);
		VD_String name;
		EXPECT_TRUE(reader.GetString("name", name));
		EXPECT_STREQ(name.Buffer(), "Take \"one\"");
		EXPECT_TRUE(reader.WithObjectMember("v", [&] {
			float x = 0, y = 0;
			reader.GetFloat("x", x, true);
			reader.GetFloat("y", y, true);
			return x == 0.25f && y == 4.0f;
		}));
		int32_t sum = 0;
		EXPECT_TRUE(reader.ForEachInArray("items", [&](int32_t index) {
			int32_t i = 0;
			reader.GetInt("i", i, true);
			EXPECT_EQ(i, index * 10);
			sum += i;
			return true;
		}));
		EXPECT_EQ(sum, 30);
	}
}

class VD_JSONWriterFileTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vd_jsonwriter_test.XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
	}

	void TearDown() override
	{
		const std::string command = "rm -rf '" + fFolder + "'";
		ASSERT_EQ(system(command.c_str()), 0);
	}

	std::string fFolder;
};

TEST_F(VD_JSONWriterFileTest, SavesTheWholeText)
{
	VD_JSONWriter writer(true);
	writer.StartObject();
	writer.String("a", "b");
	writer.EndObject();
	const std::string path = fFolder + "/out.json";
	ASSERT_EQ(SaveJsonBufferToFile(writer, path.c_str()), 0);
	EXPECT_EQ(ReadWrittenFile(path), WriterText(writer));
	EXPECT_NE(access((path + ".temp").c_str(), F_OK), 0);
}

TEST_F(VD_JSONWriterFileTest, OpenFailureGivesTheStreamError)
{
	VD_JSONWriter writer;
	writer.StartObject();
	writer.EndObject();
	const std::string path = fFolder + "/missing/out.json";
	EXPECT_EQ(SaveJsonBufferToFile(writer, path.c_str()), -6);
	EXPECT_EQ(SaveJsonBufferToFile(writer, nullptr), -3);
}

// A write that cannot be stored whole is a failure, and the old file stays as it was.
TEST_F(VD_JSONWriterFileTest, FailedWriteKeepsTheOldFile)
{
	const std::string path = fFolder + "/out.json";
	VD_JSONWriter small;
	small.StartObject();
	small.EndObject();
	ASSERT_EQ(SaveJsonBufferToFile(small, path.c_str()), 0);

	VD_JSONWriter large;
	large.StartArray();
	for (int32_t i = 0; i < 20000; i++)
		large.String("0123456789");
	large.EndArray();

	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	rlimit limited = old;
	limited.rlim_cur = 4096;
	sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	const int32_t result = SaveJsonBufferToFile(large, path.c_str());
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, previous);

	EXPECT_EQ(result, -5);
	EXPECT_EQ(ReadWrittenFile(path), "{}");
	EXPECT_NE(access((path + ".temp").c_str(), F_OK), 0);
}
