#include "scripting/keyevent.h"

#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_guibase/shell/vd_localize.h"

KeyEvent::~KeyEvent()
{
	NotifyObjectGone(this, sizeof(*this));
}

void KeyEvent::SetKeyCode(int32_t code)
{
	keyCode = code;
	const char text[2] = {static_cast<char>(code & 0xFF), '\0'};
	key.Set(text);
}

const char* BindingKeyName()
{
	return Localize(
	    ClassicPointEditingKeys() ? "/Scripting/Space=space" : "/Scripting/Enter=enter");
}
