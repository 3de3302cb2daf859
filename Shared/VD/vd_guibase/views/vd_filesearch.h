#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"

// Lists the files under a folder (the path's text) whose names contain, or whose full paths end
// with, one of the include texts and none of the exclude texts. Comparisons are byte-exact; an
// empty text matches every entry; with both include lists empty nothing is found.
class VD_FileSearch : public VD_Path {
public:
	VD_FileSearch(const char* rootFolder, bool includeSubFolders);
	~VD_FileSearch() override;

	// Empties the results, scans the root folder and answers the number of results.
	int32_t Search();
	// Scans one folder (and, as the options say, those below it): 0 when done, -3 when it cannot
	// be listed, -5 when its listing ends with an error, or the answer of a folder below.
	int32_t ScanFolder(const char* folderPath);

	bool includeSubFolders;
	// Entries whose names begin with "." are passed over.
	bool skipHidden = true;
	// Folder entries are never results.
	bool skipFolders = true;
	VD_StringList results;
	VD_StringList nameIncludes;
	VD_StringList nameExcludes;
	VD_StringList pathIncludes;
	VD_StringList pathExcludes;
};
