#include "commandline/documentloader.h"

#include <cstdio>

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_error.h"

std::unique_ptr<KovoDoc> LoadDocumentFile(const char* path, bool& damaged, std::string& cause)
{
	damaged = false;
	cause.clear();
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	auto document = std::make_unique<KovoDoc>();
	VD_Error* error = nullptr;
	const bool loaded = document->LoadFromFile(path, true, false, &error);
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
