#pragma once

#include <memory>

class KovoDoc;

// The documents external references read their sources from come from the application, which
// lies above the model: its current document, and new documents made with its document
// controller's settings (the search roots). Without hooks a plain document is used.
struct ReferenceSourceHooks {
	// The program's current document; may answer null.
	KovoDoc* (*currentDocument)() = nullptr;
	// A new empty document with the controller's settings.
	std::unique_ptr<KovoDoc> (*newDocument)() = nullptr;
};

// Null removes the hooks. The application installs them at start-up and removes them at its end.
void SetReferenceSourceHooks(const ReferenceSourceHooks* hooks);

// The document that holds the source of an external reference to the file at path: the
// program's current document when it has that path (asked on the interface thread only), else
// the layers panel's shared source document when it has it, else the file read into loaded
// (replacing what loaded held), which then has the path as its file path. Null when the file
// does not read as a document.
KovoDoc* ReferenceSourceDocument(const char* path, std::unique_ptr<KovoDoc>& loaded);
