#include "vd_base/foundation/vd_iostream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// Records every WriteBytes call; switches to read mode on request.
class RecordingStream : public VD_IoStream {
public:
	int32_t WriteBytes(const void* data, int32_t count) override
	{
		fWrites++;
		fText.append(static_cast<const char*>(data), static_cast<size_t>(count));
		return count;
	}
	void SetReadMode(bool readMode) { _SetOpenMode(readMode); }

	std::string fText;
	int fWrites = 0;
};

std::string FloatText(float value)
{
	RecordingStream stream;
	stream.WriteFloat(value);
	return stream.fText;
}

// A memory stream reading the text, which must outlive it.
class Reader {
public:
	explicit Reader(std::string text)
	    : fText(std::move(text))
	{
		EXPECT_EQ(fStream.OpenForReading(fText.data(), static_cast<int32_t>(fText.size())), 0);
	}
	VD_MemStream* operator->() { return &fStream; }

private:
	std::string fText;
	VD_MemStream fStream;
};

} // namespace

TEST(VD_IoStream, BaseDefaults)
{
	RecordingStream stream;
	EXPECT_STREQ(stream.ClassName(), "VD_IoStream");
	EXPECT_TRUE(stream.IsKindOf("VD_IoStream"));
	EXPECT_TRUE(stream.IsKindOf("VD_Object"));
	EXPECT_FALSE(stream.IsKindOf("VD_MemStream"));
	EXPECT_FALSE(stream.IsKindOf(nullptr));
	EXPECT_FALSE(stream.IsReadMode());
	EXPECT_EQ(stream.Version(), 1);
	EXPECT_TRUE(stream.IsEscaping());
	EXPECT_EQ(stream.IndentLevel(), 0);
	EXPECT_EQ(stream.TokenBufferSize(), 65536);
	EXPECT_STREQ(stream.ErrorText(), "");
	EXPECT_FALSE(stream.IsFileStream());
	EXPECT_FALSE(stream.IsOpen());
	char c;
	EXPECT_FALSE(stream.ReadChar(c));
	VD_String text;
	EXPECT_FALSE(stream.ReadWordString(text));
}

