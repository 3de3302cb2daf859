#include "vd_base/foundation/vd_iostream.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// The end of a script-literal JSON member that ends a line: comma, backslash, line feed.
constexpr char kMemberEnd[] = ",\\\n";

// Truncation toward zero as the processor's float-to-integer conversion does it: values out of
// the signed 32-bit range give INT32_MIN.
int32_t _TruncateToInt32(float value)
{
	if (!(value > -2147483648.0f - 1.0f && value < 2147483648.0f))
		return INT32_MIN;
	return static_cast<int32_t>(value);
}

// The token text of a float: see VD_IoStream::WriteFloat.
std::string _FloatText(float x)
{
	if (std::isnan(x))
		x = 0.0f;
	int32_t nearest;
	if (std::isinf(x)) {
		x = 1000000.0f;
		nearest = 1000000;
	} else if (x > 0.0f) {
		nearest = _TruncateToInt32(x + 0.5f);
	} else {
		int32_t magnitude = _TruncateToInt32(0.5f - x);
		// Negating INT32_MIN keeps it, as the processor's negation does.
		nearest = magnitude == INT32_MIN ? INT32_MIN : -magnitude;
	}
	char text[400];
	if (std::fabs(x - static_cast<float>(nearest)) < 0.000001f) {
		std::snprintf(text, sizeof(text), "%d", nearest);
		return text;
	}
	std::snprintf(text, sizeof(text), "%f", static_cast<double>(x));
	std::string result(text);
	while (!result.empty() && result.back() == '0')
		result.pop_back();
	return result;
}

void _ReplaceAll(std::string& text, const char* find, const char* replacement)
{
	const size_t findLength = std::strlen(find);
	const size_t replacementLength = std::strlen(replacement);
	for (size_t at = text.find(find); at != std::string::npos;
	     at = text.find(find, at + replacementLength)) {
		text.replace(at, findLength, replacement);
	}
}

uint8_t _ClampByte(int32_t value)
{
	return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

void _BackslashesToSlashes(std::string& text)
{
	for (char& c : text) {
		if (c == '\\')
			c = '/';
	}
}

std::string _ParentFolderOf(const char* path)
{
	VD_Path folder = VD_Path(path).ParentFolder();
	return folder.Buffer();
}

} // namespace

VD_IoStream::VD_IoStream()
    : fTokenBuffer(std::make_unique_for_overwrite<char[]>(kDefaultTokenBufferSize))
{
	_BuildScanWidthFormat();
}

VD_IoStream::~VD_IoStream() = default;

const char* VD_IoStream::ClassName() const
{
	return "VD_IoStream";
}

bool VD_IoStream::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (std::strcmp(name, "VD_IoStream") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

bool VD_IoStream::IsFileStream() const
{
	return false;
}

bool VD_IoStream::IsOpen() const
{
	return false;
}

bool VD_IoStream::Close()
{
	return true;
}

void VD_IoStream::SavePosition()
{
}

void VD_IoStream::RestorePosition()
{
}

void VD_IoStream::Rewind()
{
}

int32_t VD_IoStream::Size()
{
	return 0;
}

int32_t VD_IoStream::Tell()
{
	return 0;
}

void VD_IoStream::Seek(int32_t)
{
}

bool VD_IoStream::AtEnd()
{
	return false;
}

int32_t VD_IoStream::ReadBytes(void*, int32_t)
{
	return 0;
}

bool VD_IoStream::SkipLine()
{
	return false;
}

bool VD_IoStream::SkipPast(char)
{
	return false;
}

bool VD_IoStream::ReadChar(char&)
{
	return false;
}

bool VD_IoStream::ReadLong(int32_t&)
{
	return false;
}

bool VD_IoStream::ReadULong(uint32_t&)
{
	return false;
}

bool VD_IoStream::ReadFloat(float&)
{
	return false;
}

bool VD_IoStream::ReadBool(bool&)
{
	return false;
}

bool VD_IoStream::ReadWord(int32_t, char*)
{
	return false;
}

bool VD_IoStream::ReadQuotedString(int32_t, char*)
{
	return false;
}

bool VD_IoStream::ReadLine(int32_t, char*)
{
	return false;
}

int32_t VD_IoStream::WriteBytes(const void*, int32_t)
{
	return 0;
}

bool VD_IoStream::GrowTokenBuffer()
{
	if (fTokenBufferSize > kMaxGrowableTokenBuffer)
		return false;
	fTokenBuffer.reset();
	fTokenBufferSize *= 2;
	_BuildScanWidthFormat();
	fTokenBuffer = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(fTokenBufferSize));
	return true;
}

