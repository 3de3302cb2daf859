#pragma once

#include <cstdint>

// A stream of a media file. The file activates the stream it selects and deactivates the one it
// leaves, starts the current streams, and asks every stream for its state (1 means ready).
class BMediaStream {
public:
	BMediaStream() = default;
	BMediaStream(const BMediaStream&) = delete;
	BMediaStream& operator=(const BMediaStream&) = delete;
	virtual ~BMediaStream();

	virtual int32_t Activate();
	virtual int32_t Deactivate();
	virtual void Start(double time);
	virtual int32_t State() const;
	virtual int32_t Flags() const;

protected:
	int32_t fState = 1;
	int32_t fFlags = 0;
};
