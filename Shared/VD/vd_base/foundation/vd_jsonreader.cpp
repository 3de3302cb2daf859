#include "vd_base/foundation/vd_jsonreader.h"

#include <algorithm>
#include <cassert>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "vd_base/foundation/vd_bigblock.h"
#include "vd_base/foundation/vd_jsonskipper_p.h"
#include "vd_base/foundation/vd_jsonstack_p.h"

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

using Value = rapidjson::Value;
using JsonDocument = JsonStackDocument;
using JsonReader = rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonStackAllocator>;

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

// The recursive parser nests one call per level; past this many levels it stops.
constexpr int32_t kMaxRecursiveDepth = 256;

// Passes the parser's events to the document while counting the nesting.
class DepthLimitedHandler {
public:
	explicit DepthLimitedHandler(JsonDocument& document)
	    : fDocument(document)
	{
	}

	bool Null() { return fDocument.Null(); }
	bool Bool(bool value) { return fDocument.Bool(value); }
	bool Int(int value) { return fDocument.Int(value); }
	bool Uint(unsigned value) { return fDocument.Uint(value); }
	bool Int64(int64_t value) { return fDocument.Int64(value); }
	bool Uint64(uint64_t value) { return fDocument.Uint64(value); }
	bool Double(double value) { return fDocument.Double(value); }
	bool RawNumber(const char* text, rapidjson::SizeType length, bool copy)
	{
		return fDocument.RawNumber(text, length, copy);
	}
	bool String(const char* text, rapidjson::SizeType length, bool copy)
	{
		return fDocument.String(text, length, copy);
	}
	bool Key(const char* text, rapidjson::SizeType length, bool copy)
	{
		return fDocument.Key(text, length, copy);
	}
	bool StartObject() { return Enter() && fDocument.StartObject(); }
	bool EndObject(rapidjson::SizeType count)
	{
		fDepth--;
		return fDocument.EndObject(count);
	}
	bool StartArray() { return Enter() && fDocument.StartArray(); }
	bool EndArray(rapidjson::SizeType count)
	{
		fDepth--;
		return fDocument.EndArray(count);
	}

private:
	bool Enter() { return ++fDepth <= kMaxRecursiveDepth; }

	JsonDocument& fDocument;
	int32_t fDepth = 0;
};

// Parses with the recursive parser, as Document::Parse would; false when the text is not
// well-formed or nests too deep, leaving the document for another parse. In place (over a
// NUL-terminated text), names and texts stay where they are in the text rather than each being
// copied into the document, so the text must live as long as the document.
template <unsigned kFlags, typename Stream> bool ParseShallow(JsonDocument& document, Stream& input)
{
	bool parsed = false;
	auto generator = [&](JsonDocument& target) {
		JsonReader reader;
		DepthLimitedHandler handler(target);
		parsed = !reader.Parse<kFlags>(input, handler).IsError();
		return parsed;
	};
	document.Populate(generator);
	return parsed;
}

// The text as RapidJSON's in-place parser reads it, without writing to it: the texts of strings
// it would unescape in place are kept in a buffer of its own while fCapture is set, and only
// counted while it is not, so the strings of elements left for later cost no copy.
class JsonreaderTextStream {
public:
	using Ch = char;

	JsonreaderTextStream(const char* text, size_t length)
	    : fBegin(text)
	    , fAt(text)
	    , fEnd(text + length)
	{
	}

	char Peek() const { return fAt < fEnd ? *fAt : '\0'; }
	char Take() { return fAt < fEnd ? *fAt++ : '\0'; }
	size_t Tell() const { return size_t(fAt - fBegin); }
	const char* Text() const { return fBegin; }
	size_t Length() const { return size_t(fEnd - fBegin); }
	// Moves on to an offset at or past where the stream stands.
	void SkipTo(size_t offset) { fAt = fBegin + offset; }

