#include "vd_base/foundation/vd_message.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

constexpr int32_t kInitialCapacity = 2;
// Sub-messages nested deeper than this end reading, so a hostile file cannot exhaust the stack.
// Settings nest a few levels.
constexpr int32_t kMaxReadDepth = 1000;

constexpr char kWhatKey[] = "what";
constexpr char kEndKey[] = "VD_Message_end";
constexpr char kSubMessageKey[] = "VD_Message_submessage";
constexpr char kSubMessageText[] = "msg";

// The leading "%d" number of text, stepping past it. As the C library's scanf, an out-of-range
// number keeps the low 32 bits of its long value.
bool ScanInt(const char*& text, int32_t& value)
{
	char* end;
	const long number = strtol(text, &end, 10);
	if (end == text)
		return false;
	value = static_cast<int32_t>(number);
	text = end;
	return true;
}

bool ScanFloat(const char*& text, float& value)
{
	char* end;
	const float number = strtof(text, &end);
	if (end == text)
		return false;
	value = number;
	text = end;
	return true;
}

bool ScanInt64(const char* text, int64_t& value)
{
	char* end;
	const long long number = strtoll(text, &end, 10);
	if (end == text)
		return false;
	value = number;
	return true;
}

// Reads numbers into the fields in order, stopping at the first text that is not one.
template <typename T, typename Scan>
void ScanFields(const char* text, std::initializer_list<T*> fields, Scan scan)
{
	for (T* field : fields) {
		if (!scan(text, *field))
			return;
	}
}

uint8_t ClampByte(int32_t value)
{
	return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

bool IsTrueText(const VD_String& text)
{
	return text.ToBool() || text.Equals("1");
}

// Without escaping a double quote would end the token early, so it is left out.
const char* TokenText(const VD_IoStream& stream, const VD_String& text, VD_String& scratch)
{
	if (stream.IsEscaping() || text.FindChar('"') < 0)
		return text.Buffer();
	scratch.Set(text);
	scratch.RemoveChar('"');
	return scratch.Buffer();
}

} // namespace

VD_Message::VD_Message()
    : VD_Message(0)
{
}

VD_Message::VD_Message(int32_t code)
    : fWhat(code)
    , fCount(0)
    , fCapacity(kInitialCapacity)
{
}

VD_Message::VD_Message(const VD_Message& other)
    : VD_Object(other)
    , fWhat(0)
    , fCount(0)
    , fCapacity(kInitialCapacity)
{
	Assign(other);
}

VD_Message& VD_Message::operator=(const VD_Message& other)
{
	VD_Object::operator=(other);
	Assign(other);
	return *this;
}

VD_Message::~VD_Message() = default;

const char* VD_Message::ClassName() const
{
	return "VD_Message";
}

bool VD_Message::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_Message") == 0 || VD_Object::IsKindOf(name);
}

void VD_Message::Assign(const VD_Message& other)
{
	if (&other == this)
		return;
	// An empty message keeps no table: most messages a document holds stay empty.
	std::unique_ptr<Param[]> params;
	if (other.fCount > 0)
		params = std::make_unique<Param[]>(other.fCapacity);
	for (int32_t i = 0; i < other.fCount; i++) {
		const Param& source = other.fParams[i];
		params[i].name.Set(source.name);
		params[i].text.Set(source.text);
		if (source.sub != nullptr)
			params[i].sub = std::make_unique<VD_Message>(*source.sub);
	}
	fParams = std::move(params);
	fWhat = other.fWhat;
	fCount = other.fCount;
	fCapacity = other.fCapacity;
}

void VD_Message::CopyFrom(const VD_Message& other)
{
	VD_MemStream stream;
	stream.OpenForWriting(128);
	other.WriteText(stream, true);
	stream.Rewind();
	ReadText(stream);
}

VD_Message::Param& VD_Message::_Slot(const char* name)
{
	assert(name != nullptr);
	if (fCount == fCapacity) {
		// The name may live in this message's own table, which growing frees.
		const VD_String kept(name);
		_Grow();
		return _Slot(kept.Buffer());
	}
	const int32_t index = IndexOfKey(name);
	if (index >= 0)
		return fParams[index];
	if (fParams == nullptr)
		fParams = std::make_unique<Param[]>(fCapacity);
	Param& param = fParams[fCount++];
	param.name.Set(name);
	param.sub.reset();
	return param;
}

