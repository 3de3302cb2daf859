#include "MediaPlugins/Common/mpstring.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <strings.h>

#include "vd_base/foundation/vd_encoding.h"

namespace {

std::string_view ViewOf(const char* text)
{
	return text != nullptr ? std::string_view(text) : std::string_view();
}

} // namespace

MPString::MPString(const char* text)
    : fText(ViewOf(text))
{
}

MPString::MPString(const char* text, size_t length)
    : fText(text != nullptr ? std::string(text, length) : std::string())
{
}

MPString::MPString(const MPString& other)
    : fText(other.fText)
{
}

MPString& MPString::operator=(const MPString& other)
{
	Assign(other);
	return *this;
}

MPString::~MPString() = default;

MPString MPString::AfterLast(char character) const
{
	const size_t at = fText.rfind(character);
	if (at == std::string::npos)
		return MPString();
	return MPString(fText.c_str() + at + 1);
}

MPString MPString::AfterFirst(char character) const
{
	const size_t at = fText.find(character);
	if (at == std::string::npos)
		return MPString();
	return MPString(fText.c_str() + at + 1);
}

MPString MPString::BeforeFirst(char character) const
{
	const size_t at = fText.find(character);
	return MPString(fText.c_str(), at == std::string::npos ? fText.size() : at);
}

MPString MPString::BeforeLast(char character) const
{
	const size_t at = fText.rfind(character);
	return MPString(fText.c_str(), at == std::string::npos ? fText.size() : at);
}

MPString MPString::Left(size_t count) const
{
	return MPString(fText.c_str(), std::min(count, fText.size()));
}

MPString MPString::Right(size_t count) const
{
	const size_t take = std::min(count, fText.size());
	return MPString(fText.c_str() + fText.size() - take, take);
}

int32_t MPString::CompareNoCase(const char* text) const
{
	if (text == nullptr || text[0] == '\0' || std::strlen(text) > fText.size())
		return -1;
	const int result = strncasecmp(fText.c_str(), text, fText.size());
	return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int32_t MPString::Find(const char* text) const
{
	const size_t length = text != nullptr ? std::strlen(text) : 0;
	if (length == 0 || length > fText.size())
		return -1;
	for (size_t at = 0; at + length <= fText.size(); at++) {
		if (strncasecmp(fText.c_str() + at, text, length) == 0)
			return static_cast<int32_t>(at);
	}
	return -1;
}

size_t MPString::Length() const
{
	return fText.size();
}

bool MPString::ToUnsigned(uint32_t* out) const
{
	uint32_t value = 0;
	const char* end = fText.data() + fText.size();
	const auto [stop, error] = std::from_chars(fText.data(), end, value, 10);
	if (fText.empty() || error != std::errc() || stop != end)
		return false;
	*out = value;
	return true;
}

bool MPString::ToDouble(double* out) const
{
	double value = 0;
	const char* end = fText.data() + fText.size();
	const auto [stop, error] = std::from_chars(fText.data(), end, value);
	if (fText.empty() || error != std::errc() || stop != end)
		return false;
	*out = value;
	return true;
}

const char16_t* MPString::Wide() const
{
	if (!fWideValid) {
		fWide.assign(fText.size() + 1, u'\0');
		const char* source = fText.data();
		char16_t* target = fWide.data();
		if (ConvertUtf8ToUtf16(
		        &source, fText.data() + fText.size(), &target, fWide.data() + fText.size())
		    == kConversionOK)
			fWide.resize(static_cast<size_t>(target - fWide.data()));
		else
			fWide.clear();
		fWideValid = true;
	}
	return fWide.c_str();
}

const char* MPString::CStr() const
{
	return fText.c_str();
}

void MPString::Append(const MPString& other)
{
	fText.append(other.fText);
	fWideValid = false;
}

void MPString::Assign(const MPString& other)
{
	if (&other == this)
		return;
	fText = other.fText;
	fWideValid = false;
}

bool MPString::Equals(const char* text) const
{
	return fText == ViewOf(text);
}

int32_t MPString::Compare(const char* text) const
{
	return Equals(text) ? 0 : 1;
}

bool MPString::LessThan(const char* text) const
{
	return std::string_view(fText) < ViewOf(text);
}
