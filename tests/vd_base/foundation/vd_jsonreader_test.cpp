#include "vd_base/foundation/vd_jsonreader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <rapidjson/document.h>

#include "vd_base/foundation/vd_jsonstack_p.h"

#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

class ReaderTest : public testing::Test {
protected:
	void Parse(const std::string& text)
	{
		ASSERT_TRUE(fReader.Parse(text.data(), text.size())) << text;
	}

	VD_JSONReader fReader;
};

// Runs the operation and checks that it raises TypeMismatch with these two names.
template <typename Operation>
void ExpectMismatch(Operation operation, const char* expected, const char* found)
{
	try {
		operation();
		ADD_FAILURE() << "no TypeMismatch";
	} catch (const VD_JSONReader::TypeMismatch& mismatch) {
		EXPECT_STREQ(mismatch.Expected(), expected);
		EXPECT_STREQ(mismatch.Found(), found);
	}
}

template <typename Operation> void ExpectMissing(Operation operation, const char* name)
{
	try {
		operation();
		ADD_FAILURE() << "no MissingParameter";
	} catch (const VD_JSONReader::MissingParameter& missing) {
		EXPECT_STREQ(missing.Name(), name);
	}
}

} // namespace

TEST(VD_JSONReaderParseTest, RejectsWhatRapidJsonRejects)
{
	const std::vector<std::string> bad = {"", "   ", "{} x", "{\"a\":1,}", "// c\n{}", "{\"a\":1",
	    "[1 2]", "nul", std::string("{\"a\":\"x\0y\"}", 11)};
	for (const std::string& text : bad) {
		VD_JSONReader reader;
		EXPECT_FALSE(reader.Parse(text.data(), text.size())) << text;
		EXPECT_NE(reader.ParseErrorCode(), 0);
	}
}

TEST(VD_JSONReaderParseTest, TextEndsAtItsLengthOrAtAZeroByte)
{
	VD_JSONReader reader;
	const char text[] = "{\"a\":1}garbage";
	EXPECT_TRUE(reader.Parse(text, 7));
	const std::string zero("{\"a\":1}\0garbage", 15);
	EXPECT_TRUE(reader.Parse(zero.data(), zero.size()));
	EXPECT_EQ(reader.ParseErrorCode(), 0);
}

// The reader keeps what it parsed: names and texts stay readable after the caller's text is
// changed and freed, and after a later parse on the same reader has failed.
TEST(VD_JSONReaderParseTest, ValuesOutliveTheCallersText)
{
	VD_JSONReader reader;
	auto text = std::make_unique<std::string>(
	    "{\"name\":\"short\",\"a rather long member name\":\"a text well past the inline size\","
	    "\"esc\":\"tab\\there \\u00e9 \\\"q\\\"\",\"list\":[\"x\",\"yy\"]}");
	ASSERT_TRUE(reader.Parse(text->data(), text->size()));
	std::fill(text->begin(), text->end(), '#');
	text.reset();

	const auto readBack = [&] {
		std::vector<std::string> seen;
		reader.WithObject([&] {
			VD_String value;
			EXPECT_TRUE(reader.GetString("name", value));
			seen.emplace_back(value.Buffer());
			EXPECT_TRUE(reader.GetString("a rather long member name", value));
			seen.emplace_back(value.Buffer());
			EXPECT_TRUE(reader.GetString("esc", value));
			seen.emplace_back(value.Buffer());
			reader.ForEachInArray("list", [&](int32_t) {
				VD_String item;
				EXPECT_TRUE(reader.GetCurrentString(item));
				seen.emplace_back(item.Buffer());
				return true;
			});
			return true;
		});
		return seen;
	};
	const std::vector<std::string> expected
	    = {"short", "a text well past the inline size", "tab\there \xc3\xa9 \"q\"", "x", "yy"};
	EXPECT_EQ(readBack(), expected);

	// A second text replaces the first; a broken one leaves nothing current.
	const std::string second = "{\"name\":\"second\"}";
	ASSERT_TRUE(reader.Parse(second.data(), second.size()));
	VD_String value;
	reader.WithObject([&] { return reader.GetString("name", value); });
	EXPECT_STREQ(value.Buffer(), "second");
	const std::string broken = "{\"name\":\"third\"";
	EXPECT_FALSE(reader.Parse(broken.data(), broken.size()));
	EXPECT_FALSE(reader.HasCurrentValue());
}

// Readers sharing one parse read it side by side on their own threads, each with its own place
// in the document, and keep it when the reader that parsed it parses again.
TEST(VD_JSONReaderParseTest, ReadersShareOneParse)
{
	std::string text = "{\"items\":[";
	for (int32_t i = 0; i < 2000; i++)
		text += (i > 0 ? ",{\"n\":" : "{\"n\":") + std::to_string(i) + ",\"s\":\"item "
		    + std::to_string(i) + "\"}";
	text += "]}";
	VD_JSONReader source;
	ASSERT_TRUE(source.Parse(text.data(), text.size()));

	constexpr int32_t kReaders = 4;
	std::vector<int64_t> sums(kReaders, 0);
	std::vector<int32_t> names(kReaders, 0);
	{
		std::vector<std::unique_ptr<VD_JSONReader>> readers;
		std::vector<std::thread> threads;
		for (int32_t r = 0; r < kReaders; r++) {
			readers.push_back(std::make_unique<VD_JSONReader>());
			ASSERT_TRUE(readers.back()->ShareParsed(source));
		}
		for (int32_t r = 0; r < kReaders; r++) {
			threads.emplace_back([&, r] {
				VD_JSONReader& reader = *readers[size_t(r)];
				reader.WithObject([&] {
					return reader.ForEachInArray("items", [&](int32_t index) {
						return reader.WithObject([&] {
							int32_t n = -1;
							VD_String name;
							reader.GetInt("n", n, true);
							reader.GetString("s", name);
							sums[size_t(r)] += n;
							names[size_t(r)]
							    += name.Equals(("item " + std::to_string(index)).c_str()) ? 1 : 0;
							return true;
						});
					});
				});
			});
		}
		for (std::thread& thread : threads)
			thread.join();
	}
	for (int32_t r = 0; r < kReaders; r++) {
		EXPECT_EQ(sums[size_t(r)], 2000 * 1999 / 2) << r;
		EXPECT_EQ(names[size_t(r)], 2000) << r;
	}

	VD_JSONReader sharer;
	ASSERT_TRUE(sharer.ShareParsed(source));
	ASSERT_TRUE(source.Parse("{\"other\":1}", 11));
	int32_t count = 0;
	sharer.WithObject([&] {
		return sharer.ForEachInArray("items", [&](int32_t) {
			count++;
			return true;
		});
	});
	EXPECT_EQ(count, 2000);

	// A failed parse has nothing to share.
	EXPECT_FALSE(source.Parse("{\"a\":", 5));
	EXPECT_FALSE(sharer.ShareParsed(source));
	EXPECT_FALSE(sharer.HasCurrentValue());
	EXPECT_EQ(sharer.ParseErrorCode(), source.ParseErrorCode());
}