	char* PutBegin()
	{
		fPut = 0;
		fCaptured.clear();
		return nullptr;
	}
	void Put(char c)
	{
		fPut++;
		if (fCapture)
			fCaptured.push_back(c);
	}
	size_t PutEnd(char*) { return fPut; }
	void Flush() { }

	// The last string's text, NUL-terminated, while capturing.
	const char* Captured() const { return fCaptured.c_str(); }
	void SetCapture(bool capture) { fCapture = capture; }

private:
	const char* fBegin;
	const char* fAt;
	const char* fEnd;
	std::string fCaptured;
	size_t fPut = 0;
	bool fCapture = true;
};

// Builds the document from the parser's events as DepthLimitedHandler does, except for the
// elements of the root object's array member name: those are only noted, each by where it ends
// in the text (with the arrays of that name inside them, when the quick walk reads them), and
// the member reads as an empty array. Fails, so that the caller parses the whole text instead,
// when the member is missing, appears twice or is not an array.
class JsonreaderDeferringHandler {
public:
	JsonreaderDeferringHandler(JsonDocument& document, JsonreaderTextStream& input, const char* name,
	    std::vector<JsonSkippedArray>& arrays)
	    : fDocument(document)
	    , fInput(input)
	    , fName(name)
	    , fNameLength(strlen(name))
	    , fArrays(arrays)
	{
	}

	bool Found() const { return fFound && !fInArray; }

	bool Null() { return _Scalar([&] { return fDocument.Null(); }); }
	bool Bool(bool value) { return _Scalar([&] { return fDocument.Bool(value); }); }
	bool Int(int value) { return _Scalar([&] { return fDocument.Int(value); }); }
	bool Uint(unsigned value) { return _Scalar([&] { return fDocument.Uint(value); }); }
	bool Int64(int64_t value) { return _Scalar([&] { return fDocument.Int64(value); }); }
	bool Uint64(uint64_t value) { return _Scalar([&] { return fDocument.Uint64(value); }); }
	bool Double(double value) { return _Scalar([&] { return fDocument.Double(value); }); }
	bool RawNumber(const char*, rapidjson::SizeType, bool) { return false; }
	// The texts come from the stream, which keeps them while outside the elements.
	bool String(const char*, rapidjson::SizeType length, bool)
	{
		return _Scalar([&] { return fDocument.String(fInput.Captured(), length, true); });
	}
	bool Key(const char*, rapidjson::SizeType length, bool)
	{
		if (fInArray)
			return true;
		const char* text = fInput.Captured();
		if (fDepth == 1) {
			const bool wanted = length == fNameLength && memcmp(text, fName, length) == 0;
			if (wanted && fFound)
				return false;
			fWanted = wanted;
		}
		return fDocument.Key(text, length, true);
	}
	bool StartObject()
	{
		if (++fDepth > kMaxRecursiveDepth || fWanted)
			return false;
		return fInArray || fDocument.StartObject();
	}
	bool EndObject(rapidjson::SizeType count)
	{
		fDepth--;
		if (fInArray) {
			_ElementEnd();
			return true;
		}
		return fDocument.EndObject(count);
	}
	bool StartArray()
	{
		if (++fDepth > kMaxRecursiveDepth)
			return false;
		if (fInArray)
			return true;
		if (fWanted) {
			fWanted = false;
			fFound = true;
			fInArray = true;
			fInput.SetCapture(false);
			fStart = fInput.Tell();
			// The parser is left only the closing bracket, unless the walk is unsure of the
			// elements: then it reads them, and finds their errors, itself.
			const size_t close = JsonSkipArrayElements(
			    fInput.Text(), fStart, fInput.Length(), fDepth, kMaxRecursiveDepth, fName, fArrays);
			if (close != std::string::npos)
				fInput.SkipTo(close);
		}
		return fDocument.StartArray();
	}
	bool EndArray(rapidjson::SizeType count)
	{
		fDepth--;
		if (fInArray && fDepth == 1) {
			fInArray = false;
			fInput.SetCapture(true);
			return fDocument.EndArray(0);
		}
		if (fInArray) {
			_ElementEnd();
			return true;
		}
		return fDocument.EndArray(count);
	}

private:
	// A scalar: the wanted member cannot be one; inside the array it is or ends an element.
	template <typename Forward> bool _Scalar(Forward forward)
	{
		if (fWanted)
			return false;
		if (fInArray) {
			_ElementEnd();
			return true;
		}
		return forward();
	}

