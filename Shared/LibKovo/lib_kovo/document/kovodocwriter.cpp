#include "lib_kovo/document/kovodocwriter.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib_kovo/document/rootedpathset.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

namespace {

constexpr int32_t kNoTargetPath = -6;

bool KovodocwriterIsSeparator(char c)
{
	return c == VD_Path::kSeparator || c == VD_Path::kForeignSeparator;
}

VD_String WithoutQuotes(const char* text)
{
	VD_String result(text);
	result.RemoveChar('"');
	return result;
}

bool IsBoolText(const VD_String& text, bool& value)
{
	if (text.Length() == 4 && strncasecmp(text.Buffer(), "true", 4) == 0) {
		value = true;
		return true;
	}
	if (text.Length() == 5 && strncasecmp(text.Buffer(), "false", 5) == 0) {
		value = false;
		return true;
	}
	return false;
}

// Only decimal digits, and small enough for a 32-bit integer.
bool IsIntegerText(const VD_String& text, int32_t& value)
{
	if (text.IsEmpty() || !text.IsDigits())
		return false;
	errno = 0;
	char* end = nullptr;
	const long long number = strtoll(text.Buffer(), &end, 10);
	if (errno != 0 || *end != '\0' || number > INT32_MAX)
		return false;
	value = int32_t(number);
	return true;
}

// A decimal number and nothing else ("-3", "1.5", "2e3"; not "inf", "nan" or hexadecimal).
bool IsRealText(const VD_String& text, float& value)
{
	const char* buffer = text.Buffer();
	if (text.IsEmpty() || isspace(static_cast<unsigned char>(buffer[0])))
		return false;
	for (const char* c = buffer; *c != '\0'; c++) {
		if (!isdigit(static_cast<unsigned char>(*c)) && strchr("+-.eE", *c) == nullptr)
			return false;
	}
	char* end = nullptr;
	const double number = strtod(buffer, &end);
	if (end == buffer || *end != '\0')
		return false;
	value = float(number);
	return true;
}

} // namespace

KovoDocWriter::KovoDocWriter()
    : VD_JSONDocWriter(false)
    , fRoots(std::make_unique<RootedPathSet>())
{
	SetInMemoryCopy(true);
}

KovoDocWriter::KovoDocWriter(const char* targetPath, const RootedPathSet& roots, bool pretty)
    : VD_JSONDocWriter(pretty)
    , fRoots(std::make_unique<RootedPathSet>(roots))
{
	if (targetPath != nullptr && targetPath[0] != '\0')
		SetProjectPath(targetPath);
	else
		SetInMemoryCopy(true);
}

KovoDocWriter::~KovoDocWriter() = default;

void KovoDocWriter::Key(const char* key)
{
	if (key != nullptr)
		VD_JSONDocWriter::Key(key);
}

void KovoDocWriter::StartObject()
{
	VD_JSONDocWriter::StartObject();
}

void KovoDocWriter::StartObject(const char* key)
{
	Key(key);
	VD_JSONDocWriter::StartObject();
}

void KovoDocWriter::StartArray()
{
	VD_JSONDocWriter::StartArray();
}

void KovoDocWriter::StartArray(const char* key)
{
	Key(key);
	VD_JSONDocWriter::StartArray();
}

void KovoDocWriter::WriteObject(const char* key, const Callback& callback)
{
	StartObject(key);
	callback(*this);
	EndObject();
}

void KovoDocWriter::WriteArray(const char* key, const Callback& callback)
{
	StartArray(key);
	callback(*this);
	EndArray();
}

void KovoDocWriter::WriteString(const char* key, const char* text)
{
	Key(key);
	String(text);
}

void KovoDocWriter::WriteStringValue(const char* text)
{
	String(text);
}

void KovoDocWriter::WriteInt(const char* key, int32_t value)
{
	Key(key);
	Int(value);
}

void KovoDocWriter::WriteIntValue(int32_t value)
{
	Int(value);
}

void KovoDocWriter::WriteUInt(const char* key, uint32_t value)
{
	Key(key);
	Uint(value);
}

