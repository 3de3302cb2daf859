#pragma once

#include <cstdint>
#include <memory>

#include "archive/nio/bit_input.h"
#include "archive/nio/filter_input.h"

namespace pk {

class history_window;
class inverted_code_table;

// The bytes of zip method 6 (Implode) from the data in its source: a 4 or
// 8 KiB dictionary, and two or three Shannon-Fano trees (with one for
// literals) stored at the start of the data. Decoding ends when the
// uncompressed size has been produced; data that ends before it, or a code
// no tree holds, is a basic::algorithm_exception.
class implode_input : public nio::filter_input {
public:
	implode_input(
	    nio::input* source, uint64_t uncompressedSize, bool literalTree, bool bigDictionary);
	~implode_input() override;

	void open() override;
	void close() override;
	size_t raw_read(void* destination, size_t n) override;

private:
	void _ReadTree(inverted_code_table& table, int symbols, const char* badTree);
	int _Symbol(const inverted_code_table& table, const char* badCode);
	uint32_t _Bits(int n);
	void _Decode();

	nio::bit_input<1, 1, 0> fBits;
	std::unique_ptr<history_window> fWindow;
	std::unique_ptr<inverted_code_table> fLiterals;
	std::unique_ptr<inverted_code_table> fLengths;
	std::unique_ptr<inverted_code_table> fDistances;
	uint64_t fLeft;
	bool fLiteralTree;
	bool fBigDictionary;
	bool fOpen = false;
	bool fClosed = false;
};

} // namespace pk
