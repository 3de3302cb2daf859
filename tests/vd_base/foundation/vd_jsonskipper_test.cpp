#include "vd_base/foundation/vd_jsonskipper_p.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "vd_base/foundation/vd_jsonstack_p.h"

// The walk must never take text the parser refuses, and must place the elements where the parser
// ends them. RapidJSON's own reader, limited in depth as the document reader limits it, is the
// judge.
namespace {

using JsonskipperTestElements = std::vector<std::pair<size_t, size_t>>;

constexpr size_t kJsonskipperTestNone = std::string::npos;

// The text up to its first zero byte, read in place: RapidJSON reads its own string streams from
// a copy and writes the place back only after the handler has seen the value.
class JsonskipperTestStream {
public:
	using Ch = char;

	explicit JsonskipperTestStream(const std::string& text)
	    : fText(text)
	{
	}

	char Peek() const { return fAt < fText.size() ? fText[fAt] : '\0'; }
	char Take() { return fAt < fText.size() ? fText[fAt++] : '\0'; }
	size_t Tell() const { return fAt; }
	char* PutBegin() { return nullptr; }
	void Put(char) { }
	void Flush() { }
	size_t PutEnd(char*) { return 0; }

private:
	const std::string& fText;
	size_t fAt = 0;
};

// What the parser makes of "[" + the rest: the ends of the array's elements, or false.
class JsonskipperTestJudge {
public:
	explicit JsonskipperTestJudge(int32_t maxDepth)
	    : fMaxDepth(maxDepth)
	{
	}

	bool Accepts(const std::string& text, std::vector<size_t>& ends)
	{
		fEnds.clear();
		fDepth = 0;
		rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator> reader;
		JsonskipperTestStream input(text);
		fInput = &input;
		const bool parsed
		    = !reader.Parse<rapidjson::kParseStopWhenDoneFlag>(input, *this).IsError();
		ends = fEnds;
		return parsed;
	}

	bool Null() { return _Value(); }
	bool Bool(bool) { return _Value(); }
	bool Int(int) { return _Value(); }
	bool Uint(unsigned) { return _Value(); }
	bool Int64(int64_t) { return _Value(); }
	bool Uint64(uint64_t) { return _Value(); }
	bool Double(double) { return _Value(); }
	bool RawNumber(const char*, rapidjson::SizeType, bool) { return _Value(); }
	bool String(const char*, rapidjson::SizeType, bool) { return _Value(); }
	bool Key(const char*, rapidjson::SizeType, bool) { return true; }
	bool StartObject() { return ++fDepth <= fMaxDepth; }
	bool EndObject(rapidjson::SizeType)
	{
		fDepth--;
		return _Value();
	}
	bool StartArray() { return ++fDepth <= fMaxDepth; }
	bool EndArray(rapidjson::SizeType)
	{
		fDepth--;
		return _Value();
	}

private:
	bool _Value()
	{
		if (fDepth == 1)
			fEnds.push_back(fInput->Tell());
		return true;
	}

