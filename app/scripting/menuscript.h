#pragma once

#include <cstdint>

#include "scripting/script.h"

// A menu script: the text of its command and the category it was found in.
class MenuScript : public Script {
public:
	explicit MenuScript(ScriptManager* engine);
	~MenuScript() override;

	int32_t LoadInfo(const char* table) override;

	VD_String label {"<No Label>"};
	VD_String category;
};
