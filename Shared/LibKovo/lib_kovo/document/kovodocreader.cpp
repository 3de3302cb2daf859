#include "lib_kovo/document/kovodocreader.h"

#include <cinttypes>
#include <cstdio>
#include <memory>

#include <rapidjson/document.h>

#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

using Value = rapidjson::Value;

// Objects nested deeper than this are not read into messages, so hostile input cannot exhaust
// the stack.
constexpr int32_t kMaxMessageDepth = 1000;

// The framework reader's values are RapidJSON values behind an opaque name.
const Value& AsRapid(const VD_JSONValue& value)
{
	return reinterpret_cast<const Value&>(value);
}

const char* TypeNameOf(const Value& value)
{
	return VD_JSONReader::TypeName(reinterpret_cast<const VD_JSONValue&>(value));
}

void FillMessage(const Value& object, VD_Message& message, int32_t depth)
{
	for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
		const char* name = member->name.GetString();
		const Value& value = member->value;
		if (value.IsObject()) {
			auto sub = std::make_unique<VD_Message>();
			if (depth < kMaxMessageDepth)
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
		} else if (value.IsNull()) {
			message.Set(name, "");
		}
	}
}

bool KovodocreaderIsSeparator(char c)
{
	return c == VD_Path::kSeparator || c == VD_Path::kForeignSeparator;
}

// Relative to a root: neither a separator nor a drive letter first.
bool IsRelativeText(const VD_String& text)
{
	return !text.IsEmpty() && !KovodocreaderIsSeparator(text.CharAt(0))
	    && !(text.Length() > 1 && text.CharAt(1) == ':');
}

} // namespace

KovoDocReader::KovoDocReader()
    : fRoots(std::make_unique<RootedPathSet>())
{
}

KovoDocReader::KovoDocReader(const RootedPathSet& roots, const char* projectPath)
    : fRoots(std::make_unique<RootedPathSet>(roots))
{
	if (projectPath != nullptr)
		SetProjectPath(projectPath);
}

KovoDocReader::~KovoDocReader() = default;

bool KovoDocReader::Parse(const char* text, size_t length, VD_Error** error)
{
	if (VD_JSONReader::Parse(text, length))
		return true;
	if (error != nullptr)
		*error = NewError(
		    ParseErrorCode(), VD_String("Failed to parse JSON document"), "KovoDocReaderError");
	return false;
}

bool KovoDocReader::ParseDocument(const char* text, size_t length, VD_Error** error)
{
	if (VD_JSONReader::ParseDeferringArray(text, length, "layers"))
		return true;
	if (error != nullptr)
		*error = NewError(
		    ParseErrorCode(), VD_String("Failed to parse JSON document"), "KovoDocReaderError");
	return false;
}

const VD_JSONValue* KovoDocReader::_Member(const char* key, bool required)
{
	const Value& current = AsRapid(CurrentValue());
	if (!current.IsObject())
		throw TypeMismatch("OBJECT", TypeNameOf(current), KeyPath(nullptr));
	if (const VD_JSONValue* member = JsonObjectMember(CurrentValue(), key))
		return member;
	// Prints the key path, empties the stack and raises MissingParameter.
	if (required)
		MemberValue(key, true);
	return nullptr;
}

bool KovoDocReader::GetString(const char* key, const char*& out, bool required)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsString())
		throw TypeMismatch("STRING", TypeNameOf(value), KeyPath(key));
	out = value.GetString();
	return true;
}

bool KovoDocReader::GetDouble(const char* key, double& out, bool required)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsDouble())
		throw TypeMismatch("DOUBLE", TypeNameOf(value), KeyPath(key));
	out = value.GetDouble();
	return true;
}

bool KovoDocReader::GetFloat(const char* key, float& out, bool required)
{
	double value = 0.0;
	if (!GetDouble(key, value, required))
		return false;
	out = float(value);
	return true;
}

bool KovoDocReader::GetUInt(const char* key, uint32_t& out, bool required)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsUint())
		throw TypeMismatch("UINT", TypeNameOf(value), KeyPath(key));
	out = value.GetUint();
	return true;
}

bool KovoDocReader::GetInt(const char* key, int32_t& out, bool required)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsInt())
		throw TypeMismatch("INT", TypeNameOf(value), KeyPath(key));
	out = value.GetInt();
	return true;
}

