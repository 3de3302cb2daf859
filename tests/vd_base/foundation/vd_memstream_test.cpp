#include "vd_base/foundation/vd_memstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A stream reading the text, which must outlive it.
class MemReader {
public:
	explicit MemReader(const std::string& text)
	    : fText(text)
	{
		EXPECT_EQ(fStream.OpenForReading(fText.data(), static_cast<int32_t>(fText.size())), 0);
	}
	VD_MemStream* operator->() { return &fStream; }
	VD_MemStream& operator*() { return fStream; }

private:
	std::string fText;
	VD_MemStream fStream;
};

std::string Contents(VD_MemStream& stream)
{
	return std::string(stream.Data(), static_cast<size_t>(stream.Size()));
}

} // namespace

TEST(VD_MemStream, Identity)
{
	VD_MemStream stream;
	EXPECT_STREQ(stream.ClassName(), "VD_MemStream");
	EXPECT_TRUE(stream.IsKindOf("VD_MemStream"));
	EXPECT_TRUE(stream.IsKindOf("VD_IoStream"));
	EXPECT_TRUE(stream.IsKindOf("VD_Object"));
	EXPECT_FALSE(stream.IsKindOf("VD_FileStream"));
	EXPECT_FALSE(stream.IsKindOf(nullptr));
	EXPECT_FALSE(stream.IsFileStream());
}

TEST(VD_MemStream, ClosedStreamReadsAndWritesNothing)
{
	VD_MemStream stream;
	EXPECT_FALSE(stream.IsOpen());
	char c;
	int32_t value;
	char buffer[8];
	EXPECT_FALSE(stream.ReadChar(c));
	EXPECT_FALSE(stream.ReadLong(value));
	EXPECT_FALSE(stream.ReadLine(sizeof(buffer), buffer));
	EXPECT_EQ(stream.WriteBytes("abc", 3), 0);
	EXPECT_EQ(stream.Size(), 0);
	EXPECT_EQ(stream.Tell(), 0);
}

TEST(VD_MemStream, GrowsByDoublingKeepingTwoBytesFree)
{
	VD_MemStream stream;
	EXPECT_EQ(stream.OpenForWriting(0), 0);
	EXPECT_EQ(stream.Capacity(), 2048);
	for (int i = 0; i < 2046; i++)
		ASSERT_EQ(stream.WriteBytes("x", 1), 1);
	EXPECT_EQ(stream.Capacity(), 2048);
	EXPECT_EQ(stream.WriteBytes("y", 1), 1);
	EXPECT_EQ(stream.Capacity(), 4096);
	EXPECT_EQ(stream.Size(), 2047);
	EXPECT_EQ(Contents(stream), std::string(2046, 'x') + "y");

	// One large write doubles as often as needed.
	const std::string big(20000, 'z');
	EXPECT_EQ(stream.WriteBytes(big.data(), static_cast<int32_t>(big.size())), 20000);
	EXPECT_EQ(stream.Capacity(), 32768);
	EXPECT_EQ(stream.Size(), 22047);
}

TEST(VD_MemStream, WritesOverwriteAfterSeek)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(16);
	stream.WriteText("abcdef");
	stream.Seek(2);
	stream.WriteText("XY");
	EXPECT_EQ(stream.Tell(), 4);
	EXPECT_EQ(stream.Size(), 6);
	EXPECT_EQ(Contents(stream), "abXYef");
}

TEST(VD_MemStream, OpenForReadingRefusesNoData)
{
	VD_MemStream stream;
	EXPECT_EQ(stream.OpenForReading(nullptr, 4), -3);
	EXPECT_EQ(stream.OpenForReading("abc", 0), -3);
	EXPECT_EQ(stream.OpenForReading("abc", -1), -3);
	char c;
	EXPECT_FALSE(stream.ReadChar(c));
	EXPECT_TRUE(stream.IsReadMode());
}

TEST(VD_MemStream, ReadModeLendsTheDataAndIgnoresWrites)
{
	const char text[] = "hello";
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text, 5), 0);
	EXPECT_EQ(stream.Data(), text);
	EXPECT_EQ(stream.WriteBytes("xx", 2), 0);
	stream.WriteText("more");
	EXPECT_EQ(stream.Size(), 5);
	EXPECT_STREQ(text, "hello");
	// Closing leaves the caller's block alone (a sanitizer run catches a free).
	EXPECT_TRUE(stream.Close());
	EXPECT_FALSE(stream.IsOpen());
}

