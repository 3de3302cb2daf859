#include "vd_base/foundation/vd_encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"

namespace {

std::u16string Wide(const char16_t* text)
{
	return text == nullptr ? std::u16string() : std::u16string(text);
}

// Reference encoder for the property tests.
std::string EncodeUtf8(char32_t c)
{
	std::string out;
	if (c < 0x80) {
		out += static_cast<char>(c);
	} else if (c < 0x800) {
		out += static_cast<char>(0xC0 | (c >> 6));
		out += static_cast<char>(0x80 | (c & 0x3F));
	} else if (c < 0x10000) {
		out += static_cast<char>(0xE0 | (c >> 12));
		out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (c & 0x3F));
	} else {
		out += static_cast<char>(0xF0 | (c >> 18));
		out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
		out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
		out += static_cast<char>(0x80 | (c & 0x3F));
	}
	return out;
}

TEST(IsLegalUtf8, WellFormedTable)
{
	struct Case {
		std::string bytes;
		bool legal;
	};
	const Case cases[] = {
	    {"A", true},
	    {std::string(1, '\0'), true},
	    {"\x7F", true},
	    {"\x80", false}, // stray continuation byte
	    {"\xBF", false},
	    {"\xC0\x80", false}, // overlong
	    {"\xC1\xBF", false}, // overlong
	    {"\xC2\x80", true},
	    {"\xC3\xA9", true},
	    {"\xC3\x41", false}, // bad continuation
	    {"\xC3\xC3", false},
	    {"\xDF\xBF", true},
	    {"\xE0\x9F\xBF", false}, // overlong
	    {"\xE0\xA0\x80", true},
	    {"\xED\x9F\xBF", true}, // U+D7FF
	    {"\xED\xA0\x80", false}, // U+D800
	    {"\xED\xBF\xBF", false}, // U+DFFF
	    {"\xEE\x80\x80", true},
	    {"\xEF\xBF\xBF", true},
	    {"\xF0\x8F\xBF\xBF", false}, // overlong
	    {"\xF0\x90\x80\x80", true},
	    {"\xF4\x8F\xBF\xBF", true}, // U+10FFFF
	    {"\xF4\x90\x80\x80", false}, // above U+10FFFF
	    {"\xF5\x80\x80\x80", false},
	    {"\xF8\x88\x80\x80\x80", false}, // five-byte form
	    {"\xFC\x84\x80\x80\x80\x80", false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(IsLegalUtf8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal)
		    << testing::PrintToString(c.bytes);
	}
}

TEST(IsLegalUtf8, LengthMustMatchLeadByte)
{
	EXPECT_FALSE(IsLegalUtf8("\xC3", 1));
	EXPECT_FALSE(IsLegalUtf8("A\x80", 2));
	EXPECT_FALSE(IsLegalUtf8("\xE2\x82", 2));
	EXPECT_FALSE(IsLegalUtf8("A", 0));
	EXPECT_FALSE(IsLegalUtf8(nullptr, 1));
}

struct ToUtf16Case {
	const char* name;
	std::string input;
	std::size_t room;
	VD_ConversionResult result;
	std::size_t consumed;
	std::u16string output;
};

TEST(ConvertUtf8ToUtf16, ResultsAndCursors)
{
	const ToUtf16Case cases[] = {
	    {"empty", "", 8, kConversionOK, 0, u""},
	    {"ascii", "Abc", 8, kConversionOK, 3, u"Abc"},
	    {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", 8, kConversionOK, 5, u"\u00E9\u20AC"},
	    {"surrogate pair", "\xF0\x9F\x98\x80", 8, kConversionOK, 4, u"\U0001F600"},
	    {"cut short", "a\xE2\x82", 8, kSourceExhausted, 1, u"a"},
	    {"five-byte lead cut short", "a\xF8\x88", 8, kSourceExhausted, 1, u"a"},
	    {"five-byte form", "a\xF8\x88\x80\x80\x80", 8, kSourceIllegal, 1, u"a"},
	    {"stray continuation", "a\x80z", 8, kSourceIllegal, 1, u"a"},
	    {"overlong", "ab\xC0\xAF", 8, kSourceIllegal, 2, u"ab"},
	    {"encoded surrogate", "\xED\xA0\x80", 8, kSourceIllegal, 0, u""},
	    {"above U+10FFFF", "\xF4\x90\x80\x80", 8, kSourceIllegal, 0, u""},
	    {"no room", "abc", 2, kTargetExhausted, 2, u"ab"},
	    {"pair does not fit", "a\xF0\x9F\x98\x80", 2, kTargetExhausted, 1, u"a"},
	    {"pair just fits", "a\xF0\x9F\x98\x80", 3, kConversionOK, 5, u"a\U0001F600"},
	    {"no room at all", "a", 0, kTargetExhausted, 0, u""},
	};
	for (const ToUtf16Case& c : cases) {
		std::vector<char16_t> out(c.room + 1, u'#');
		const char* source = c.input.data();
		char16_t* target = out.data();
		EXPECT_EQ(ConvertUtf8ToUtf16(
		              &source, c.input.data() + c.input.size(), &target, out.data() + c.room),
		    c.result)
		    << c.name;
		EXPECT_EQ(static_cast<std::size_t>(source - c.input.data()), c.consumed) << c.name;
		EXPECT_EQ(std::u16string(out.data(), target), c.output) << c.name;
		EXPECT_EQ(out[c.room], u'#') << c.name << ": wrote past the end";
	}
}

TEST(ConvertUtf8ToUtf16, ResumesAfterTargetExhausted)
{
	const std::string input = "x\xC3\xA9\xF0\x9F\x98\x80yz";
	const char* source = input.data();
	const char* end = input.data() + input.size();
	std::u16string all;
	VD_ConversionResult result;
	do {
		char16_t chunk[2];
		char16_t* target = chunk;
		result = ConvertUtf8ToUtf16(&source, end, &target, chunk + 2);
		all.append(chunk, target);
	} while (result == kTargetExhausted);
	EXPECT_EQ(result, kConversionOK);
	EXPECT_EQ(all, u"x\u00E9\U0001F600yz");
}

TEST(ConvertUtf8ToUtf32, CodePointsAndErrors)
{
	const std::string input = "A\xC3\xA9\xF0\x9F\x98\x80";
	char32_t out[4] = {};
	const char* source = input.data();
	char32_t* target = out;
	EXPECT_EQ(
	    ConvertUtf8ToUtf32(&source, input.data() + input.size(), &target, out + 4), kConversionOK);
	ASSERT_EQ(target - out, 3);
	EXPECT_EQ(out[0], U'A');
	EXPECT_EQ(out[1], U'\u00E9');
	EXPECT_EQ(out[2], U'\U0001F600');

	// One unit per character, even outside the BMP.
	source = input.data();
	target = out;
	EXPECT_EQ(ConvertUtf8ToUtf32(&source, input.data() + input.size(), &target, out + 2),
	    kTargetExhausted);
	EXPECT_EQ(target - out, 2);
	EXPECT_EQ(source - input.data(), 3);

	const std::string bad = "ok\xED\xB0\x80";
	source = bad.data();
	target = out;
	EXPECT_EQ(
	    ConvertUtf8ToUtf32(&source, bad.data() + bad.size(), &target, out + 4), kSourceIllegal);
	EXPECT_EQ(target - out, 2);
	EXPECT_EQ(source - bad.data(), 2);
}

struct ToUtf8Case {
	const char* name;
	std::u16string input;
	std::size_t room;
	VD_ConversionResult result;
	std::size_t consumed;
	std::string output;
};

TEST(ConvertUtf16ToUtf8, ResultsAndCursors)
{
	const ToUtf8Case cases[] = {
	    {"empty", u"", 8, kConversionOK, 0, ""},
	    {"one byte edge", u"\u007F", 8, kConversionOK, 1, "\x7F"},
	    {"two byte edges", u"\u0080\u07FF", 8, kConversionOK, 2, "\xC2\x80\xDF\xBF"},
	    {"three byte edges", u"\u0800\uFFFF", 8, kConversionOK, 2, "\xE0\xA0\x80\xEF\xBF\xBF"},
	    {"pair", u"\U0010FFFF", 8, kConversionOK, 2, "\xF4\x8F\xBF\xBF"},
	    {"lone high at end", u"ab\xD83D", 8, kSourceExhausted, 2, "ab"},
	    {"high then letter", u"a\xD83Dz", 8, kSourceIllegal, 1, "a"},
	    {"high then high", u"\xD83D\xD83D\xDE00", 8, kSourceIllegal, 0, ""},
	    {"lone low", u"a\xDE00z", 8, kSourceIllegal, 1, "a"},
	    {"no room for two bytes", u"a\u00E9", 2, kTargetExhausted, 1, "a"},
	    {"no room for four bytes", u"\U0001F600", 3, kTargetExhausted, 0, ""},
	};
	for (const ToUtf8Case& c : cases) {
		std::vector<char> out(c.room + 1, '#');
		const char16_t* source = c.input.data();
		char* target = out.data();
		EXPECT_EQ(ConvertUtf16ToUtf8(
		              &source, c.input.data() + c.input.size(), &target, out.data() + c.room),
		    c.result)
		    << c.name;
		EXPECT_EQ(static_cast<std::size_t>(source - c.input.data()), c.consumed) << c.name;
		EXPECT_EQ(std::string(out.data(), target), c.output) << c.name;
		EXPECT_EQ(out[c.room], '#') << c.name << ": wrote past the end";
	}
}

// Every scalar value goes UTF-16 -> UTF-8 -> UTF-16 and UTF-8 -> UTF-32 unchanged, with the
// UTF-8 form of the reference encoder.
TEST(Utf8Conversions, EveryScalarValueRoundTrips)
{
	for (char32_t c = 1; c <= 0x10FFFF; c++) {
		if (c >= 0xD800 && c <= 0xDFFF)
			continue;
		std::u16string wide;
		if (c < 0x10000) {
			wide = std::u16string(1, static_cast<char16_t>(c));
		} else {
			wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
			wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
		}
		const std::string expected = EncodeUtf8(c);

		char utf8[4];
		const char16_t* wideSource = wide.data();
		char* utf8Target = utf8;
		ASSERT_EQ(ConvertUtf16ToUtf8(&wideSource, wide.data() + wide.size(), &utf8Target, utf8 + 4),
		    kConversionOK);
		ASSERT_EQ(std::string(utf8, utf8Target), expected) << std::hex << uint32_t(c);

		char16_t back[2];
		const char* utf8Source = expected.data();
		char16_t* backTarget = back;
		ASSERT_EQ(ConvertUtf8ToUtf16(
		              &utf8Source, expected.data() + expected.size(), &backTarget, back + 2),
		    kConversionOK);
		ASSERT_EQ(std::u16string(back, backTarget), wide) << std::hex << uint32_t(c);

		char32_t point = 0;
		char32_t* pointTarget = &point;
		utf8Source = expected.data();
		ASSERT_EQ(ConvertUtf8ToUtf32(
		              &utf8Source, expected.data() + expected.size(), &pointTarget, &point + 1),
		    kConversionOK);
		ASSERT_EQ(point, c);
	}
}

TEST(Utf8ToWide, ConvertsAndRejects)
{
	EXPECT_EQ(Wide(Utf8ToWide(nullptr)), u"");
	EXPECT_EQ(Wide(Utf8ToWide("")), u"");
	EXPECT_EQ(Wide(Utf8ToWide("Caf\xC3\xA9 \xF0\x9F\x98\x80")), u"Caf\u00E9 \U0001F600");
	EXPECT_EQ(Wide(Utf8ToWide("\xC0")), u"");
	EXPECT_EQ(Wide(Utf8ToWide("abc\x80xyz")), u"");
	// A character cut short at the end of the text stops the conversion without failing it.
	EXPECT_EQ(Wide(Utf8ToWide("abc\xE2\x82")), u"abc");
}

TEST(Utf8ToWide, CutsLongTextAtACharacterBoundary)
{
	const std::string ascii(3000, 'q');
	EXPECT_EQ(Wide(Utf8ToWide(ascii.c_str())), std::u16string(2046, u'q'));

	// The euro sign at byte 2045 would need byte 2047, beyond the 2047-byte input limit.
	std::string cut(2045, 'a');
	cut += "\xE2\x82\xAC";
	cut += std::string(100, 'b');
	EXPECT_EQ(Wide(Utf8ToWide(cut.c_str())), std::u16string(2045, u'a'));

	// Two-byte characters: 2047 input bytes hold 1023 whole characters.
	std::string accents;
	for (int i = 0; i < 1500; i++)
		accents += "\xC3\xA9";
	EXPECT_EQ(Wide(Utf8ToWide(accents.c_str())), std::u16string(1023, u'\u00E9'));
}

TEST(Utf8ToWide, RingOfFourBuffers)
{
	const char16_t* first = Utf8ToWide("one");
	const char16_t* second = Utf8ToWide("two");
	const char16_t* third = Utf8ToWide("three");
	const char16_t* fourth = Utf8ToWide("four");
	const std::set<const char16_t*> distinct = {first, second, third, fourth};
	EXPECT_EQ(distinct.size(), 4u);
	EXPECT_EQ(Wide(first), u"one");
	EXPECT_EQ(Wide(fourth), u"four");
	const char16_t* fifth = Utf8ToWide("five");
	EXPECT_EQ(fifth, first);
	EXPECT_EQ(Wide(first), u"five");
	EXPECT_EQ(Wide(second), u"two");
}

// Four threads converting at the same moment each get a buffer of their own.
TEST(Utf8ToWide, SimultaneousCallsTakeDistinctBuffers)
{
	constexpr int kThreads = 4;
	for (int round = 0; round < 20; round++) {
		std::latch start(kThreads);
		const char16_t* results[kThreads] = {};
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; t++) {
			threads.emplace_back([&start, &results, t] {
				start.arrive_and_wait();
				results[t] = Utf8ToWide("x");
			});
		}
		for (std::thread& thread : threads)
			thread.join();
		const std::set<const char16_t*> distinct(results, results + kThreads);
		ASSERT_EQ(distinct.size(), static_cast<std::size_t>(kThreads)) << "round " << round;
	}
}

TEST(WideToUtf8, ConvertsAndRejects)
{
	EXPECT_STREQ(WideToUtf8(nullptr), "");
	EXPECT_STREQ(WideToUtf8(u""), "");
	EXPECT_STREQ(WideToUtf8(u"Caf\u00E9 \U0001F600"), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
	EXPECT_STREQ(WideToUtf8(u"abc\xD800"), "abc");
	EXPECT_STREQ(WideToUtf8(u"abc\xDC00xyz"), "");
	EXPECT_STREQ(WideToUtf8(u"abc\xD800xyz"), "");
}

TEST(WideToUtf8, CutsLongTextAndRotates)
{
	const std::u16string ascii(3000, u'q');
	EXPECT_EQ(std::string(WideToUtf8(ascii.c_str())), std::string(2046, 'q'));
	// 2047 units of a two-byte character, but only 2046 bytes of room.
	const std::u16string accents(3000, u'\u00E9');
	std::string expected;
	for (int i = 0; i < 1023; i++)
		expected += "\xC3\xA9";
	EXPECT_EQ(std::string(WideToUtf8(accents.c_str())), expected);

	const char* first = WideToUtf8(u"one");
	for (int i = 0; i < 3; i++)
		EXPECT_NE(WideToUtf8(u"other"), first);
	EXPECT_EQ(WideToUtf8(u"five"), first);
	EXPECT_STREQ(first, "five");
}

TEST(Utf8ToWideCopy, WholeTextOrEmpty)
{
	struct Case {
		const char* input;
		std::u16string expected;
	};
	const Case cases[] = {
	    {nullptr, u""},
	    {"", u""},
	    {"\xC0", u""},
	    {"abc\xE2\x82", u""}, // cut short: rejected here, unlike the ring converter
	    {"a\xED\xA0\x80", u""},
	    {"Caf\xC3\xA9 \xF0\x9F\x98\x80", u"Caf\u00E9 \U0001F600"},
	};
	for (const Case& c : cases) {
		const std::unique_ptr<char16_t[]> copy(Utf8ToWideCopy(c.input));
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(std::u16string(copy.get()), c.expected);
	}

	std::string longText;
	std::u16string longExpected;
	for (int i = 0; i < 3000; i++) {
		longText += "x\xE2\x82\xAC";
		longExpected += u"x\u20AC";
	}
	const std::unique_ptr<char16_t[]> copy(Utf8ToWideCopy(longText.c_str()));
	EXPECT_EQ(std::u16string(copy.get()), longExpected);
}

TEST(WideToUtf8Copy, WholeTextOrEmpty)
{
	struct Case {
		const char16_t* input;
		std::string expected;
	};
	const Case cases[] = {
	    {nullptr, ""},
	    {u"", ""},
	    {u"ab\xD800", ""},
	    {u"\xDC00", ""},
	    {u"Caf\u00E9 \U0001F600", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
	};
	for (const Case& c : cases) {
		const std::unique_ptr<char[]> copy(WideToUtf8Copy(c.input));
		ASSERT_NE(copy, nullptr);
		EXPECT_EQ(std::string(copy.get()), c.expected);
	}

	const std::u16string longText(5000, u'\u20AC');
	const std::unique_ptr<char[]> copy(WideToUtf8Copy(longText.c_str()));
	EXPECT_EQ(std::strlen(copy.get()), 15000u);
}

struct FreeDeleter {
	void operator()(char16_t* p) const { std::free(p); }
};
using MallocText = std::unique_ptr<char16_t, FreeDeleter>;

TEST(NormalizeDecomposed, DecomposesOrFails)
{
	EXPECT_EQ(NormalizeDecomposed(nullptr), nullptr);
	EXPECT_EQ(MallocText(NormalizeDecomposed(u"a\xD800")), nullptr);

	const MallocText empty(NormalizeDecomposed(u""));
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(Wide(empty.get()), u"");

	const MallocText cafe(NormalizeDecomposed(u"Caf\u00E9"));
	ASSERT_NE(cafe, nullptr);
	EXPECT_EQ(Wide(cafe.get()), u"Cafe\u0301");

	// Outside the BMP: U+1D15E (musical half note) decomposes into two supplementary characters.
	const MallocText note(NormalizeDecomposed(u"\U0001D15E!"));
	ASSERT_NE(note, nullptr);
	EXPECT_EQ(Wide(note.get()), u"\U0001D157\U0001D165!");
}

// Splits "<seconds>_<counter>"; false when the text has another form.
bool ParseUniqueId(const VD_String& id, uint64_t& seconds, int64_t& counter)
{
	const char* text = id.Buffer();
	char* end = nullptr;
	if (text[0] < '0' || text[0] > '9')
		return false;
	seconds = std::strtoull(text, &end, 10);
	if (*end != '_' || end[1] < '0' || end[1] > '9')
		return false;
	counter = std::strtoll(end + 1, &end, 10);
	return *end == 0;
}

TEST(NewUniqueId, TimeAndRisingCounter)
{
	const auto before = static_cast<uint64_t>(std::time(nullptr));
	const VD_String first = NewUniqueId();
	const VD_String second = NewUniqueId();
	const auto after = static_cast<uint64_t>(std::time(nullptr));

	uint64_t seconds1 = 0, seconds2 = 0;
	int64_t counter1 = 0, counter2 = 0;
	ASSERT_TRUE(ParseUniqueId(first, seconds1, counter1)) << first.Buffer();
	ASSERT_TRUE(ParseUniqueId(second, seconds2, counter2)) << second.Buffer();
	EXPECT_GE(seconds1, before);
	EXPECT_LE(seconds2, after);
	EXPECT_EQ(counter2, counter1 + 1);
}

TEST(NewUniqueId, DistinctAcrossThreads)
{
	constexpr int kThreads = 4;
	constexpr int kPerThread = 500;
	std::vector<std::vector<std::string>> made(kThreads);
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&made, t] {
			for (int i = 0; i < kPerThread; i++)
				made[t].emplace_back(NewUniqueId().Buffer());
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	std::set<std::string> counters;
	for (const auto& list : made) {
		for (const std::string& id : list)
			counters.insert(id.substr(id.find('_')));
	}
	EXPECT_EQ(counters.size(), static_cast<std::size_t>(kThreads * kPerThread));
}

class OpenFileUtf8Test : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vd_encoding_test_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
	}

	void TearDown() override
	{
		for (const std::string& name : fMade)
			unlink((fFolder + "/" + name).c_str());
		rmdir((fFolder + "/folder").c_str());
		rmdir(fFolder.c_str());
	}

	std::string Path(const std::string& name)
	{
		fMade.push_back(name);
		return fFolder + "/" + name;
	}

	std::string fFolder;
	std::vector<std::string> fMade;
};

TEST_F(OpenFileUtf8Test, WritesAndReadsByUtf8Name)
{
	const std::string path = Path("donn\xC3\xA9"
	                              "es \xF0\x9F\x98\x80.txt");
	FILE* out = OpenFileUtf8(path.c_str(), "wb");
	ASSERT_NE(out, nullptr);
	EXPECT_GE(std::fputs("hello", out), 0);
	std::fclose(out);

	FILE* in = OpenFileUtf8(path.c_str(), "rb");
	ASSERT_NE(in, nullptr);
	char buffer[16] = {};
	EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 5u);
	std::fclose(in);
	EXPECT_STREQ(buffer, "hello");
}

