#pragma once

#include <cstdint>
#include <string>

#include "archive/nio/buffered_input.h"

namespace nio {
class filter_input;
}

namespace generic {

// Opens the stored data of one item at a time, on the calling thread.
class decoder {
public:
	explicit decoder(nio::input* archive);
	decoder(const decoder&) = delete;
	decoder& operator=(const decoder&) = delete;
	virtual ~decoder();

	virtual void begin() { }
	virtual void end() { }
	// From a fork's position, the stream of the item's uncompressed data; none here.
	virtual nio::filter_input* open_item(uint64_t position) { return nullptr; }
	// Reads the item opened last to its end and verifies it.
	virtual void finish_item() { }

	void use_passphrase(std::string passphrase) { fPassphrase = std::move(passphrase); }

protected:
	std::string fPassphrase;
	nio::input* fArchive;
	uint64_t fStartPosition;
	nio::buffered_input fBuffer;
};

} // namespace generic