TEST(VD_MemStream, SeekPastTheEndLandsOnTheLastByte)
{
	MemReader reader("abc");
	reader->Seek(3);
	EXPECT_EQ(reader->Tell(), 2);
	char c;
	ASSERT_TRUE(reader->ReadChar(c));
	EXPECT_EQ(c, 'c');
	EXPECT_TRUE(reader->AtEnd());
	EXPECT_FALSE(reader->ReadChar(c));
	reader->Seek(100);
	EXPECT_EQ(reader->Tell(), 2);
	reader->Seek(-5);
	EXPECT_EQ(reader->Tell(), 0);

	VD_MemStream empty;
	(void)empty.OpenForWriting(0);
	empty.Seek(10);
	EXPECT_EQ(empty.Tell(), 0);
}

TEST(VD_MemStream, SaveAndRestorePosition)
{
	MemReader reader("abcdef");
	char c;
	reader->ReadChar(c);
	reader->SavePosition();
	reader->ReadChar(c);
	reader->ReadChar(c);
	reader->RestorePosition();
	ASSERT_TRUE(reader->ReadChar(c));
	EXPECT_EQ(c, 'b');
	reader->Rewind();
	EXPECT_EQ(reader->Tell(), 0);
}

TEST(VD_MemStream, ReadBytesCopiesWhatRemains)
{
	MemReader reader("abcd");
	reader->Seek(2);
	char buffer[10] = {};
	EXPECT_EQ(reader->ReadBytes(buffer, 10), 2);
	EXPECT_STREQ(buffer, "cd");
	EXPECT_EQ(reader->ReadBytes(buffer, 10), 0);
}

TEST(VD_MemStream, SkipLineAndSkipPast)
{
	MemReader reader("one\rtwo\nthree;four");
	ASSERT_TRUE(reader->SkipLine());
	char c;
	reader->ReadChar(c);
	EXPECT_EQ(c, 't');
	ASSERT_TRUE(reader->SkipLine());
	ASSERT_TRUE(reader->SkipPast(';'));
	reader->ReadChar(c);
	EXPECT_EQ(c, 'f');
	EXPECT_FALSE(reader->SkipPast(';'));
	EXPECT_TRUE(reader->AtEnd());
	EXPECT_FALSE(reader->SkipLine());
}

