// Gathering one media file into a project folder: the step every layer's and effect's
// CollectFiles shares, so that a layer only ever follows a copy that is really there.
#include "lib_kovo/document/collectmediafile.h"

#include <cstring>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// Whether a path relative to the project stays inside it: not absolute, and no component that
// is empty, steps up or hides a foreign separator.
bool StaysInside(const VD_Path& relative)
{
	const std::string text = relative.Buffer();
	if (text.empty() || text.front() == VD_Path::kSeparator)
		return false;
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = text.find(VD_Path::kSeparator, start);
		if (end == std::string::npos)
			end = text.size();
		const std::string part = text.substr(start, end - start);
		if (part.empty() || part == "." || part == ".."
		    || part.find(VD_Path::kForeignSeparator) != std::string::npos)
			return false;
		start = end + 1;
	}
	return true;
}

} // namespace

bool BeginsWithAnyPrefix(const VD_Path& path, const VD_StringList* prefixes)
{
	if (prefixes == nullptr)
		return false;
	for (int32_t i = 0; i < prefixes->Count(); i++) {
		const char* prefix = prefixes->StringAt(i);
		if (prefix != nullptr && prefix[0] != '\0'
		    && std::strncmp(path.Buffer(), prefix, std::strlen(prefix)) == 0)
			return true;
	}
	return false;
}

CollectOutcome CollectMediaFile(KovoDoc* document, const VD_Path& source, const char* destination,
    const char* subFolder, const VD_StringList* keepPrefixes, bool makeUnique, VD_Path& relative)
{
	if (source.IsEmpty() || BeginsWithAnyPrefix(source, keepPrefixes))
		return CollectOutcome::kKept;

	const VD_Path sub(subFolder != nullptr ? subFolder : "");
	VD_Path folder(destination != nullptr ? destination : "");
	folder.Append(sub);
	bool gathered = StaysInside(sub) && source.IsFile()
	    && (folder.IsFolder() || folder.CreateFolder(false, true));
	VD_Path place(sub);
	if (gathered) {
		const VD_String name = document != nullptr
		    ? document->MapExportedFile(source.Buffer(), folder.Buffer(), makeUnique)
		    : KovoDoc::CollectedFileName(source.Buffer());
		place.Append(name);
		VD_Path target(folder);
		target.Append(name);
		gathered = StaysInside(place)
		    && (target.Equals(source) || (source.CopyTo(target) && target.IsFile()));
	}
	if (!gathered) {
		ConsolePrintError("%s%s",
		    Localize("/Document/Media/CollectFailed=Could not collect the file: "),
		    source.Buffer());
		if (document != nullptr)
			document->NoteCollectFailure();
		return CollectOutcome::kFailed;
	}
	relative = place;
	return CollectOutcome::kCollected;
}
