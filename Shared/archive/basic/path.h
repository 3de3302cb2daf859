#pragma once

#include <string>
#include <string_view>

namespace basic {

// Path strings of the engine; the separator is '/' unless one is given.
std::string base_name(std::string_view text, char separator = '/');
std::string folder_name(std::string_view text, char separator = '/');
// From the last '.' of the base name, dot included; empty without one.
std::string extension(std::string_view path);
std::string stem(std::string_view path);
// Every '/' becomes '_', then every '\' becomes '/'.
std::string normalized(std::string_view path);
std::string strip_trailing_separators(std::string_view path);
std::string join_path(std::string_view first, std::string_view second, char separator = '/');

} // namespace basic
