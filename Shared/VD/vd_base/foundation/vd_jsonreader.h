#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

class VD_Message;
class VD_String;
class VD_StringList;

// A callable borrowed for the length of one call and never kept: calling it allocates nothing,
// where a std::function holding a lambda of several captures would, once per object read.
template <typename Signature> class VD_JSONCallbackRef;

template <typename Result, typename... Args> class VD_JSONCallbackRef<Result(Args...)> {
public:
	template <typename Callable,
	    typename = std::enable_if_t<
	        !std::is_same_v<std::remove_cvref_t<Callable>,
	            VD_JSONCallbackRef> && std::is_invocable_r_v<Result, Callable&, Args...>>>
	VD_JSONCallbackRef(Callable&& callable) noexcept
	    : fTarget(const_cast<void*>(static_cast<const void*>(std::addressof(callable))))
	    , fCall(&Call<std::remove_reference_t<Callable>>)
	{
	}

	Result operator()(Args... args) const { return fCall(fTarget, std::forward<Args>(args)...); }

private:
	template <typename Callable> static Result Call(void* target, Args... args)
	{
		if constexpr (std::is_void_v<Result>)
			std::invoke(*static_cast<Callable*>(target), std::forward<Args>(args)...);
		else
			return std::invoke(*static_cast<Callable*>(target), std::forward<Args>(args)...);
	}

	void* fTarget;
	Result (*fCall)(void*, Args...);
};

// A value inside a reader's parsed document; only ever handled by reference and valid while the
// reader keeps that document.
struct VD_JSONValue;

// Typed member lookups over one parsed JSON document. A stack of frames tracks the current
// value (an object, as a rule): the getters look up members of it, and WithObjectMember and
// ForEachInArray step into members and elements. The getters are strict: a float must be
// written with a point, an integer without one. A missing required member raises
// MissingParameter, a member of another kind TypeMismatch; callers catch both around the whole
// read.
class VD_JSONReader {
public:
	class MissingParameter : public std::exception {
	public:
		explicit MissingParameter(const char* name);
		const char* what() const noexcept override;
		const char* Name() const { return fName.c_str(); }

	private:
		std::string fName;
		std::string fWhat;
	};

	class TypeMismatch : public std::exception {
	public:
		// The path, when known, names the value in the document (KeyPath).
		TypeMismatch(const char* expected, const char* found, std::string path = {});
		const char* what() const noexcept override;
		const char* Expected() const { return fExpected.c_str(); }
		const char* Found() const { return fFound.c_str(); }
		const char* Path() const { return fPath.c_str(); }

	private:
		std::string fExpected;
		std::string fFound;
		std::string fPath;
		std::string fWhat;
	};

	using Callback = VD_JSONCallbackRef<bool()>;
	using ElementCallback = VD_JSONCallbackRef<bool(int32_t index)>;
	using MemberCallback = VD_JSONCallbackRef<void(
	    const char* name, const char* typeName, const VD_String& valueText)>;

	VD_JSONReader();
	VD_JSONReader(const VD_JSONReader&) = delete;
	VD_JSONReader& operator=(const VD_JSONReader&) = delete;
	virtual ~VD_JSONReader();

	// Parses the text (up to length or its first zero byte) and makes its root the current
	// value. False on any parse error, with no current value.
	[[nodiscard]] bool Parse(const char* text, size_t length);
	// Reads what source last parsed without parsing it again: its root becomes the current
	// value, as after that parse; false, with no current value, when that parse failed. The
	// readers share the parsed document, which threads may read side by side, each through a
	// reader of its own; a later parse by either leaves the other's untouched.
	[[nodiscard]] bool ShareParsed(const VD_JSONReader& source);
	// Parse, except that the elements of the root object's array member name stay text until
	// ForEachInArray on that member at the root reads them: each element is parsed when its turn
	// comes and dropped after, so one element's tree exists at a time. So too, as a rule, the
	// array of that name in an element that is an object, read by ForEachInArray on it while
	// that element is being read. The text must outlive the reading. Errors anywhere in the text
	// are found first, with Parse's code and offset. Other lookups of a member left as text see
	// an empty array.
	[[nodiscard]] bool ParseDeferringArray(const char* text, size_t length, const char* name);
	// RapidJSON's code for the last failed parse (0 after a success).
	int32_t ParseErrorCode() const;
	size_t ParseErrorOffset() const;

