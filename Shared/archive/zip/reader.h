#pragma once

#include "archive/generic/reader.h"

namespace zip {

struct item_header;

// Lists a zip archive on its worker: for every entry a directory element, or
// a file element followed by its fork (and, for an encrypted entry while no
// passphrase is set, a passphrase element before the fork).
class reader : public generic::reader {
public:
	explicit reader(nio::input* archive);
	~reader() override;

	void run() override;

	// Sequential mode walks the local headers instead of the central directory.
	void set_sequential(bool on) noexcept { fSequential = on; }

private:
	void _ListCentral();
	void _ListSequential();
	void _Entry(item_header& header);
};

} // namespace zip