const VD_Message::Param* VD_Message::_Find(const char* name) const
{
	const int32_t index = IndexOfKey(name);
	return index >= 0 ? &fParams[index] : nullptr;
}

void VD_Message::_Grow()
{
	const int32_t capacity = fCapacity * 2;
	auto params = std::make_unique<Param[]>(capacity);
	for (int32_t i = 0; i < fCount; i++) {
		params[i].name.Set(fParams[i].name);
		params[i].text.Set(fParams[i].text);
		params[i].sub = std::move(fParams[i].sub);
	}
	fParams = std::move(params);
	fCapacity = capacity;
}

void VD_Message::_SetText(const char* name, const char* text)
{
	if (fCount == fCapacity) {
		// Name and text may live in this message's own table, which growing frees.
		const VD_String keptName(name);
		const VD_String keptText(text);
		_Grow();
		_SetText(keptName.Buffer(), keptText.Buffer());
		return;
	}
	Param& param = _Slot(name);
	param.text.Set(text);
	param.sub.reset();
}

void VD_Message::Set(const char* name, const char* text)
{
	_SetText(name, text != nullptr ? text : "");
}

void VD_Message::Set(const char* name, bool value)
{
	_SetText(name, value ? "TRUE" : "FALSE");
}

void VD_Message::Set(const char* name, int32_t value)
{
	char text[16];
	snprintf(text, sizeof(text), "%d", value);
	_SetText(name, text);
}

void VD_Message::Set(const char* name, float value)
{
	char text[64];
	snprintf(text, sizeof(text), "%f", double(value));
	_SetText(name, text);
}

void VD_Message::Set(const char* name, double value)
{
	Set(name, float(value));
}

void VD_Message::Set(const char* name, const VD_Point& point)
{
	char text[32];
	snprintf(text, sizeof(text), "%d %d", point.x, point.y);
	_SetText(name, text);
}

void VD_Message::Set(const char* name, const VD_Rect& rect)
{
	char text[64];
	snprintf(text, sizeof(text), "%d %d %d %d", rect.left, rect.top, rect.right, rect.bottom);
	_SetText(name, text);
}

void VD_Message::Set(const char* name, const VD_Vector2& vector)
{
	VD_String text("%f %f", double(vector.x), double(vector.y));
	_SetText(name, text.Buffer());
}

void VD_Message::Set(const char* name, const VD_Vector3& vector)
{
	VD_String text("%f %f %f", double(vector.x), double(vector.y), double(vector.z));
	_SetText(name, text.Buffer());
}

void VD_Message::Set(const char* name, const rgb_color& color)
{
	char text[32];
	snprintf(text, sizeof(text), "%d %d %d %d", color.r, color.g, color.b, color.a);
	_SetText(name, text);
}

void VD_Message::Set(const char* name, std::unique_ptr<VD_Message> message)
{
	assert(message != nullptr);
	Param& param = _Slot(name);
	param.text.Set(kSubMessageText);
	param.sub = std::move(message);
}

void VD_Message::SetPtr(const char* name, const void* pointer)
{
	char text[32];
	snprintf(
	    text, sizeof(text), "%lld", static_cast<long long>(reinterpret_cast<intptr_t>(pointer)));
	_SetText(name, text);
}

void VD_Message::SetPath(const char* name, const char* path, void** bookmark)
{
	if (bookmark != nullptr)
		*bookmark = nullptr;
	Set(name, path);
}

void VD_Message::Remove(const char* name)
{
	const int32_t index = IndexOfKey(name);
	if (index < 0)
		return;
	for (int32_t i = index; i < fCount - 1; i++) {
		fParams[i].name.Set(fParams[i + 1].name);
		fParams[i].text.Set(fParams[i + 1].text);
		fParams[i].sub = std::move(fParams[i + 1].sub);
	}
	fCount--;
	fParams[fCount].sub.reset();
}

void VD_Message::ClearKeys()
{
	for (int32_t i = 0; i < fCount; i++)
		fParams[i].sub.reset();
	fCount = 0;
}

