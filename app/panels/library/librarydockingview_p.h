#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"

class LibraryDockingView;
class VD_Wnd;

// The record a conversion's worker fills: the documents to convert and, in the same order,
// the paths it wrote (none past the first failure).
struct LibraryConversionInfo {
	LibraryDockingView* handler = nullptr;
	std::vector<VD_Path> sourcePaths;
	VD_String targetFormat;
	std::vector<VD_Path> convertedPaths;
};

// What a save into the library writes: everything was copied from the live document on the
// interface thread, so the worker reads nothing else.
struct LibrarySaveLayerJob {
	std::unique_ptr<KovoDoc> document;
	VD_String name;
	VD_String credit;
	VD_Path targetFolder;
	bool withPreview = false;
	VD_BaseImage preview;
	std::vector<VD_Path> searchFolders;
	// Filled by the worker.
	VD_Path writtenFolder;
	int32_t saveResult = 0;
};

// One running background task of the panel with its busy window; the panel owns the records
// and frees them on the interface thread after the worker ended.
struct LibraryPanelTask {
	int64_t id = 0;
	VD_Wnd* busy = nullptr;
	std::thread thread;
	std::unique_ptr<LibraryConversionInfo> conversion;
	std::unique_ptr<LibrarySaveLayerJob> save;
};
