#pragma once

#include <array>
#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

// The main window's memory of one open document: the tool, viewport and Layers-panel state it
// had when the window last switched away from it. The view part that travels with the document
// lives in the document itself; this record holds what lives only in the window.
class DocumentViewState {
public:
	static constexpr int32_t kViewportCount = 4;

	// Not captured, made now, every text empty.
	DocumentViewState();

	// False until the window stored the document's state once.
	bool captured = false;
	// Seconds since 1970 when the record was made; the Library panel lists open documents by it.
	int64_t addedTime = 0;
	VD_String toolName;
	// -1 for none.
	int32_t currentViewport = -1;
	bool fbxPreviewMode = false;
	std::array<uint32_t, kViewportCount> displayOptions {};
	std::array<bool, kViewportCount> tracingImageShown {};
	std::array<VD_Path, kViewportCount> tracingImagePaths;
	VD_String layerSearchText;
	bool layersSortedByColumn = false;
	VD_String sortColumnID;
};
