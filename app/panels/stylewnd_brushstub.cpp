// Until the Brush Settings dialog is in the program, the Style panel's brush box opens nothing.
#include "dialogs/brushdlog.h"

bool RunBrushSettingsDialog(KovoDoc*, K_Style*, VD_Wnd*, int32_t)
{
	return false;
}
