#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_string.h"

class VD_Error;
class VD_JSONDocWriter;

// What the framework needs of the document reader: a JSON reader that knows whether it reads an
// in-memory copy, and under which file version and revision. The document model derives its
// reader from this one.
class VD_JSONDocReader : public VD_JSONReader {
public:
	VD_JSONDocReader();
	~VD_JSONDocReader() override;

	const char* ProjectPath() const { return fProjectPath.Buffer(); }
	void SetProjectPath(const char* path) { fProjectPath.Set(path); }
	bool IsInMemoryCopy() const { return fInMemoryCopy; }
	void SetInMemoryCopy(bool inMemoryCopy) { fInMemoryCopy = inMemoryCopy; }
	int32_t FileVersion() const { return fFileVersion; }
	void SetFileVersion(int32_t version) { fFileVersion = version; }
	int32_t Revision() const { return fRevision; }
	void SetRevision(int32_t revision) { fRevision = revision; }

private:
	VD_String fProjectPath;
	bool fInMemoryCopy = false;
	int32_t fFileVersion = 0;
	int32_t fRevision = 0;
};

// Parses the text a writer holds in memory into the reader, whose current value becomes the
// document's root. On failure, and only when error is given, stores a new "KovoDocReaderError"
// record the caller frees: -1 "Expected memory stream" when the writer writes to a file, -1
// "memory stream empty" when it holds no text, or the parser's error code with "Failed to parse
// JSON document".
[[nodiscard]] bool ParseWriterOutput(
    VD_JSONDocReader& reader, const VD_JSONDocWriter& writer, VD_Error** error);
