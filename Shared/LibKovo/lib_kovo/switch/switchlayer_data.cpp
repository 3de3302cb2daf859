// Switch data (lip-sync) files and the viseme names.
#include "lib_kovo/switch/switchlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_encoding.h"

namespace {

constexpr const char* kHeader = "KovoSwitch1";
// Lines are read in pieces of this many characters, as the files' writers expect.
constexpr size_t kLineLimit = 127;
// Switch data files are a few kilobytes; anything far larger is not one.
constexpr long kMaxFileSize = 64 * 1024 * 1024;

bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsLineEnd(char c)
{
	return c == '\n' || c == '\r';
}

// Reads a decimal integer at pos after white space and an optional sign. Numbers that do not
// fit 32 bits are consumed but answered as out of range.
enum class NumberRead { kNone, kOutOfRange, kRead };

NumberRead ReadNumber(const std::string& text, size_t& pos, int64_t& value)
{
	size_t at = pos;
	while (at < text.size() && IsSpace(text[at]))
		at++;
	bool negative = false;
	if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
		negative = text[at] == '-';
		at++;
	}
	if (at >= text.size() || text[at] < '0' || text[at] > '9')
		return NumberRead::kNone;
	bool tooLarge = false;
	int64_t magnitude = 0;
	while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
		if (magnitude <= int64_t(1) << 40)
			magnitude = magnitude * 10 + (text[at] - '0');
		else
			tooLarge = true;
		at++;
	}
	pos = at;
	value = negative ? -magnitude : magnitude;
	if (tooLarge || value < std::numeric_limits<int32_t>::min()
	    || value > std::numeric_limits<int32_t>::max())
		return NumberRead::kOutOfRange;
	return NumberRead::kRead;
}

void SkipLine(const std::string& text, size_t& pos)
{
	while (pos < text.size() && !IsLineEnd(text[pos]))
		pos++;
}

// The key frame of a file number; false when it leaves the 32-bit range.
bool KeyFrame(int64_t number, int32_t startOffset, int32_t& frame)
{
	const int64_t sum = number + startOffset;
	if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max())
		return false;
	frame = int32_t(sum);
	return true;
}

bool ReadWholeFile(const char* path, std::string& text)
{
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), &std::fclose);
	if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
		return false;
	const long size = std::ftell(file.get());
	if (size < 0 || size > kMaxFileSize || std::fseek(file.get(), 0, SEEK_SET) != 0)
		return false;
	text.resize(size_t(size));
	return std::fread(text.data(), 1, text.size(), file.get()) == text.size();
}

struct SwitchLine {
	int32_t frame;
	std::string text;
};

// The header check and both passes over the text; false when the header is wrong.
bool ParseSwitchData(const std::string& text, int32_t startOffset, int32_t& first, int32_t& last,
    std::vector<SwitchLine>& lines)
{
	size_t headerEnd = 0;
	while (headerEnd < text.size() && headerEnd < kLineLimit && !IsLineEnd(text[headerEnd]))
		headerEnd++;
	if (text.compare(0, headerEnd, kHeader) != 0 || headerEnd != std::strlen(kHeader))
		return false;

	// Every number widens the range, also one that begins a line's text.
	first = 1000000;
	last = -1000000;
	size_t pos = headerEnd;
	while (pos < text.size()) {
		int64_t number = 0;
		int32_t frame = 0;
		const NumberRead read = ReadNumber(text, pos, number);
		if (read == NumberRead::kRead && KeyFrame(number, startOffset, frame)) {
			first = std::min(first, frame);
			last = std::max(last, frame);
			continue;
		}
		if (read == NumberRead::kNone) {
			while (pos < text.size() && IsSpace(text[pos]) && !IsLineEnd(text[pos]))
				pos++;
		}
		SkipLine(text, pos);
		if (pos < text.size())
			pos++;
	}

	pos = headerEnd;
	while (pos < text.size()) {
		int64_t number = 0;
		const NumberRead read = ReadNumber(text, pos, number);
		if (read != NumberRead::kRead) {
			SkipLine(text, pos);
			if (pos < text.size())
				pos++;
			continue;
		}
		size_t end = pos;
		while (end < text.size() && !IsLineEnd(text[end]) && end - pos < kLineLimit)
			end++;
		if (end - pos >= kLineLimit) {
			// An over-long text is dropped; its remainder reads as a line of its own.
			pos = end;
			continue;
		}
		size_t from = pos;
		size_t to = end;
		pos = end;
		while (from < to && IsSpace(text[from]))
			from++;
		while (to > from && IsSpace(text[to - 1]))
			to--;
		int32_t frame = 0;
		if (from == to || !KeyFrame(number, startOffset, frame))
			continue;
		lines.push_back({frame, text.substr(from, to - from)});
	}
	return true;
}

} // namespace

