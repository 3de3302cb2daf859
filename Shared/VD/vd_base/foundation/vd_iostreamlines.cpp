#include "vd_base/foundation/vd_iostreamlines.h"

#include "vd_base/foundation/vd_iostream.h"

void WriteLine(VD_IoStream& stream, const char* text)
{
	stream.WriteIndent();
	stream.WriteText(text);
	stream.WriteNewline();
}

void BeginLine(VD_IoStream& stream, const char* keyword)
{
	stream.WriteIndent();
	stream.WriteText(keyword);
	stream.WriteSpace();
}

void WriteIntLine(VD_IoStream& stream, const char* keyword, int32_t value)
{
	BeginLine(stream, keyword);
	stream.WriteInt(value);
	stream.WriteNewline();
}

void WriteBoolLine(VD_IoStream& stream, const char* keyword, bool value)
{
	BeginLine(stream, keyword);
	stream.WriteBool(value);
	stream.WriteNewline();
}

void WriteFloatLine(VD_IoStream& stream, const char* keyword, float value)
{
	BeginLine(stream, keyword);
	stream.WriteFloat(value);
	stream.WriteNewline();
}

void WritePathLine(VD_IoStream& stream, const char* keyword, const char* path)
{
	BeginLine(stream, keyword);
	stream.WritePath(path);
	stream.WriteNewline();
}

void WriteQuotedLine(VD_IoStream& stream, const char* keyword, const char* text)
{
	BeginLine(stream, keyword);
	stream.WriteQuotedString(text);
	stream.WriteNewline();
}
