#include "lib_kovo/document/kovodocreader.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

void ParseOrFail(KovoDocReader& reader, const std::string& text)
{
	VD_Error* error = nullptr;
	ASSERT_TRUE(reader.Parse(text.data(), text.size(), &error)) << text;
	ASSERT_EQ(error, nullptr);
}

enum class Getter { kString, kDouble, kFloat, kUInt, kInt, kUInt8, kBool };

// Runs one getter on member "v", as required.
void Get(KovoDocReader& reader, Getter getter)
{
	const char* text = nullptr;
	double real = 0.0;
	float real32 = 0.0f;
	uint32_t unsignedValue = 0;
	int32_t signedValue = 0;
	uint8_t byte = 0;
	bool flag = false;
	switch (getter) {
	case Getter::kString:
		reader.GetString("v", text, true);
		break;
	case Getter::kDouble:
		reader.GetDouble("v", real, true);
		break;
	case Getter::kFloat:
		reader.GetFloat("v", real32, true);
		break;
	case Getter::kUInt:
		reader.GetUInt("v", unsignedValue, true);
		break;
	case Getter::kInt:
		reader.GetInt("v", signedValue, true);
		break;
	case Getter::kUInt8:
		reader.GetUInt8("v", byte, true);
		break;
	case Getter::kBool:
		reader.GetBool("v", flag, true);
		break;
	}
}

struct MismatchCase {
	const char* value;
	Getter getter;
	const char* expected;
	const char* found;
};

TEST(KovoDocReaderTest, WrongKindsRaiseTypeMismatchWithBothTypeNames)
{
	const std::vector<MismatchCase> cases = {
	    {"5", Getter::kDouble, "DOUBLE", "INT"},
	    {"5", Getter::kFloat, "DOUBLE", "INT"},
	    {"-1", Getter::kUInt, "UINT", "INT"},
	    {"4000000000", Getter::kInt, "INT", "UINT"},
	    {"5.0", Getter::kInt, "INT", "DOUBLE"},
	    {"1e3", Getter::kUInt8, "UINT", "DOUBLE"},
	    {"\"5\"", Getter::kInt, "INT", "STRING"},
	    {"1", Getter::kBool, "BOOL", "INT"},
	    {"true", Getter::kString, "STRING", "BOOL"},
	    {"null", Getter::kString, "STRING", "UNKNOWN"},
	    {"10000000000", Getter::kInt, "INT", "UNKNOWN"},
	    {"[]", Getter::kInt, "INT", "ARRAY"},
	    {"{}", Getter::kDouble, "DOUBLE", "OBJECT"},
	};
	for (const MismatchCase& c : cases) {
		KovoDocReader reader;
		ParseOrFail(reader, std::string("{\"v\": ") + c.value + "}");
		try {
			Get(reader, c.getter);
			ADD_FAILURE() << c.value << " was accepted";
		} catch (const VD_DocumentReader::TypeMismatch& mismatch) {
			EXPECT_STREQ(mismatch.Expected(), c.expected) << c.value;
			EXPECT_STREQ(mismatch.Found(), c.found) << c.value;
		}
	}
}

TEST(KovoDocReaderTest, GettersStoreTheValuesOfTheirKind)
{
	KovoDocReader reader;
	ParseOrFail(reader,
	    R"({"d": 5.0, "f": 0.25, "u": 4000000000, "i": -7, "b": 300, "t": true, "s": "text",
	       "small": 5})");
	double real = 0.0;
	float real32 = 0.0f;
	uint32_t unsignedValue = 0;
	int32_t signedValue = 0;
	uint8_t byte = 0;
	bool flag = false;
	const char* text = nullptr;
	EXPECT_TRUE(reader.GetDouble("d", real, true));
	EXPECT_EQ(real, 5.0);
	EXPECT_TRUE(reader.GetFloat("f", real32, true));
	EXPECT_EQ(real32, 0.25f);
	EXPECT_TRUE(reader.GetUInt("u", unsignedValue, true));
	EXPECT_EQ(unsignedValue, 4000000000u);
	// An integer that fits both ranges is a valid unsigned value too.
	EXPECT_TRUE(reader.GetUInt("small", unsignedValue, true));
	EXPECT_EQ(unsignedValue, 5u);
	EXPECT_TRUE(reader.GetInt("i", signedValue, true));
	EXPECT_EQ(signedValue, -7);
	EXPECT_TRUE(reader.GetUInt8("b", byte, true));
	EXPECT_EQ(byte, 44);
	EXPECT_TRUE(reader.GetBool("t", flag, true));
	EXPECT_TRUE(flag);
	EXPECT_TRUE(reader.GetString("s", text, true));
	EXPECT_STREQ(text, "text");
	VD_String copy("old");
	EXPECT_TRUE(reader.GetString("s", copy));
	EXPECT_STREQ(copy.Buffer(), "text");
}

