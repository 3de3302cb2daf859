#include "vd_base/foundation/vd_iostreamlines.h"

#include <gtest/gtest.h>

#include <string>

#include "vd_base/foundation/vd_memstream.h"

namespace {

std::string StreamLinesText(VD_MemStream& stream)
{
	return std::string(stream.Data(), static_cast<size_t>(stream.Size()));
}

} // namespace

TEST(VDIoStreamLinesTest, EachLineAtTheIndentationWithOneBlankBeforeItsValue)
{
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForWriting(0), 0);
	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteIntLine(stream, "count", -3);
	WriteBoolLine(stream, "on", true);
	WriteBoolLine(stream, "off", false);
	WriteFloatLine(stream, "ratio", 0.25f);
	WriteFloatLine(stream, "whole", 2.0f);
	WritePathLine(stream, "file", "/kovo-gone/a b.png");
	WriteQuotedLine(stream, "name", "say \"hi\"");
	stream.IncreaseIndent();
	BeginLine(stream, "pair");
	stream.WriteInt(1);
	stream.WriteNewline();
	stream.DecreaseIndent();
	stream.DecreaseIndent();
	WriteLine(stream, "}");
	EXPECT_EQ(StreamLinesText(stream), "{\n"
	                                   "\tcount -3\n"
	                                   "\ton true\n"
	                                   "\toff false\n"
	                                   "\tratio 0.25\n"
	                                   "\twhole 2\n"
	                                   "\tfile \"/kovo-gone/a b.png\"\n"
	                                   "\tname \"say \\\"hi\\\"\"\n"
	                                   "\t\tpair 1\n"
	                                   "}\n");
}

TEST(VDIoStreamLinesTest, NothingInReadMode)
{
	const char text[] = "keep";
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text, 4), 0);
	WriteLine(stream, "x");
	WriteIntLine(stream, "n", 1);
	EXPECT_EQ(StreamLinesText(stream), "keep");
}