bool KovoDocReader::GetUInt8(const char* key, uint8_t& out, bool required)
{
	uint32_t value = 0;
	if (!GetUInt(key, value, required))
		return false;
	out = uint8_t(value & 0xFF);
	return true;
}

bool KovoDocReader::GetBool(const char* key, bool& out, bool required)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsBool())
		throw TypeMismatch("BOOL", TypeNameOf(value), KeyPath(key));
	out = value.GetBool();
	return true;
}

bool KovoDocReader::CurrentString(const char*& out)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsString())
		throw TypeMismatch("STRING", TypeNameOf(value), KeyPath(nullptr));
	out = value.GetString();
	return true;
}

bool KovoDocReader::CurrentDouble(double& out)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsDouble())
		throw TypeMismatch("DOUBLE", TypeNameOf(value), KeyPath(nullptr));
	out = value.GetDouble();
	return true;
}

bool KovoDocReader::CurrentUInt(uint32_t& out)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsUint())
		throw TypeMismatch("UINT", TypeNameOf(value), KeyPath(nullptr));
	out = value.GetUint();
	return true;
}

bool KovoDocReader::CurrentInt8(int8_t& out)
{
	int32_t value = 0;
	CurrentInt(value);
	out = int8_t(uint8_t(uint32_t(value) & 0xFF));
	return true;
}

bool KovoDocReader::ReadObject(const char* key, bool required, ObjectCallback callback)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsObject())
		throw TypeMismatch("OBJECT", TypeNameOf(value), KeyPath(key));
	WithObjectMember(key, [&]() {
		callback();
		return true;
	});
	return true;
}

bool KovoDocReader::ReadCurrentObject(ObjectCallback callback)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsObject())
		throw TypeMismatch("OBJECT", TypeNameOf(value), KeyPath(nullptr));
	callback();
	return true;
}

uint32_t KovoDocReader::ArraySize(const char* key)
{
	const VD_JSONValue* found = _Member(key, false);
	if (found == nullptr)
		return 0;
	const Value& value = AsRapid(*found);
	if (!value.IsArray())
		throw TypeMismatch("ARRAY", TypeNameOf(value), KeyPath(key));
	return value.Size();
}

bool KovoDocReader::ReadArray(const char* key, bool required, ElementCallback callback)
{
	const VD_JSONValue* found = _Member(key, required);
	if (found == nullptr)
		return false;
	const Value& value = AsRapid(*found);
	if (!value.IsArray())
		throw TypeMismatch("ARRAY", TypeNameOf(value), KeyPath(key));
	ForEachInArray(key, [&](int32_t index) {
		callback(uint32_t(index));
		return true;
	});
	return true;
}

void KovoDocReader::SetVersion(int32_t version, int32_t revision)
{
	SetFileVersion(version);
	SetRevision(revision);
}

bool KovoDocReader::GetString(const char* key, VD_String& out, bool required)
{
	const char* text = nullptr;
	if (!GetString(key, text, required))
		return false;
	out.Set(text);
	return true;
}

bool KovoDocReader::ReadVector2(const char* key, VD_Vector2& out)
{
	bool complete = false;
	ReadObject(key, false, [&]() { complete = ReadCurrentVector2(out); });
	return complete;
}

bool KovoDocReader::ReadVector3(const char* key, VD_Vector3& out)
{
	bool complete = false;
	ReadObject(key, false, [&]() { complete = ReadCurrentVector3(out); });
	return complete;
}

