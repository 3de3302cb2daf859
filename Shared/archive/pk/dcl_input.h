#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/bit_input.h"
#include "archive/nio/buffered_input.h"
#include "archive/nio/filter_input.h"

namespace pk {

class history_window;
class inverted_code_table;

// The bytes of zip method 10 (the PKWARE Data Compression Library's implode)
// from the data in its source. The data starts with its literal mode (raw or
// coded) and dictionary size (1, 2 or 4 KiB) and ends with an end marker;
// data that ends before the marker is a basic::algorithm_exception.
class dcl_input : public nio::filter_input {
public:
	explicit dcl_input(nio::input* source);
	~dcl_input() override;

	void open() override;
	void close() override;
	size_t raw_read(void* destination, size_t n) override;

private:
	uint32_t _Bits(int n);
	int _Symbol(const inverted_code_table& table);
	void _Decode();

	nio::buffered_input fBuffer;
	nio::bit_input<1, 1, 1> fBits;
	std::unique_ptr<history_window> fWindow;
	std::unique_ptr<inverted_code_table> fLiterals;
	std::unique_ptr<inverted_code_table> fLengths;
	std::unique_ptr<inverted_code_table> fDistances;
	bool fCodedLiterals = false;
	int fDictionaryBits = 0;
	bool fOpen = false;
	bool fClosed = false;
	bool fEnded = false;
};

} // namespace pk
