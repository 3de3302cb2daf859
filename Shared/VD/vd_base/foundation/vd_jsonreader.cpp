#include "vd_base/foundation/vd_jsonreader.h"

#include <cassert>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

using Value = rapidjson::Value;

// Objects nested deeper than this are not turned into sub-messages, so hostile input cannot
// exhaust the stack; documents and settings nest a few levels.
constexpr int32_t kMaxMessageDepth = 1000;

const Value& AsRapid(const VD_JSONValue& value)
{
	return reinterpret_cast<const Value&>(value);
}

const VD_JSONValue& AsOurs(const Value& value)
{
	return reinterpret_cast<const VD_JSONValue&>(value);
}

const Value& SharedNull()
{
	static const Value sNull;
	return sNull;
}

const char* TypeNameOf(const Value& value)
{
	if (value.IsBool())
		return "BOOL";
	if (value.IsObject())
		return "OBJECT";
	if (value.IsArray())
		return "ARRAY";
	if (value.IsInt())
		return "INT";
	if (value.IsUint())
		return "UINT";
	if (value.IsDouble())
		return "DOUBLE";
	if (value.IsString())
		return "STRING";
	return "UNKNOWN";
}

// The value-text rule; false for values that have no text (null, objects, arrays).
bool ValueText(const Value& value, VD_String& out)
{
	if (value.IsString()) {
		out.Set(value.GetString());
		return true;
	}
	char text[64];
	if (value.IsInt())
		snprintf(text, sizeof(text), "%i", value.GetInt());
	else if (value.IsUint())
		snprintf(text, sizeof(text), "%u", value.GetUint());
	else if (value.IsInt64())
		snprintf(text, sizeof(text), "%" PRId64, value.GetInt64());
	else if (value.IsUint64())
		snprintf(text, sizeof(text), "%" PRIu64, value.GetUint64());
	else if (value.IsDouble())
		snprintf(text, sizeof(text), "%f", value.GetDouble());
	else if (value.IsBool())
		snprintf(text, sizeof(text), "%s", value.GetBool() ? "1" : "0");
	else
		return false;
	out.Set(text);
	return true;
}

void FillMessage(const Value& object, VD_Message& message, int32_t depth)
{
	for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
		const char* name = member->name.GetString();
		const Value& value = member->value;
		if (value.IsObject()) {
			if (depth >= kMaxMessageDepth)
				continue;
			auto sub = std::make_unique<VD_Message>();
			FillMessage(value, *sub, depth + 1);
			message.Set(name, std::move(sub));
		} else if (value.IsString()) {
			message.Set(name, value.GetString());
		} else if (value.IsInt()) {
			message.Set(name, int32_t(value.GetInt()));
		} else if (value.IsInt64()) {
			char text[32];
			snprintf(text, sizeof(text), "%" PRId64, value.GetInt64());
			message.Set(name, text);
		} else if (value.IsDouble()) {
			message.Set(name, float(value.GetDouble()));
		} else if (value.IsBool()) {
			message.Set(name, value.GetBool());
		}
	}
}

} // namespace

struct VD_JSONReader::Impl {
	struct Frame {
		const Value* value;
		const char* name;
		const Value* container;
	};

	const Value& Current() const
	{
		assert(!frames.empty());
		return *frames.back().value;
	}

	// The current value must be an object.
	const Value& CurrentObject() const
	{
		const Value& current = Current();
		if (!current.IsObject())
			throw TypeMismatch("OBJECT", TypeNameOf(current));
		return current;
	}

	// The member, or null when absent (the first of duplicate names wins).
	const Value* Find(const char* name) const
	{
		const Value& current = CurrentObject();
		const auto member = current.FindMember(name);
		return member == current.MemberEnd() ? nullptr : &member->value;
	}

	// The member; absent raises MissingParameter when required, else null.
	const Value* Lookup(const char* name, bool required) const
	{
		const Value* value = Find(name);
		if (value == nullptr && required)
			throw MissingParameter(name);
		return value;
	}

	rapidjson::Document document;
	std::deque<Frame> frames;
};

VD_JSONReader::MissingParameter::MissingParameter(const char* name)
    : fName(name != nullptr ? name : "")
    , fWhat("missing JSON member \"" + fName + "\"")
{
}

const char* VD_JSONReader::MissingParameter::what() const noexcept
{
	return fWhat.c_str();
}

VD_JSONReader::TypeMismatch::TypeMismatch(const char* expected, const char* found)
    : fExpected(expected)
    , fFound(found)
    , fWhat("JSON type " + fFound + " where " + fExpected + " was expected")
{
}

const char* VD_JSONReader::TypeMismatch::what() const noexcept
{
	return fWhat.c_str();
}

VD_JSONReader::VD_JSONReader()
    : fImpl(std::make_unique<Impl>())
{
}

VD_JSONReader::~VD_JSONReader() = default;

bool VD_JSONReader::Parse(const char* text, size_t length)
{
	fImpl->frames.clear();
	if (text == nullptr)
		text = "";
	// Iterative parsing keeps deeply nested input from exhausting the stack.
	rapidjson::Document& document = fImpl->document;
	document.Parse<rapidjson::kParseIterativeFlag>(text, length);
	if (document.HasParseError())
		return false;
	fImpl->frames.push_back({&document, "", &document});
	return true;
}

