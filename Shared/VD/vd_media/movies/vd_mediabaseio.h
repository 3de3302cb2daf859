#pragma once

#include <cstdint>
#include <memory>

class VD_Error;

// The base of the movie back ends (FFmpeg reader and writer, GIF and image-sequence readers). It
// keeps the record of the latest failure: each failure replaces the record held before, and a
// success leaves it as it is.
class VD_MediaBaseIO {
public:
	// The domain of every record the back ends make.
	static constexpr const char* kErrorDomain = "MediaPluginErrorDomain";

	VD_MediaBaseIO();
	virtual ~VD_MediaBaseIO();
	VD_MediaBaseIO(const VD_MediaBaseIO&) = delete;
	VD_MediaBaseIO& operator=(const VD_MediaBaseIO&) = delete;

	// The latest failure, owned by the back end; null until something fails.
	VD_Error* LastError() const { return fLastError.get(); }

	// Replaces the held record by a new one with this code and message.
	void SetError(int32_t code, const char* message);

	// The text of an FFmpeg status, made in one buffer of 256 characters that every back end
	// shares; for diagnostic lines only.
	static const char* StatusText(int32_t status);

private:
	std::unique_ptr<VD_Error> fLastError;
};
