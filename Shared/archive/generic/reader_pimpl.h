#pragma once

#include "archive/generic/reader.h"

namespace generic {

// The public face of a format's reader.
class reader_pimpl : public reader {
public:
	using reader::reader;
	virtual void set_passphrase(std::string passphrase) { use_passphrase(std::move(passphrase)); }
};

} // namespace generic
