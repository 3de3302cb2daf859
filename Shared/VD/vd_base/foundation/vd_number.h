#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"

// A typed number with a cached text form; widgets accept it, like a VD_String, as a value to show.
class VD_Number : public VD_Object {
public:
	// The type codes, stable: they are part of the object's description.
	enum Type : int32_t {
		kBool = 0,
		kInt8 = 1,
		kInt16 = 2,
		kInt32 = 3,
		kInt64 = 4,
		kUInt8 = 5,
		kUInt16 = 6,
		kUInt32 = 7,
		kUInt64 = 8,
		kFloat = 9,
		kDouble = 10,
		kPointer = 11,
		kText = 12, // the value is the text itself
	};

	VD_Number();
	VD_Number(const VD_Number&) = delete;
	VD_Number& operator=(const VD_Number&) = delete;
	~VD_Number() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Rebuilt on every call; valid until the next call or the end of the object.
	const char* Describe() const override;

	// Each setter sets the type and the value and drops the cached text.
	void SetBool(bool value);
	void SetInt8(int8_t value);
	void SetInt16(int16_t value);
	void SetInt32(int32_t value);
	void SetInt64(int64_t value);
	void SetUInt8(uint8_t value);
	void SetUInt16(uint16_t value);
	void SetUInt32(uint32_t value);
	void SetUInt64(uint64_t value);
	void SetFloat(float value);
	void SetDouble(double value);
	void SetPointer(const void* value);
	// Keeps a copy of the text (none for null).
	void SetText(const char* text);
	// Type kInt32, value 0.
	void Reset();
	// Value 0 (no text for kText), type kept.
	void ClearValue();

	int32_t Type() const { return fType; }
	// The text form, built on first use and kept until the value changes.
	const char* Text() const;

	int32_t AsInt() const;
	uint32_t AsUInt() const;
	float AsFloat() const;
	bool AsBool() const;

private:
	void _SetValue(int32_t type, uint64_t bits);
	float _StoredFloat() const;
	double _StoredDouble() const;

	// The value's bytes in the width of its type, zero above.
	uint64_t fValue = 0;
	mutable std::unique_ptr<char[]> fText;
	int32_t fType = kInt32;
};

// Numbers read from the start of a C string as the "%f", "%u" and "%d" conversions read them;
// 0 (false) for a null string or when no number starts it. TextToBool reads "%d", so "true" is
// false.
float TextToFloat(const char* text);
uint32_t TextToUInt(const char* text);
int32_t TextToInt(const char* text);
bool TextToBool(const char* text);