// Hostile nesting fails or succeeds, but never exhausts the stack.
TEST(VD_JSONReaderParseTest, DeepNestingDoesNotCrash)
{
	const std::string deep = std::string(200000, '[') + std::string(200000, ']');
	VD_JSONReader reader;
	EXPECT_TRUE(reader.Parse(deep.data(), deep.size()));

	const std::string objects = [] {
		std::string text;
		for (int i = 0; i < 100000; i++)
			text += "{\"a\":";
		text += "1";
		text += std::string(100000, '}');
		return text;
	}();
	ASSERT_TRUE(reader.Parse(objects.data(), objects.size()));
	VD_Message message;
	EXPECT_TRUE(reader.WithObject(
	    [&] { return VD_JSONReader::ToMessage(reader.MemberValue("a", true), message); }));
	EXPECT_TRUE(message.HasSubMessage("a"));
}

// Errors are those of RapidJSON's iterative parser, code and offset alike, however deep.
TEST(VD_JSONReaderParseTest, ErrorsMatchTheIterativeParser)
{
	const std::string nested = std::string(300, '[') + "1," + std::string(300, ']');
	const std::vector<std::string> bad = {"", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "[\"\\x\"]",
	    "[1e999]", "[-]", "{\"a\":[1,2,{\"b\":tru}]}", "{1:2}", "[1]]",
	    std::string(255, '[') + "x" + std::string(255, ']'), nested,
	    std::string(100000, '{') + "}"};
	for (const std::string& text : bad) {
		// The reader's own stack: RapidJSON's default one trips the sanitizers.
		JsonStackDocument iterative;
		iterative.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
		ASSERT_TRUE(iterative.HasParseError()) << text.substr(0, 40);
		VD_JSONReader reader;
		EXPECT_FALSE(reader.Parse(text.data(), text.size())) << text.substr(0, 40);
		EXPECT_EQ(reader.ParseErrorCode(), int32_t(iterative.GetParseError()))
		    << text.substr(0, 40);
		EXPECT_EQ(reader.ParseErrorOffset(), iterative.GetErrorOffset()) << text.substr(0, 40);
		EXPECT_FALSE(reader.HasCurrentValue());
		// A good text afterwards leaves no error behind.
		EXPECT_TRUE(reader.Parse("{}", 2));
		EXPECT_EQ(reader.ParseErrorCode(), 0);
		EXPECT_EQ(reader.ParseErrorOffset(), 0u);
	}
}

// Either side of the depth where parsing changes method, the values read the same.
namespace {

// Runs the work on a thread with a stack of 256 MiB: a walk through thousands of levels
// recurses through the reader's callbacks once a level, and the sanitizers' frames are several
// times the size of a plain build's.
void JsonReaderTestOnLargeStack(const std::function<void()>& work)
{
	pthread_attr_t attributes;
	ASSERT_EQ(pthread_attr_init(&attributes), 0);
	ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(256) << 20), 0);
	pthread_t thread;
	const auto run = [](void* argument) -> void* {
		(*static_cast<const std::function<void()>*>(argument))();
		return nullptr;
	};
	const int made = pthread_create(
	    &thread, &attributes, run, const_cast<std::function<void()>*>(&work));
	pthread_attr_destroy(&attributes);
	ASSERT_EQ(made, 0);
	ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

} // namespace

TEST(VD_JSONReaderParseTest, NestingAroundTheParserSwitch)
{
	for (int32_t depth : {1, 255, 256, 257, 5000}) {
		std::string text;
		for (int32_t i = 0; i < depth; i++)
			text += "{\"n\":" + std::to_string(i) + ",\"a\":";
		text += "[1.5,\"x\"]" + std::string(size_t(depth), '}');
		VD_JSONReader reader;
		ASSERT_TRUE(reader.Parse(text.data(), text.size())) << depth;
		int32_t levels = 0;
		std::function<bool()> step = [&] {
			int32_t n = -1;
			EXPECT_TRUE(reader.GetInt("n", n, true));
			EXPECT_EQ(n, levels);
			levels++;
			if (std::strcmp(VD_JSONReader::TypeName(reader.MemberValue("a", true)), "OBJECT") == 0)
				return reader.WithObjectMember("a", step);
			float first = 0.0f;
			reader.ForEachInArray("a", [&](int32_t index) {
				if (index == 0)
					first = JsonValueTextFloat(reader.CurrentValue());
				return true;
			});
			EXPECT_EQ(first, 1.5f);
			return true;
		};
		JsonReaderTestOnLargeStack([&] { reader.WithObject(step); });
		EXPECT_EQ(levels, depth);
	}
}