int32_t VD_JSONReader::ParseErrorCode() const
{
	return int32_t(fImpl->document.GetParseError());
}

size_t VD_JSONReader::ParseErrorOffset() const
{
	return fImpl->document.GetErrorOffset();
}

bool VD_JSONReader::GetInt(const char* name, int32_t& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsInt())
		throw TypeMismatch("INT", TypeNameOf(*value));
	out = value->GetInt();
	return true;
}

bool VD_JSONReader::GetByte(const char* name, uint8_t& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsUint())
		throw TypeMismatch("UINT", TypeNameOf(*value));
	out = uint8_t(value->GetUint() & 0xFF);
	return true;
}

bool VD_JSONReader::GetFloat(const char* name, float& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsDouble())
		throw TypeMismatch("DOUBLE", TypeNameOf(*value));
	out = float(value->GetDouble());
	return true;
}

bool VD_JSONReader::GetBool(const char* name, bool& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsBool())
		throw TypeMismatch("BOOL", TypeNameOf(*value));
	out = value->GetBool();
	return true;
}

bool VD_JSONReader::GetString(const char* name, VD_String& out)
{
	const Value* value = fImpl->Find(name);
	if (value == nullptr)
		return false;
	if (!value->IsString())
		throw TypeMismatch("STRING", TypeNameOf(*value));
	out.Set(value->GetString());
	return true;
}

bool VD_JSONReader::GetValueText(const char* name, VD_String& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	ValueText(*value, out);
	return true;
}

bool VD_JSONReader::GetCurrentString(VD_String& out)
{
	const Value& current = fImpl->Current();
	if (!current.IsString())
		throw TypeMismatch("STRING", TypeNameOf(current));
	out.Set(current.GetString());
	return true;
}

const VD_JSONValue& VD_JSONReader::MemberValue(const char* name, bool required)
{
	const Value* value = fImpl->Find(name);
	if (value != nullptr)
		return AsOurs(*value);
	if (!required)
		return AsOurs(SharedNull());

	std::vector<const char*> path;
	auto& frames = fImpl->frames;
	while (!frames.empty()) {
		path.push_back(frames.back().name);
		frames.pop_back();
	}
	std::vector<const char*> rootFirst(path.rbegin(), path.rend());
	PrintJsonKeyPath(rootFirst);
	fputc('\n', stderr);
	throw MissingParameter(name);
}

bool VD_JSONReader::WithObject(Callback callback)
{
	fImpl->CurrentObject();
	return callback();
}

bool VD_JSONReader::WithObjectMember(const char* name, Callback callback)
{
	const Value* value = fImpl->Find(name);
	if (value == nullptr)
		return false;
	if (!value->IsObject())
		throw TypeMismatch("OBJECT", TypeNameOf(*value));
	const Value* container = fImpl->frames.back().value;
	fImpl->frames.push_back({value, name, container});
	const bool result = callback();
	fImpl->frames.pop_back();
	return result;
}

bool VD_JSONReader::ForEachInArray(const char* name, ElementCallback callback)
{
	const Value* array = fImpl->Find(name);
	if (array == nullptr)
		return false;
	if (!array->IsArray())
		throw TypeMismatch("ARRAY", TypeNameOf(*array));
	auto& frames = fImpl->frames;
	frames.push_back({array, name, frames.back().value});
	const rapidjson::SizeType count = array->Size();
	for (rapidjson::SizeType i = 0; i < count; i++) {
		frames.push_back({&(*array)[i], "", array});
		callback(int32_t(i));
		frames.pop_back();
	}
	frames.pop_back();
	return true;
}

void VD_JSONReader::ForEachMember(MemberCallback callback)
{
	const Value& object = fImpl->CurrentObject();
	VD_String text;
	for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
		if (!ValueText(member->value, text))
			text.Set("");
		callback(member->name.GetString(), TypeNameOf(member->value), text);
	}
}

VD_StringList* VD_JSONReader::MemberNamesWithPrefix(const char* prefix)
{
	const Value& object = fImpl->CurrentObject();
	if (prefix == nullptr)
		prefix = "";
	const size_t prefixLength = strlen(prefix);
	auto names = std::make_unique<VD_StringList>();
	for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
		const char* name = member->name.GetString();
		if (strncmp(name, prefix, prefixLength) == 0)
			names->Append(name);
	}
	return names.release();
}

const char* VD_JSONReader::TypeName(const VD_JSONValue& value)
{
	return TypeNameOf(AsRapid(value));
}

bool VD_JSONReader::ToMessage(const VD_JSONValue& object, VD_Message& message)
{
	const Value& value = AsRapid(object);
	if (value.IsObject())
		FillMessage(value, message, 0);
	return true;
}

const VD_JSONValue& VD_JSONReader::CurrentValue() const
{
	return AsOurs(fImpl->Current());
}

bool VD_JSONReader::HasCurrentValue() const
{
	return !fImpl->frames.empty();
}

void PrintJsonKeyPath(std::span<const char* const> names)
{
	for (const char* name : names)
		fprintf(stderr, "%s/", name != nullptr ? name : "");
}

VD_String JsonValueText(const VD_JSONValue& value)
{
	VD_String text;
	ValueText(AsRapid(value), text);
	return text;
}
