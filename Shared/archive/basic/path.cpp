#include "archive/basic/path.h"

namespace basic {

std::string base_name(std::string_view text, char separator)
{
	const size_t slash = text.rfind(separator);
	if (slash == std::string_view::npos)
		return std::string(text);
	return std::string(text.substr(slash + 1));
}

std::string folder_name(std::string_view text, char separator)
{
	const size_t slash = text.rfind(separator);
	if (slash == std::string_view::npos)
		return {};
	return std::string(text.substr(0, slash));
}

std::string extension(std::string_view path)
{
	const std::string base = base_name(path);
	const size_t dot = base.rfind('.');
	return dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string stem(std::string_view path)
{
	const std::string base = base_name(path);
	const size_t dot = base.rfind('.');
	return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string normalized(std::string_view path)
{
	std::string result(path);
	for (char& c : result)
		if (c == '/')
			c = '_';
	for (char& c : result)
		if (c == '\\')
			c = '/';
	return result;
}

std::string strip_trailing_separators(std::string_view path)
{
	while (!path.empty() && path.back() == '/')
		path.remove_suffix(1);
	return std::string(path);
}

std::string join_path(std::string_view first, std::string_view second, char separator)
{
	std::string result(first);
	if (second.empty())
		return result;
	if (!result.empty() && result.back() != separator)
		result.push_back(separator);
	result.append(second);
	return result;
}

} // namespace basic
