#pragma once

#include <memory>

#include "vd_base/foundation/vd_secureaccess.h"

// The model's reference to a file it names (a layer's image, sound, mesh or script, a vector
// layer's textures, a material's maps, the document's own file): the file's access record, kept
// by its holder beside the path. Scripts see it under the record's type and never own it; when
// it goes, every script object for it turns into a script error.
class VD_FileRef : public VD_SecureAccess {
public:
	explicit VD_FileRef(const char* path);
	// Copies all but the uses, which a copy starts without; also a record a script hands in.
	explicit VD_FileRef(const VD_SecureAccess& other);
	VD_FileRef(const VD_FileRef& other);
	VD_FileRef& operator=(const VD_FileRef&) = delete;
	~VD_FileRef() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Drops one use; nothing without uses.
	void Release() { RemoveUser(); }
};

// A copy of the reference for a new holder; null for null.
[[nodiscard]] std::shared_ptr<VD_FileRef> CopyFileRef(const VD_SecureAccess* ref);