TEST(KovoDocReaderTest, AbsentOptionalMemberLeavesTheDefault)
{
	KovoDocReader reader;
	ParseOrFail(reader, "{}");
	int32_t value = 42;
	EXPECT_FALSE(reader.GetInt("missing", value, false));
	EXPECT_EQ(value, 42);
	VD_String text("keep");
	EXPECT_FALSE(reader.GetString("missing", text));
	EXPECT_STREQ(text.Buffer(), "keep");
	EXPECT_EQ(reader.ArraySize("missing"), 0u);
}

TEST(KovoDocReaderTest, AbsentRequiredMemberPrintsTheKeyPathAndRaises)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"layers": [{"name": "a"}]})");
	testing::internal::CaptureStderr();
	std::string missing;
	try {
		reader.ReadArray("layers", true, [&](uint32_t) {
			int32_t value = 0;
			reader.GetInt("id", value, true);
		});
	} catch (const VD_DocumentReader::MissingParameter& error) {
		missing = error.Name();
	}
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "/layers//\n");
	EXPECT_EQ(missing, "id");
}

TEST(KovoDocReaderTest, ObjectsAndArraysAreEnteredThroughCallbacks)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"outer": {"inner": {"n": 1}}, "list": [3, 4, 5], "empty": [],
	                        "after": 9})");
	int32_t n = 0;
	EXPECT_TRUE(reader.ReadObject("outer", true, [&]() {
		EXPECT_TRUE(reader.ReadObject("inner", true, [&]() { reader.GetInt("n", n, true); }));
		EXPECT_FALSE(reader.ReadObject("none", false, [&]() { ADD_FAILURE(); }));
	}));
	EXPECT_EQ(n, 1);

	std::vector<std::pair<uint32_t, int32_t>> seen;
	EXPECT_TRUE(reader.ReadArray("list", true, [&](uint32_t index) {
		int32_t value = 0;
		reader.CurrentInt(value);
		seen.emplace_back(index, value);
	}));
	EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int32_t>> {{0, 3}, {1, 4}, {2, 5}}));
	EXPECT_EQ(reader.ArraySize("list"), 3u);

	EXPECT_TRUE(reader.ReadArray("empty", false, [&](uint32_t) { ADD_FAILURE(); }));
	EXPECT_FALSE(reader.ReadArray("none", false, [&](uint32_t) { ADD_FAILURE(); }));

	// The root is current again after every step in and out.
	int32_t after = 0;
	EXPECT_TRUE(reader.GetInt("after", after, true));
	EXPECT_EQ(after, 9);

	EXPECT_THROW(reader.ReadObject("list", false, [] {}), VD_DocumentReader::TypeMismatch);
	EXPECT_THROW(
	    reader.ReadArray("outer", false, [](uint32_t) {}), VD_DocumentReader::TypeMismatch);
	EXPECT_THROW(reader.ArraySize("after"), VD_DocumentReader::TypeMismatch);
}

