#pragma once

#include <memory>

#include "archive/generic/writer_pimpl.h"

namespace zip {

class writer;

// The public face of the zip writer; operations and settings go to the inner writer.
class writer_interface : public generic::writer_pimpl {
public:
	explicit writer_interface(nio::output* archive);
	~writer_interface() override;

	void put(const generic::element& e) override;
	void start() override;
	void finish() override;
	generic::element* step() override;
	void proceed_and_wait() override;
	void proceed() override;
	void wait_done() override;
	void cancel() override;
	generic::writer_settings& target_settings() override;

	zip::writer& inner() noexcept { return *fWriter; }

private:
	std::unique_ptr<zip::writer> fWriter;
};

} // namespace zip