TEST_F(ReaderTest, TypeNames)
{
	Parse("{\"b\":true,\"o\":{},\"a\":[],\"i\":-1,\"small\":5,\"u\":3000000000,"
	      "\"d\":1.0,\"e\":1e2,\"s\":\"x\",\"n\":null,\"big\":5000000000,"
	      "\"huge\":18446744073709551615}");
	const std::vector<std::pair<const char*, const char*>> cases
	    = {{"b", "BOOL"}, {"o", "OBJECT"}, {"a", "ARRAY"}, {"i", "INT"}, {"small", "INT"},
	        {"u", "UINT"}, {"d", "DOUBLE"}, {"e", "DOUBLE"}, {"s", "STRING"}, {"n", "UNKNOWN"},
	        {"big", "UNKNOWN"}, {"huge", "UNKNOWN"}};
	for (const auto& [name, type] : cases)
		EXPECT_STREQ(VD_JSONReader::TypeName(fReader.MemberValue(name, true)), type) << name;
}

TEST_F(ReaderTest, GettersAreStrictAboutKinds)
{
	Parse("{\"two\":2,\"twoPoint\":2.0,\"big\":3000000000,\"one\":1.0,\"neg\":-1,"
	      "\"byte\":300,\"flag\":false,\"text\":\"t\",\"obj\":{}}");
	float f = 0;
	ExpectMismatch([&] { fReader.GetFloat("two", f, false); }, "DOUBLE", "INT");
	EXPECT_TRUE(fReader.GetFloat("twoPoint", f, true));
	EXPECT_EQ(f, 2.0f);

	int32_t i = 0;
	ExpectMismatch([&] { fReader.GetInt("big", i, true); }, "INT", "UINT");
	ExpectMismatch([&] { fReader.GetInt("one", i, true); }, "INT", "DOUBLE");
	ExpectMismatch([&] { fReader.GetInt("text", i, true); }, "INT", "STRING");
	EXPECT_TRUE(fReader.GetInt("neg", i, true));
	EXPECT_EQ(i, -1);

	uint8_t byte = 0;
	EXPECT_TRUE(fReader.GetByte("byte", byte, true));
	EXPECT_EQ(byte, 300 & 0xFF);
	ExpectMismatch([&] { fReader.GetByte("neg", byte, true); }, "UINT", "INT");

	bool flag = true;
	EXPECT_TRUE(fReader.GetBool("flag", flag, true));
	EXPECT_FALSE(flag);
	ExpectMismatch([&] { fReader.GetBool("two", flag, true); }, "BOOL", "INT");

	VD_String text;
	ExpectMismatch([&] { fReader.GetString("two", text); }, "STRING", "INT");
	ExpectMismatch([&] { fReader.GetString("obj", text); }, "STRING", "OBJECT");
	EXPECT_TRUE(fReader.GetString("text", text));
	EXPECT_STREQ(text.Buffer(), "t");
}

TEST_F(ReaderTest, AbsentMembers)
{
	Parse("{\"a\":1}");
	int32_t i = 7;
	EXPECT_FALSE(fReader.GetInt("b", i, false));
	EXPECT_EQ(i, 7);
	float f = 7;
	EXPECT_FALSE(fReader.GetFloat("b", f, false));
	EXPECT_EQ(f, 7.0f);
	ExpectMissing([&] { fReader.GetInt("b", i, true); }, "b");
	ExpectMissing([&] { fReader.GetFloat("missing", f, true); }, "missing");
	bool flag = false;
	ExpectMissing([&] { fReader.GetBool("x", flag, true); }, "x");
	uint8_t byte = 0;
	ExpectMissing([&] { fReader.GetByte("y", byte, true); }, "y");
	VD_String text("keep");
	EXPECT_FALSE(fReader.GetString("b", text));
	EXPECT_STREQ(text.Buffer(), "keep");
	ExpectMissing([&] { fReader.GetValueText("b", text, true); }, "b");
	EXPECT_FALSE(fReader.GetValueText("b", text, false));
	EXPECT_STREQ(VD_JSONReader::TypeName(fReader.MemberValue("b", false)), "UNKNOWN");
}

TEST_F(ReaderTest, FirstOfDuplicateNamesWins)
{
	Parse("{\"a\":1,\"a\":2}");
	int32_t i = 0;
	EXPECT_TRUE(fReader.GetInt("a", i, true));
	EXPECT_EQ(i, 1);
}

TEST_F(ReaderTest, ValueTexts)
{
	Parse("{\"s\":\"text\",\"i\":-5,\"u\":3000000000,\"l\":-5000000000,"
	      "\"ul\":18446744073709551615,\"d\":0.5,\"t\":true,\"f\":false,\"n\":null,\"o\":{},"
	      "\"a\":[1]}");
	const std::vector<std::pair<const char*, const char*>> cases
	    = {{"s", "text"}, {"i", "-5"}, {"u", "3000000000"}, {"l", "-5000000000"},
	        {"ul", "18446744073709551615"}, {"d", "0.500000"}, {"t", "1"}, {"f", "0"}};
	for (const auto& [name, text] : cases) {
		VD_String out;
		EXPECT_TRUE(fReader.GetValueText(name, out, true));
		EXPECT_STREQ(out.Buffer(), text) << name;
		EXPECT_STREQ(JsonValueText(fReader.MemberValue(name, true)).Buffer(), text) << name;
	}
	for (const char* name : {"n", "o", "a"}) {
		VD_String out("keep");
		EXPECT_TRUE(fReader.GetValueText(name, out, true));
		EXPECT_STREQ(out.Buffer(), "keep");
		EXPECT_STREQ(JsonValueText(fReader.MemberValue(name, true)).Buffer(), "");
	}
}

