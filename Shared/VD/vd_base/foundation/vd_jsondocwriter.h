#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_jsonwriter.h"

// What the framework needs of the document writer: a JSON writer (compact unless asked
// otherwise) that either writes a project file, named by its project path, or an in-memory copy
// of an object. The document model derives its writer from this one.
class VD_JSONDocWriter : public VD_JSONWriter {
public:
	explicit VD_JSONDocWriter(bool pretty = false);
	~VD_JSONDocWriter() override;

	// The writer's target path: empty while the text stays in memory.
	const char* ProjectPath() const { return TargetPath(); }
	void SetProjectPath(const char* path) { SetTargetPath(path); }
	bool IsInMemoryCopy() const { return fInMemoryCopy; }
	void SetInMemoryCopy(bool inMemoryCopy) { fInMemoryCopy = inMemoryCopy; }

private:
	bool fInMemoryCopy = false;
};