	int32_t fMaxDepth;
	int32_t fDepth = 0;
	JsonskipperTestStream* fInput = nullptr;
	std::vector<size_t> fEnds;
};

// The walk over "[" + the rest, in a buffer of exactly the text's size so that the sanitizers
// see any read past its end.
size_t JsonskipperTestWalk(const std::string& text, int32_t maxDepth,
    JsonskipperTestElements& elements, const char* name = nullptr)
{
	auto copy = std::make_unique<char[]>(text.size());
	std::memcpy(copy.get(), text.data(), text.size());
	std::vector<JsonSkippedArray> arrays(1);
	arrays[0].elements = elements;
	const size_t close
	    = JsonSkipArrayElements(copy.get(), 1, text.size(), 1, maxDepth, name, arrays);
	elements = arrays[0].elements;
	if (name == nullptr || close == kJsonskipperTestNone) {
		EXPECT_EQ(arrays.size(), 1u);
	}
	return close;
}

// The walk over "[" + the rest noting the arrays of name, each described as "k:[" and its
// elements' texts, an element's noted array as "->k"; or "refused".
std::string JsonskipperTestNotes(const std::string& text, const char* name)
{
	auto copy = std::make_unique<char[]>(text.size());
	std::memcpy(copy.get(), text.data(), text.size());
	std::vector<JsonSkippedArray> arrays(1);
	if (JsonSkipArrayElements(copy.get(), 1, text.size(), 1, 256, name, arrays)
	    == kJsonskipperTestNone) {
		EXPECT_EQ(arrays.size(), 1u);
		EXPECT_TRUE(arrays[0].elements.empty());
		return "refused";
	}
	std::string notes;
	for (size_t k = 0; k < arrays.size(); k++) {
		const JsonSkippedArray& array = arrays[k];
		if (k > 0) {
			EXPECT_EQ(text[array.open], '[');
			EXPECT_EQ(text[array.close], ']');
		}
		EXPECT_TRUE(array.inner.empty() || array.inner.size() == array.elements.size());
		notes += (k > 0 ? " " : "") + std::to_string(k) + ":[";
		for (size_t i = 0; i < array.elements.size(); i++) {
			const auto& [begin, end] = array.elements[i];
			notes += (i > 0 ? "," : "") + text.substr(begin, end - begin);
			if (!array.inner.empty() && array.inner[i] >= 0)
				notes += "->" + std::to_string(array.inner[i]);
		}
		notes += "]";
	}
	return notes;
}

// When the walk takes the text, the parser takes it too and ends the same elements; the walk's
// elements begin at their first byte. Answers whether the walk took it.
bool JsonskipperTestAgree(const std::string& text, int32_t maxDepth)
{
	JsonskipperTestElements elements = {{7, 7}};
	const size_t close = JsonskipperTestWalk(text, maxDepth, elements);
	if (close == kJsonskipperTestNone) {
		EXPECT_EQ(elements.size(), 1u) << text;
		return false;
	}
	JsonskipperTestJudge judge(maxDepth);
	std::vector<size_t> ends;
	EXPECT_TRUE(judge.Accepts(text, ends)) << text;
	EXPECT_EQ(text[close], ']') << text;
	EXPECT_EQ(ends.size() + 1, elements.size()) << text;
	for (size_t i = 0; i + 1 < elements.size() && i < ends.size(); i++) {
		EXPECT_EQ(elements[i + 1].second, ends[i]) << text;
		const char first = text[elements[i + 1].first];
		EXPECT_TRUE(first != ' ' && first != ',' && first != '\n') << text;
	}
	return true;
}

} // namespace

TEST(JsonSkipArrayElementsTest, TakesWhatTheParserTakes)
{
	const std::vector<std::string> texts = {
	    "[]",
	    "[ \t\r\n]",
	    "[1]",
	    "[0,-0,1.5,-2.25e-3,1E+2,12345678901234567890,0.000001e-99999999999]",
	    "[true,false,null]",
	    "[\"\",\"a\",\"]}[{,:\",\"\\\"]\",\"\\\\\",\"\\/\\b\\f\\n\\r\\t\"]",
	    "[\"\\u0041\\u00e9\\uFFFF\",\"\\ud83d\\ude00\",\"caf\xc3\xa9\x7f\"]",
	    "[{\"a\":{\"b\":[1,{\"c\":\"}\"}]},\"d\":[]},{},[[]],[{}]]",
	    " [ { \"a\" : 1 , \"b\" : [ 2 , 3 ] } , \"x\" ] ",
	    "[\"a long text that runs past one word and another, then ends\",\"12345678\"]",
	    "[1e299,123e200]",
	};
	for (const std::string& raw : texts) {
		// The walk starts after the bracket.
		const size_t open = raw.find('[');
		const std::string text = raw.substr(open);
		EXPECT_TRUE(JsonskipperTestAgree(text, 256)) << text;
	}
}