TEST_F(ReaderTest, ObjectMembersAndArrays)
{
	Parse("{\"inner\":{\"n\":4,\"deeper\":{\"m\":5}},\"list\":[{\"n\":1},{\"n\":2}],"
	      "\"names\":[\"a\",\"b\"],\"empty\":[],\"scalar\":3}");
	int32_t n = 0;
	int32_t m = 0;
	EXPECT_TRUE(fReader.WithObjectMember("inner", [&] {
		fReader.GetInt("n", n, true);
		return fReader.WithObjectMember("deeper", [&] { return fReader.GetInt("m", m, true); });
	}));
	EXPECT_EQ(n, 4);
	EXPECT_EQ(m, 5);
	EXPECT_FALSE(fReader.WithObjectMember("inner", [] { return false; }));
	bool called = false;
	EXPECT_FALSE(fReader.WithObjectMember("absent", [&] { return called = true; }));
	EXPECT_FALSE(called);
	ExpectMismatch(
	    [&] { fReader.WithObjectMember("list", [] { return true; }); }, "OBJECT", "ARRAY");

	// Back at the root after stepping in and out.
	EXPECT_TRUE(fReader.GetInt("scalar", n, true));
	EXPECT_EQ(n, 3);

	std::vector<int32_t> seen;
	EXPECT_TRUE(fReader.ForEachInArray("list", [&](int32_t index) {
		int32_t value = 0;
		fReader.GetInt("n", value, true);
		seen.push_back(index * 100 + value);
		return false;
	}));
	EXPECT_EQ(seen, (std::vector<int32_t> {1, 102}));

	std::string joined;
	EXPECT_TRUE(fReader.ForEachInArray("names", [&](int32_t) {
		VD_String text;
		fReader.GetCurrentString(text);
		joined += text.Buffer();
		return true;
	}));
	EXPECT_EQ(joined, "ab");

	called = false;
	EXPECT_TRUE(fReader.ForEachInArray("empty", [&](int32_t) { return called = true; }));
	EXPECT_FALSE(called);
	EXPECT_FALSE(fReader.ForEachInArray("absent", [&](int32_t) { return called = true; }));
	EXPECT_FALSE(called);

	// An exception leaves the frames where it was raised: the reader is given up.
	ExpectMismatch(
	    [&] {
		    fReader.ForEachInArray("list", [&](int32_t) {
			    VD_String text;
			    return fReader.GetCurrentString(text);
		    });
	    },
	    "STRING", "OBJECT");
	EXPECT_FALSE(fReader.GetInt("scalar", n, false));
}

TEST(VD_JSONReaderFrameTest, ArrayAndRootMismatches)
{
	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse("{\"s\":3}", 7));
	ExpectMismatch(
	    [&] { reader.ForEachInArray("s", [](int32_t) { return true; }); }, "ARRAY", "INT");

	ASSERT_TRUE(reader.Parse("[1,2]", 5));
	int32_t i = 0;
	ExpectMismatch([&] { reader.WithObject([] { return true; }); }, "OBJECT", "ARRAY");
	ExpectMismatch([&] { reader.GetInt("a", i, false); }, "OBJECT", "ARRAY");
	ExpectMismatch([&] { reader.ForEachMember([](const char*, const char*, const VD_String&) {}); },
	    "OBJECT", "ARRAY");
}

TEST_F(ReaderTest, AMismatchNamesItsPlaceInTheDocument)
{
	const std::string text
	    = "{\"top\":\"x\",\"layers\":[{},{\"a/b~c\":{\"width\":1.5,\"list\":[3,\"x\"]}}]}";
	int32_t n = 0;
	// A read that raised is over: each starts from a fresh parse.
	const auto caught = [&](auto operation) {
		Parse(text);
		try {
			operation();
		} catch (const VD_JSONReader::TypeMismatch& mismatch) {
			return std::string(mismatch.Path()) + " | " + mismatch.what();
		}
		return std::string("no TypeMismatch");
	};
	EXPECT_EQ(caught([&] { fReader.GetInt("top", n, true); }),
	    "/top | JSON type STRING where INT was expected at /top");
	// Inside the second element, under a name that needs escaping, then an array element.
	const auto inside = [&](auto read) {
		return caught([&] {
			fReader.ForEachInArray("layers", [&](int32_t index) {
				if (index == 1)
					fReader.WithObjectMember("a/b~c", [&] { return read(); });
				return true;
			});
		});
	};
	EXPECT_EQ(inside([&] { return fReader.GetInt("width", n, true); }),
	    "/layers/1/a~1b~0c/width | JSON type DOUBLE where INT was expected at "
	    "/layers/1/a~1b~0c/width");
	EXPECT_EQ(inside([&] {
		return fReader.ForEachInArray("list", [&](int32_t) {
			VD_String text;
			return fReader.GetCurrentString(text);
		});
	}),
	    "/layers/1/a~1b~0c/list/0 | JSON type INT where STRING was expected at "
	    "/layers/1/a~1b~0c/list/0");
	// The reader stands at the root again after a fresh parse.
	Parse("{\"a\":{}}");
	EXPECT_EQ(fReader.KeyPath(nullptr), "");
	EXPECT_EQ(fReader.KeyPath("a"), "/a");
}

TEST_F(ReaderTest, MissingRequiredMemberValuePrintsThePath)
{
	Parse("{\"layers\":[{\"inner\":{}}]}");
	testing::internal::CaptureStderr();
	ExpectMissing(
	    [&] {
		    fReader.ForEachInArray("layers", [&](int32_t) {
			    return fReader.WithObjectMember("inner", [&] {
				    fReader.MemberValue("gone", true);
				    return true;
			    });
		    });
	    },
	    "gone");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "/layers//inner/\n");
}

TEST_F(ReaderTest, ForEachMemberAndPrefixes)
{
	Parse("{\"b_1\":1,\"a\":\"x\",\"b_2\":2.5,\"c\":null,\"b\":[]}");
	std::vector<std::string> seen;
	fReader.ForEachMember([&](const char* name, const char* type, const VD_String& text) {
		seen.push_back(std::string(name) + ":" + type + ":" + text.Buffer());
	});
	EXPECT_EQ(seen,
	    (std::vector<std::string> {
	        "b_1:INT:1", "a:STRING:x", "b_2:DOUBLE:2.500000", "c:UNKNOWN:", "b:ARRAY:"}));

	std::unique_ptr<VD_StringList> names(fReader.MemberNamesWithPrefix("b_"));
	ASSERT_EQ(names->Count(), 2);
	EXPECT_STREQ(names->StringAt(0), "b_1");
	EXPECT_STREQ(names->StringAt(1), "b_2");
	names.reset(fReader.MemberNamesWithPrefix(""));
	EXPECT_EQ(names->Count(), 5);
}