	// At an element's last event (back at the array's depth): it ends where the parser stands.
	void _ElementEnd()
	{
		if (fDepth != 2)
			return;
		const size_t end = fInput.Tell();
		fArrays[0].elements.emplace_back(fStart, end);
		fStart = end;
	}

	JsonDocument& fDocument;
	JsonreaderTextStream& fInput;
	const char* fName;
	size_t fNameLength;
	std::vector<JsonSkippedArray>& fArrays;
	int32_t fDepth = 0;
	size_t fStart = 0;
	bool fWanted = false;
	bool fFound = false;
	bool fInArray = false;
};

// Where an element's own text begins, past the blanks and the comma before it.
size_t JsonreaderElementStart(const char* text, size_t start, size_t end)
{
	while (start < end
	    && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' || text[start] == '\r'
	        || text[start] == ','))
		start++;
	return start;
}

// Whether a text is written with indentation, judged by its first kilobyte: an indented one is
// mostly blanks there, one written compactly has next to none.
bool JsonreaderLooksIndented(const char* begin, const char* end)
{
	constexpr size_t kSampleBytes = 1024;
	const size_t sample = std::min(size_t(end - begin), kSampleBytes);
	size_t blanks = 0;
	for (size_t i = 0; i < sample; i++)
		blanks += begin[i] == ' ' || begin[i] == '\n' || begin[i] == '\t' || begin[i] == '\r';
	return blanks * 8 > sample;
}

// strtof of the "%f" text of a double. The value times a million is rounded to a whole number
// as printf rounds the exact value (exact halves to even); that number over a million then rounds
// to the same float as the six-decimal text does, since below the limit no such quotient lies
// near enough a float's rounding boundary for the double in between to matter.
float FixedTextFloat(double value)
{
	constexpr double kScale = 1e6;
	constexpr double kExactLimit = 4e9;
	// Products below 2^32 are off by at most 2^-21; fractions farther than this from a half
	// round the same way as the exact product does.
	constexpr double kQuickLimit = 4294967296.0;
	constexpr double kHalfMargin = 1.0 / 1048576.0;
	const double magnitude = std::fabs(value);
	if (!(magnitude < kExactLimit)) {
		char text[512];
		snprintf(text, sizeof(text), "%f", value);
		return std::strtof(text, nullptr);
	}
	double whole = 0.0;
	// Far below half the last decimal the text is zero; the product could lose bits there.
	if (magnitude >= 1e-7) {
		const double scaled = magnitude * kScale;
		whole = std::floor(scaled);
		const double fraction = scaled - whole;
		if (scaled < kQuickLimit && std::fabs(fraction - 0.5) > kHalfMargin) {
			if (fraction > 0.5)
				whole += 1.0;
		} else {
			// The product's rounding error, exact: magnitude * kScale == scaled + error. The
			// sum's sign is that of the exact fraction minus a half.
			const double error = std::fma(magnitude, kScale, -scaled);
			const double beyondHalf = (fraction - 0.5) + error;
			// Exact halves go to the even neighbour, as printf does.
			if (beyondHalf > 0.0 || (beyondHalf == 0.0 && std::fmod(whole, 2.0) != 0.0))
				whole += 1.0;
		}
	}
	return std::copysign(float(whole / kScale), float(value));
}