bool KovoDocReader::ReadPoint(const char* key, VD_Point& out)
{
	bool complete = false;
	ReadObject(key, false, [&]() {
		int32_t x = 0;
		int32_t y = 0;
		if (GetInt("x", x, false) && GetInt("y", y, false)) {
			out.x = x;
			out.y = y;
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadColor(const char* key, rgb_color& out)
{
	bool complete = false;
	ReadObject(key, false, [&]() {
		uint8_t r = 0;
		uint8_t g = 0;
		uint8_t b = 0;
		uint8_t a = 0;
		if (GetUInt8("r", r, false) && GetUInt8("g", g, false) && GetUInt8("b", b, false)
		    && GetUInt8("a", a, false)) {
			out = rgb_color {r, g, b, a};
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadPsdLayerBounds(VD_Rect& out)
{
	bool complete = false;
	ReadObject("psd_layer_bounds", false, [&]() {
		int32_t left = 0;
		int32_t top = 0;
		int32_t right = 0;
		int32_t bottom = 0;
		if (GetInt("left", left, false) && GetInt("top", top, false)
		    && GetInt("right", right, false) && GetInt("bottom", bottom, false)) {
			out.Set(left, top, right, bottom);
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadMessage(const char* key, VD_Message& out)
{
	return ReadObject(key, false, [&]() { FillMessage(AsRapid(CurrentValue()), out, 0); });
}

bool KovoDocReader::ReadFileRef(const char* key, VD_Path& out)
{
	return ReadObject(key, false, [&]() { ReadCurrentFileRef(out); });
}

bool KovoDocReader::ReadRootedPathMember(const char* key, VD_String& out)
{
	const char* text = nullptr;
	if (!GetString(key, text, false))
		return false;
	out = ResolveFileRef(text, "Project");
	return true;
}

bool KovoDocReader::ReadBookmark(const char* key, void*& out)
{
	out = nullptr;
	const char* ignored = nullptr;
	return GetString(key, ignored, false);
}

bool KovoDocReader::CurrentInt(int32_t& out)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsInt())
		throw TypeMismatch("INT", TypeNameOf(value), KeyPath(nullptr));
	out = value.GetInt();
	return true;
}

bool KovoDocReader::CurrentFloat(float& out)
{
	double value = 0.0;
	CurrentDouble(value);
	out = float(value);
	return true;
}

bool KovoDocReader::CurrentBool(bool& out)
{
	const Value& value = AsRapid(CurrentValue());
	if (!value.IsBool())
		throw TypeMismatch("BOOL", TypeNameOf(value), KeyPath(nullptr));
	out = value.GetBool();
	return true;
}

bool KovoDocReader::CurrentString(VD_String& out)
{
	const char* text = nullptr;
	CurrentString(text);
	out.Set(text);
	return true;
}

bool KovoDocReader::ReadCurrentVector2(VD_Vector2& out)
{
	bool complete = false;
	ReadCurrentObject([&]() {
		float x = 0.0f;
		float y = 0.0f;
		if (GetFloat("x", x, false) && GetFloat("y", y, false)) {
			out.x = x;
			out.y = y;
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadCurrentVector3(VD_Vector3& out)
{
	bool complete = false;
	ReadCurrentObject([&]() {
		float x = 0.0f;
		float y = 0.0f;
		float z = 0.0f;
		if (GetFloat("x", x, false) && GetFloat("y", y, false) && GetFloat("z", z, false)) {
			out.x = x;
			out.y = y;
			out.z = z;
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadCurrentColorVector(VD_ColorVector& out)
{
	bool complete = false;
	ReadCurrentObject([&]() {
		float r = 0.0f;
		float g = 0.0f;
		float b = 0.0f;
		float a = 0.0f;
		if (GetFloat("r", r, false) && GetFloat("g", g, false) && GetFloat("b", b, false)
		    && GetFloat("a", a, false)) {
			out.r = r;
			out.g = g;
			out.b = b;
			out.a = a;
			complete = true;
		}
	});
	return complete;
}

bool KovoDocReader::ReadCurrentFileRef(VD_Path& out)
{
	ReadCurrentObject([&]() {
		const char* path = nullptr;
		const char* rootName = nullptr;
		GetString("path", path, true);
		GetString("relativeTo", rootName, true);
		out = ResolveFileRef(path, rootName);
	});
	return true;
}

VD_Path KovoDocReader::ResolveFileRef(const char* text, const char* rootName)
{
	VD_Path path(text != nullptr ? text : "");
	path.ToSlashes();
	const VD_Path project(ProjectPath());
	if (!project.IsEmpty() && IsRelativeText(path)) {
		RootedPathSet::ProjectRootScope scope(*fRoots, project.Buffer());
		path = fRoots->Resolve(path.Buffer(), rootName);
	}
	if (path.IsShortcut())
		path = path.ResolveShortcut();
	if (!project.IsEmpty() && !path.IsFile()) {
		// Moved together with the document: the same name next to it.
		VD_Path candidate(project.ParentFolder());
		const int32_t slash = path.FindLastChar(VD_Path::kSeparator);
		const char* name = path.Buffer() + (slash >= 0 ? slash + 1 : 0);
		candidate.AppendChar(VD_Path::kSeparator);
		candidate.VD_String::Append(name);
		if (name[0] != '\0' && candidate.IsFile()) {
			path = candidate;
			fRelocatedFiles = true;
		}
	}
	return path;
}