TEST_F(ReaderTest, ToMessage)
{
	Parse("{\"text\":\"hi\",\"int\":-4,\"big\":3000000000,\"float\":0.5,\"flag\":true,"
	      "\"sub\":{\"x\":1,\"deeper\":{\"y\":\"z\"}},\"nothing\":null,\"list\":[1],"
	      "\"huge\":18446744073709551615,\"int\":9}");
	VD_Message message;
	EXPECT_TRUE(VD_JSONReader::ToMessage(fReader.CurrentValue(), message));
	ASSERT_EQ(message.CountKeys(), 6);
	EXPECT_STREQ(message.GetKeyName(0), "text");
	EXPECT_STREQ(message.GetString("text").Buffer(), "hi");
	// A repeated name keeps the last value, as every store into a message does.
	EXPECT_STREQ(message.GetString("int").Buffer(), "9");
	EXPECT_STREQ(message.GetString("big").Buffer(), "3000000000");
	EXPECT_STREQ(message.GetString("float").Buffer(), "0.500000");
	EXPECT_STREQ(message.GetString("flag").Buffer(), "TRUE");
	VD_Message* sub = message.GetMessage("sub");
	ASSERT_NE(sub, nullptr);
	EXPECT_EQ(sub->GetInt("x"), 1);
	ASSERT_NE(sub->GetMessage("deeper"), nullptr);
	EXPECT_STREQ(sub->GetMessage("deeper")->GetString("y").Buffer(), "z");
	for (const char* skipped : {"nothing", "list", "huge"})
		EXPECT_FALSE(message.HasKey(skipped)) << skipped;

	// Only objects fill a message.
	VD_Message untouched;
	EXPECT_TRUE(VD_JSONReader::ToMessage(fReader.MemberValue("list", true), untouched));
	EXPECT_EQ(untouched.CountKeys(), 0);
}

namespace {

uint32_t FloatBits(float value)
{
	uint32_t bits = 0;
	std::memcpy(&bits, &value, sizeof(bits));
	return bits;
}

float FloatOfBits(uint32_t bits)
{
	float value = 0.0f;
	std::memcpy(&value, &bits, sizeof(value));
	return value;
}

// Parses the numbers as one array and checks each value's float against the text route.
void ExpectSameAsTextRoute(const std::vector<std::string>& numbers)
{
	std::string text = "{\"a\":[";
	for (size_t i = 0; i < numbers.size(); i++)
		text += (i > 0 ? "," : "") + numbers[i];
	text += "]}";
	VD_JSONReader reader;
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	reader.ForEachInArray("a", [&](int32_t index) {
		const VD_JSONValue& value = reader.CurrentValue();
		const float byText = std::strtof(JsonValueText(value).Buffer(), nullptr);
		const float direct = JsonValueTextFloat(value);
		EXPECT_EQ(FloatBits(direct), FloatBits(byText))
		    << numbers[size_t(index)] << " gives " << direct << ", its text " << byText;
		return true;
	});
}

} // namespace

TEST(JsonValueTextFloatTest, MatchesTheTextRouteForHandPickedNumbers)
{
	ExpectSameAsTextRoute({"0", "-0", "0.0", "-0.0", "1", "-1", "16777217", "16777219",
	    "2147483647", "-2147483648", "4294967295", "4294967296", "-9223372036854775808",
	    "18446744073709551615", "0.1", "0.5", "1.0", "-1.5", "0.000001", "0.0000005",
	    "0.00000050000001", "0.0000004999999", "0.0000015", "-0.0000005", "0.0078125", "0.0234375",
	    "-0.0078125", "1e-7", "-1e-7", "1e-300", "-1e-320", "5e-324", "1.5e-6", "2.5e-6", "1e6",
	    "1.234567e8", "3999999999.9999995", "4000000000.0", "4e9", "1e10", "123456789012.345678",
	    "3.4028234e38", "3.4028236e38", "1e39", "-1e300", "1.7e308",
	    "0.333333333333333314829616256247", "16777216.5", "8388608.5", "8388609.5", "0.123456789",
	    "-987654.3215"});
}

TEST(JsonValueTextFloatTest, MatchesTheTextRouteForWrittenAndRandomFloats)
{
	std::vector<std::string> numbers;
	char buffer[64];
	uint32_t state = 12345;
	auto next = [&state] {
		state = state * 1664525u + 1013904223u;
		return state;
	};
	for (int32_t i = 0; i < 20000; i++) {
		// Any finite float bit pattern, and values in the ranges drawings use.
		float value = FloatOfBits(next());
		if (!std::isfinite(value))
			continue;
		if (i % 2 == 0)
			value = (float(next() % 2000001u) - 1000000.0f) / float(1u << (next() % 24u));
		FormatJsonNumber(double(value), buffer);
		numbers.push_back(buffer);
		snprintf(buffer, sizeof(buffer), "%.9g", double(value));
		numbers.push_back(buffer);
		snprintf(buffer, sizeof(buffer), "%.17g", double(value) * 1.0000001);
		numbers.push_back(buffer);
	}
	// Exact halves of the last kept decimal, where the rounding direction matters.
	for (int32_t i = 1; i < 2000; i += 2) {
		snprintf(buffer, sizeof(buffer), "%.10f", double(i) / 128.0);
		numbers.push_back(buffer);
		snprintf(buffer, sizeof(buffer), "%.10f", -double(i) / 2048.0);
		numbers.push_back(buffer);
	}
	ExpectSameAsTextRoute(numbers);
}