// The member of an object, or null. Names of one object are mostly of a few lengths and start
// differently, so the length is compared first, then the bytes in place: names are short, and
// a call to compare them cost about a quarter of the search.
const Value* JsonreaderMember(const Value& object, const char* name)
{
	const size_t length = std::strlen(name);
	for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
		const Value& key = member->name;
		if (key.GetStringLength() != length)
			continue;
		const char* text = key.GetString();
		size_t same = 0;
		while (same < length && text[same] == name[same])
			same++;
		if (same == length)
			return &member->value;
	}
	return nullptr;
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
			Mismatch("OBJECT", current, nullptr);
		return current;
	}

	// The frames and the key as a JSON Pointer: member names escaped, elements by index.
	std::string KeyPath(const char* key) const
	{
		std::string path;
		const auto append = [&path](const char* name) {
			path += '/';
			for (const char* c = name; *c != '\0'; c++) {
				if (*c == '~')
					path += "~0";
				else if (*c == '/')
					path += "~1";
				else
					path += *c;
			}
		};
		for (size_t i = 1; i < frames.size(); i++) {
			const Frame& frame = frames[i];
			if (frame.container != nullptr && frame.container->IsArray()
			    && frame.container->Size() > 0 && frame.value >= frame.container->Begin()
			    && frame.value < frame.container->End()) {
				path += '/';
				path += std::to_string(frame.value - frame.container->Begin());
			} else {
				append(frame.name != nullptr ? frame.name : "");
			}
		}
		if (key != nullptr)
			append(key);
		return path;
	}

	[[noreturn]] void Mismatch(const char* expected, const Value& found, const char* key) const
	{
		throw TypeMismatch(expected, TypeNameOf(found), KeyPath(key));
	}

	// The member, or null when absent (the first of duplicate names wins).
	const Value* Find(const char* name) const
	{
		return JsonreaderMember(CurrentObject(), name);
	}

	// The member; absent raises MissingParameter when required, else null.
	const Value* Lookup(const char* name, bool required) const
	{
		const Value* value = Find(name);
		if (value == nullptr && required)
			throw MissingParameter(name);
		return value;
	}

	// A parse, holding its own copies of names and texts. Readers sharing it only ever read it;
	// a new parse makes a new one.
	struct Parsed {
		JsonDocument document;
	};
	std::shared_ptr<const Parsed> parsed;
	// The document's own result is not set when the recursive parser built it.
	rapidjson::ParseResult parseResult;
	std::vector<Frame> frames;

	// What reading the elements of one deferred array keeps: one element's tree at a time,
	// parsed in place in one copy of its text, into one pool and with one stack that all the
	// array's elements reuse, so that an element of the usual size allocates nothing.
	struct Level {
		static constexpr size_t kPoolBytes = 256 * 1024;
		static constexpr size_t kStackBytes = 64 * 1024;

		Level()
		    : pool(std::make_unique<char[]>(kPoolBytes))
		    , allocator(pool.get(), kPoolBytes)
		    , document(&allocator, kStackBytes)
		{
		}

		// Room for an element's text of up to bytes; false when there is no memory.
		bool ReserveCopy(size_t bytes)
		{
			if (bytes <= copyBytes)
				return true;
			copy.reset(static_cast<char*>(AllocateBigBlock(bytes)));
			copyBytes = copy != nullptr ? bytes : 0;
			return copy != nullptr;
		}

		std::unique_ptr<char[]> pool;
		rapidjson::MemoryPoolAllocator<> allocator;
		JsonDocument document;
		// The element's text without blanks (see vd_bigblock.h): its tree points into it.
		std::unique_ptr<char, BigBlockDeleter> copy;
		size_t copyBytes = 0;
	};

	// The root array whose elements ParseDeferringArray left as text (arrays[0]), and the arrays
	// of the same name in its elements, and in theirs, that are read element by element too.
	struct Deferred {
		std::string name;
		const char* text = nullptr;
		std::vector<JsonSkippedArray> arrays;
		// One level per deferred array being read, outermost first; they go when it ends.
		std::vector<std::unique_ptr<Level>> levels;
		size_t active = 0;
		// The element being read when its own array was left as text too, and that array.
		const Value* holder = nullptr;
		size_t held = 0;
	};
	std::unique_ptr<Deferred> deferred;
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