TEST(JsonSkipArrayElementsTest, RefusesWhatTheParserRefusesOrMightRefuse)
{
	// Broken grammar first.
	const std::vector<std::string> texts = {"[", "[1", "[1,", "[1,]", "[,1]", "[1 2]", "[{]",
	    "[{\"a\"}]", "[{\"a\":}]", "[{\"a\":1,}]", "[{1:2}]", "[{\"a\":1]", "[[1}]", "[tru]",
	    "[nul]", "[falsey]", "[True]", "[-]", "[01]", "[1.]", "[.5]", "[1e]", "[1e+]", "[+1]",
	    "[0x10]", "[NaN]", "[Infinity]",
	    // Strings.
	    "[\"a]", "[\"\\x\"]", "[\"\\u12\"]", "[\"\\u12G4\"]", "[\"tab\tinside\"]",
	    "[\"line\nbreak\"]", "[\"\\",
	    // Surrogates: a high one alone or followed by anything but a low one.
	    "[\"\\ud83d\"]", "[\"\\ud83dx\"]", "[\"\\ud83d\\u0041\"]", "[\"\\ud83d\\n\"]",
	    // A low one alone: parsers differ, so the walk leaves it to the parser.
	    "[\"\\ude00\"]",
	    // Numbers the parser calls too big, and those near them.
	    "[1e309]", "[1e300]", "[9" + std::string(310, '9') + "]",
	    "[1" + std::string(300, '0') + "]",
	    // A zero byte ends the parser's text.
	    std::string("[\"a\0b\"]", 7), std::string("[1,\0 2]", 7), std::string("[1\0]", 4)};
	for (const std::string& text : texts) {
		JsonskipperTestElements elements;
		EXPECT_EQ(JsonskipperTestWalk(text, 256, elements), kJsonskipperTestNone)
		    << text.substr(0, 40);
		EXPECT_TRUE(elements.empty()) << text.substr(0, 40);
	}
}

// The walk counts depth as the reader does: the array is nested depth deep, and no container
// may go past the limit.
TEST(JsonSkipArrayElementsTest, StopsAtTheDepthLimit)
{
	for (int32_t inner = 1; inner <= 6; inner++) {
		const std::string text = "[" + std::string(size_t(inner), '[') + "1"
		    + std::string(size_t(inner), ']') + ",{\"a\":" + std::string(size_t(inner - 1), '[')
		    + "1" + std::string(size_t(inner - 1), ']') + "}]";
		JsonskipperTestElements elements;
		const bool within = 1 + inner <= 5;
		EXPECT_EQ(JsonskipperTestWalk(text, 5, elements) != kJsonskipperTestNone, within) << text;
		if (within) {
			EXPECT_TRUE(JsonskipperTestAgree(text, 5)) << text;
		}
	}
	const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
	JsonskipperTestElements elements;
	EXPECT_EQ(JsonskipperTestWalk(deep, 256, elements), kJsonskipperTestNone);
}

// Cut anywhere before its closing bracket, a document's array is refused, and nothing past the
// cut is read (the walk gets a buffer of exactly the cut's length).
TEST(JsonSkipArrayElementsTest, RefusesEveryTruncation)
{
	const std::string text
	    = "[{\"type\":\"MeshLayer\",\"name\":\"a \\\"b\\\" [c]\",\"when\":[0,12],"
	      "\"val\":[{\"x\":-1.5e-3,\"y\":0.25}],\"u\":\"\\ud83d\\ude00\","
	      "\"on\":true,\"off\":false,\"none\":null,\"layers\":[{},[]]} , 7 ]";
	ASSERT_TRUE(JsonskipperTestAgree(text, 256));
	for (size_t length = 0; length < text.size(); length++) {
		const std::string cut = text.substr(0, length);
		JsonskipperTestElements elements;
		for (const char* name : {static_cast<const char*>(nullptr), "layers"}) {
			const size_t close = length == 0 ? kJsonskipperTestNone
			                                 : JsonskipperTestWalk(cut, 256, elements, name);
			EXPECT_EQ(close, kJsonskipperTestNone) << cut;
			EXPECT_TRUE(elements.empty()) << cut;
		}
	}
}