TEST(JsonValueTextFloatTest, OtherKinds)
{
	VD_JSONReader reader;
	const std::string text = "{\"s\":\"2.5x\",\"t\":true,\"f\":false,\"n\":null,\"o\":{},\"i\":-3}";
	ASSERT_TRUE(reader.Parse(text.data(), text.size()));
	EXPECT_EQ(JsonValueTextFloat(reader.MemberValue("s", true)), 2.5f);
	EXPECT_EQ(JsonValueTextFloat(reader.MemberValue("t", true)), 1.0f);
	EXPECT_EQ(JsonValueTextFloat(reader.MemberValue("f", true)), 0.0f);
	EXPECT_EQ(JsonValueTextFloat(reader.MemberValue("n", true)), 0.0f);
	EXPECT_EQ(JsonValueTextFloat(reader.MemberValue("o", true)), 0.0f);

	int64_t integer = 7;
	EXPECT_TRUE(JsonValueInteger(reader.MemberValue("i", true), integer));
	EXPECT_EQ(integer, -3);
	integer = 7;
	EXPECT_FALSE(JsonValueInteger(reader.MemberValue("s", true), integer));
	EXPECT_FALSE(JsonValueInteger(reader.MemberValue("t", true), integer));
	EXPECT_EQ(integer, 7);
	bool flag = false;
	EXPECT_TRUE(JsonValueBool(reader.MemberValue("t", true), flag));
	EXPECT_TRUE(flag);
	EXPECT_TRUE(JsonValueBool(reader.MemberValue("f", true), flag));
	EXPECT_FALSE(flag);
	flag = true;
	EXPECT_FALSE(JsonValueBool(reader.MemberValue("i", true), flag));
	EXPECT_TRUE(flag);
}

// A root array read element by element reads as the whole parse does: the same elements, the
// same places in mismatches, and the same errors for text that does not parse.
namespace {

// Every element's "n", then the same of its own "layers" and on down, then its "s", taken
// before its children were read: texts of an element stay while its children are read.
void JsonReaderTestWalkLayers(VD_JSONReader& reader, std::string& seen)
{
	reader.ForEachInArray("layers", [&](int32_t index) {
		int32_t n = -1;
		reader.GetInt("n", n, false);
		const char* text = JsonValueString(reader.MemberValue("s", false));
		seen += "(" + std::to_string(index) + ":" + std::to_string(n);
		JsonReaderTestWalkLayers(reader, seen);
		seen += text != nullptr ? std::string(" s=") + text : std::string();
		seen += ")";
		return true;
	});
}

std::string JsonReaderTestDeferredWalk(VD_JSONReader& reader)
{
	std::string seen;
	JsonReaderTestWalkLayers(reader, seen);
	int32_t after = 0;
	reader.GetInt("after", after, false);
	return seen + "after " + std::to_string(after);
}

// A chain of groups, each holding the next and a sibling.
std::string JsonReaderTestChain(int32_t depth)
{
	std::string text = "{\"layers\":[";
	for (int32_t i = 0; i < depth; i++)
		text
		    += "{\"n\":" + std::to_string(i) + ",\"s\":\"g" + std::to_string(i) + "\",\"layers\":[";
	for (int32_t i = 0; i < depth; i++)
		text += "]},{\"n\":" + std::to_string(100 + i) + "}";
	return text + "],\"after\":1}";
}

} // namespace

TEST(VD_JSONReaderDeferredTest, ElementsReadAsInTheWholeParse)
{
	const std::vector<std::string> texts = {
	    "{\"layers\":[{\"n\":1},{\"n\":2,\"layers\":[{\"n\":3}]}],\"after\":4}",
	    " { \"a\" : [ 1 , { \"layers\" : [ 9 ] } ] , \"layers\" : [ { \"n\" : 1 } , "
	    "{ \"s\" : \"]}\\\"[{\" , \"n\" : 2 } ] , \"after\" : 5 } ",
	    "{\"layers\":[],\"after\":1}",
	    "{\"after\":2}",
	    // Written with an escape, a duplicate or not as an array, the member is parsed whole.
	    "{\"lay\\u0065rs\":[{\"n\":1}],\"after\":3}",
	    "{\"layers\":[{\"n\":1}],\"layers\":[{\"n\":2}],\"after\":3}",
	    "{\"layers\":{\"n\":1},\"after\":3}",
	    "[{\"layers\":[{\"n\":1}]}]",
	    // Nesting past the recursive parser's depth inside an element.
	    "{\"layers\":[{\"n\":1,\"deep\":" + std::string(300, '[') + std::string(300, ']')
	        + "}],\"after\":6}",
	    // Elements the parser takes but the quick walk over them leaves to it.
	    "{\"layers\":[{\"n\":1,\"s\":\"\\udc00\"},{\"n\":2,\"big\":1e300}],\"after\":7}",
	    // Arrays of the name inside elements, down three levels, with texts around them.
	    "{\"layers\":[{\"n\":1,\"s\":\"a\",\"layers\":[{\"n\":2,\"layers\":[{\"n\":3,"
	    "\"s\":\"deep\"}],\"s\":\"b\"},{\"n\":4}],\"t\":\"c\"},{\"n\":5,\"layers\":[]}],"
	    "\"after\":6}",
	    JsonReaderTestChain(40),
	    // Inside an element, a name written with an escape or twice: the first one wins.
	    "{\"layers\":[{\"lay\\u0065rs\":[{\"n\":2}],\"n\":1}],\"after\":3}",
	    "{\"layers\":[{\"lay\\u0065rs\":[],\"layers\":[{\"n\":2}],\"n\":1}],\"after\":3}",
	    "{\"layers\":[{\"\\u006e\":1,\"layers\":[{\"n\":2}]}],\"after\":3}",
	    "{\"layers\":[{\"layers\":[],\"layers\":[{\"n\":2}]}],\"after\":3}",
	    "{\"layers\":[{\"layers\":[{\"n\":2}],\"layers\":[]}],\"after\":3}",
	    // Mismatches, and members of other kinds, inside an element's elements.
	    "{\"layers\":[{\"layers\":7,\"layers\":[{\"n\":2}]}],\"after\":3}",
	    "{\"layers\":[{\"n\":1},{\"layers\":[{\"n\":2},{\"n\":2.5}]}],\"after\":3}",
	    "{\"layers\":[{\"layers\":[{\"n\":2},[1]]}],\"after\":3}",
	    "{\"layers\":[{\"layers\":[{\"n\":2,\"s\":{}}]}],\"after\":3}",
	    // Nesting past the recursive parser's depth inside an element's element.
	    "{\"layers\":[{\"layers\":[{\"n\":1,\"deep\":" + std::string(300, '[')
	        + std::string(300, ']') + "}]}],\"after\":4}",
	    // Brackets, braces and escaped quotes inside texts, in pretty-printed text.
	    "{\n  \"layers\": [\n    {\n      \"s\": \"[{\\\"]}\\\\\",\n      \"n\": 1\n    },\n"
	    "    {\"n\": 2, \"layers\": [{\"n\": 3, \"t\": \"]\"}]}\n  ],\n  \"after\": 8\n}\n",
	    // Blanks inside texts, and after escapes, in elements and in their elements.
	    "{ \"layers\" : [ { \"n\" : 1 , \"s\" : \" a \\t b \\\" c \" } ,\r\n\t{ \"n\" : 2 , "
	    "\"s\" : \"\\\\\" , \"layers\" : [ { \"n\" : 3 , \"s\" : \"  \" } ] } ] , \"after\" : 9 }",
	};
	for (const std::string& text : texts) {
		VD_JSONReader whole;
		ASSERT_TRUE(whole.Parse(text.data(), text.size())) << text;
		VD_JSONReader deferred;
		ASSERT_TRUE(deferred.ParseDeferringArray(text.data(), text.size(), "layers")) << text;
		std::string expected;
		std::string got;
		try {
			expected = JsonReaderTestDeferredWalk(whole);
		} catch (const VD_JSONReader::TypeMismatch& e) {
			expected = e.what();
		}
		try {
			got = JsonReaderTestDeferredWalk(deferred);
		} catch (const VD_JSONReader::TypeMismatch& e) {
			got = e.what();
		}
		// A mismatch leaves the reader at the root.
		EXPECT_EQ(deferred.KeyPath(nullptr), "") << text;
		EXPECT_EQ(got, expected) << text;
	}
}

