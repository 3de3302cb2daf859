#include "vd_base/foundation/vd_number.h"

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vd_base/foundation/vd_string.h"

namespace {

// The single-precision value of 1e-6, also the bound for doubles.
constexpr float kMinTrueMagnitude = 1e-6f;

// Float-to-integer conversions give the processor's "integer indefinite" value (the lowest
// value of the type) for NaN and values out of range, where C++ leaves them undefined.
int32_t TruncateToInt32(double value)
{
	if (!(value > -2147483649.0 && value < 2147483648.0))
		return std::numeric_limits<int32_t>::min();
	return static_cast<int32_t>(value);
}

int64_t TruncateToInt64(double value)
{
	if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
		return std::numeric_limits<int64_t>::min();
	return static_cast<int64_t>(value);
}

const char* SkipSpace(const char* text)
{
	while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
		text++;
	return text;
}

// Reads white space, an optional sign and decimal digits, as "%d" and "%u" do; the magnitude
// saturates instead of overflowing.
bool ScanDecimal(const char* text, bool& negative, uint64_t& magnitude)
{
	const char* s = SkipSpace(text);
	negative = false;
	if (*s == '+' || *s == '-')
		negative = *s++ == '-';
	if (*s < '0' || *s > '9')
		return false;
	constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
	magnitude = 0;
	for (; *s >= '0' && *s <= '9'; s++) {
		const unsigned digit = static_cast<unsigned>(*s - '0');
		magnitude = magnitude > (kMax - digit) / 10 ? kMax : magnitude * 10 + digit;
	}
	return true;
}

// A new C string holding the printf-formatted text, never cut.
std::unique_ptr<char[]> Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::unique_ptr<char[]> Format(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	va_list measure;
	va_copy(measure, args);
	const int length = std::vsnprintf(nullptr, 0, format, measure);
	va_end(measure);
	auto text = std::make_unique<char[]>(length > 0 ? length + 1 : 1);
	if (length > 0)
		std::vsnprintf(text.get(), static_cast<std::size_t>(length) + 1, format, args);
	va_end(args);
	return text;
}

std::unique_ptr<char[]> CopyText(const char* text)
{
	const std::size_t length = std::strlen(text);
	auto copy = std::make_unique<char[]>(length + 1);
	std::memcpy(copy.get(), text, length + 1);
	return copy;
}

} // namespace

VD_Number::VD_Number() = default;

VD_Number::~VD_Number() = default;

const char* VD_Number::ClassName() const
{
	return "VD_Number";
}

bool VD_Number::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return std::strcmp(name, "VD_Number") == 0 || VD_Object::IsKindOf(name);
}

const char* VD_Number::Describe() const
{
	VD_String& description = _DescriptionCache();
	description = VD_String("VD_Number (%p) - Type %" PRId32 ". Value: %s",
	    static_cast<const void*>(this), fType, Text());
	return description.Buffer();
}

void VD_Number::_SetValue(int32_t type, uint64_t bits)
{
	fType = type;
	fValue = bits;
	fText.reset();
}

void VD_Number::SetBool(bool value)
{
	_SetValue(kBool, value ? 1 : 0);
}

void VD_Number::SetInt8(int8_t value)
{
	_SetValue(kInt8, static_cast<uint8_t>(value));
}

void VD_Number::SetInt16(int16_t value)
{
	_SetValue(kInt16, static_cast<uint16_t>(value));
}

void VD_Number::SetInt32(int32_t value)
{
	_SetValue(kInt32, static_cast<uint32_t>(value));
}

void VD_Number::SetInt64(int64_t value)
{
	_SetValue(kInt64, static_cast<uint64_t>(value));
}

void VD_Number::SetUInt8(uint8_t value)
{
	_SetValue(kUInt8, value);
}

void VD_Number::SetUInt16(uint16_t value)
{
	_SetValue(kUInt16, value);
}

void VD_Number::SetUInt32(uint32_t value)
{
	_SetValue(kUInt32, value);
}

void VD_Number::SetUInt64(uint64_t value)
{
	_SetValue(kUInt64, value);
}

void VD_Number::SetFloat(float value)
{
	uint32_t bits = 0;
	std::memcpy(&bits, &value, sizeof bits);
	_SetValue(kFloat, bits);
}

void VD_Number::SetDouble(double value)
{
	uint64_t bits = 0;
	std::memcpy(&bits, &value, sizeof bits);
	_SetValue(kDouble, bits);
}

void VD_Number::SetPointer(const void* value)
{
	_SetValue(kPointer, reinterpret_cast<uintptr_t>(value));
}

void VD_Number::SetText(const char* text)
{
	_SetValue(kText, 0);
	if (text != nullptr)
		fText = CopyText(text);
}

void VD_Number::Reset()
{
	_SetValue(kInt32, 0);
}

void VD_Number::ClearValue()
{
	_SetValue(fType, 0);
}

float VD_Number::_StoredFloat() const
{
	const auto bits = static_cast<uint32_t>(fValue);
	float value = 0;
	std::memcpy(&value, &bits, sizeof value);
	return value;
}

