#pragma once

#include <memory>

class KovoDoc;

// Reads a document file (plain, packaged or in the older text form) for the command-line modes.
// Null when it cannot be read; damaged is set when the file opens but is not a valid document.
std::unique_ptr<KovoDoc> LoadDocumentFile(const char* path, bool& damaged);
