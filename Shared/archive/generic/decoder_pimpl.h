#pragma once

#include "archive/generic/decoder.h"

namespace generic {

// The public face of a format's decoder.
class decoder_pimpl : public decoder {
public:
	using decoder::decoder;
	virtual void set_passphrase(std::string passphrase) { use_passphrase(std::move(passphrase)); }
};

} // namespace generic