void VD_IoStream::DecreaseIndent()
{
	if (fIndent > 0)
		fIndent--;
}

void VD_IoStream::SetErrorIfEmpty(const char* text)
{
	if (fErrorText.IsEmpty())
		fErrorText.Set(text);
}

void VD_IoStream::ClearErrorText()
{
	fErrorText.Set("");
}

bool VD_IoStream::Finish()
{
	const bool wrote = !fWriteError;
	if (!Close())
		fWriteError = true;
	return wrote && !fWriteError;
}

int32_t VD_IoStream::CurrentLineNumber()
{
	const int32_t position = Tell();
	Seek(0);
	int32_t count = 0;
	char c;
	while (ReadChar(c)) {
		const int32_t after = Tell();
		if (after > position || after == 0)
			break;
		if (c == '\n')
			count++;
	}
	Seek(position);
	return count + 1;
}

void VD_IoStream::WriteText(const char* text)
{
	if (fReadMode || text == nullptr)
		return;
	_Put(text, static_cast<int32_t>(std::strlen(text)));
}

void VD_IoStream::WriteChar(char c)
{
	if (!fReadMode)
		_Put(&c, 1);
}

void VD_IoStream::WriteNewline()
{
	WriteChar('\n');
}

void VD_IoStream::WriteTab()
{
	WriteChar('\t');
}

void VD_IoStream::WriteSpace()
{
	WriteChar(' ');
}

void VD_IoStream::WriteIndent()
{
	for (int32_t level = 0; level < fIndent; level++)
		WriteTab();
}

void VD_IoStream::WriteInt(int32_t value)
{
	if (fReadMode)
		return;
	char text[16];
	std::snprintf(text, sizeof(text), "%d", value);
	WriteText(text);
}

void VD_IoStream::WriteUInt(uint32_t value)
{
	if (fReadMode)
		return;
	char text[16];
	std::snprintf(text, sizeof(text), "%u", value);
	WriteText(text);
}

void VD_IoStream::WriteByte(uint8_t value)
{
	WriteInt(value);
}

void VD_IoStream::WriteBool(bool value)
{
	WriteText(value ? "true" : "false");
}

void VD_IoStream::WriteFloat(float value)
{
	if (fReadMode)
		return;
	WriteText(_FloatText(value).c_str());
}

void VD_IoStream::WritePoint(const VD_Point& point)
{
	if (fReadMode)
		return;
	WriteInt(point.x);
	WriteSpace();
	WriteInt(point.y);
}

void VD_IoStream::WriteRect(const VD_Rect& rect)
{
	if (fReadMode)
		return;
	WriteInt(rect.left);
	WriteSpace();
	WriteInt(rect.top);
	WriteSpace();
	WriteInt(rect.right);
	WriteSpace();
	WriteInt(rect.bottom);
}

void VD_IoStream::WriteColor(const rgb_color& color)
{
	if (fReadMode)
		return;
	char text[32];
	std::snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
	WriteText(text);
}

void VD_IoStream::WriteFloatColor(const VD_ColorVector& color)
{
	if (fReadMode)
		return;
	WriteFloat(color.r);
	WriteSpace();
	WriteFloat(color.g);
	WriteSpace();
	WriteFloat(color.b);
	WriteSpace();
	WriteFloat(color.a);
}

void VD_IoStream::WriteVector2(const VD_Vector2& vector)
{
	if (fReadMode)
		return;
	WriteFloat(vector.x);
	WriteSpace();
	WriteFloat(vector.y);
}

void VD_IoStream::WriteVector3(const VD_Vector3& vector)
{
	if (fReadMode)
		return;
	WriteFloat(vector.x);
	WriteSpace();
	WriteFloat(vector.y);
	WriteSpace();
	WriteFloat(vector.z);
}

void VD_IoStream::WriteQuotedString(const char* text)
{
	if (fReadMode)
		return;
	std::string quoted("\"");
	if (text != nullptr) {
		for (const char* c = text; *c != '\0'; c++) {
			if (fEscaping && (*c == '\\' || *c == '"'))
				quoted += '\\';
			quoted += *c;
		}
	}
	quoted += '"';
	_Put(quoted.data(), static_cast<int32_t>(quoted.size()));
}

