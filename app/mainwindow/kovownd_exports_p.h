#pragma once

// Helpers the main window's export, style and Save All files share.
#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class KovoWnd;

// The document's name cut before its last "." (the whole name without one).
VD_String DocumentNameStem(const KovoDoc& document);
// The folder of the document's file; empty for a document never saved.
VD_Path DocumentFolder(const KovoDoc& document);
// The path with the document kind's extension, added to a name without one or put in place of
// another; only the file name's own extension counts.
VD_Path ExportPathWithKind(const char* path, int32_t kind);
// An export onto the file of an open document is refused with the "could not be saved" alert;
// true when refused.
bool ExportRefusedInUse(KovoWnd& window, const VD_Path& target);
// The warning of an export whose file could not be written.
void WarnExportNotWritten(KovoWnd& window, const VD_Path& target);
// A warning alert over the window with the OK button.
void WarnOver(KovoWnd& window, const char* message, const char* informative = nullptr,
    const char* detail = nullptr);
// A render of a frame larger than a render may make is refused with an alert naming the
// document and the size; true when the frame renders.
bool FrameRendersOrWarn(KovoWnd& window, const KovoDoc& document, int32_t width, int32_t height);