TEST_F(OpenFileUtf8Test, RefusesMissingMalformedAndFolders)
{
	EXPECT_EQ(OpenFileUtf8(nullptr, "rb"), nullptr);
	EXPECT_EQ(OpenFileUtf8(Path("a.txt").c_str(), nullptr), nullptr);
	EXPECT_EQ(OpenFileUtf8("", "rb"), nullptr);
	EXPECT_EQ(OpenFileUtf8(Path("missing.txt").c_str(), "rb"), nullptr);

	// A name that is not UTF-8 is refused before anything is created.
	const std::string bad = Path("bad\xC0name.txt");
	EXPECT_EQ(OpenFileUtf8(bad.c_str(), "w"), nullptr);
	struct stat info;
	EXPECT_NE(stat(bad.c_str(), &info), 0);

	const std::string folder = fFolder + "/folder";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	EXPECT_EQ(OpenFileUtf8(folder.c_str(), "rb"), nullptr);
	EXPECT_EQ(OpenFileUtf8(folder.c_str(), "r"), nullptr);
}

// Reading takes regular files only, refused without blocking (a FIFO without a writer would
// hold the caller for ever), each with a reason that says what it is.
TEST_F(OpenFileUtf8Test, ReadingRefusesWhatIsNoRegularFileWithItsReason)
{
	const std::string fifo = Path("pipe.kovoproj");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::string folder = Path("folder");
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	struct Case {
		std::string path;
		const char* reason;
	};
	const Case cases[] = {
	    {fifo, "it is not a regular file"},
	    {"/dev/zero", "it is not a regular file"},
	    {folder, "it is a folder"},
	};
	for (const Case& c : cases) {
		for (const char* mode : {"r", "rb"}) {
			errno = 0;
			EXPECT_EQ(OpenFileUtf8(c.path.c_str(), mode), nullptr) << c.path << " " << mode;
			EXPECT_STREQ(FileOpenFailureReason(c.path.c_str(), errno).Buffer(), c.reason) << c.path;
		}
		errno = 0;
		EXPECT_EQ(OpenRegularFileForReading(c.path.c_str()), nullptr) << c.path;
	}
	// A regular file still reads, and a missing one says so in the system's words.
	FILE* written = OpenFileUtf8(Path("a.txt").c_str(), "w");
	ASSERT_NE(written, nullptr);
	ASSERT_EQ(std::fclose(written), 0);
	FILE* read = OpenFileUtf8(Path("a.txt").c_str(), "r");
	ASSERT_NE(read, nullptr);
	std::fclose(read);
	errno = 0;
	EXPECT_EQ(OpenFileUtf8(Path("gone.txt").c_str(), "rb"), nullptr);
	EXPECT_STREQ(
	    FileOpenFailureReason(Path("gone.txt").c_str(), errno).Buffer(), std::strerror(ENOENT));
}

} // namespace
