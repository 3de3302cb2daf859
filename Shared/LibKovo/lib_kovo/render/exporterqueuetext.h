#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

class ExportSettings;
class KovoDoc;

// The exporter's elapsed-time text: "mm:ss" below an hour, "hh:mm:ss" below a day, then
// "d day(s), hh:mm:ss".
VD_String ElapsedTimeText(int64_t seconds);

// Keeps the settings' frame range inside the document's own range (the whole range when the
// entire animation is exported). A start of 0 on a document starting at 1 is kept.
void ClampExportFrameRange(KovoDoc& document, ExportSettings& settings);
