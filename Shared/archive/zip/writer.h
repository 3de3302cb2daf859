#pragma once

#include <deque>

#include "archive/generic/writer.h"
#include "archive/zip/item_header.h"

namespace zip {

// Writes a zip archive on its worker from the items and forks put into it.
class writer : public generic::writer {
public:
	// Entries expected to reach this size, or of unknown size, reserve a zip64
	// field in their local header (3.75 GiB leaves room for deflate's growth).
	static constexpr int64_t kReserveZip64 = 0xF0000000;

	explicit writer(nio::output* archive);
	~writer() override;

	void run() override;

private:
	void _Write();
	void _WriteFile(const generic::item& item, item_header& header, bool seekable);

	std::deque<item_header> fCentral;
};

} // namespace zip