void VD_Message::RenameKeyAt(int32_t index, const char* name)
{
	if (index < 0 || index >= fCount)
		return;
	fParams[index].name.Set(name);
}

const char* VD_Message::GetKeyName(int32_t index) const
{
	if (index < 0 || index >= fCount)
		return "";
	return fParams[index].name.Buffer();
}

int32_t VD_Message::IndexOfKey(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (int32_t i = 0; i < fCount; i++) {
		if (fParams[i].name.Equals(name))
			return i;
	}
	return -1;
}

VD_String VD_Message::GetString(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr ? param->text : VD_String();
}

bool VD_Message::FindString(const char* name, VD_String& text) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	text.Set(param->text);
	return true;
}

bool VD_Message::FindString(const char* name, const char*& text) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	text = param->text.Buffer();
	return true;
}

bool VD_Message::GetBool(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr && IsTrueText(param->text);
}

bool VD_Message::FindBool(const char* name, bool& value) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	value = IsTrueText(param->text);
	return true;
}

int32_t VD_Message::GetInt(const char* name) const
{
	int32_t value = 0;
	FindInt(name, value);
	return value;
}

bool VD_Message::FindInt(const char* name, int32_t& value) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	const char* text = param->text.Buffer();
	ScanInt(text, value);
	return true;
}

float VD_Message::GetFloat(const char* name) const
{
	float value = 0.0f;
	FindFloat(name, value);
	return value;
}

bool VD_Message::FindFloat(const char* name, float& value) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	const char* text = param->text.Buffer();
	ScanFloat(text, value);
	return true;
}

void* VD_Message::GetPtr(const char* name) const
{
	void* pointer = nullptr;
	FindPointer(name, pointer);
	return pointer;
}

bool VD_Message::FindPointer(const char* name, void*& pointer) const
{
	int64_t value = 0;
	if (!FindPointer(name, value))
		return false;
	pointer = reinterpret_cast<void*>(static_cast<intptr_t>(value));
	return true;
}

bool VD_Message::FindPointer(const char* name, int64_t& value) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	int64_t number = 0;
	ScanInt64(param->text.Buffer(), number);
	value = number;
	return true;
}

VD_Point VD_Message::GetPoint(const char* name) const
{
	VD_Point point;
	FindPoint(name, point);
	return point;
}

VD_Rect VD_Message::GetRect(const char* name) const
{
	VD_Rect rect;
	FindRect(name, rect);
	return rect;
}

VD_Vector2 VD_Message::GetVector2(const char* name) const
{
	VD_Vector2 vector;
	FindVector2(name, vector);
	return vector;
}

VD_Vector3 VD_Message::GetVector3(const char* name) const
{
	VD_Vector3 vector;
	FindVector3(name, vector);
	return vector;
}

bool VD_Message::FindPoint(const char* name, VD_Point& point) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	ScanFields<int32_t>(param->text.Buffer(), {&point.x, &point.y}, ScanInt);
	return true;
}

bool VD_Message::FindRect(const char* name, VD_Rect& rect) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	ScanFields<int32_t>(
	    param->text.Buffer(), {&rect.left, &rect.top, &rect.right, &rect.bottom}, ScanInt);
	return true;
}

bool VD_Message::FindVector2(const char* name, VD_Vector2& vector) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	ScanFields<float>(param->text.Buffer(), {&vector.x, &vector.y}, ScanFloat);
	return true;
}

bool VD_Message::FindVector3(const char* name, VD_Vector3& vector) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	ScanFields<float>(param->text.Buffer(), {&vector.x, &vector.y, &vector.z}, ScanFloat);
	return true;
}

rgb_color VD_Message::GetColor(const char* name) const
{
	rgb_color color {0, 0, 0, 255};
	FindColor(name, color);
	return color;
}

bool VD_Message::FindColor(const char* name, rgb_color& color) const
{
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	const char* text = param->text.Buffer();
	for (uint8_t* channel : {&color.r, &color.g, &color.b, &color.a}) {
		int32_t value;
		if (!ScanInt(text, value))
			break;
		*channel = ClampByte(value);
	}
	return true;
}

VD_Message* VD_Message::GetMessage(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr ? param->sub.get() : nullptr;
}