TEST(VD_IoStream, WriteFloatNumberRule)
{
	struct Case {
		float value;
		const char* text;
	};
	const Case cases[] = {
	    {0.5f, "0.5"},
	    {2.0000001f, "2"},
	    {-1.25f, "-1.25"},
	    {0.1f, "0.1"},
	    {123.456f, "123.456001"},
	    {0.0000015f, "0.000002"},
	    {0.0000009f, "0"},
	    {100.0f, "100"},
	    {-100.0f, "-100"},
	    {0.0f, "0"},
	    {-0.0f, "0"},
	    {-0.5f, "-0.5"},
	    {0.49999997f, "0.5"},
	    {std::numeric_limits<float>::quiet_NaN(), "0"},
	    {std::numeric_limits<float>::infinity(), "1000000"},
	    {-std::numeric_limits<float>::infinity(), "1000000"},
	    {3e9f, "3000000000."},
	    {-3e9f, "-3000000000."},
	    {-2147483648.0f, "-2147483648"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		EXPECT_EQ(FloatText(test.value), test.text);
	}
}

TEST(VD_IoStream, TypedWriters)
{
	RecordingStream stream;
	stream.WriteInt(-12);
	stream.WriteSpace();
	stream.WriteUInt(4294967295u);
	stream.WriteTab();
	stream.WriteByte(255);
	stream.WriteChar('|');
	stream.WriteBool(true);
	stream.WriteBool(false);
	stream.WriteNewline();
	stream.WritePoint(VD_Point(3, -4));
	stream.WriteChar('|');
	stream.WriteRect(VD_Rect(1, 2, 30, 40));
	stream.WriteChar('|');
	stream.WriteColor(rgb_color {255, 0, 128, 7});
	stream.WriteChar('|');
	stream.WriteFloatColor(VD_ColorVector(1.0f, 0.5f, 0.25f, 0.0f));
	stream.WriteChar('|');
	stream.WriteVector2(VD_Vector2(1.5f, -2.0f));
	stream.WriteChar('|');
	stream.WriteVector3(VD_Vector3(0.1f, 2.0f, -0.75f));
	stream.WriteText(nullptr);
	EXPECT_EQ(stream.fText,
	    "-12 4294967295\t255|truefalse\n3 -4|1 2 30 40|255 0 128 7|1 0.5 0.25 0|1.5 -2|0.1 2 "
	    "-0.75");
}

TEST(VD_IoStream, IndentationNeverFallsBelowZero)
{
	RecordingStream stream;
	stream.DecreaseIndent();
	EXPECT_EQ(stream.IndentLevel(), 0);
	stream.IncreaseIndent();
	stream.IncreaseIndent();
	stream.WriteIndent();
	stream.DecreaseIndent();
	stream.WriteIndent();
	EXPECT_EQ(stream.fText, "\t\t\t");
}

TEST(VD_IoStream, QuotedStringEscaping)
{
	RecordingStream stream;
	stream.WriteQuotedString("C:\\a \"b\"");
	EXPECT_EQ(stream.fText, "\"C:\\\\a \\\"b\\\"\"");

	// Texts without quotes or backslashes are stored as they are.
	stream.fText.clear();
	stream.WriteQuotedString("plain text / 100%");
	EXPECT_EQ(stream.fText, "\"plain text / 100%\"");

	stream.fText.clear();
	stream.SetEscaping(false);
	stream.WriteQuotedString("C:\\a \"b\"");
	EXPECT_EQ(stream.fText, "\"C:\\a \"b\"\"");

	stream.fText.clear();
	stream.WriteQuotedString(nullptr);
	EXPECT_EQ(stream.fText, "\"\"");
}

TEST(VD_IoStream, QuotedStringsRoundTrip)
{
	// Double quotes may stand in file names and texts; each comes back as it went out.
	const char* const texts[] = {
	    "",
	    "a\"b",
	    "\"",
	    "\"\"",
	    "trailing\\",
	    "\\\"",
	    "\\\\\"\\",
	    "tab\there\nnewline",
	    "C:\\dir\\file \"name\".png",
	    "\\n stays \\n",
	};
	VD_MemStream out;
	(void)out.OpenForWriting(0);
	for (const char* text : texts) {
		out.WriteQuotedString(text);
		out.WriteSpace();
	}
	Reader reader(std::string(out.Data(), static_cast<size_t>(out.Size())));
	for (const char* text : texts) {
		VD_String read;
		ASSERT_TRUE(reader->ReadString(read)) << text;
		EXPECT_STREQ(read.Buffer(), text);
	}
}

TEST(VD_IoStream, UnescapedReadingTakesBackslashesAsText)
{
	Reader reader("\"C:\\dir\\\" \"next\"");
	reader->SetEscaping(false);
	VD_String read;
	ASSERT_TRUE(reader->ReadString(read));
	EXPECT_STREQ(read.Buffer(), "C:\\dir\\");
	ASSERT_TRUE(reader->ReadString(read));
	EXPECT_STREQ(read.Buffer(), "next");
}

TEST(VD_IoStream, EscapedReadingKeepsOtherBackslashes)
{
	Reader reader("\"a\\nb\\\\c\\\"d\"");
	VD_String read;
	ASSERT_TRUE(reader->ReadString(read));
	EXPECT_STREQ(read.Buffer(), "a\\nb\\c\"d");
}

TEST(VD_IoStream, DoublyEscapedQuotedString)
{
	RecordingStream stream;
	stream.WriteEscapedQuotedString("a\"b'c\\d");
	EXPECT_EQ(stream.fText, "\"a\\\\\"b\\'c\\\\\\\\d\"");
	stream.fText.clear();
	stream.SetEscaping(false);
	stream.WriteEscapedQuotedString(nullptr);
	EXPECT_EQ(stream.fText, "\"\"");
}

TEST(VD_IoStream, NamedWritersOfTheScriptLiteralForm)
{
	RecordingStream stream;
	stream.WriteName("n");
	stream.WriteNamedString("s", "it's", true);
	stream.WriteNamedString("t", "x", false);
	stream.WriteNamedBool("b", false);
	stream.WriteNamedFloat("f", 0.25f, true);
	stream.WriteNamedFloat("g", 2.0f, false);
	stream.WriteNamedInt("i", 4294967295u, true);
	stream.WriteNamedInt("j", 7, false);
	stream.WriteNamedByte("k", 200);
	stream.WriteNamedVector2("v", VD_Vector2(1.5f, -3.0f));
	stream.WriteNamedBackgroundColor(10, 20, 30);
	EXPECT_EQ(stream.fText,
	    "\"n\":"
	    "\"s\":\"it\\'s\",\\\n"
	    "\"t\":\"x\""
	    "\"b\":false,\\\n"
	    "\"f\":0.25,\\\n"
	    "\"g\":2"
	    "\"i\":-1,\\\n"
	    "\"j\":7"
	    "\"k\":200"
	    "\"v\":{\"x\":1.5,\"y\":-3},\\\n"
	    "\"backCol\":{\"r\":10,\"g\":20,\"b\":30},\\\n");
}

TEST(VD_IoStream, WritersDoNothingInReadMode)
{
	RecordingStream stream;
	stream.SetReadMode(true);
	stream.IncreaseIndent();
	stream.WriteText("x");
	stream.WriteChar('x');
	stream.WriteNewline();
	stream.WriteTab();
	stream.WriteSpace();
	stream.WriteIndent();
	stream.WriteInt(1);
	stream.WriteUInt(1);
	stream.WriteByte(1);
	stream.WriteBool(true);
	stream.WriteFloat(1.5f);
	stream.WritePoint(VD_Point(1, 2));
	stream.WriteRect(VD_Rect(1, 2, 3, 4));
	stream.WriteColor(rgb_color {1, 2, 3, 4});
	stream.WriteFloatColor(VD_ColorVector());
	stream.WriteVector2(VD_Vector2());
	stream.WriteVector3(VD_Vector3());
	stream.WriteQuotedString("x");
	stream.WriteEscapedQuotedString("x");
	stream.WritePath("/x");
	stream.WriteName("x");
	stream.WriteNamedString("x", "y", true);
	stream.WriteNamedBool("x", true);
	stream.WriteNamedFloat("x", 1.0f, true);
	stream.WriteNamedInt("x", 1, true);
	stream.WriteNamedByte("x", 1);
	stream.WriteNamedVector2("x", VD_Vector2());
	stream.WriteNamedBackgroundColor(1, 2, 3);
	EXPECT_EQ(stream.fWrites, 0);
	EXPECT_EQ(stream.fText, "");
}

TEST(VD_IoStream, WritePathToAMemoryStreamStaysAbsolute)
{
	RecordingStream stream;
	stream.WritePath("C:\\doc\\img\\a.png");
	stream.WriteSpace();
	stream.WritePath("/home/u/a \"q\".png");
	EXPECT_EQ(stream.fText, "\"C:/doc/img/a.png\" \"/home/u/a \\\"q\\\".png\"");
}

TEST(VD_IoStream, ReadPathFromAMemoryStream)
{
	Reader reader("\"\" \"img\\\\a.png\" \"C:/old/a.png\"");
	VD_String path("unchanged");
	ASSERT_TRUE(reader->ReadPath(path));
	EXPECT_STREQ(path.Buffer(), "");
	ASSERT_TRUE(reader->ReadPath(path));
	EXPECT_STREQ(path.Buffer(), "img/a.png");
	ASSERT_TRUE(reader->ReadPath(path));
	EXPECT_STREQ(path.Buffer(), "C:/old/a.png");
	path.Set("kept");
	EXPECT_FALSE(reader->ReadPath(path));
	EXPECT_STREQ(path.Buffer(), "kept");
}

TEST(VD_IoStream, TypedReaders)
{
	Reader reader("3 -4  1 2 30 40  300 -5 128 255  -9  0.5 1 0.25 0  1.5 -2  7 8 9");
	VD_Point point;
	ASSERT_TRUE(reader->ReadPoint(point));
	EXPECT_EQ(point.x, 3);
	EXPECT_EQ(point.y, -4);
	VD_Rect rect;
	ASSERT_TRUE(reader->ReadRect(rect));
	EXPECT_EQ(rect.left, 1);
	EXPECT_EQ(rect.top, 2);
	EXPECT_EQ(rect.right, 30);
	EXPECT_EQ(rect.bottom, 40);
	rgb_color color {};
	ASSERT_TRUE(reader->ReadColor(color));
	EXPECT_EQ(color.r, 255);
	EXPECT_EQ(color.g, 0);
	EXPECT_EQ(color.b, 128);
	EXPECT_EQ(color.a, 255);
	uint8_t byte = 1;
	ASSERT_TRUE(reader->ReadByte(byte));
	EXPECT_EQ(byte, 0);
	VD_ColorVector floatColor;
	ASSERT_TRUE(reader->ReadFloatColor(floatColor));
	EXPECT_EQ(floatColor.r, 0.5f);
	EXPECT_EQ(floatColor.g, 1.0f);
	EXPECT_EQ(floatColor.b, 0.25f);
	EXPECT_EQ(floatColor.a, 0.0f);
	VD_Vector2 vector2;
	ASSERT_TRUE(reader->ReadVector2(vector2));
	EXPECT_EQ(vector2.x, 1.5f);
	EXPECT_EQ(vector2.y, -2.0f);
	VD_Vector3 vector3;
	ASSERT_TRUE(reader->ReadVector3(vector3));
	EXPECT_EQ(vector3.x, 7.0f);
	EXPECT_EQ(vector3.z, 9.0f);
}

TEST(VD_IoStream, ReadersOfSeveralValuesStoreNothingOnFailure)
{
	Reader reader("5 x");
	VD_Point point(1, 2);
	EXPECT_FALSE(reader->ReadPoint(point));
	EXPECT_EQ(point.x, 1);
	EXPECT_EQ(point.y, 2);

	Reader colors("1 2 3");
	rgb_color color {9, 9, 9, 9};
	EXPECT_FALSE(colors->ReadColor(color));
	EXPECT_EQ(color.r, 9);
	EXPECT_EQ(color.a, 9);

	Reader vectors("1.5");
	VD_Vector3 vector(4, 5, 6);
	EXPECT_FALSE(vectors->ReadVector3(vector));
	EXPECT_EQ(vector.x, 4.0f);
}

TEST(VD_IoStream, LongStringsGrowTheTokenBuffer)
{
	const std::string text(70000, 'q');
	const std::string quoted = "\"" + text + "\"";
	{
		Reader reader(quoted);
		std::string buffer(65536, '\0');
		EXPECT_FALSE(reader->ReadQuotedString(65536, buffer.data()));
	}
	Reader reader(quoted);
	VD_String read;
	ASSERT_TRUE(reader->ReadString(read));
	EXPECT_EQ(read.Length(), 70000);
	EXPECT_EQ(reader->TokenBufferSize(), 131072);
	EXPECT_TRUE(reader->AtEnd());
}

TEST(VD_IoStream, FailingStringReadStopsAtTheLargestBuffer)
{
	Reader reader("  \"never closed");
	VD_String read("kept");
	EXPECT_FALSE(reader->ReadString(read));
	EXPECT_STREQ(read.Buffer(), "kept");
	EXPECT_EQ(reader->TokenBufferSize(), 4194304);
	EXPECT_FALSE(reader->GrowTokenBuffer());
	EXPECT_EQ(reader->TokenBufferSize(), 4194304);
	EXPECT_TRUE(reader->AtEnd());
}

TEST(VD_IoStream, WordReadersAfterGrowth)
{
	Reader reader("\"x\" word  line rest\nnext");
	ASSERT_TRUE(reader->GrowTokenBuffer());
	EXPECT_EQ(reader->TokenBufferSize(), 131072);
	VD_String text;
	ASSERT_TRUE(reader->ReadString(text));
	const char* word = reader->ReadWordBuffer();
	ASSERT_NE(word, nullptr);
	EXPECT_STREQ(word, "word");
	ASSERT_TRUE(reader->ReadLineString(text));
	EXPECT_STREQ(text.Buffer(), "  line rest");
	ASSERT_TRUE(reader->ReadLineString(text));
	EXPECT_STREQ(text.Buffer(), "next");
}

TEST(VD_IoStream, CurrentLineNumber)
{
	Reader reader("one\ntwo\nthree\n");
	EXPECT_EQ(reader->CurrentLineNumber(), 1);
	reader->SkipLine();
	EXPECT_EQ(reader->CurrentLineNumber(), 2);
	reader->SkipLine();
	EXPECT_EQ(reader->Tell(), 8);
	EXPECT_EQ(reader->CurrentLineNumber(), 3);
	EXPECT_EQ(reader->Tell(), 8);
	char c;
	ASSERT_TRUE(reader->ReadChar(c));
	EXPECT_EQ(c, 't');
}

TEST(VD_IoStream, FirstErrorWins)
{
	RecordingStream stream;
	stream.SetErrorIfEmpty("first");
	stream.SetErrorIfEmpty("second");
	EXPECT_STREQ(stream.ErrorText(), "first");
	stream.ClearErrorText();
	stream.SetErrorIfEmpty("third");
	EXPECT_STREQ(stream.ErrorText(), "third");
}
