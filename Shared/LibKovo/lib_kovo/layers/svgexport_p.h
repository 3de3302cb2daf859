#pragma once

#include <string>

// Text for an SVG attribute value that names an element: with nameRules (layer and shape names)
// every double quote is dropped and every space becomes "_"; always &, < and > are written as
// entities so that any name keeps the file well-formed.
std::string SvgIdText(const char* name, bool nameRules = true);
