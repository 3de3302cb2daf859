#pragma once

// Writes the skeleton pages of the scripting documentation: one HTML page per class that the
// structure file at path describes, into that file's folder, named after the class in lower
// case. Placeholder paragraphs ("***function description") are left for a writer to replace.
// A file that cannot be read writes nothing; nothing is ever reported.
void BuildScriptingDocs(const char* path);
