#pragma once

#include <memory>

#include "archive/generic/reader_pimpl.h"

namespace zip {

class reader;

// The public face of the zip reader; every operation goes to the inner reader.
class reader_interface : public generic::reader_pimpl {
public:
	explicit reader_interface(nio::input* archive);
	~reader_interface() override;

	void start() override;
	void finish() override;
	generic::element* next() override;
	void resume() override;
	void cancel() override;
	void set_passphrase(std::string passphrase) override;

	zip::reader& inner() noexcept { return *fReader; }

private:
	std::unique_ptr<zip::reader> fReader;
};

} // namespace zip