TEST(VD_JSONReaderDeferredTest, ElementsOfEveryKindKeepTheirText)
{
	const std::string text = "{\"a\":{\"layers\":0},\"layers\":[ 7 ,\"x\\\"y\", [1,[2]] ,"
	                         "{\"n\":8}\t,\n true , null,-1.5e3],\"after\":9}";
	const auto walk = [](VD_JSONReader& reader) {
		std::string seen;
		reader.ForEachInArray("layers", [&](int32_t index) {
			const VD_JSONValue& value = reader.CurrentValue();
			seen += std::to_string(index) + VD_JSONReader::TypeName(value) + "="
			    + JsonValueText(value).Buffer() + " ";
			if (std::string(VD_JSONReader::TypeName(value)) == "OBJECT") {
				int32_t n = 0;
				reader.GetInt("n", n, true);
				seen += std::to_string(n) + " ";
			}
			return true;
		});
		int32_t after = 0;
		reader.GetInt("after", after, true);
		return seen + std::to_string(after);
	};
	VD_JSONReader whole;
	ASSERT_TRUE(whole.Parse(text.data(), text.size()));
	VD_JSONReader deferred;
	ASSERT_TRUE(deferred.ParseDeferringArray(text.data(), text.size(), "layers"));
	EXPECT_EQ(walk(deferred), walk(whole));
	EXPECT_EQ(walk(deferred), "0INT=7 1STRING=x\"y 2ARRAY= 3OBJECT= 8 4BOOL=1 5UNKNOWN= "
	                          "6DOUBLE=-1500.000000 9");
}

TEST(VD_JSONReaderDeferredTest, AMismatchInAnElementNamesItsPlace)
{
	const std::string text = "{\"layers\":[{},{\"a\":{\"width\":1.5}}]}";
	VD_JSONReader reader;
	ASSERT_TRUE(reader.ParseDeferringArray(text.data(), text.size(), "layers"));
	std::string path;
	try {
		reader.ForEachInArray("layers", [&](int32_t index) {
			int32_t n = 0;
			if (index == 1)
				reader.WithObjectMember("a", [&] { return reader.GetInt("width", n, true); });
			return true;
		});
	} catch (const VD_JSONReader::TypeMismatch& mismatch) {
		path = mismatch.Path();
	}
	EXPECT_EQ(path, "/layers/1/a/width");
	// The reader stands at the root again, and reads the array a second time.
	EXPECT_EQ(reader.KeyPath(nullptr), "");
	int32_t count = 0;
	reader.ForEachInArray("layers", [&](int32_t) { return ++count > 0; });
	EXPECT_EQ(count, 2);
}

TEST(VD_JSONReaderDeferredTest, ErrorsAreThoseOfTheWholeParse)
{
	const std::vector<std::string> bad = {"", "{\"layers\":[{\"a\":1,}]}",
	    "{\"layers\":[{\"a\":1}],}", "{\"layers\":[{\"a\":tru}]}", "{\"layers\":[{}]} x",
	    "{\"layers\":[" + std::string(300, '[') + std::string(299, ']') + "]}",
	    "{\"layers\":[{\"s\":\"\\x\"}]}"};
	for (const std::string& text : bad) {
		VD_JSONReader whole;
		VD_JSONReader deferred;
		EXPECT_FALSE(whole.Parse(text.data(), text.size())) << text.substr(0, 40);
		EXPECT_FALSE(deferred.ParseDeferringArray(text.data(), text.size(), "layers"))
		    << text.substr(0, 40);
		EXPECT_EQ(deferred.ParseErrorCode(), whole.ParseErrorCode()) << text.substr(0, 40);
		EXPECT_EQ(deferred.ParseErrorOffset(), whole.ParseErrorOffset()) << text.substr(0, 40);
		EXPECT_FALSE(deferred.HasCurrentValue());
	}
}

