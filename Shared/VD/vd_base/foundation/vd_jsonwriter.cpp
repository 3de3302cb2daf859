#include "vd_base/foundation/vd_jsonwriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "vd_base/foundation/vd_jsonstack_p.h"

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// A write that could not be stored whole (the file operations' system failure).
constexpr int32_t kSaveFailed = -5;

using JsonBuffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonStackAllocator>;

} // namespace

struct VD_JSONWriter::Impl {
	explicit Impl(bool pretty)
	    : compact(buffer)
	    , prettyWriter(buffer)
	    , pretty(pretty)
	{
		prettyWriter.SetIndent(' ', 2);
	}

	// Runs the operation on whichever of the two writers this one uses.
	template <typename F> void Do(F&& operation)
	{
		if (pretty)
			operation(prettyWriter);
		else
			operation(compact);
	}

	void Number(double value)
	{
		char text[64];
		const int32_t length
		    = exact ? FormatExactJsonNumber(value, text) : FormatJsonNumber(value, text);
		Do([&](auto& w) { w.RawValue(text, size_t(length), rapidjson::kNumberType); });
	}

	std::string targetPath;
	JsonBuffer buffer;
	rapidjson::Writer<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator> compact;
	rapidjson::PrettyWriter<JsonBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator>
	    prettyWriter;
	bool pretty;
	bool exact = false;
};

int32_t FormatJsonNumber(double value, char* buffer)
{
	float x = float(value);
	if (std::isnan(x))
		x = 0.0f;
	else if (std::isinf(x))
		x = 1000000.0f;

	// Halves away from zero; values outside the 32-bit range never count as whole here.
	// std::to_chars gives printf's text ("%d", "%.6f") without its format parsing, which was
	// most of the cost of writing a document.
	const double rounded = x > 0.0f ? std::trunc(double(x) + 0.5) : -std::trunc(0.5 - double(x));
	if (rounded >= -2147483648.0 && rounded <= 2147483647.0) {
		const int32_t whole = int32_t(rounded);
		if (std::fabs(x - float(whole)) < 1e-6f) {
			char* end = std::to_chars(buffer, buffer + 60, whole).ptr;
			*end++ = '.';
			*end++ = '0';
			*end = 0;
			return int32_t(end - buffer);
		}
	}

	// A float's fixed text is at most 48 bytes, well inside the buffer.
	const std::to_chars_result written = std::to_chars(
	    buffer, buffer + 63, double(x), std::chars_format::fixed, VD_JSONWriter::kPrecision);
	int32_t length = written.ec == std::errc() ? int32_t(written.ptr - buffer) : 0;
	while (length > 0 && buffer[length - 1] == '0')
		length--;
	if (length > 0 && buffer[length - 1] == '.')
		buffer[length++] = '0';
	buffer[length] = 0;
	return length;
}

int32_t FormatExactJsonNumber(double value, char* buffer)
{
	float x = float(value);
	if (std::isnan(x))
		x = 0.0f;
	else if (std::isinf(x))
		x = 1000000.0f;
	if (x == std::trunc(x) && x >= -2147483648.0f && x < 2147483648.0f) {
		char* end = buffer;
		// The sign of a negative zero is kept: it decides which way an angle of it turns.
		if (std::signbit(x) && x == 0.0f)
			*end++ = '-';
		end = std::to_chars(end, buffer + 60, int64_t(x)).ptr;
		*end++ = '.';
		*end++ = '0';
		*end = 0;
		return int32_t(end - buffer);
	}
	const std::to_chars_result written
	    = std::to_chars(buffer, buffer + 60, double(x), std::chars_format::general, 17);
	int32_t length = written.ec == std::errc() ? int32_t(written.ptr - buffer) : 0;
	// A large whole value comes without point or exponent: the point keeps it a double.
	if (length > 0 && std::memchr(buffer, '.', size_t(length)) == nullptr
	    && std::memchr(buffer, 'e', size_t(length)) == nullptr) {
		buffer[length++] = '.';
		buffer[length++] = '0';
	}
	buffer[length] = 0;
	return length;
}

VD_JSONWriter::VD_JSONWriter(bool pretty)
    : fImpl(std::make_unique<Impl>(pretty))
    , fPretty(pretty)
{
}

VD_JSONWriter::~VD_JSONWriter() = default;

const char* VD_JSONWriter::TargetPath() const
{
	return fImpl->targetPath.c_str();
}

void VD_JSONWriter::SetTargetPath(const char* path)
{
	fImpl->targetPath = path != nullptr ? path : "";
}

void VD_JSONWriter::SetExactNumbers(bool exact)
{
	fImpl->exact = exact;
}

void VD_JSONWriter::StartObject()
{
	fImpl->Do([](auto& w) { w.StartObject(); });
}

void VD_JSONWriter::StartObject(const char* name)
{
	Key(name);
	StartObject();
}

void VD_JSONWriter::EndObject()
{
	fImpl->Do([](auto& w) { w.EndObject(); });
}

void VD_JSONWriter::StartArray()
{
	fImpl->Do([](auto& w) { w.StartArray(); });
}

void VD_JSONWriter::StartArray(const char* name)
{
	Key(name);
	StartArray();
}