TEST(KovoDocReaderTest, CurrentValueGetters)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"a": [300, 2.5, true, "s", 4000000000, -1]})");
	std::vector<std::function<void()>> checks = {
	    [&] {
		    int8_t byte = 0;
		    reader.CurrentInt8(byte);
		    EXPECT_EQ(byte, int8_t(44));
	    },
	    [&] {
		    float value = 0.0f;
		    double real = 0.0;
		    reader.CurrentFloat(value);
		    reader.CurrentDouble(real);
		    EXPECT_EQ(value, 2.5f);
		    EXPECT_EQ(real, 2.5);
		    int32_t wrong = 0;
		    EXPECT_THROW(reader.CurrentInt(wrong), VD_DocumentReader::TypeMismatch);
	    },
	    [&] {
		    bool flag = false;
		    reader.CurrentBool(flag);
		    EXPECT_TRUE(flag);
	    },
	    [&] {
		    VD_String text;
		    reader.CurrentString(text);
		    EXPECT_STREQ(text.Buffer(), "s");
	    },
	    [&] {
		    uint32_t value = 0;
		    reader.CurrentUInt(value);
		    EXPECT_EQ(value, 4000000000u);
	    },
	    [&] {
		    uint32_t value = 0;
		    EXPECT_THROW(reader.CurrentUInt(value), VD_DocumentReader::TypeMismatch);
	    },
	};
	reader.ReadArray("a", true, [&](uint32_t index) { checks[index](); });
}

TEST(KovoDocReaderTest, ValueObjectsAreStoredOnlyWhenComplete)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"v2": {"x": 1.5, "y": -2.0}, "v3": {"x": 1.0, "y": 2.0},
	    "p": {"x": 3, "y": 4}, "c": {"r": 1, "g": 2, "b": 3, "a": 255},
	    "psd_layer_bounds": {"top": 2, "left": 1, "right": 3, "bottom": 4},
	    "badp": {"x": 1.0, "y": 2.0}})");
	VD_Vector2 v2;
	EXPECT_TRUE(reader.ReadVector2("v2", v2));
	EXPECT_EQ(v2.x, 1.5f);
	EXPECT_EQ(v2.y, -2.0f);
	VD_Vector3 v3(7.0f, 8.0f, 9.0f);
	EXPECT_FALSE(reader.ReadVector3("v3", v3));
	EXPECT_EQ(v3.x, 7.0f);
	EXPECT_EQ(v3.z, 9.0f);
	VD_Point point;
	EXPECT_TRUE(reader.ReadPoint("p", point));
	EXPECT_EQ(point.x, 3);
	EXPECT_EQ(point.y, 4);
	rgb_color color = {0, 0, 0, 0};
	EXPECT_TRUE(reader.ReadColor("c", color));
	EXPECT_EQ(color.r, 1);
	EXPECT_EQ(color.b, 3);
	EXPECT_EQ(color.a, 255);
	VD_Rect rect;
	EXPECT_TRUE(reader.ReadPsdLayerBounds(rect));
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.top, 2);
	EXPECT_EQ(rect.right, 3);
	EXPECT_EQ(rect.bottom, 4);
	EXPECT_FALSE(reader.ReadVector2("absent", v2));
	EXPECT_THROW(reader.ReadPoint("badp", point), VD_DocumentReader::TypeMismatch);
}

TEST(KovoDocReaderTest, ParseFailuresReportTheParserCode)
{
	const char* texts[] = {"", "  \n ", "{} {}", "{\"a\": }"};
	for (const char* text : texts) {
		KovoDocReader reader;
		VD_Error* error = nullptr;
		EXPECT_FALSE(reader.Parse(text, strlen(text), &error)) << text;
		ASSERT_NE(error, nullptr) << text;
		EXPECT_STREQ(error->fDomain->Buffer(), "KovoDocReaderError");
		EXPECT_STREQ(error->fMessage->Buffer(), "Failed to parse JSON document");
		EXPECT_NE(error->fCode, 0);
		delete error;
	}
	// An empty document and a root that is not alone have the parser's own codes.
	KovoDocReader reader;
	VD_Error* error = nullptr;
	EXPECT_FALSE(reader.Parse("", 0, &error));
	EXPECT_EQ(error->fCode, 1);
	delete error;
	EXPECT_FALSE(reader.Parse("{} {}", 5, &error));
	EXPECT_EQ(error->fCode, 2);
	delete error;
	// Without an error slot only the answer tells.
	EXPECT_FALSE(reader.Parse("[", 1, nullptr));
	// The length bounds the text.
	EXPECT_TRUE(reader.Parse("{}garbage", 2, nullptr));
}

