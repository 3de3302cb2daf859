#pragma once

#include <memory>
#include <string>

class KovoDoc;

// Reads a document file (plain, packaged or in the older text form) for the command-line modes.
// Null when it cannot be read; damaged is set when the file opens but is not a valid document,
// and cause then holds the reader's own account of what is wrong (empty when it gave none).
std::unique_ptr<KovoDoc> LoadDocumentFile(const char* path, bool& damaged, std::string& cause);
// Brings every layer that references a layer of another document whose file changed since the
// last update up to date, adding and removing children and replacing meshes and skeletons as
// the source now has them, so that a render shows what the referenced files hold. Whether any
// layer changed.
bool UpdateOutdatedReferences(KovoDoc& document);
