#pragma once

class VD_Error;

// What the movie reader and writer facades share: the hardware-acceleration preference that
// callers copy in, and the error record of the attached back end.
class VD_MovieIO {
public:
	VD_MovieIO() = default;
	virtual ~VD_MovieIO() = default;
	VD_MovieIO(const VD_MovieIO&) = delete;
	VD_MovieIO& operator=(const VD_MovieIO&) = delete;

	// The back end's latest failure, owned by the back end and valid until it is closed; null
	// without a back end.
	virtual VD_Error* LastError() const = 0;

	// The preference "MediaHardwareAccelerationEnabled"; the back ends do not read it.
	bool fHardwareAcceleration = true;
};
