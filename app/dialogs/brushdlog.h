#pragma once

#include <cstdint>

class K_Style;
class KovoDoc;
class VD_Wnd;

// Runs the Brush Settings dialog modally over the parent for the style; every change is applied
// at once (the change message is sent after each, 0 for none). True when it ended with OK.
bool RunBrushSettingsDialog(KovoDoc* document, K_Style* style, VD_Wnd* parent,
		int32_t changeMessage);