// Documents are written indented: runs of every blank byte, of every length to well past the
// sixteen taken at once, between every kind of token, are passed over where the parser passes
// them, and a text cut anywhere is refused.
TEST(JsonSkipArrayElementsTest, PassesIndentationOfEveryLength)
{
	const char blanks[] = {' ', '\n', '\r', '\t'};
	for (size_t length = 0; length <= 40; length++) {
		std::string run;
		for (size_t i = 0; i < length; i++)
			run += blanks[(i * 7 + length) % 4];
		const char* const tokens[]
		    = {"{", "\"a\"", ":", "[", "1", ",", "\"b\"", "]", "}", ",", "2", "]"};
		std::string text = "[";
		for (const char* token : tokens)
			text += run + token;
		EXPECT_TRUE(JsonskipperTestAgree(text, 256)) << length;
		JsonskipperTestElements elements;
		for (size_t cut = 1; cut < text.size(); cut++) {
			EXPECT_EQ(JsonskipperTestWalk(text.substr(0, cut), 256, elements, nullptr),
			    kJsonskipperTestNone)
			    << length << " cut at " << cut;
			EXPECT_TRUE(elements.empty());
		}
	}
}

// Random bytes of JSON's own alphabet put into a small document: whatever the walk takes, the
// parser takes the same way.
TEST(JsonSkipArrayElementsTest, AgreesWithTheParserOnMangledText)
{
	const uint32_t seed = std::random_device {}();
	std::printf("JsonSkipArrayElements seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	const std::string base = "[{\"a\":[1,-2.5e+3,\"x\\\"]\"],\"b\":{\"c\":true,\"d\":null}},"
	                         "\"\\u00e9\\ud83d\\ude00\",[[],{}],0.125,false]";
	const std::string alphabet
	    = std::string("{}[]\",:\\ -+.0123456789eEtrufalsn\t\x01\x7f\xc3") + std::string(1, '\0');
	int32_t taken = 0;
	for (int32_t round = 0; round < 20000; round++) {
		std::string text = base;
		const int32_t changes = 1 + int32_t(random() % 3);
		for (int32_t i = 0; i < changes; i++) {
			const size_t at = 1 + random() % (text.size() - 1);
			const char c = alphabet[random() % alphabet.size()];
			switch (random() % 3) {
			case 0:
				text[at] = c;
				break;
			case 1:
				text.insert(text.begin() + std::ptrdiff_t(at), c);
				break;
			default:
				text.erase(at, 1);
				break;
			}
		}
		if (JsonskipperTestAgree(text, 6))
			taken++;
		// Noting the arrays of "a" takes and refuses the same texts.
		std::vector<JsonSkippedArray> arrays(1);
		auto copy = std::make_unique<char[]>(text.size());
		std::memcpy(copy.get(), text.data(), text.size());
		JsonskipperTestElements elements;
		EXPECT_EQ(JsonSkipArrayElements(copy.get(), 1, text.size(), 1, 6, "a", arrays),
		    JsonskipperTestWalk(text, 6, elements))
		    << text;
		EXPECT_EQ(arrays[0].elements, elements) << text;
		if (testing::Test::HasFailure()) {
			ADD_FAILURE() << "seed " << seed << " round " << round;
			break;
		}
	}
	// Some changes keep the text good (a digit for a digit): the walk is not refusing everything.
	EXPECT_GT(taken, 0);
}

// Inside elements, the arrays of the name at an element object's own level are noted, down
// through theirs, unless an escape or a second member of the name could make the parser find
// another.
TEST(JsonSkipArrayElementsTest, NotesTheNamedArraysInsideElements)
{
	struct Case {
		std::string text;
		const char* notes;
	};
	const Case cases[] = {
	    {"[{\"a\":1,\"layers\":[{\"n\":1},{\"layers\":[2]}]},3]",
	        "0:[{\"a\":1,\"layers\":[{\"n\":1},{\"layers\":[2]}]}->1,3] "
	        "1:[{\"n\":1},{\"layers\":[2]}->2] 2:[2]"},
	    {"[ { \"layers\" : [ 1 , \"]\" ] } ]", "0:[{ \"layers\" : [ 1 , \"]\" ] }->1] 1:[1,\"]\"]"},
	    // Names written with an escape, before or after, and a second member of the name.
	    {"[{\"l\\u0061yers\":[1],\"layers\":[2]}]", "0:[{\"l\\u0061yers\":[1],\"layers\":[2]}]"},
	    {"[{\"layers\":[2],\"\\u0061\":0}]", "0:[{\"layers\":[2],\"\\u0061\":0}]"},
	    {"[{\"layers\":[],\"layers\":[2]}]", "0:[{\"layers\":[],\"layers\":[2]}]"},
	    // An element ruled out between two noted ones.
	    {"[{\"layers\":[1]},{\"layers\":[{\"layers\":[2]}],\"layers\":[3]},{\"layers\":[4]}]",
	        "0:[{\"layers\":[1]}->1,{\"layers\":[{\"layers\":[2]}],\"layers\":[3]},"
	        "{\"layers\":[4]}->2] 1:[1] 2:[4]"},
	    // Empty, no array, deeper than the element's own level, or in an element that is no
	    // object: nothing to note.
	    {"[{\"layers\":[]}]", "0:[{\"layers\":[]}]"},
	    {"[{\"layers\":1},{\"layers\":{\"layers\":[1]}}]",
	        "0:[{\"layers\":1},{\"layers\":{\"layers\":[1]}}]"},
	    {"[{\"a\":{\"layers\":[1]}},[\"layers\",[1]]]",
	        "0:[{\"a\":{\"layers\":[1]}},[\"layers\",[1]]]"},
	    {"[{\"layer\":[1],\"layerss\":[2]}]", "0:[{\"layer\":[1],\"layerss\":[2]}]"},
	    // Refused text leaves nothing noted.
	    {"[{\"layers\":[{\"layers\":[1,]}]}]", "refused"},
	    {"[{\"layers\":[1]},]", "refused"},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(JsonskipperTestNotes(c.text, "layers"), c.notes) << c.text;
		// Noting changes nothing the walk takes or refuses.
		EXPECT_EQ(
		    JsonskipperTestNotes(c.text, nullptr) == "refused", std::string(c.notes) == "refused")
		    << c.text;
	}
}

// Copied without blanks, a text keeps every byte of its strings and every token outside them.
namespace {

// The copy, made into a buffer of exactly the text's size so that the sanitizers see any write
// past it.
std::string JsonskipperTestCompact(const std::string& text)
{
	auto out = std::make_unique<char[]>(text.size() + 1);
	const size_t length = JsonCopyWithoutBlanks(text.data(), text.data() + text.size(), out.get());
	EXPECT_LE(length, text.size());
	return std::string(out.get(), length);
}

// The value RapidJSON reads from the text, written back compactly; "refused" when it refuses
// the text.
std::string JsonskipperTestValue(const std::string& text)
{
	// On the program's own stack: RapidJSON's default one moves a null pointer on its first push.
	JsonStackDocument document;
	document.Parse(text.data(), text.size());
	if (document.HasParseError())
		return "refused";
	rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonStackAllocator> buffer;
	rapidjson::Writer<decltype(buffer), rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator>
	    writer(buffer);
	document.Accept(writer);
	return std::string(buffer.GetString(), buffer.GetSize());
}

// A random value of every kind, blanks of every kind between its tokens and inside its strings.
std::string JsonskipperTestRandomValue(std::mt19937& random, int32_t depth)
{
	const auto blanks = [&random] {
		static const char kBlanks[] = {' ', '\t', '\n', '\r'};
		std::string run;
		for (uint32_t i = random() % 4; i > 0; i--)
			run += kBlanks[random() % 4];
		return run;
	};
	const auto text = [&random] {
		static const char* const kPieces[]
		    = {"a", " ", "  ", "\\\"", "\\\\", "\\n", "\\t", "\\u0020", "]", "{", ",", ":", "\xc3\xa9"};
		std::string string = "\"";
		for (uint32_t i = random() % 6; i > 0; i--)
			string += kPieces[random() % 13];
		return string + "\"";
	};
	const uint32_t kind = depth > 3 ? random() % 4 : random() % 6;
	switch (kind) {
	case 0:
		return text();
	case 1:
		return std::to_string(int32_t(random() % 2000) - 1000) + (random() % 2 ? ".5e-1" : "");
	case 2:
		return random() % 2 ? "true" : "null";
	case 3:
		return "[" + blanks() + "]";
	case 4: {
		std::string array = "[";
		for (uint32_t i = 1 + random() % 4; i > 0; i--)
			array += blanks() + JsonskipperTestRandomValue(random, depth + 1) + blanks()
			    + (i > 1 ? "," : "");
		return array + "]";
	}
	default: {
		std::string object = "{";
		for (uint32_t i = 1 + random() % 4; i > 0; i--)
			object += blanks() + text() + blanks() + ":" + blanks()
			    + JsonskipperTestRandomValue(random, depth + 1) + blanks() + (i > 1 ? "," : "");
		return object + "}";
	}
	}
}

} // namespace

TEST(JsonCopyWithoutBlanksTest, KeepsStringsAndDropsOnlyTheBlanksBetweenTokens)
{
	const std::vector<std::pair<std::string, std::string>> cases = {
	    {"", ""},
	    {" \t\r\n", ""},
	    {" { \"a b\" : [ 1 ,\t2 ]\r\n} ", "{\"a b\":[1,2]}"},
	    // An escaped quote does not end the string; an escaped backslash before a quote does.
	    {"\"x\\\" y\"  ,  \"\\\\\"  z", "\"x\\\" y\",\"\\\\\"z"},
	    {"[ \"\\u0020 \" , \"  \" ]", "[\"\\u0020 \",\"  \"]"},
	    {"{\n  \"s\": \"a\\\\\\\" b\",\n  \"t\": \" \"\n}", "{\"s\":\"a\\\\\\\" b\",\"t\":\" \"}"},
	    // Text the parser refuses is copied, not mended: an open string keeps what follows.
	    {"[ \"open  , 1 ]", "[\"open  , 1 ]"},
	    {"\"ends \\", "\"ends \\"},
	    {"[1 \x01 2]", "[1\x01" "2]"},
	};
	for (const auto& [text, expected] : cases)
		EXPECT_EQ(JsonskipperTestCompact(text), expected) << text;
}

TEST(JsonCopyWithoutBlanksTest, TheCopyParsesToTheSameValues)
{
	const uint32_t seed = std::random_device {}();
	std::printf("JsonCopyWithoutBlanks seed %" PRIu32 "\n", seed);
	std::mt19937 random(seed);
	for (int32_t round = 0; round < 3000; round++) {
		const std::string text = JsonskipperTestRandomValue(random, 0);
		const std::string compact = JsonskipperTestCompact(text);
		const std::string value = JsonskipperTestValue(text);
		ASSERT_NE(value, "refused") << "seed " << seed << ": " << text;
		EXPECT_EQ(JsonskipperTestValue(compact), value) << "seed " << seed << ": " << text;
		EXPECT_EQ(compact.find_first_of("\t\n\r"), std::string::npos) << text;
		if (testing::Test::HasFailure())
			break;
	}
}
