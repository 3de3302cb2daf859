#include "base64.h"

#include <array>

namespace {

constexpr int8_t kSkip = -2;
constexpr int8_t kBad = -1;

constexpr std::array<int8_t, 256> MakeTable()
{
	std::array<int8_t, 256> table {};
	for (int8_t& v : table)
		v = kBad;
	constexpr std::string_view kAlphabet
	    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	for (size_t i = 0; i < kAlphabet.size(); ++i)
		table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
	for (char c : {' ', '\t', '\r', '\n'})
		table[static_cast<uint8_t>(c)] = kSkip;
	return table;
}

constexpr std::array<int8_t, 256> kTable = MakeTable();

} // namespace

bool Base64Decode(std::string_view text, std::vector<uint8_t>* bytes)
{
	bytes->clear();
	bytes->reserve(text.size() / 4 * 3 + 3);
	uint32_t group = 0;
	int count = 0;
	int padding = 0;
	for (char c : text) {
		if (c == '=') {
			++padding;
			continue;
		}
		const int8_t v = kTable[static_cast<uint8_t>(c)];
		if (v == kSkip)
			continue;
		// Nothing may follow the padding but blanks.
		if (v == kBad || padding > 0)
			return false;
		group = (group << 6) | static_cast<uint32_t>(v);
		if (++count == 4) {
			bytes->push_back(static_cast<uint8_t>(group >> 16));
			bytes->push_back(static_cast<uint8_t>(group >> 8));
			bytes->push_back(static_cast<uint8_t>(group));
			group = 0;
			count = 0;
		}
	}
	// A last group of one character carries no whole byte; padding must fill the group exactly.
	if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4))
		return false;
	if (count == 2) {
		bytes->push_back(static_cast<uint8_t>(group >> 4));
	} else if (count == 3) {
		bytes->push_back(static_cast<uint8_t>(group >> 10));
		bytes->push_back(static_cast<uint8_t>(group >> 2));
	}
	return true;
}
