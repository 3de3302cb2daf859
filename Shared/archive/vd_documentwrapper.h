#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_string.h"

class VD_Error;
class VD_JSONWriter;

// Writes the whole document into the writer; 0, or an error code.
using VD_DocumentFill = std::function<int32_t(VD_JSONWriter& writer)>;

// A document on disk: a stand-alone project file (the JSON text alone) or a zip
// package holding the project text and a preview image. Failures are VD_Error
// records in the domain "VD_DocumentWrapperError".
class VD_DocumentWrapper {
public:
	VD_DocumentWrapper();
	~VD_DocumentWrapper();
	VD_DocumentWrapper(const VD_DocumentWrapper&) = delete;
	VD_DocumentWrapper& operator=(const VD_DocumentWrapper&) = delete;

	// Appends a member name Open accepts, most preferred first; the first also
	// becomes the name the project is written under.
	void AddProjectName(const char* name);
	void SetProjectName(const char* name);
	void SetPreviewName(const char* name);

	// Reads the project text of either form into Data and Size; a failure keeps
	// the previous text.
	[[nodiscard]] bool Open(const char* path, VD_Error** outError = nullptr);
	// Writes the package: the project text, then the preview file's bytes. The
	// package is built beside the path and replaces it only once it is complete.
	// A project text over 2 GiB - 1 (more than Open reads back) is refused.
	[[nodiscard]] bool WriteCompressed(const char* packagePath, const char* previewPath,
	    VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill);
	[[nodiscard]] bool Write(const char* path, bool packaged, const char* previewPath,
	    VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill);

	// The project text as stored, not terminated; owned by the wrapper.
	const char* Data() const { return fData.get(); }
	int64_t Size() const { return fSize; }

private:
	bool _ExtractProject(const char* path, VD_Error** outError);
	bool _ReadStandaloneProject(std::FILE* file, VD_Error** outError);

	// Freed as it was made: a package's item as an array, a file's text as a big block.
	using Text = std::unique_ptr<char, void (*)(char*)>;

	Text fData {nullptr, nullptr};
	int64_t fSize = 0;
	VD_String fProjectName;
	std::vector<VD_String> fProjectNames;
	VD_String fPreviewName;
};

// Fills the writer and saves its text at the writer's target path (the previous file stays
// until the new one is complete); path is not used, callers pass the same place. A writer
// without a target path fails with -6. A text over 2 GiB - 1 is refused, as in a package.
[[nodiscard]] bool WriteStandaloneProject(
    const char* path, VD_JSONWriter& writer, VD_Error** outError, VD_DocumentFill fill);