VD_JSONReader::TypeMismatch::TypeMismatch(const char* expected, const char* found, std::string path)
    : fExpected(expected)
    , fFound(found)
    , fPath(std::move(path))
    , fWhat("JSON type " + fFound + " where " + fExpected + " was expected"
          + (fPath.empty() ? std::string() : " at " + fPath))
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
	fImpl->deferred.reset();
	if (text == nullptr)
		text = "";
	// The recursive parser is about a third faster, but only the iterative one is safe on deeply
	// nested input; the first gives way to the second past a depth no document reaches. Errors
	// are reported as the iterative parser finds them.
	auto parse = std::make_shared<Impl::Parsed>();
	JsonDocument& document = parse->document;
	fImpl->parseResult = rapidjson::ParseResult();
	// Parsed where it lies, names and texts copied into the document (short ones inside their
	// values): a whole copy of the text to parse in place costs more new memory than it saves.
	rapidjson::MemoryStream memory(text, length);
	rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
	if (!ParseShallow<rapidjson::kParseDefaultFlags>(document, input)) {
		document.Parse<rapidjson::kParseIterativeFlag>(text, length);
		fImpl->parseResult = document;
	}
	fImpl->parsed = std::move(parse);
	if (fImpl->parseResult.IsError())
		return false;
	fImpl->frames.push_back({&document, "", &document});
	return true;
}

bool VD_JSONReader::ShareParsed(const VD_JSONReader& source)
{
	if (&source == this)
		return HasCurrentValue();
	fImpl->frames.clear();
	fImpl->deferred.reset();
	fImpl->parsed = source.fImpl->parsed;
	fImpl->parseResult = source.fImpl->parseResult;
	if (fImpl->parsed == nullptr || fImpl->parseResult.IsError())
		return false;
	const Value& root = fImpl->parsed->document;
	fImpl->frames.push_back({&root, "", &root});
	return true;
}

bool VD_JSONReader::ParseDeferringArray(const char* text, size_t length, const char* name)
{
	if (text == nullptr || name == nullptr)
		return Parse(text, length);
	fImpl->frames.clear();
	fImpl->deferred.reset();
	// One pass checks the whole text, builds everything but the elements and notes where each
	// element lies; any failure leaves it to Parse, which reports errors as it always does.
	auto deferred = std::make_unique<Impl::Deferred>();
	auto parse = std::make_shared<Impl::Parsed>();
	JsonreaderTextStream input(text, length);
	deferred->arrays.resize(1);
	JsonreaderDeferringHandler handler(parse->document, input, name, deferred->arrays);
	bool parsed = false;
	auto generator = [&](JsonDocument& target) {
		(void)target;
		JsonReader reader;
		parsed = !reader.Parse<rapidjson::kParseDefaultFlags | rapidjson::kParseInsituFlag>(
		    input, handler)
		              .IsError();
		return parsed;
	};
	parse->document.Populate(generator);
	if (!parsed || !handler.Found())
		return Parse(text, length);
	fImpl->parseResult = rapidjson::ParseResult();
	fImpl->parsed = std::move(parse);
	fImpl->frames.push_back({&fImpl->parsed->document, "", &fImpl->parsed->document});
	deferred->name = name;
	deferred->text = text;
	fImpl->deferred = std::move(deferred);
	return true;
}

int32_t VD_JSONReader::ParseErrorCode() const
{
	return int32_t(fImpl->parseResult.Code());
}

size_t VD_JSONReader::ParseErrorOffset() const
{
	return fImpl->parseResult.Offset();
}

