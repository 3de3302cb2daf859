#pragma once

#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

// A list of command-line arguments; it answers to its class name as a plain string list.
class VD_ArgumentList : public VD_StringList {
public:
	VD_ArgumentList();
	VD_ArgumentList(const VD_ArgumentList& other);
	VD_ArgumentList& operator=(const VD_ArgumentList& other);
	~VD_ArgumentList() override;

	// The arguments joined, each followed by one blank; an argument holding a blank is wrapped
	// in double quotes unless it already is. For showing and logging only: programs are always
	// started with the list itself, never through this text.
	VD_String CommandLineText() const;
	// Appends the text wrapped in double quotes as a new argument.
	void AppendQuoted(const char* text);
};