void KovoDocWriter::WriteBool(const char* key, bool value)
{
	Key(key);
	Bool(value);
}

void KovoDocWriter::WriteBoolValue(bool value)
{
	Bool(value);
}

void KovoDocWriter::WriteDouble(const char* key, double value)
{
	Key(key);
	Double(value);
}

void KovoDocWriter::WriteDoubleValue(double value)
{
	Double(value);
}

void KovoDocWriter::WriteVector2Value(const VD_Vector2& vector)
{
	WriteVector2(vector);
}

void KovoDocWriter::WriteVector3Value(const VD_Vector3& vector)
{
	WriteVector3(vector);
}

void KovoDocWriter::WriteColorVectorValue(const VD_ColorVector& color)
{
	WriteColorVector(color);
}

void KovoDocWriter::WritePsdLayerBounds(const VD_Rect& rect)
{
	WriteRect("psd_layer_bounds", rect);
}

void KovoDocWriter::WriteMessage(const char* key, const VD_Message& message)
{
	StartObject(key);
	// A message read back from a copy carries the code as a parameter already; writing both
	// would repeat the key.
	if (TargetPath()[0] == '\0' && !message.HasKey("what"))
		Int("what", message.fWhat);
	for (int32_t i = 0; i < message.CountKeys(); i++) {
		const char* name = message.GetKeyName(i);
		VD_String cleanName = WithoutQuotes(name);
		VD_JSONDocWriter::Key(cleanName.Buffer());
		if (message.HasSubMessageAt(i)) {
			WriteMessage(nullptr, *message.GetMessage(name));
			continue;
		}
		const VD_String text = message.GetString(name);
		bool boolValue = false;
		int32_t intValue = 0;
		float realValue = 0.0f;
		if (IsBoolText(text, boolValue))
			Bool(boolValue);
		else if (IsIntegerText(text, intValue))
			Int(intValue);
		else if (IsRealText(text, realValue))
			Float(realValue);
		else
			String(WithoutQuotes(text.Buffer()).Buffer());
	}
	EndObject();
}

void KovoDocWriter::WritePath(const char* key, const char* path)
{
	Key(key);
	VD_String text(path != nullptr ? path : "");
	const VD_Path target(TargetPath());
	if (text.Length() >= 3 && KovodocwriterIsSeparator(text.CharAt(0)) && !target.IsEmpty()) {
		const VD_Path folder = target.ParentFolder();
		const int32_t length = folder.Length();
		// Only a whole leading folder is cut (/Film holds /Film/a.png, not /Filmset/a.png).
		if (length > 0 && text.StartsWith(folder.Buffer())
		    && (length == text.Length() || KovodocwriterIsSeparator(text.CharAt(length))
		        || KovodocwriterIsSeparator(folder.CharAt(length - 1)))) {
			text = text.Substring(length, -1);
			if (!text.IsEmpty() && KovodocwriterIsSeparator(text.CharAt(0)))
				text.Remove(0, 1);
		}
	}
	text.ReplaceChar(VD_Path::kForeignSeparator, VD_Path::kSeparator);
	String(text.Buffer());
}

void KovoDocWriter::WriteRootedPath(const char* key, const char* path)
{
	Key(key);
	RootedPathSet::Relative relative;
	{
		RootedPathSet::ProjectRootScope scope(*fRoots, TargetPath());
		relative = fRoots->MakeRelative(path);
	}
	relative.path.ReplaceChar(VD_Path::kForeignSeparator, VD_Path::kSeparator);
	VD_JSONDocWriter::StartObject();
	String("relativeTo", relative.rootName.Buffer());
	String("path", relative.path.Buffer());
	EndObject();
}

int32_t KovoDocWriter::SaveToFile() const
{
	if (TargetPath()[0] == '\0')
		return kNoTargetPath;
	return SaveJsonBufferToFile(*this, TargetPath());
}

void KovoDocWriter::WithOutput(const OutputCallback& callback) const
{
	callback(OutputText(), OutputLength());
}
