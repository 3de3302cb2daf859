// Skipping the elements of a document's big array. The reader that defers that array only needs
// to know where each element lies, yet it has to refuse exactly the text the parser refuses.
// Running RapidJSON's parser over the elements did both, at the price of converting every number
// and handing every string and key to a handler that dropped them: about a quarter of a load.
// This walk does no conversion: it checks the text against the grammar, strings eight bytes at
// a time, with an explicit stack of open containers. Whatever it is not sure of (any error,
// surrogate escapes, huge numbers, too deep nesting) goes back to the parser, which reports the
// error as it always has. On the way it notes the arrays a reader will want element by element
// inside the elements too (a group's layers), so that no element has to be parsed whole with
// all it holds.
#include "vd_base/foundation/vd_jsonskipper_p.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The parser's limits on numbers: a whole part past 64 bits becomes a double, and both that and
// a positive exponent are refused near 10^308. Staying within 10^300 keeps clear of either.
constexpr int32_t kJsonskipperMaxMagnitude = 300;

// Bytes a string holds as they are: all but the quote, the backslash and the bytes below a space
// (among them the zero byte, where the parser's text ends).
constexpr std::array<bool, 256> JsonskipperMakePlain()
{
	std::array<bool, 256> plain {};
	for (int32_t c = 0; c < 256; c++)
		plain[size_t(c)] = c >= 0x20 && c != '"' && c != '\\';
	return plain;
}
constexpr std::array<bool, 256> kJsonskipperPlain = JsonskipperMakePlain();

bool JsonskipperIsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Each step below takes the text from at to end and answers where it stopped, or null when the
// parser might refuse what it met. The walk keeps its place in a local pointer: a member would
// be written back after every byte, since the bytes read could alias it. The steps are asked
// inline: as calls they cost about a sixth of the walk.

