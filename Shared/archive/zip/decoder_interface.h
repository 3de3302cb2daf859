#pragma once

#include <memory>

#include "archive/generic/decoder_pimpl.h"

namespace zip {

class decoder;

// The public face of the zip entry decoder.
class decoder_interface : public generic::decoder_pimpl {
public:
	explicit decoder_interface(nio::input* archive);
	~decoder_interface() override;

	void begin() override;
	void end() override;
	nio::filter_input* open_item(uint64_t position) override;
	void finish_item() override;
	void set_passphrase(std::string passphrase) override;

private:
	std::unique_ptr<zip::decoder> fDecoder;
};

} // namespace zip