void VD_JSONWriter::EndArray()
{
	fImpl->Do([](auto& w) { w.EndArray(); });
}

void VD_JSONWriter::Key(const char* name)
{
	assert(name != nullptr);
	const auto length = rapidjson::SizeType(strlen(name));
	fImpl->Do([&](auto& w) { w.Key(name, length); });
}

void VD_JSONWriter::String(const char* text)
{
	if (text == nullptr)
		text = "";
	const auto length = rapidjson::SizeType(strlen(text));
	fImpl->Do([&](auto& w) { w.String(text, length); });
}

void VD_JSONWriter::String(const char* name, const char* text)
{
	Key(name);
	String(text);
}

void VD_JSONWriter::Int(int32_t value)
{
	fImpl->Do([&](auto& w) { w.Int(value); });
}

void VD_JSONWriter::Int(const char* name, int32_t value)
{
	Key(name);
	Int(value);
}

void VD_JSONWriter::Uint(uint32_t value)
{
	fImpl->Do([&](auto& w) { w.Uint(value); });
}

void VD_JSONWriter::Uint(const char* name, uint32_t value)
{
	Key(name);
	Uint(value);
}

void VD_JSONWriter::Bool(bool value)
{
	fImpl->Do([&](auto& w) { w.Bool(value); });
}

void VD_JSONWriter::Bool(const char* name, bool value)
{
	Key(name);
	Bool(value);
}

void VD_JSONWriter::Double(double value)
{
	fImpl->Number(value);
}

void VD_JSONWriter::Double(const char* name, double value)
{
	Key(name);
	Double(value);
}

void VD_JSONWriter::Float(float value)
{
	fImpl->Number(value);
}

void VD_JSONWriter::Float(const char* name, float value)
{
	Key(name);
	Float(value);
}

void VD_JSONWriter::WritePoint(const VD_Point& point)
{
	StartObject();
	Int("x", point.x);
	Int("y", point.y);
	EndObject();
}

void VD_JSONWriter::WritePoint(const char* name, const VD_Point& point)
{
	Key(name);
	WritePoint(point);
}

void VD_JSONWriter::WriteRect(const VD_Rect& rect)
{
	StartObject();
	Int("top", rect.top);
	Int("left", rect.left);
	Int("right", rect.right);
	Int("bottom", rect.bottom);
	EndObject();
}

void VD_JSONWriter::WriteRect(const char* name, const VD_Rect& rect)
{
	Key(name);
	WriteRect(rect);
}

void VD_JSONWriter::WriteColor(const rgb_color& color)
{
	StartObject();
	Int("r", color.r);
	Int("g", color.g);
	Int("b", color.b);
	Int("a", color.a);
	EndObject();
}

void VD_JSONWriter::WriteColor(const char* name, const rgb_color& color)
{
	Key(name);
	WriteColor(color);
}

void VD_JSONWriter::WriteColorVector(const VD_ColorVector& color)
{
	StartObject();
	Float("r", color.r);
	Float("g", color.g);
	Float("b", color.b);
	Float("a", color.a);
	EndObject();
}

void VD_JSONWriter::WriteColorVector(const char* name, const VD_ColorVector& color)
{
	Key(name);
	WriteColorVector(color);
}

void VD_JSONWriter::WriteVector2(const VD_Vector2& vector)
{
	StartObject();
	Float("x", vector.x);
	Float("y", vector.y);
	EndObject();
}

void VD_JSONWriter::WriteVector2(const char* name, const VD_Vector2& vector)
{
	Key(name);
	WriteVector2(vector);
}

void VD_JSONWriter::WriteVector3(const VD_Vector3& vector)
{
	StartObject();
	Float("x", vector.x);
	Float("y", vector.y);
	Float("z", vector.z);
	EndObject();
}

void VD_JSONWriter::WriteVector3(const char* name, const VD_Vector3& vector)
{
	Key(name);
	WriteVector3(vector);
}

void VD_JSONWriter::CopyText(const VD_JSONWriter& other)
{
	if (&other == this)
		return;
	const size_t length = other.OutputLength();
	JsonBuffer& buffer = fImpl->buffer;
	buffer.Clear();
	if (length > 0)
		memcpy(buffer.Push(length), other.fImpl->buffer.GetString(), length);
}

const char* VD_JSONWriter::OutputText() const
{
	return fImpl->buffer.GetString();
}

size_t VD_JSONWriter::OutputLength() const
{
	return fImpl->buffer.GetSize();
}

int32_t SaveJsonBufferToFile(const VD_JSONWriter& writer, const char* path)
{
	// The file stream writes path.temp and renames it into place only when all of it was stored.
	VD_FileStream stream;
	const int32_t error = stream.Open(path, "w+");
	if (error != 0)
		return error;
	const char* text = writer.OutputText();
	const size_t length = strlen(text);
	bool stored = true;
	for (size_t done = 0; done < length && stored;) {
		// The stream counts in 32 bits.
		const int32_t piece = int32_t(std::min<size_t>(length - done, size_t(1) << 30));
		stored = stream.WriteBytes(text + done, piece) == piece;
		done += size_t(piece);
	}
	if (!stream.Close() || !stored)
		return kSaveFailed;
	return 0;
}