	// Absent: MissingParameter when required, else false with out unchanged. Present but of
	// another kind: TypeMismatch.
	bool GetInt(const char* name, int32_t& out, bool required);
	// The member must be an unsigned integer; its low 8 bits are stored.
	bool GetByte(const char* name, uint8_t& out, bool required);
	// The member must be a double (written with a point or an exponent).
	bool GetFloat(const char* name, float& out, bool required);
	bool GetBool(const char* name, bool& out, bool required);
	// Absent gives false, never an exception.
	bool GetString(const char* name, VD_String& out);
	// Any scalar as text; null, objects and arrays leave out unchanged and still give true.
	bool GetValueText(const char* name, VD_String& out, bool required);
	bool GetCurrentString(VD_String& out);

	// Whether the current object has the member; the current value must be an object.
	bool HasMember(const char* name) const;
	// The named member of the current value. Absent and required: prints the key path to
	// standard error, empties the frame stack and raises MissingParameter; absent and not
	// required: a shared null value.
	const VD_JSONValue& MemberValue(const char* name, bool required);

	// The current value must be an object; the callback reads its members.
	bool WithObject(Callback callback);
	// Absent: false. Otherwise the member must be an object; the callback runs with it current.
	bool WithObjectMember(const char* name, Callback callback);
	// Absent: false. Otherwise the member must be an array; the callback runs once per element
	// with that element current. True.
	bool ForEachInArray(const char* name, ElementCallback callback);
	// Every member of the current object in document order, with its type name and value text.
	void ForEachMember(MemberCallback callback);
	// A new list the caller deletes: the current object's member names that begin with prefix.
	[[nodiscard]] VD_StringList* MemberNamesWithPrefix(const char* prefix);

	// "BOOL", "OBJECT", "ARRAY", "INT", "UINT", "DOUBLE", "STRING" or "UNKNOWN".
	static const char* TypeName(const VD_JSONValue& value);
	// Fills the message from the members of a JSON object: objects become sub-messages,
	// strings, integers, doubles and booleans parameters. Null, arrays and unsigned integers
	// beyond the signed 64-bit range are skipped.
	static bool ToMessage(const VD_JSONValue& object, VD_Message& message);

	// Where the reader stands, as a JSON Pointer from the root ("/layers/2/name"): the members
	// and array elements stepped into, then the key when one is given. "" at the root.
	std::string KeyPath(const char* key) const;

	// The value of the last frame; there must be one (after a successful Parse).
	const VD_JSONValue& CurrentValue() const;
	bool HasCurrentValue() const;

	// Whether numbers read as floats keep the value written (text written with exact numbers,
	// an in-memory copy of what is held) rather than the six decimals a file's text is read to.
	bool ReadsExactNumbers() const { return fExactNumbers; }
	void SetReadsExactNumbers(bool exact) { fExactNumbers = exact; }

private:
	struct Impl;

	bool _ForEachDeferred(ElementCallback callback, size_t array);

	std::unique_ptr<Impl> fImpl;
	bool fExactNumbers = false;
};

// Writes each name followed by "/" to standard error; the caller ends the line.
void PrintJsonKeyPath(std::span<const char* const> names);

// A string as it is; integers in decimal, doubles as "%f", booleans as "1" or "0"; anything
// else the empty text.
VD_String JsonValueText(const VD_JSONValue& value);
// What strtof makes of JsonValueText(value), found without building the text: doubles keep only
// the six decimals "%f" gives them.
float JsonValueTextFloat(const VD_JSONValue& value);
// The float a number was written from with exact numbers: doubles as they are, anything else as
// JsonValueTextFloat reads it.
float JsonValueExactFloat(const VD_JSONValue& value);
// INT, UINT or DOUBLE in TypeName's words: a number within 32 bits or written with a point.
bool JsonValueIs32BitNumber(const VD_JSONValue& value);
// The named member of an object, null when absent or when the value is no object; the first of
// duplicate names wins.
const VD_JSONValue* JsonObjectMember(const VD_JSONValue& object, const char* name);
// The text of a string value, valid while the reader keeps its document; null for other kinds.
const char* JsonValueString(const VD_JSONValue& value);
// The value of an integer (true) or a boolean (true); any other kind gives false, out unchanged.
bool JsonValueInteger(const VD_JSONValue& value, int64_t& out);
bool JsonValueBool(const VD_JSONValue& value, bool& out);