TEST(KovoDocReaderTest, ParseWriterOutputNeedsAFilledMemoryWriter)
{
	KovoDocReader reader;
	VD_Error* error = nullptr;
	KovoDocWriter fileWriter("/tmp/doc.kovo", RootedPathSet(), false);
	fileWriter.StartObject();
	fileWriter.EndObject();
	EXPECT_FALSE(ParseWriterOutput(reader, fileWriter, &error));
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, -1);
	EXPECT_STREQ(error->fMessage->Buffer(), "Expected memory stream");
	delete error;
	error = nullptr;

	KovoDocWriter empty;
	EXPECT_FALSE(ParseWriterOutput(reader, empty, &error));
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fMessage->Buffer(), "memory stream empty");
	delete error;

	KovoDocWriter writer;
	writer.StartObject();
	writer.WriteInt("n", 3);
	writer.EndObject();
	ASSERT_TRUE(ParseWriterOutput(reader, writer, nullptr));
	int32_t n = 0;
	EXPECT_TRUE(reader.GetInt("n", n, true));
	EXPECT_EQ(n, 3);
}

TEST(KovoDocReaderTest, MessagesReadEveryKindOfMember)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"m": {"s": "text", "i": 12, "big": 5000000000, "r": 1.5, "b": true,
	    "n": null, "sub": {"k": "v"}}})");
	VD_Message message(77);
	EXPECT_TRUE(reader.ReadMessage("m", message));
	EXPECT_EQ(message.fWhat, 77);
	EXPECT_STREQ(message.GetString("s").Buffer(), "text");
	EXPECT_EQ(message.GetInt("i"), 12);
	EXPECT_STREQ(message.GetString("big").Buffer(), "5000000000");
	EXPECT_EQ(message.GetFloat("r"), 1.5f);
	EXPECT_TRUE(message.GetBool("b"));
	EXPECT_TRUE(message.HasKey("n"));
	EXPECT_STREQ(message.GetString("n").Buffer(), "");
	ASSERT_NE(message.GetMessage("sub"), nullptr);
	EXPECT_STREQ(message.GetMessage("sub")->GetString("k").Buffer(), "v");
	VD_Message none;
	EXPECT_FALSE(reader.ReadMessage("absent", none));
	EXPECT_EQ(none.CountKeys(), 0);
}

TEST(KovoDocReaderTest, BookmarksAreReadAndDropped)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"image_bookmark": "AAAA"})");
	int marker = 0;
	void* bookmark = &marker;
	EXPECT_TRUE(reader.ReadBookmark("image_bookmark", bookmark));
	EXPECT_EQ(bookmark, nullptr);
	bookmark = &marker;
	EXPECT_FALSE(reader.ReadBookmark("audio_bookmark", bookmark));
	EXPECT_EQ(bookmark, nullptr);
}

TEST(KovoDocReaderTest, TheBaseReaderAnswersNothing)
{
	VD_DocumentReader base;
	int32_t value = 5;
	EXPECT_FALSE(base.Parse("{}", 2, nullptr));
	EXPECT_FALSE(base.GetInt("a", value, true));
	EXPECT_EQ(value, 5);
	EXPECT_FALSE(base.ReadObject("a", true, [] { ADD_FAILURE(); }));
	EXPECT_FALSE(base.ReadArray("a", true, [](uint32_t) { ADD_FAILURE(); }));
	EXPECT_EQ(base.ArraySize("a"), 0u);
}

TEST(KovoDocReaderTest, ObjectReadersSeeOnlyTheInterface)
{
	KovoDocReader reader;
	ParseOrFail(reader, R"({"o": {"n": 4}})");
	VD_DocumentReader& base = reader;
	int32_t n = 0;
	EXPECT_TRUE(base.ReadObject("o", true, [&] { base.GetInt("n", n, true); }));
	EXPECT_EQ(n, 4);
}

TEST(KovoDocReaderTest, ChannelReadersSeeTheSameExceptions)
{
	// A reader handed on as the framework reader raises what the document reader catches.
	KovoDocReader reader;
	ParseOrFail(reader, R"({"v": 1})");
	VD_JSONReader& framework = reader;
	float value = 0.0f;
	EXPECT_THROW(framework.GetFloat("v", value, true), VD_DocumentReader::TypeMismatch);
}

} // namespace
