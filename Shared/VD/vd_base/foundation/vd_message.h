#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_string.h"

class VD_IoStream;
class VD_Path;
class VD_Point;
class VD_Rect;
class VD_Vector2;
class VD_Vector3;
struct rgb_color;

// The keyed record the program passes around: a code ("what") and named parameters whose values
// are texts or owned sub-messages. Typed values travel as text ("%d", "%f", "TRUE"/"FALSE",
// "%d %d" points ...), so every message has a text form: double-quoted tokens, one name and value
// per line, which is also the format of the settings files. Names are unique and kept in the
// order first stored; lookups are linear and case-sensitive.
class VD_Message : public VD_Object {
public:
	VD_Message();
	explicit VD_Message(int32_t code);
	VD_Message(const VD_Message& other);
	VD_Message& operator=(const VD_Message& other);
	~VD_Message() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Deep copy of code and parameters.
	void Assign(const VD_Message& other);
	// Code and parameters of the other, copied by way of the text form.
	void CopyFrom(const VD_Message& other);

	int32_t CountKeys() const { return fCount; }
	int32_t Capacity() const { return fCapacity; }

	// Storing replaces the value of an existing name, else appends.
	void Set(const char* name, const char* text);
	void Set(const char* name, bool value);
	void Set(const char* name, int32_t value);
	void Set(const char* name, float value);
	// Stored as a float.
	void Set(const char* name, double value);
	void Set(const char* name, const VD_Point& point);
	void Set(const char* name, const VD_Rect& rect);
	void Set(const char* name, const VD_Vector2& vector);
	void Set(const char* name, const VD_Vector3& vector);
	void Set(const char* name, const rgb_color& color);
	// Stored with the text "msg".
	void Set(const char* name, std::unique_ptr<VD_Message> message);
	// Pointers are stored with SetPtr; this keeps them from turning into booleans.
	void Set(const char* name, const void* pointer) = delete;
	void SetPtr(const char* name, const void* pointer);
	// The bookmark output, when given, is set to none: paths need no access grant here.
	void SetPath(const char* name, const char* path, void** bookmark = nullptr);
	void Remove(const char* name);
	// Removes every parameter; the slots stay allocated for reuse.
	void ClearKeys();
	void RenameKeyAt(int32_t index, const char* name);

	bool HasKey(const char* name) const { return IndexOfKey(name) >= 0; }
	// The empty text when the index is out of range.
	const char* GetKeyName(int32_t index) const;
	int32_t IndexOfKey(const char* name) const;

	// Absent parameters give empty text, 0, false, null, zero values or opaque black; the Find
	// forms answer false and leave their output alone.
	VD_String GetString(const char* name) const;
	bool FindString(const char* name, VD_String& text) const;
	// The stored text, valid until the message changes.
	bool FindString(const char* name, const char*& text) const;
	// True for "true" in any case, or exactly "1".
	bool GetBool(const char* name) const;
	bool FindBool(const char* name, bool& value) const;
	int32_t GetInt(const char* name) const;
	// The value is set only when the text begins with a number.
	bool FindInt(const char* name, int32_t& value) const;
	float GetFloat(const char* name) const;
	bool FindFloat(const char* name, float& value) const;
	void* GetPtr(const char* name) const;
	bool FindPointer(const char* name, void*& pointer) const;
	bool FindPointer(const char* name, int64_t& value) const;
	// The numbers of the text are read into the fields in order; fields without a number stay 0
	// (Get) or unchanged (Find).
	VD_Point GetPoint(const char* name) const;
	VD_Rect GetRect(const char* name) const;
	VD_Vector2 GetVector2(const char* name) const;
	VD_Vector3 GetVector3(const char* name) const;
	bool FindPoint(const char* name, VD_Point& point) const;
	bool FindRect(const char* name, VD_Rect& rect) const;
	bool FindVector2(const char* name, VD_Vector2& vector) const;
	bool FindVector3(const char* name, VD_Vector3& vector) const;
	// Components clamped to 0..255; components missing from the text stay as they were.
	rgb_color GetColor(const char* name) const;
	bool FindColor(const char* name, rgb_color& color) const;
	// The sub-message, still owned by this message; valid until that parameter is removed or
	// replaced, or this message is destroyed.
	VD_Message* GetMessage(const char* name) const;
	bool FindMessage(const char* name, VD_Message*& message) const;
	bool HasSubMessage(const char* name) const;
	bool HasSubMessageAt(int32_t index) const;
	// The text with backslash separators turned into "/".
	bool GetPath(const char* name, VD_Path& path, void** bookmark = nullptr) const;
	bool IsNumber(const char* name) const;
	bool IsInteger(const char* name) const;
	bool IsBool(const char* name) const;

	// The text form, with the stream's indentation on every line and its quoted-string escaping
	// carrying backslashes and double quotes.
	void WriteText(VD_IoStream& stream, bool withWhat) const;
	// Replaces the parameters with those read; the code changes only through a "what" pair.
	void ReadText(VD_IoStream& stream);
	// Writes path.temp and renames it over path; false (path untouched) when the file cannot be
	// opened or written whole. A message without parameters gives an empty file.
	bool SaveToFile(const char* path) const;
	// False, the message unchanged, when the file cannot be opened.
	bool LoadFromFile(const char* path);

	// The "what"; scripts see it under this name.
	int32_t fWhat;

private:
	struct Param {
		VD_String name;
		VD_String text;
		std::unique_ptr<VD_Message> sub;
	};

	// The slot for name, appended when new; grows the table first when it is full.
	Param& _Slot(const char* name);
	const Param* _Find(const char* name) const;
	void _Grow();
	void _SetText(const char* name, const char* text);
	void _WriteText(VD_IoStream& stream, bool withWhat) const;
	// False once the nesting limit was hit: every level stops reading.
	bool _ReadText(VD_IoStream& stream, int32_t depth);

	int32_t fCount;
	int32_t fCapacity;
	std::unique_ptr<Param[]> fParams;
};
