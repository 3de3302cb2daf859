#pragma once
// Finding one JSON object's extent in written document text, for tests and benchmarks that
// build documents by hand.
#include <cstddef>
#include <cstdint>
#include <string>

// Where the JSON object opening at start closes (one past its brace); npos when it does not.
inline size_t ObjectEnd(const std::string& text, size_t start)
{
	int32_t depth = 0;
	bool inString = false;
	for (size_t i = start; i < text.size(); i++) {
		const char c = text[i];
		if (inString) {
			if (c == '\\')
				i++;
			else if (c == '"')
				inString = false;
		} else if (c == '"') {
			inString = true;
		} else if (c == '{' || c == '[') {
			depth++;
		} else if ((c == '}' || c == ']') && --depth == 0) {
			return i + 1;
		}
	}
	return std::string::npos;
}