bool VD_Message::FindMessage(const char* name, VD_Message*& message) const
{
	VD_Message* sub = GetMessage(name);
	if (sub == nullptr)
		return false;
	message = sub;
	return true;
}

bool VD_Message::HasSubMessage(const char* name) const
{
	return GetMessage(name) != nullptr;
}

bool VD_Message::HasSubMessageAt(int32_t index) const
{
	return index >= 0 && index < fCount && fParams[index].sub != nullptr;
}

bool VD_Message::GetPath(const char* name, VD_Path& path, void** bookmark) const
{
	if (bookmark != nullptr)
		*bookmark = nullptr;
	const Param* param = _Find(name);
	if (param == nullptr)
		return false;
	path.Set(param->text);
	// Settings written on other systems may separate folders with backslashes.
	path.ToSlashes();
	return true;
}

bool VD_Message::IsNumber(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr && param->text.IsNumber();
}

bool VD_Message::IsInteger(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr && param->text.IsDigits();
}

bool VD_Message::IsBool(const char* name) const
{
	const Param* param = _Find(name);
	return param != nullptr && param->text.IsBool();
}

void VD_Message::WriteText(VD_IoStream& stream, bool withWhat) const
{
	_WriteText(stream, withWhat);
}

void VD_Message::_WriteText(VD_IoStream& stream, bool withWhat) const
{
	if (withWhat) {
		char code[16];
		snprintf(code, sizeof(code), "%d", fWhat);
		stream.WriteQuotedString(kWhatKey);
		stream.WriteIndent();
		stream.WriteQuotedString(code);
		stream.WriteNewline();
	}

	// Names in unsigned byte order; strcmp compares bytes as unsigned char.
	std::vector<int32_t> order(static_cast<size_t>(fCount));
	for (int32_t i = 0; i < fCount; i++)
		order[size_t(i)] = i;
	std::stable_sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
		return strcmp(fParams[a].name.Buffer(), fParams[b].name.Buffer()) < 0;
	});

	VD_String scratch;
	for (const int32_t index : order) {
		const Param& param = fParams[index];
		stream.WriteIndent();
		if (param.sub != nullptr) {
			stream.WriteQuotedString(kSubMessageKey);
			stream.WriteTab();
			stream.WriteQuotedString(TokenText(stream, param.name, scratch));
			stream.WriteNewline();
			param.sub->_WriteText(stream, withWhat);
		} else {
			stream.WriteQuotedString(TokenText(stream, param.name, scratch));
			stream.WriteTab();
			stream.WriteQuotedString(TokenText(stream, param.text, scratch));
			stream.WriteNewline();
		}
	}

	stream.WriteIndent();
	stream.WriteQuotedString(kEndKey);
	stream.WriteTab();
	stream.WriteQuotedString("TRUE");
	stream.WriteNewline();
}

void VD_Message::ReadText(VD_IoStream& stream)
{
	_ReadText(stream, 0);
}

bool VD_Message::_ReadText(VD_IoStream& stream, int32_t depth)
{
	ClearKeys();
	VD_String name;
	VD_String value;
	while (stream.ReadString(name)) {
		if (!stream.ReadString(value))
			return true;
		if (name.Equals(kWhatKey)) {
			const char* text = value.Buffer();
			ScanInt(text, fWhat);
		} else if (name.Equals(kEndKey)) {
			return true;
		} else if (name.Equals(kSubMessageKey)) {
			if (depth >= kMaxReadDepth)
				return false;
			auto sub = std::make_unique<VD_Message>();
			const bool goOn = sub->_ReadText(stream, depth + 1);
			Set(value.Buffer(), std::move(sub));
			if (!goOn)
				return false;
		} else {
			Set(name.Buffer(), value.Buffer());
		}
	}
	return true;
}

bool VD_Message::SaveToFile(const char* path) const
{
	// The file stream writes path.temp and renames it into place only when all of it was stored.
	VD_FileStream stream;
	if (stream.Open(path, "w+") != 0)
		return false;
	if (fCount > 0)
		WriteText(stream, false);
	return stream.Close();
}

bool VD_Message::LoadFromFile(const char* path)
{
	VD_FileStream stream;
	if (stream.Open(path, "rb") != 0)
		return false;
	ReadText(stream);
	return true;
}
