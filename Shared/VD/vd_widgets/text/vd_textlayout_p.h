#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vd_widgets/text/vd_utf8_p.h"

// Line wrapping of multi-line text fields; internal to the widget set.
namespace VD_TextLayout {

// Byte ranges of the lines of a multi-line text wrapped at limit; line breaks stay in their
// line. A text ending with a line break has an empty last line.
struct Line {
	int32_t start;
	int32_t end;
};

template <typename Measure>
inline std::vector<Line> WrapLines(const std::string& text, int32_t limit, Measure width)
{
	std::vector<Line> lines;
	const char* p = text.data();
	const int32_t length = int32_t(text.size());
	int32_t i = 0;
	while (i < length) {
		const int32_t lineStart = i;
		int32_t lineEnd = i;
		while (i < length) {
			int32_t j = i;
			while (j < length && p[j] != ' ' && p[j] != '\n')
				j = VD_Utf8::Next(p, length, j);
			const int32_t wordEnd = j < length ? j + 1 : j;
			int32_t visibleEnd = wordEnd;
			while (
			    visibleEnd > lineStart && (p[visibleEnd - 1] == ' ' || p[visibleEnd - 1] == '\n'))
				visibleEnd--;
			const int32_t w = width(text.substr(size_t(lineStart), size_t(visibleEnd - lineStart)));
			if (w > limit && lineEnd > lineStart)
				break;
			if (w > limit) {
				// A word wider than the line is split at the last character that fits.
				int32_t cut = VD_Utf8::Next(p, length, lineStart);
				while (cut < visibleEnd) {
					const int32_t next = VD_Utf8::Next(p, length, cut);
					if (width(text.substr(size_t(lineStart), size_t(next - lineStart))) > limit)
						break;
					cut = next;
				}
				lineEnd = i = cut < visibleEnd ? cut : wordEnd;
				break;
			}
			lineEnd = i = wordEnd;
			if (p[wordEnd - 1] == '\n')
				break;
		}
		lines.push_back({lineStart, lineEnd});
	}
	if (lines.empty() || (length > 0 && p[length - 1] == '\n'))
		lines.push_back({length, length});
	return lines;
}

} // namespace VD_TextLayout