TEST(VD_MemStream, LinesEndedByCarriageReturnAndLineFeed)
{
	MemReader reader("first\r\nsecond");
	char line[32];
	ASSERT_TRUE(reader->ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "first");
	ASSERT_TRUE(reader->ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
	ASSERT_TRUE(reader->ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "second");
	// At the end there is no further line, so a reading loop ends.
	EXPECT_FALSE(reader->ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
}

TEST(VD_MemStream, LineTooLongFails)
{
	MemReader reader("abcdef\n");
	char line[4];
	EXPECT_FALSE(reader->ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "abc");
}

TEST(VD_MemStream, NumberScans)
{
	MemReader reader("  42 -7\n4294967295 1e5 -1.5x .25 abc");
	int32_t value = 0;
	uint32_t unsignedValue = 0;
	float number = 0;
	ASSERT_TRUE(reader->ReadLong(value));
	EXPECT_EQ(value, 42);
	ASSERT_TRUE(reader->ReadLong(value));
	EXPECT_EQ(value, -7);
	ASSERT_TRUE(reader->ReadULong(unsignedValue));
	EXPECT_EQ(unsignedValue, 4294967295u);
	// No exponents: 1e5 reads as 1 and leaves e5.
	ASSERT_TRUE(reader->ReadFloat(number));
	EXPECT_EQ(number, 1.0f);
	char c;
	reader->ReadChar(c);
	EXPECT_EQ(c, 'e');
	ASSERT_TRUE(reader->ReadLong(value));
	EXPECT_EQ(value, 5);
	ASSERT_TRUE(reader->ReadFloat(number));
	EXPECT_EQ(number, -1.5f);
	// Nothing of the set: the scan fails on the x and leaves it unread.
	EXPECT_FALSE(reader->ReadFloat(number));
	reader->ReadChar(c);
	EXPECT_EQ(c, 'x');
	ASSERT_TRUE(reader->ReadFloat(number));
	EXPECT_EQ(number, 0.25f);
	value = 99;
	EXPECT_FALSE(reader->ReadLong(value));
	EXPECT_EQ(value, 99);
	EXPECT_EQ(reader->Tell(), reader->Size() - 3);
}

TEST(VD_MemStream, LoneMinusIsConsumedAndFails)
{
	MemReader reader("- 5");
	int32_t value = 3;
	EXPECT_FALSE(reader->ReadLong(value));
	EXPECT_EQ(value, 3);
	ASSERT_TRUE(reader->ReadLong(value));
	EXPECT_EQ(value, 5);
}

TEST(VD_MemStream, ReadBoolLooksAtFirstCharacters)
{
	struct Case {
		const char* text;
		bool ok;
		bool value;
	};
	const Case cases[] = {
	    {"true", true, true},
	    {"1", true, true},
	    {"1x", true, true},
	    {"10", true, true},
	    {"trueish", true, true},
	    {"false", true, false},
	    {"0", true, false},
	    {"0.5", true, false},
	    {"TRUE", false, false},
	    {"yes", false, false},
	    {"   ", false, false},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		MemReader reader(test.text);
		bool value = !test.value;
		EXPECT_EQ(reader->ReadBool(value), test.ok);
		if (test.ok) {
			EXPECT_EQ(value, test.value);
		}
	}
}

TEST(VD_MemStream, ReadWordCutsToTheBuffer)
{
	MemReader reader("  longword next");
	char word[5];
	ASSERT_TRUE(reader->ReadWord(sizeof(word), word));
	EXPECT_STREQ(word, "long");
	VD_String rest;
	ASSERT_TRUE(reader->ReadWordString(rest));
	EXPECT_STREQ(rest.Buffer(), "next");
	EXPECT_FALSE(reader->ReadWordString(rest));
	EXPECT_EQ(reader->ReadWordBuffer(), nullptr);
}

TEST(VD_MemStream, QuotedStringLimits)
{
	MemReader reader("\"abcd\" \"abcde\"");
	char buffer[6];
	// A buffer of six holds at most four bytes.
	ASSERT_TRUE(reader->ReadQuotedString(sizeof(buffer), buffer));
	EXPECT_STREQ(buffer, "abcd");
	EXPECT_FALSE(reader->ReadQuotedString(sizeof(buffer), buffer));
	EXPECT_STREQ(buffer, "abcde");
}

TEST(VD_MemStream, QuotedStringFailures)
{
	struct Case {
		const char* text;
		int32_t tellAfter;
	};
	const Case cases[] = {
	    {"", 0},
	    {"   ", 3},
	    {" x\"a\"", 2},
	    {"\"unterminated", 13},
	    {"\"ends in escape\\", 16},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		const std::string text(test.text);
		VD_MemStream stream;
		if (text.empty()) {
			char buffer[8];
			EXPECT_FALSE(stream.ReadQuotedString(sizeof(buffer), buffer));
			continue;
		}
		ASSERT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
		char buffer[32];
		EXPECT_FALSE(stream.ReadQuotedString(sizeof(buffer), buffer));
		EXPECT_EQ(stream.Tell(), test.tellAfter);
	}
}

TEST(VD_MemStream, DuplicateCopiesTheData)
{
	VD_MemStream empty;
	(void)empty.OpenForWriting(0);
	std::unique_ptr<VD_MemStream> none(empty.Duplicate());
	EXPECT_FALSE(none->IsOpen());

	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.WriteText("some data");
	std::unique_ptr<VD_MemStream> copy(stream.Duplicate());
	ASSERT_TRUE(copy->IsOpen());
	EXPECT_NE(copy->Data(), stream.Data());
	EXPECT_EQ(Contents(*copy), "some data");
	EXPECT_EQ(copy->Tell(), 9);
	EXPECT_FALSE(copy->IsReadMode());

	MemReader reader("lent");
	std::unique_ptr<VD_MemStream> fromReader(reader->Duplicate());
	EXPECT_EQ(Contents(*fromReader), "lent");
}

TEST(VD_MemStream, ReopeningResetsTheStream)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(0);
	stream.IncreaseIndent();
	stream.WriteText("abc");
	(void)stream.OpenForWriting(8);
	EXPECT_EQ(stream.Size(), 0);
	EXPECT_EQ(stream.IndentLevel(), 0);
	EXPECT_EQ(stream.Capacity(), 8);

	stream.SetErrorIfEmpty("bad");
	const char text[] = "x";
	ASSERT_EQ(stream.OpenForReading(text, 1), 0);
	EXPECT_STREQ(stream.ErrorText(), "");
}

TEST(VD_MemStream, WritingItsOwnBytesWhileGrowing)
{
	VD_MemStream stream;
	(void)stream.OpenForWriting(8);
	stream.WriteText("abcd");
	EXPECT_EQ(stream.WriteBytes(stream.Data(), 4), 4);
	EXPECT_EQ(stream.Capacity(), 16);
	EXPECT_EQ(Contents(stream), "abcdabcd");
}
