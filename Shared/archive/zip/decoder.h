#pragma once

#include <map>
#include <memory>

#include "archive/generic/decoder.h"

namespace zip {

class input;

// Opens one entry at a time from the position of its local header.
class decoder : public generic::decoder {
public:
	explicit decoder(nio::input* archive);
	~decoder() override;

	nio::filter_input* open_item(uint64_t position) override;
	void finish_item() override;

private:
	struct central_sizes {
		uint32_t crc;
		uint64_t compressed_size;
		uint64_t uncompressed_size;
	};

	// Sizes of the entries by local header offset, read from the central
	// directory the first time a local header does not carry them.
	const central_sizes* _CentralSizes(uint64_t position);

	std::unique_ptr<zip::input> fInput;
	std::map<uint64_t, central_sizes> fCentral;
	bool fCentralRead = false;
};

} // namespace zip