void SwitchLayer::SetSourceFile(const char* path, int32_t startOffset)
{
	fSwitchDataPath = path != nullptr ? path : "";
	ImportSwitchData(startOffset);
}

void SwitchLayer::ImportSwitchData(int32_t startOffset)
{
	if (fSwitchDataPath.IsEmpty())
		return;
	(void)ImportSwitchDataFrom(fSwitchDataPath.Buffer(), startOffset);
}

bool SwitchLayer::ImportSwitchDataFrom(const char* path, int32_t startOffset)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	std::string text;
	if (!ReadWholeFile(path, text))
		return false;
	int32_t first = 0, last = 0;
	std::vector<SwitchLine> lines;
	if (!ParseSwitchData(text, startOffset, first, last, lines))
		return false;

	// The first key is never deleted.
	for (int32_t id = fSwitchValues.CountKeys() - 1; id >= 1; id--) {
		const int32_t frame = fSwitchValues.GetKeyWhen(id);
		if (frame >= first && frame <= last)
			fSwitchValues.DeleteKeyByID(id);
	}
	for (const SwitchLine& line : lines)
		fSwitchValues.SetValue(line.frame, ChooseChildName(line.text.c_str()).Buffer());
	fActiveIndex = -1;
	SetCurFrame(fCurFrame - TotalTimingOffset(), false, false);
	return true;
}

VD_String SwitchLayer::ChooseChildName(const char* text)
{
	const char* name = text != nullptr ? text : "";
	const size_t length = std::strlen(name);
	std::vector<const char*> candidates;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		const char* childName = child->Name();
		if (std::strcmp(childName, name) == 0
		    || (std::strncmp(childName, name, length) == 0 && childName[length] == ' '))
			candidates.push_back(childName);
	}
	if (candidates.size() < 2)
		return VD_String(name);
	// The same 15-bit sequence as the C run time's, on the layer's own state.
	fChoiceState = fChoiceState * 214013u + 2531011u;
	const int32_t r = int32_t((fChoiceState >> 16) & 0x7FFFu);
	const int32_t n = int32_t(candidates.size());
	int32_t pick = int32_t(std::round(float(n - 1) * float(r) / 32767.0f));
	pick = std::max(0, std::min(n - 1, pick));
	return VD_String(candidates[size_t(pick)]);
}

bool SwitchLayer::ContainsVisemes() const
{
	for (const char* name : {"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"}) {
		if (LayerByName(name) == nullptr)
			return false;
	}
	return true;
}

int32_t SwitchLayer::RankViseme(const char* name)
{
	struct Rank {
		const char* name;
		int32_t rank;
	};
	static constexpr Rank kRanks[] = {
	    {"rest", 10}, {"U", 9}, {"L", 8}, {"MBP", 7}, {"O", 6}, {"FV", 5}, {"etc", 4}};
	if (name == nullptr)
		return 0;
	for (const Rank& entry : kRanks) {
		if (std::strcmp(entry.name, name) == 0)
			return entry.rank;
	}
	return 0;
}

const char* SwitchLayer::PhonemeToViseme(int32_t phoneme)
{
	struct Group {
		const char* phonemes;
		const char* viseme;
	};
	static constexpr Group kGroups[] = {{"!GJNSZdjknstz", "etc"}, {"ACHI^acei", "AI"},
	    {"DTl", "L"}, {"Ey", "E"}, {"Fv", "FV"}, {"OUo", "U"}, {"RWru", "O"}, {"bmp", "MBP"},
	    {"w", "WQ"}};
	if (phoneme <= 0 || phoneme > 127)
		return "rest";
	for (const Group& group : kGroups) {
		if (std::strchr(group.phonemes, char(phoneme)) != nullptr)
			return group.viseme;
	}
	return "rest";
}