// A document cut at any byte fails as the whole parse fails, and one element broken in any way
// its bytes allow fails the same too.
TEST(VD_JSONReaderDeferredTest, CutAndBrokenDocumentsFailAsTheWholeParse)
{
	const std::string text = "{\"v\":1,\"layers\":[{\"n\":1,\"s\":\"a \\\"[b]\\\" {c}\","
	                         "\"when\":[0,12],\"x\":-1.5e-3,\"u\":\"\\ud83d\\ude00\"},"
	                         "{\"n\":2,\"on\":true,\"off\":false,\"z\":null,\"layers\":[{}]}],"
	                         "\"after\":{\"n\":3}}";
	std::vector<std::string> broken;
	for (size_t length = 0; length < text.size(); length++)
		broken.push_back(text.substr(0, length));
	const size_t first = text.find("[{");
	const size_t last = text.find("],\"after\"");
	for (size_t at = first + 1; at < last; at++) {
		for (const char c : {'"', '\\', ']', '}', ',', ':', 'x', '\0', '\n'}) {
			std::string changed = text;
			changed[at] = c;
			broken.push_back(changed);
		}
	}
	int32_t failures = 0;
	for (const std::string& bad : broken) {
		// Exactly the text's bytes, so that a read past them shows under the sanitizers.
		auto copy = std::make_unique<char[]>(bad.size());
		std::memcpy(copy.get(), bad.data(), bad.size());
		VD_JSONReader whole;
		VD_JSONReader deferred;
		const bool wholeParsed = whole.Parse(copy.get(), bad.size());
		EXPECT_EQ(deferred.ParseDeferringArray(copy.get(), bad.size(), "layers"), wholeParsed)
		    << bad;
		EXPECT_EQ(deferred.ParseErrorCode(), whole.ParseErrorCode()) << bad;
		EXPECT_EQ(deferred.ParseErrorOffset(), whole.ParseErrorOffset()) << bad;
		if (!wholeParsed)
			failures++;
	}
	// Every cut fails, and so do most changes.
	EXPECT_GT(failures, int32_t(text.size()));
}

namespace {

// Every element's "n" and the sum of its "v", and the same of its own "layers".
void JsonReaderTestSumLayers(VD_JSONReader& reader, std::string& seen)
{
	reader.ForEachInArray("layers", [&](int32_t) {
		int32_t n = -1;
		reader.GetInt("n", n, false);
		int64_t sum = 0;
		reader.ForEachInArray("v", [&](int32_t) {
			int64_t value = 0;
			EXPECT_TRUE(JsonValueInteger(reader.CurrentValue(), value));
			sum += value;
			return true;
		});
		seen += "(" + std::to_string(n) + ":" + std::to_string(sum);
		JsonReaderTestSumLayers(reader, seen);
		seen += ")";
		return true;
	});
}

} // namespace

// The elements are read from the text without a byte of it changing: the same reader reads the
// array again, and another reader deferring the same text reads it between, alike; big elements
// (trees past the reader's first pool, copies past the last one's) and groups among them.
TEST(VD_JSONReaderDeferredTest, TheTextIsOnlyRead)
{
	std::string big = "{ \"n\" : 2 , \"s\" : \"big one\" , \"v\" : [\n";
	for (int32_t i = 0; i < 60000; i++)
		big += std::string(i > 0 ? ",\n" : "") + "      " + std::to_string(i % 97);
	big += "\n] }";
	const std::string text = "{\n  \"layers\" : [\n    { \"n\" : 1 , \"s\" : \"a \\\" b\" } ,\n    "
	    + big + " ,\n    { \"n\" : 3 , \"layers\" : [ " + big + " , { \"n\" : 4 , \"v\" : [ 5 ] } ] } ,\n"
	    + "    { \"n\" : 6 , \"s\" : \" \" }\n  ] ,\n  \"after\" : 7\n}\n";
	// Exactly the text's bytes, so that a read past them shows under the sanitizers.
	auto bytes = std::make_unique<char[]>(text.size());
	std::memcpy(bytes.get(), text.data(), text.size());

	VD_JSONReader whole;
	ASSERT_TRUE(whole.Parse(text.data(), text.size()));
	std::string expected;
	JsonReaderTestSumLayers(whole, expected);
	const int64_t bigSum = 60000 / 97 * (96 * 97 / 2) + (60000 % 97 - 1) * (60000 % 97) / 2;
	EXPECT_EQ(expected,
	    "(1:0)(2:" + std::to_string(bigSum) + ")(3:0(2:" + std::to_string(bigSum) + ")(4:5))(6:0)");

	VD_JSONReader first;
	VD_JSONReader second;
	ASSERT_TRUE(first.ParseDeferringArray(bytes.get(), text.size(), "layers"));
	ASSERT_TRUE(second.ParseDeferringArray(bytes.get(), text.size(), "layers"));
	std::string seen;
	JsonReaderTestSumLayers(first, seen);
	EXPECT_EQ(seen, expected);
	EXPECT_EQ(std::string(bytes.get(), text.size()), text);
	seen.clear();
	JsonReaderTestSumLayers(second, seen);
	EXPECT_EQ(seen, expected);
	seen.clear();
	JsonReaderTestSumLayers(first, seen);
	EXPECT_EQ(seen, expected);
	EXPECT_EQ(std::string(bytes.get(), text.size()), text);
	// The texts of the elements are as the whole parse has them.
	std::string texts;
	first.ForEachInArray("layers", [&](int32_t) {
		const char* string = JsonValueString(first.MemberValue("s", false));
		texts += std::string("[") + (string != nullptr ? string : "-") + "]";
		return true;
	});
	EXPECT_EQ(texts, "[a \" b][big one][-][ ]");
}
