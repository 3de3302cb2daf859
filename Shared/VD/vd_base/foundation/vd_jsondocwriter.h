#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_base/foundation/vd_string.h"

// What the framework needs of the document writer: a JSON writer (compact unless asked
// otherwise) that either writes a project file, named by its project path, or an in-memory copy
// of an object. The document model derives its writer from this one.
class VD_JSONDocWriter : public VD_JSONWriter {
public:
	explicit VD_JSONDocWriter(bool pretty = false);
	~VD_JSONDocWriter() override;

	// Empty while the text stays in memory.
	const char* ProjectPath() const { return fProjectPath.Buffer(); }
	void SetProjectPath(const char* path) { fProjectPath.Set(path); }
	bool IsInMemoryCopy() const { return fInMemoryCopy; }
	void SetInMemoryCopy(bool inMemoryCopy) { fInMemoryCopy = inMemoryCopy; }

private:
	VD_String fProjectPath;
	bool fInMemoryCopy = false;
};
