#include "scripting/menuscript.h"

MenuScript::MenuScript(ScriptManager* scriptEngine)
    : Script(scriptEngine)
{
}

MenuScript::~MenuScript() = default;

int32_t MenuScript::LoadInfo(const char* table)
{
	(void)Script::LoadInfo(table);
	(void)CallStringInto("UILabel", label);
	return 0;
}
