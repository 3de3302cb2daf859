#pragma once

#include <cstdint>

class VD_Path;

// The process-wide store of file access grants. Files are reached by their paths on this
// platform: the store finds and grants nothing, and every answer says so.
class VD_SecureAccessStore {
public:
	// The store, made on first use; null once program exit has destroyed it.
	static VD_SecureAccessStore* Instance();

	// The grant data kept for a path: a block made with malloc that the caller frees, and its
	// length. False (no data, length 0) when there is none.
	bool GrantDataForPath(const char* path, uint8_t** data, int32_t* length);
	// A new grant for a path, in the same form.
	bool NewGrant(const char* path, uint8_t** data, int32_t* length);
	// The path a grant stands for; empty when it cannot be resolved.
	VD_Path ResolveGrant(const uint8_t* data, int32_t length);
	// Begins access to the file of a grant; false when access cannot be begun.
	bool BeginAccess(const uint8_t* data, int32_t length);
	// Ends access begun with the grant.
	void EndAccess(const uint8_t* data, int32_t length);

	~VD_SecureAccessStore();

private:
	VD_SecureAccessStore() = default;
	VD_SecureAccessStore(const VD_SecureAccessStore&) = delete;
	VD_SecureAccessStore& operator=(const VD_SecureAccessStore&) = delete;
};
