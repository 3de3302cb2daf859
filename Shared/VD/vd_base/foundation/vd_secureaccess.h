#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "vd_base/foundation/vd_path.h"

// The record through which the program names a file it must open again later (a layer's image,
// sound or mesh, a style's texture, a script, the document's own file): the path, an opaque
// access grant from the process-wide store and a count of active uses. On this platform no
// grant is ever needed or given, so no use is ever begun and files are opened by the path.
//
// A record is used by one thread at a time; a user elsewhere works on its own copy. It is a
// framework object only so that ordered sets of records (VD_Set) can hold it.
class VD_SecureAccess : public VD_Object {
public:
	explicit VD_SecureAccess(const char* path);
	// Copies everything but the uses: a copy starts with none.
	VD_SecureAccess(const VD_SecureAccess& other);
	VD_SecureAccess& operator=(const VD_SecureAccess&) = delete;
	// Ends all uses first.
	~VD_SecureAccess() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// A new heap copy the caller owns.
	[[nodiscard]] VD_SecureAccess* Clone() const;

	const VD_Path& Path() const { return fPath; }
	int32_t UseCount() const { return fUseCount; }
	int32_t GrantLength() const { return fGrantLength; }

	// Begins a use when a grant allows it; whether one was begun.
	bool AddUser();
	// Ends one use; the store is told when the last one ends. Nothing without uses.
	void RemoveUser();
	void RemoveAllUsers();
	// The grant bytes as a string (empty without a grant).
	VD_String GrantData() const;

	// Byte order of the two records' paths (-1, 0, 1); a missing record on either side is -1.
	static int ComparePaths(const VD_SecureAccess* first, const VD_SecureAccess* second);
	// ComparePaths in the form a VD_Set of records sorts and searches with.
	static int CompareSetItems(const void* first, const void* second);

protected:
	// A grant from a store that grants, with the uses begun under it: the record takes the block
	// (made with malloc). This platform's store never grants; tests stand in for one.
	void _AdoptGrant(uint8_t* block, int32_t length, int32_t uses);

private:
	struct FreeDeleter {
		void operator()(uint8_t* block) const { std::free(block); }
	};

	void _DropGrant();

	bool fFlag;
	VD_Path fPath;
	std::unique_ptr<VD_Path> fSecondPath;
	std::unique_ptr<uint8_t, FreeDeleter> fGrantData;
	int32_t fGrantLength;
	int32_t fUseCount;
};