void VD_IoStream::WriteEscapedQuotedString(const char* text)
{
	if (fReadMode)
		return;
	std::string escaped(text != nullptr ? text : "");
	_ReplaceAll(escaped, "\\", "\\\\\\\\");
	_ReplaceAll(escaped, "'", "\\'");
	_ReplaceAll(escaped, "\"", "\\\\\"");
	escaped.insert(escaped.begin(), '"');
	escaped += '"';
	_Put(escaped.data(), static_cast<int32_t>(escaped.size()));
}

void VD_IoStream::WritePath(const char* path)
{
	if (fReadMode)
		return;
	std::string text(path != nullptr ? path : "");
	if (IsFileStream() && !text.empty()) {
		const std::string folder = _ParentFolderOf(static_cast<const VD_FileStream*>(this)->Path());
		const std::string pathFolder = _ParentFolderOf(text.c_str());
		// The root folder carries its separator ("/"); without it the root compares like any
		// other folder. An empty folder (a bare file name) only ever matches itself, or every
		// absolute path would lose its leading separator.
		std::string base = folder;
		if (!base.empty() && (base.back() == '/' || base.back() == '\\'))
			base.pop_back();
		bool inside = pathFolder == folder;
		if (!inside && !folder.empty() && pathFolder.size() > base.size()
		    && pathFolder.compare(0, base.size(), base) == 0) {
			const char next = pathFolder[base.size()];
			inside = next == '\\' || next == '/';
		}
		if (inside) {
			text.erase(0, base.size());
			if (!text.empty() && (text[0] == '/' || text[0] == '\\'))
				text.erase(0, 1);
		}
	}
	_BackslashesToSlashes(text);
	WriteQuotedString(text.c_str());
}

void VD_IoStream::WriteName(const char* name)
{
	if (fReadMode)
		return;
	WriteChar('"');
	WriteText(name);
	WriteText("\":");
}

void VD_IoStream::WriteNamedString(const char* name, const char* text, bool end)
{
	if (fReadMode)
		return;
	WriteName(name);
	WriteEscapedQuotedString(text);
	if (end)
		WriteText(kMemberEnd);
}

void VD_IoStream::WriteNamedBool(const char* name, bool value)
{
	if (fReadMode)
		return;
	WriteName(name);
	WriteBool(value);
	WriteText(kMemberEnd);
}

void VD_IoStream::WriteNamedFloat(const char* name, float value, bool end)
{
	if (fReadMode)
		return;
	WriteName(name);
	WriteFloat(value);
	if (end)
		WriteText(kMemberEnd);
}

void VD_IoStream::WriteNamedInt(const char* name, uint32_t value, bool end)
{
	if (fReadMode)
		return;
	WriteName(name);
	// "%d" of the stored bits, as the format has always written it.
	WriteInt(static_cast<int32_t>(value));
	if (end)
		WriteText(kMemberEnd);
}

void VD_IoStream::WriteNamedByte(const char* name, uint8_t value)
{
	if (fReadMode)
		return;
	WriteName(name);
	WriteInt(value);
}

void VD_IoStream::WriteNamedVector2(const char* name, const VD_Vector2& vector)
{
	if (fReadMode)
		return;
	WriteName(name);
	WriteText("{\"x\":");
	WriteFloat(vector.x);
	WriteText(",\"y\":");
	WriteFloat(vector.y);
	WriteText("}");
	WriteText(kMemberEnd);
}

void VD_IoStream::WriteNamedBackgroundColor(uint8_t red, uint8_t green, uint8_t blue)
{
	if (fReadMode)
		return;
	WriteName("backCol");
	WriteText("{\"r\":");
	WriteInt(red);
	WriteText(",\"g\":");
	WriteInt(green);
	WriteText(",\"b\":");
	WriteInt(blue);
	WriteText("}");
	WriteText(kMemberEnd);
}

bool VD_IoStream::ReadString(VD_String& string)
{
	const int32_t position = Tell();
	for (;;) {
		if (ReadQuotedString(fTokenBufferSize, fTokenBuffer.get())) {
			string.Set(fTokenBuffer.get());
			return true;
		}
		if (!GrowTokenBuffer())
			return false;
		Seek(position);
	}
}

