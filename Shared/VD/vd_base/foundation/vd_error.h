#pragma once

#include <cstdint>
#include <memory>

class VD_String;

// What an operation that can fail for reasons the user should see tells its caller: a code, the
// domain that gives the code its meaning, a (localised) message, and the error that caused this
// one, if any. The record owns all three.
//
// Such an operation takes the address of a VD_Error pointer, which may be null. On failure, and
// only when the address is given, it stores a new record there; the caller owns it and frees it.
// A cancellation is recognised by its domain and code and not shown.
class VD_Error {
public:
	VD_Error(int32_t code, const VD_String& message, const char* domain);
	// Frees the underlying error (recursively), then the message and the domain.
	~VD_Error();
	VD_Error(const VD_Error&) = delete;
	VD_Error& operator=(const VD_Error&) = delete;

	// Negative by convention; -1 is a general failure.
	int32_t fCode;
	std::unique_ptr<VD_String> fDomain;
	std::unique_ptr<VD_String> fMessage;
	// Set by the owner when it wraps another failure.
	std::unique_ptr<VD_Error> fUnderlyingError;
};

// A new record the caller owns.
[[nodiscard]] VD_Error* NewError(int32_t code, const VD_String& message, const char* domain);
// Frees the record the holder owns, if any, and empties the holder.
void DeleteOwnedError(VD_Error*& holder);
