#pragma once
// Finding one JSON object's extent in written document text, for tests and benchmarks that
// build documents by hand, and reading exported page text as JSON.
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

// The text as a page script reads it: backslash escapes resolved (a backslash before a line
// feed continues the line), then commas before a closing bracket dropped.
inline std::string PageScriptJson(const std::string& written)
{
	std::string literal;
	for (size_t i = 0; i < written.size(); i++) {
		if (written[i] == '\\' && i + 1 < written.size()) {
			i++;
			if (written[i] != '\n')
				literal += written[i];
		} else {
			literal += written[i];
		}
	}
	std::string out;
	bool inString = false;
	for (size_t i = 0; i < literal.size(); i++) {
		const char c = literal[i];
		if (inString) {
			out += c;
			if (c == '\\' && i + 1 < literal.size())
				out += literal[++i];
			else if (c == '"')
				inString = false;
			continue;
		}
		if (c == '"')
			inString = true;
		if (c == ',') {
			size_t next = i + 1;
			while (next < literal.size() && (literal[next] == ' ' || literal[next] == '\n'))
				next++;
			if (next < literal.size() && (literal[next] == '}' || literal[next] == ']'))
				continue;
		}
		out += c;
	}
	return out;
}