double VD_Number::_StoredDouble() const
{
	double value = 0;
	std::memcpy(&value, &fValue, sizeof value);
	return value;
}

const char* VD_Number::Text() const
{
	if (fType == kText)
		return fText != nullptr ? fText.get() : "";
	if (fText != nullptr)
		return fText.get();
	switch (fType) {
	case kBool:
		fText = CopyText(fValue != 0 ? "1" : "0");
		break;
	case kInt8:
		fText = Format("%d", static_cast<int8_t>(fValue));
		break;
	case kInt16:
		fText = Format("%d", static_cast<int16_t>(fValue));
		break;
	case kInt32:
		fText = Format("%" PRId32, static_cast<int32_t>(fValue));
		break;
	case kInt64:
		fText = Format("%" PRId64, static_cast<int64_t>(fValue));
		break;
	case kUInt8:
	case kUInt16:
	case kUInt32:
		fText = Format("%" PRIu32, static_cast<uint32_t>(fValue));
		break;
	case kUInt64:
		fText = Format("%" PRIu64, fValue);
		break;
	case kFloat:
		fText = Format("%f", static_cast<double>(_StoredFloat()));
		break;
	case kDouble:
		fText = Format("%f", _StoredDouble());
		break;
	case kPointer:
		fText = Format("%p", reinterpret_cast<const void*>(static_cast<uintptr_t>(fValue)));
		break;
	default:
		fText = CopyText("");
		break;
	}
	return fText.get();
}

int32_t VD_Number::AsInt() const
{
	switch (fType) {
	case kBool:
	case kUInt8:
		return static_cast<uint8_t>(fValue);
	case kInt8:
		return static_cast<int8_t>(fValue);
	case kInt16:
		return static_cast<int16_t>(fValue);
	case kUInt16:
		return static_cast<uint16_t>(fValue);
	case kFloat:
		return TruncateToInt32(_StoredFloat());
	case kDouble:
		return TruncateToInt32(_StoredDouble());
	case kText:
		return TextToInt(fText.get());
	default:
		return static_cast<int32_t>(static_cast<uint32_t>(fValue));
	}
}

uint32_t VD_Number::AsUInt() const
{
	switch (fType) {
	case kFloat:
		return static_cast<uint32_t>(TruncateToInt64(_StoredFloat()));
	case kDouble:
		return static_cast<uint32_t>(TruncateToInt64(_StoredDouble()));
	case kText:
		return TextToUInt(fText.get());
	default:
		return static_cast<uint32_t>(AsInt());
	}
}

float VD_Number::AsFloat() const
{
	switch (fType) {
	case kBool:
	case kUInt8:
	case kUInt16:
	case kUInt32:
	case kUInt64:
	case kPointer:
		return static_cast<float>(fValue);
	case kInt8:
		return static_cast<int8_t>(fValue);
	case kInt16:
		return static_cast<int16_t>(fValue);
	case kInt32:
		return static_cast<float>(static_cast<int32_t>(fValue));
	case kInt64:
		return static_cast<float>(static_cast<int64_t>(fValue));
	case kFloat:
		return _StoredFloat();
	case kDouble:
		return static_cast<float>(_StoredDouble());
	case kText:
		return TextToFloat(fText.get());
	default:
		return 0;
	}
}

bool VD_Number::AsBool() const
{
	switch (fType) {
	case kFloat:
		return std::fabs(_StoredFloat()) >= kMinTrueMagnitude;
	case kDouble:
		return std::fabs(_StoredDouble()) >= static_cast<double>(kMinTrueMagnitude);
	case kText:
		return TextToBool(fText.get());
	default:
		return fValue != 0;
	}
}

float TextToFloat(const char* text)
{
	if (text == nullptr)
		return 0;
	return std::strtof(text, nullptr);
}

uint32_t TextToUInt(const char* text)
{
	bool negative = false;
	uint64_t magnitude = 0;
	if (text == nullptr || !ScanDecimal(text, negative, magnitude))
		return 0;
	const uint32_t value = magnitude > std::numeric_limits<uint32_t>::max()
	    ? std::numeric_limits<uint32_t>::max()
	    : static_cast<uint32_t>(magnitude);
	// "%u" takes a minus sign too, negating in unsigned arithmetic ("-1" is 4294967295).
	return negative ? 0u - value : value;
}

int32_t TextToInt(const char* text)
{
	bool negative = false;
	uint64_t magnitude = 0;
	if (text == nullptr || !ScanDecimal(text, negative, magnitude))
		return 0;
	if (negative)
		return magnitude >= 2147483648u ? std::numeric_limits<int32_t>::min()
		                                : -static_cast<int32_t>(magnitude);
	return magnitude > 2147483647u ? std::numeric_limits<int32_t>::max()
	                               : static_cast<int32_t>(magnitude);
}

bool TextToBool(const char* text)
{
	return TextToInt(text) != 0;
}
