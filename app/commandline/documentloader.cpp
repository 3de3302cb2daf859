#include "commandline/documentloader.h"

#include <cstdio>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"

namespace {

bool UpdateOutdatedReferencesIn(KovoLayer& layer, const KovoLayerRefSyncOptions& options)
{
	if (layer.IsReferenceExternal() && layer.IsReferenceOutdated())
		return layer.UpdateReferencedLayer(&options);
	bool updated = false;
	if (layer.IsGroupType()) {
		auto& group = static_cast<GroupLayer&>(layer);
		for (int32_t i = 0; i < group.CountLayers(); i++)
			updated = UpdateOutdatedReferencesIn(*group.Layer(i), options) || updated;
	}
	return updated;
}

} // namespace

std::unique_ptr<KovoDoc> LoadDocumentFile(const char* path, bool& damaged, std::string& cause)
{
	damaged = false;
	cause.clear();
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	auto document = std::make_unique<KovoDoc>();
	VD_Error* error = nullptr;
	// Media that moved with the document are found beside it; nobody is there to be asked.
	MissingFileSearch search(path, false);
	bool loaded = false;
	{
		MissingFileSearchScope scope(*document, search);
		loaded = document->LoadFromFile(path, true, false, &error);
	}
	if (error != nullptr && error->fMessage != nullptr)
		cause = error->fMessage->Buffer();
	DeleteOwnedError(error);
	if (loaded && !document->LoadFailed())
		return document;
	// A file that opens but does not read as a document is damaged; one that does not open is
	// missing.
	if (FILE* file = OpenFileUtf8(path, "rb"); file != nullptr) {
		std::fclose(file);
		damaged = true;
	}
	return nullptr;
}

bool UpdateOutdatedReferences(KovoDoc& document)
{
	KovoLayerRefSyncOptions options;
	options.fAddNewLayers = true;
	options.fRemoveMissingLayers = true;
	options.fReplaceMismatchedVectors = true;
	options.fReplaceMismatchedBones = true;
	bool updated = false;
	for (int32_t i = 0; i < document.CountLayers(); i++)
		updated = UpdateOutdatedReferencesIn(*document.Layer(i), options) || updated;
	return updated;
}