bool VD_JSONReader::GetInt(const char* name, int32_t& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsInt())
		fImpl->Mismatch("INT", *value, name);
	out = value->GetInt();
	return true;
}

bool VD_JSONReader::GetByte(const char* name, uint8_t& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsUint())
		fImpl->Mismatch("UINT", *value, name);
	out = uint8_t(value->GetUint() & 0xFF);
	return true;
}

bool VD_JSONReader::GetFloat(const char* name, float& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsDouble())
		fImpl->Mismatch("DOUBLE", *value, name);
	out = float(value->GetDouble());
	return true;
}

bool VD_JSONReader::GetBool(const char* name, bool& out, bool required)
{
	const Value* value = fImpl->Lookup(name, required);
	if (value == nullptr)
		return false;
	if (!value->IsBool())
		fImpl->Mismatch("BOOL", *value, name);
	out = value->GetBool();
	return true;
}

bool VD_JSONReader::GetString(const char* name, VD_String& out)
{
	const Value* value = fImpl->Find(name);
	if (value == nullptr)
		return false;
	if (!value->IsString())
		fImpl->Mismatch("STRING", *value, name);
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
		fImpl->Mismatch("STRING", current, nullptr);
	out.Set(current.GetString());
	return true;
}

bool VD_JSONReader::HasMember(const char* name) const
{
	return fImpl->Find(name) != nullptr;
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
		fImpl->Mismatch("OBJECT", *value, name);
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
		fImpl->Mismatch("ARRAY", *array, name);
	auto& frames = fImpl->frames;
	// The name is compared last: this is asked for every array of every element.
	if (const Impl::Deferred* deferred = fImpl->deferred.get()) {
		if (frames.size() == 1 && deferred->name == name)
			return _ForEachDeferred(callback, 0);
		if (frames.back().value == deferred->holder && deferred->name == name)
			return _ForEachDeferred(callback, deferred->held);
	}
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

bool VD_JSONReader::_ForEachDeferred(ElementCallback callback, size_t arrayIndex)
{
	Impl::Deferred& deferred = *fImpl->deferred;
	auto& frames = fImpl->frames;
	const size_t depth = frames.size();
	if (deferred.levels.size() <= deferred.active)
		deferred.levels.push_back(std::make_unique<Impl::Level>());
	Impl::Level& level = *deferred.levels[deferred.active];
	deferred.active++;
	// Frames of an element's tree go with it, whichever way the callback ends, the element that
	// holds this array is the holder again, and the levels go with the outermost array.
	struct Restore {
		std::vector<Impl::Frame>& frames;
		size_t depth;
		Impl::Deferred& deferred;
		const Value* holder;
		size_t held;
		~Restore()
		{
			if (frames.size() > depth)
				frames.resize(depth);
			deferred.holder = holder;
			deferred.held = held;
			if (--deferred.active == 0)
				deferred.levels.clear();
		}
	} restore {frames, depth, deferred, deferred.holder, deferred.held};
	frames.push_back(
	    {fImpl->Find(deferred.name.c_str()), deferred.name.c_str(), frames.back().value});
	const JsonSkippedArray& array = deferred.arrays[arrayIndex];
	for (size_t i = 0; i < array.elements.size(); i++) {
		const size_t end = array.elements[i].second;
		const size_t start = JsonreaderElementStart(deferred.text, array.elements[i].first, end);
		int32_t inner = array.inner.empty() ? -1 : array.inner[i];
		const char* const text = deferred.text;
		level.document.SetNull();
		level.allocator.Clear();
		if (!level.ReserveCopy(end - start + 1))
			throw std::bad_alloc();
		// Copied without the blanks between tokens, most of an indented text: fewer new pages
		// to write, fewer bytes to parse; a text written compactly is copied as it is, which is
		// quicker. And without the elements of its own array, which are read one by one in their
		// turn: a group is never parsed with all it holds.
		const bool indented = JsonreaderLooksIndented(text + start, text + end);
		char* const copy = level.copy.get();
		size_t length = 0;
		const auto append = [&](size_t from, size_t to) {
			if (indented) {
				length += JsonCopyWithoutBlanks(text + from, text + to, copy + length);
			} else {
				std::memcpy(copy + length, text + from, to - from);
				length += to - from;
			}
		};
		if (inner >= 0) {
			const JsonSkippedArray& held = deferred.arrays[size_t(inner)];
			append(start, held.open + 1);
			append(held.close, end);
		} else {
			append(start, end);
		}
		copy[length] = '\0';
		rapidjson::GenericInsituStringStream<rapidjson::UTF8<>> input(copy);
		// Past the recursive parser's depth the iterative one reads the whole element from its
		// text.
		std::unique_ptr<Impl::Parsed> deep;
		const Value* root = &level.document;
		if (!ParseShallow<rapidjson::kParseDefaultFlags | rapidjson::kParseInsituFlag>(
		        level.document, input)) {
			deep = std::make_unique<Impl::Parsed>();
			deep->document.Parse<rapidjson::kParseIterativeFlag>(
			    deferred.text + start, end - start);
			if (deep->document.HasParseError())
				throw TypeMismatch("JSON", "UNKNOWN", KeyPath(nullptr));
			root = &deep->document;
			inner = -1;
		}
		deferred.holder = inner >= 0 ? root : nullptr;
		deferred.held = size_t(inner);
		const std::string index = std::to_string(i);
		frames.push_back({root, index.c_str(), nullptr});
		callback(int32_t(i));
		if (frames.size() > depth + 1)
			frames.resize(depth + 1);
	}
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

std::string VD_JSONReader::KeyPath(const char* key) const
{
	return fImpl->KeyPath(key);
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

float JsonValueTextFloat(const VD_JSONValue& value)
{
	const Value& number = AsRapid(value);
	// The same order of kinds as the text takes.
	if (number.IsString())
		return std::strtof(number.GetString(), nullptr);
	if (number.IsInt())
		return float(number.GetInt());
	if (number.IsUint())
		return float(number.GetUint());
	if (number.IsInt64())
		return float(number.GetInt64());
	if (number.IsUint64())
		return float(number.GetUint64());
	if (number.IsDouble())
		return FixedTextFloat(number.GetDouble());
	if (number.IsBool())
		return number.GetBool() ? 1.0f : 0.0f;
	return 0.0f;
}

float JsonValueExactFloat(const VD_JSONValue& value)
{
	const Value& number = AsRapid(value);
	if (number.IsDouble())
		return float(number.GetDouble());
	return JsonValueTextFloat(value);
}

bool JsonValueIs32BitNumber(const VD_JSONValue& value)
{
	const Value& number = AsRapid(value);
	return number.IsInt() || number.IsUint() || number.IsDouble();
}

const VD_JSONValue* JsonObjectMember(const VD_JSONValue& object, const char* name)
{
	const Value& value = AsRapid(object);
	if (!value.IsObject() || name == nullptr)
		return nullptr;
	const Value* member = JsonreaderMember(value, name);
	return member != nullptr ? &AsOurs(*member) : nullptr;
}

const char* JsonValueString(const VD_JSONValue& value)
{
	const Value& text = AsRapid(value);
	return text.IsString() ? text.GetString() : nullptr;
}

bool JsonValueInteger(const VD_JSONValue& value, int64_t& out)
{
	const Value& number = AsRapid(value);
	if (!number.IsInt64())
		return false;
	out = number.GetInt64();
	return true;
}

bool JsonValueBool(const VD_JSONValue& value, bool& out)
{
	const Value& flag = AsRapid(value);
	if (!flag.IsBool())
		return false;
	out = flag.GetBool();
	return true;
}