bool VD_IoStream::ReadPath(VD_String& path)
{
	VD_String read;
	if (!ReadString(read))
		return false;
	if (read.IsEmpty()) {
		path.Set(read);
		return true;
	}

	std::string text(read.Buffer());
	_BackslashesToSlashes(text);
	std::string folder;
	const bool fileStream = IsFileStream();
	if (fileStream) {
		const char* streamPath = static_cast<const VD_FileStream*>(this)->Path();
		folder = _ParentFolderOf(streamPath);
		const bool relative = text[0] != '/' && !(text.size() > 1 && text[1] == ':');
		if (relative) {
			std::string joined;
			joined.reserve(folder.size() + 1 + text.size());
			joined.append(folder);
			if (!folder.empty() && folder.back() != '/')
				joined.push_back('/');
			joined.append(text);
			text.swap(joined);
		}
	}

	VD_Path result(text.c_str());
	if (std::strcmp(result.Extension().Buffer(), "lnk") == 0)
		result = result.ResolveShortcut();
	if (fileStream && !result.IsFile()) {
		VD_String name = result.FileName();
		if (!name.IsEmpty()) {
			std::string beside = folder;
			if (!beside.empty() && beside.back() != '/')
				beside += '/';
			beside += name.Buffer();
			VD_Path candidate(beside.c_str());
			if (candidate.IsFile())
				result = candidate;
		}
	}
	path.Set(result.Buffer());
	return true;
}

bool VD_IoStream::ReadWordString(VD_String& string)
{
	if (!ReadWord(fTokenBufferSize, fTokenBuffer.get()))
		return false;
	string.Set(fTokenBuffer.get());
	return true;
}

bool VD_IoStream::ReadLineString(VD_String& string)
{
	if (!ReadLine(fTokenBufferSize, fTokenBuffer.get()))
		return false;
	string.Set(fTokenBuffer.get());
	return true;
}

const char* VD_IoStream::ReadWordBuffer()
{
	if (!ReadWord(fTokenBufferSize, fTokenBuffer.get()))
		return nullptr;
	return fTokenBuffer.get();
}

bool VD_IoStream::ReadPoint(VD_Point& point)
{
	int32_t x, y;
	if (!ReadLong(x) || !ReadLong(y))
		return false;
	point.x = x;
	point.y = y;
	return true;
}

bool VD_IoStream::ReadRect(VD_Rect& rect)
{
	int32_t left, top, right, bottom;
	if (!ReadLong(left) || !ReadLong(top) || !ReadLong(right) || !ReadLong(bottom))
		return false;
	rect.left = left;
	rect.top = top;
	rect.right = right;
	rect.bottom = bottom;
	return true;
}

bool VD_IoStream::ReadByte(uint8_t& value)
{
	int32_t read;
	if (!ReadLong(read))
		return false;
	value = _ClampByte(read);
	return true;
}

bool VD_IoStream::ReadColor(rgb_color& color)
{
	int32_t red, green, blue, alpha;
	if (!ReadLong(red) || !ReadLong(green) || !ReadLong(blue) || !ReadLong(alpha))
		return false;
	color.r = _ClampByte(red);
	color.g = _ClampByte(green);
	color.b = _ClampByte(blue);
	color.a = _ClampByte(alpha);
	return true;
}

bool VD_IoStream::ReadFloatColor(VD_ColorVector& color)
{
	float red, green, blue, alpha;
	if (!ReadFloat(red) || !ReadFloat(green) || !ReadFloat(blue) || !ReadFloat(alpha))
		return false;
	color.r = red;
	color.g = green;
	color.b = blue;
	color.a = alpha;
	return true;
}

bool VD_IoStream::ReadVector2(VD_Vector2& vector)
{
	float x, y;
	if (!ReadFloat(x) || !ReadFloat(y))
		return false;
	vector.x = x;
	vector.y = y;
	return true;
}

bool VD_IoStream::ReadVector3(VD_Vector3& vector)
{
	float x, y, z;
	if (!ReadFloat(x) || !ReadFloat(y) || !ReadFloat(z))
		return false;
	vector.x = x;
	vector.y = y;
	vector.z = z;
	return true;
}

void VD_IoStream::_SetOpenMode(bool readMode)
{
	fReadMode = readMode;
	fWriteError = false;
	fIndent = 0;
}

void VD_IoStream::_Put(const void* data, int32_t count)
{
	if (fWriteError || count <= 0)
		return;
	if (WriteBytes(data, count) != count)
		fWriteError = true;
}

void VD_IoStream::_BuildScanWidthFormat()
{
	std::snprintf(fScanWidthFormat, sizeof(fScanWidthFormat), "%%%ds", fTokenBufferSize - 2);
}
