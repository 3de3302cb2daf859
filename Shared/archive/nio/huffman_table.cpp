#include "archive/nio/huffman_table.h"

#include "archive/basic/exception.h"

namespace nio {

template <int N, int L> void huffman_table<N, L>::build(const uint8_t* lengths)
{
	uint32_t count[L + 1] = {};
	for (int s = 0; s < N; ++s) {
		if (lengths[s] > L)
			throw basic::algorithm_exception("Huffman codeword is too long");
		++count[lengths[s]];
	}
	for (int place = 0; place < N; ++place)
		symbol[place] = -1;

	limit[0] = 0;
	first[0] = 0;
	uint32_t sum = 0;
	for (int i = 1; i <= L; ++i) {
		sum += count[i] << (L - i);
		if (sum > (1u << L))
			throw basic::algorithm_exception("invalid Huffman codeword size set");
		limit[i] = i == L ? 1u << L : sum;
		first[i] = first[i - 1] + count[i - 1];
		if constexpr (L == 15) {
			if (i <= 8) {
				for (uint32_t p = limit[i - 1] >> 7; p < limit[i] >> 7; ++p)
					fast[p] = static_cast<uint8_t>(i);
			}
		}
	}
	// An empty code and a single 1-bit codeword are accepted: a deflate block
	// may describe one distance code of length 1.
	if (sum != 0 && sum != 1u << (L - 1) && sum != 1u << L)
		throw basic::algorithm_exception("incomplete Huffman codeword size set");

	uint32_t next[L + 1];
	for (int i = 0; i <= L; ++i)
		next[i] = first[i];
	for (int s = 0; s < N; ++s) {
		if (lengths[s] > 0)
			symbol[next[lengths[s]]++] = s;
	}
}

template struct huffman_table<19, 15>;
template struct huffman_table<50, 15>;
template struct huffman_table<288, 15>;
template struct huffman_table<258, 20>;

} // namespace nio
