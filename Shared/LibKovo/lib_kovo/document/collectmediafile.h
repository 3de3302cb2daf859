#pragma once

#include "vd_base/foundation/vd_path.h"

class KovoDoc;
class VD_StringList;

// What gathering one media file did.
enum class CollectOutcome {
	kKept,      // nothing to gather: no path, or a file under a folder that stays
	kCollected, // the copy is in the project; the answered path names it
	kFailed,    // missing or not copied: the stored path stays; told once and counted
};

// Whether path begins with one of prefixes; empty prefixes match nothing.
bool BeginsWithAnyPrefix(const VD_Path& path, const VD_StringList* prefixes);

// Copies source into destination/subFolder under the name the document gives it and answers,
// in relative, its path relative to destination. A failure prints one line naming the file and
// is counted on the document's gathering in progress; relative is then left unchanged.
[[nodiscard]] CollectOutcome CollectMediaFile(KovoDoc* document, const VD_Path& source,
    const char* destination, const char* subFolder, const VD_StringList* keepPrefixes,
    bool makeUnique, VD_Path& relative);