// Documents are written indented: most of their bytes are blanks, in runs of a line's
// indentation. Sixteen bytes are compared at a time while sixteen remain (SSE2 is part of every
// x86-64 processor), the rest byte by byte.
inline bool JsonskipperIsBlank(char c)
{
	return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

[[gnu::always_inline]] inline const char* JsonskipperBlanks(const char* at, const char* end)
{
	// Tokens mostly follow one another with no blank or one between them.
	if (at == end || !JsonskipperIsBlank(*at))
		return at;
	at++;
	if (at == end || !JsonskipperIsBlank(*at))
		return at;
#if defined(__SSE2__)
	const __m128i space = _mm_set1_epi8(' ');
	const __m128i newline = _mm_set1_epi8('\n');
	const __m128i carriage = _mm_set1_epi8('\r');
	const __m128i tab = _mm_set1_epi8('\t');
	while (end - at >= 16) {
		const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
		const __m128i blank = _mm_or_si128(
		    _mm_or_si128(_mm_cmpeq_epi8(bytes, space), _mm_cmpeq_epi8(bytes, newline)),
		    _mm_or_si128(_mm_cmpeq_epi8(bytes, carriage), _mm_cmpeq_epi8(bytes, tab)));
		const uint32_t others = ~uint32_t(_mm_movemask_epi8(blank)) & 0xFFFFu;
		if (others != 0)
			return at + std::countr_zero(others);
		at += 16;
	}
#endif
	while (at < end && JsonskipperIsBlank(*at))
		at++;
	return at;
}

const char* JsonskipperHex4(const char* at, const char* end, uint32_t& code)
{
	if (end - at < 4)
		return nullptr;
	code = 0;
	for (int32_t i = 0; i < 4; i++) {
		const char c = *at++;
		uint32_t digit = 0;
		if (c >= '0' && c <= '9')
			digit = uint32_t(c - '0');
		else if (c >= 'a' && c <= 'f')
			digit = uint32_t(c - 'a' + 10);
		else if (c >= 'A' && c <= 'F')
			digit = uint32_t(c - 'A' + 10);
		else
			return nullptr;
		code = code * 16 + digit;
	}
	return at;
}

// After "\u": a code unit, or a high surrogate with its low one. A low surrogate alone is left
// to the parser, whose versions differ on it.
const char* JsonskipperUnicodeEscape(const char* at, const char* end)
{
	uint32_t code = 0;
	at = JsonskipperHex4(at, end, code);
	if (at == nullptr || code < 0xD800 || code > 0xDFFF)
		return at;
	if (code > 0xDBFF || end - at < 2 || at[0] != '\\' || at[1] != 'u')
		return nullptr;
	at = JsonskipperHex4(at + 2, end, code);
	return at != nullptr && code >= 0xDC00 && code <= 0xDFFF ? at : nullptr;
}

// Up to the first byte that is not plain, eight at a time while eight remain: most names and
// texts end within a word or two. In each word, a byte's high bit is set where it is a quote, a
// backslash or below a space; a borrow only ever sets it above such a byte, so the lowest set
// bit is the first of them.
inline const char* JsonskipperPlainBytes(const char* at, const char* end)
{
	if constexpr (std::endian::native == std::endian::little) {
		constexpr uint64_t kOnes = 0x0101010101010101u;
		constexpr uint64_t kHighBits = 0x8080808080808080u;
		while (end - at >= 8) {
			uint64_t word = 0;
			std::memcpy(&word, at, sizeof(word));
			const uint64_t quotes = word ^ (kOnes * uint8_t('"'));
			const uint64_t backslashes = word ^ (kOnes * uint8_t('\\'));
			const uint64_t marks
			    = (((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes)
			          | ((word - kOnes * 0x20u) & ~word))
			    & kHighBits;
			if (marks != 0)
				return at + std::countr_zero(marks) / 8;
			at += 8;
		}
	}
	while (at < end && kJsonskipperPlain[uint8_t(*at)])
		at++;
	return at;
}

// At the opening quote; past the closing one. Escaped is set when the text holds an escape.
inline const char* JsonskipperString(const char* at, const char* end, bool& escaped)
{
	at++;
	for (;;) {
		at = JsonskipperPlainBytes(at, end);
		if (at >= end)
			return nullptr;
		const char c = *at++;
		if (c == '"')
			return at;
		if (c != '\\' || at >= end)
			return nullptr;
		escaped = true;
		const char escape = *at++;
		if (escape == 'u') {
			at = JsonskipperUnicodeEscape(at, end);
			if (at == nullptr)
				return nullptr;
		} else if (escape != '"' && escape != '\\' && escape != '/' && escape != 'b'
		    && escape != 'f' && escape != 'n' && escape != 'r' && escape != 't') {
			return nullptr;
		}
	}
}

// A member's name and its colon; at its value, blanks skipped. The name's closing quote is left
// in nameEnd.
inline const char* JsonskipperName(
    const char* at, const char* end, const char*& nameEnd, bool& escaped)
{
	if (at >= end || *at != '"')
		return nullptr;
	at = JsonskipperString(at, end, escaped);
	if (at == nullptr)
		return nullptr;
	nameEnd = at - 1;
	at = JsonskipperBlanks(at, end);
	if (at >= end || *at != ':')
		return nullptr;
	return JsonskipperBlanks(at + 1, end);
}

inline const char* JsonskipperDigits(const char* at, const char* end)
{
	while (at < end && JsonskipperIsDigit(*at))
		at++;
	return at;
}

inline const char* JsonskipperNumber(const char* at, const char* end)
{
	if (at < end && *at == '-')
		at++;
	if (at >= end)
		return nullptr;
	ptrdiff_t wholeDigits = 0;
	if (*at == '0') {
		at++;
	} else if (*at >= '1' && *at <= '9') {
		const char* whole = at;
		at = JsonskipperDigits(at, end);
		wholeDigits = at - whole;
		if (wholeDigits > kJsonskipperMaxMagnitude)
			return nullptr;
	} else {
		return nullptr;
	}
	if (at < end && *at == '.') {
		at++;
		if (at >= end || !JsonskipperIsDigit(*at))
			return nullptr;
		at = JsonskipperDigits(at, end);
	}
	if (at < end && (*at == 'e' || *at == 'E')) {
		at++;
		bool negative = false;
		if (at < end && (*at == '+' || *at == '-'))
			negative = *at++ == '-';
		if (at >= end || !JsonskipperIsDigit(*at))
			return nullptr;
		ptrdiff_t exponent = 0;
		for (; at < end && JsonskipperIsDigit(*at); at++) {
			if (negative)
				continue;
			exponent = exponent * 10 + (*at - '0');
			if (wholeDigits + exponent > kJsonskipperMaxMagnitude)
				return nullptr;
		}
	}
	return at;
}

inline const char* JsonskipperLiteral(
    const char* at, const char* end, const char* word, size_t length)
{
	if (size_t(end - at) < length || std::char_traits<char>::compare(at, word, length) != 0)
		return nullptr;
	return at + length;
}

// An array whose elements the walk notes, and what it knows of the element being walked.
struct JsonskipperNoting {
	size_t array = 0;
	// Containers open (in the walk's count) at the array's elements.
	size_t level = 0;
	const char* begin = nullptr;
	int32_t inner = -1;
	int32_t named = 0;
	bool ruledOut = false;
	size_t arraysBefore = 0;
};

} // namespace

size_t JsonCopyWithoutBlanks(const char* begin, const char* end, char* out)
{
	// Byte by byte as the bytes are looked at: the runs between blanks are a few bytes long,
	// where a call to copy each costs more than the copy.
	char* const first = out;
	const char* at = begin;
	while (at < end) {
		const char c = *at;
		if (JsonskipperIsBlank(c)) {
			at = JsonskipperBlanks(at, end);
			continue;
		}
		*out++ = c;
		at++;
		if (c != '"')
			continue;
		// A string through its closing quote, a backslash with the byte it escapes.
		while (at < end) {
			const char inside = *at++;
			*out++ = inside;
			if (inside == '"')
				break;
			if (inside == '\\' && at < end)
				*out++ = *at++;
		}
	}
	return size_t(out - first);
}

size_t JsonSkipArrayElements(const char* text, size_t at, size_t end, int32_t depth,
    int32_t maxDepth, const char* name, std::vector<JsonSkippedArray>& arrays)
{
	if (arrays.empty())
		return std::string::npos;
	const size_t keptArrays = arrays.size();
	const size_t keptElements = arrays[0].elements.size();
	const size_t keptInner = arrays[0].inner.size();
	const auto refuse = [&]() {
		arrays.resize(keptArrays);
		arrays[0].elements.resize(keptElements);
		arrays[0].inner.resize(keptInner);
		return std::string::npos;
	};
	if (text == nullptr || at > end)
		return refuse();
	const char* const last = text + end;
	const size_t nameLength = name != nullptr ? std::strlen(name) : 0;
	const char* p = JsonskipperBlanks(text + at, last);
	if (p < last && *p == ']')
		return size_t(p - text);
	// The closing brackets of the containers open inside the element being walked, innermost
	// last.
	std::string open;
	// The arrays whose elements are noted, innermost last.
	std::vector<JsonskipperNoting> noting(1);
	// Whether the value at p is the array of the named member of a noted element's object.
	bool nest = false;
	// The element being walked of the innermost noted array ends at elementEnd.
	const auto endElement = [&](const char* elementEnd) {
		JsonskipperNoting& element = noting.back();
		if (element.ruledOut && element.inner >= 0) {
			arrays.resize(element.arraysBefore);
			element.inner = -1;
		}
		JsonSkippedArray& array = arrays[element.array];
		array.elements.emplace_back(size_t(element.begin - text), size_t(elementEnd - text));
		if (element.inner >= 0 || !array.inner.empty()) {
			array.inner.resize(array.elements.size() - 1, -1);
			array.inner.push_back(element.inner);
		}
	};
	// After a member's name, between its quotes at nameStart and nameEnd, with its value at
	// value: whether it is the array to note, when the object is a noted element.
	const auto named
	    = [&](const char* nameStart, const char* nameEnd, bool escaped, const char* value) {
		      if (name == nullptr || open.size() != noting.back().level + 1)
			      return false;
		      JsonskipperNoting& element = noting.back();
		      if (escaped) {
			      element.ruledOut = true;
			      return false;
		      }
		      const char* raw = nameStart + 1;
		      const size_t length = size_t(nameEnd - raw);
		      if (length != nameLength || std::memcmp(raw, name, length) != 0)
			      return false;
		      if (++element.named > 1)
			      element.ruledOut = true;
		      return !element.ruledOut && value < last && *value == '[';
	      };
	// Reads a member's name and colon from at, to its value, and notes whether the value is the
	// array to note; false when the text is no name and colon.
	const auto memberName = [&](const char*& at) {
		const char* const nameStart = at;
		const char* nameEnd = nullptr;
		bool escaped = false;
		if ((at = JsonskipperName(at, last, nameEnd, escaped)) == nullptr)
			return false;
		nest = named(nameStart, nameEnd, escaped, at);
		return true;
	};
	for (;;) {
		// At a value, blanks skipped.
		for (;;) {
			if (p >= last)
				return refuse();
			if (open.size() == noting.back().level) {
				JsonskipperNoting& element = noting.back();
				element.begin = p;
				element.inner = -1;
				element.named = 0;
				element.ruledOut = false;
				element.arraysBefore = arrays.size();
			}
			const bool nestHere = nest;
			nest = false;
			const char c = *p;
			if (c == '{' || c == '[') {
				if (depth + int32_t(open.size()) + 1 > maxDepth)
					return refuse();
				const char close = c == '{' ? '}' : ']';
				const char* bracket = p;
				p = JsonskipperBlanks(p + 1, last);
				if (p < last && *p == close) {
					p++;
				} else {
					open.push_back(close);
					if (nestHere) {
						noting.back().inner = int32_t(arrays.size());
						arrays.emplace_back();
						arrays.back().open = size_t(bracket - text);
						JsonskipperNoting inner;
						inner.array = arrays.size() - 1;
						inner.level = open.size();
						noting.push_back(inner);
					}
					if (close == '}' && !memberName(p))
						return refuse();
					continue;
				}
			} else if (c == '"') {
				bool escaped = false;
				p = JsonskipperString(p, last, escaped);
			} else if (c == 't') {
				p = JsonskipperLiteral(p, last, "true", 4);
			} else if (c == 'f') {
				p = JsonskipperLiteral(p, last, "false", 5);
			} else if (c == 'n') {
				p = JsonskipperLiteral(p, last, "null", 4);
			} else {
				p = JsonskipperNumber(p, last);
			}
			if (p == nullptr)
				return refuse();
			// After a value: close what it ends, or go on to the next member or element.
			bool more = false;
			while (!open.empty()) {
				if (open.size() == noting.back().level)
					endElement(p);
				p = JsonskipperBlanks(p, last);
				if (p >= last)
					return refuse();
				if (*p == ',') {
					p = JsonskipperBlanks(p + 1, last);
					if (open.back() == '}' && !memberName(p))
						return refuse();
					more = true;
					break;
				}
				if (*p != open.back())
					return refuse();
				p++;
				open.pop_back();
				if (open.size() + 1 == noting.back().level) {
					arrays[noting.back().array].close = size_t(p - 1 - text);
					noting.pop_back();
				}
			}
			if (!more)
				break;
		}
		endElement(p);
		p = JsonskipperBlanks(p, last);
		if (p >= last)
			return refuse();
		if (*p == ']')
			return size_t(p - text);
		if (*p != ',')
			return refuse();
		p = JsonskipperBlanks(p + 1, last);
	}
}
