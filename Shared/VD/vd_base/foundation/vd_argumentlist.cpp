#include "vd_base/foundation/vd_argumentlist.h"

#include <cstring>

VD_ArgumentList::VD_ArgumentList() = default;

VD_ArgumentList::VD_ArgumentList(const VD_ArgumentList& other) = default;

VD_ArgumentList& VD_ArgumentList::operator=(const VD_ArgumentList& other) = default;

VD_ArgumentList::~VD_ArgumentList() = default;

VD_String VD_ArgumentList::CommandLineText() const
{
	VD_String text;
	for (int32_t i = 0; i < Count(); i++) {
		const char* argument = StringAt(i);
		size_t length = std::strlen(argument);
		bool quoted = length >= 2 && argument[0] == '"' && argument[length - 1] == '"';
		if (std::strchr(argument, ' ') != nullptr && !quoted) {
			text.AppendChar('"');
			text.Append(argument);
			text.AppendChar('"');
		} else
			text.Append(argument);
		text.AppendChar(' ');
	}
	return text;
}

void VD_ArgumentList::AppendQuoted(const char* text)
{
	VD_String quoted("\"");
	quoted.Append(text);
	quoted.AppendChar('"');
	Append(quoted.Buffer());
}
