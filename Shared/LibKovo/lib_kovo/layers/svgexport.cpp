#include "lib_kovo/layers/svgexport_p.h"

std::string SvgIdText(const char* name, bool nameRules)
{
	std::string text;
	if (name == nullptr)
		return text;
	for (const char* c = name; *c != '\0'; c++) {
		switch (*c) {
		case '"':
			if (!nameRules)
				text += "&quot;";
			break;
		case ' ':
			text += nameRules ? '_' : ' ';
			break;
		case '&':
			text += "&amp;";
			break;
		case '<':
			text += "&lt;";
			break;
		case '>':
			text += "&gt;";
			break;
		default:
			text += *c;
			break;
		}
	}
	return text;
}
