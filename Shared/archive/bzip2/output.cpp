#include "archive/bzip2/output.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/basic/exception.h"
#include "archive/bzip2/block_encoder.h"
#include "archive/crc/digest.h"

namespace bzip2 {

namespace {

constexpr int kDefaultLevel = 5;
constexpr size_t kPiece = 65536;
// A block is full at 19 bytes below the block size: a run may still end in
// it (up to 5 bytes) after the last byte taken, and the final run at close.
constexpr int32_t kBlockSlack = 19;
constexpr int kNoByte = 256;
constexpr int kLongestRun = 255;

int NormalLevel(int level)
{
	if (level == -1)
		return kDefaultLevel;
	return std::clamp(level, 1, 9);
}

} // namespace

// The compressor while the output is open.
struct output::state {
	explicit state(int level)
	    : encoder(level)
	    , limit(level * 100000 - kBlockSlack)
	    , block(static_cast<size_t>(level) * 100000)
	{
	}

	block_encoder encoder;
	crc::bzip2_digest crc;
	int32_t limit;
	std::vector<uint8_t> block;
	int32_t fill = 0;
	bool used[256] = {};
	uint32_t blockCrc = 0xFFFFFFFF;
	uint32_t combinedCrc = 0;
	bool headerWritten = false;
	// The pending run of the first run-length step.
	int runByte = kNoByte;
	int runLength = 0;
	// Compressed bytes handed out so far of encoder.bytes().
	size_t handed = 0;
};

output::output(nio::output* target, int level)
    : nio::filter_output(target)
    , fLevel(NormalLevel(level))
{
}

output::~output() = default;

void output::open()
{
	if (fState || fFinalized)
		return;
	fState = std::make_unique<state>(fLevel);
}

void output::write(const void* bytes, size_t n)
{
	if (fFinalized)
		throw basic::algorithm_exception("bzip2 output output already finalized");
	if (n == 0) {
		return;
	}
	if (!fState)
		throw basic::algorithm_exception("bzip2 output error");
	_Take(static_cast<const uint8_t*>(bytes), n);
	fPosition += n;
}

void output::_AddRun()
{
	state& s = *fState;
	const uint8_t b = static_cast<uint8_t>(s.runByte);
	const uint32_t* table = s.crc.table();
	for (int i = 0; i < s.runLength; ++i)
		s.blockCrc = (s.blockCrc << 8) ^ table[((s.blockCrc >> 24) ^ b) & 0xFF];
	s.used[b] = true;
	uint8_t* out = s.block.data() + s.fill;
	if (s.runLength < 4) {
		for (int i = 0; i < s.runLength; ++i)
			out[i] = b;
		s.fill += s.runLength;
	} else {
		out[0] = out[1] = out[2] = out[3] = b;
		out[4] = static_cast<uint8_t>(s.runLength - 4);
		s.used[out[4]] = true;
		s.fill += 5;
	}
}

void output::_Take(const uint8_t* bytes, size_t n)
{
	state& s = *fState;
	for (size_t i = 0; i < n;) {
		if (s.fill >= s.limit) {
			// The pending run goes into the next block.
			_EndBlock(false);
			_Hand(false);
		}
		// Take bytes until the block is full; a run ends at a different byte or at 255.
		while (i < n && s.fill < s.limit) {
			const uint8_t b = bytes[i++];
			if (b == s.runByte && s.runLength < kLongestRun) {
				++s.runLength;
				continue;
			}
			if (s.runByte != kNoByte)
				_AddRun();
			s.runByte = b;
			s.runLength = 1;
		}
	}
}

void output::_EndBlock(bool last)
{
	state& s = *fState;
	if (!s.headerWritten) {
		s.encoder.write_stream_header();
		s.headerWritten = true;
	}
	if (s.fill > 0) {
		const uint32_t blockCrc = ~s.blockCrc;
		s.combinedCrc = ((s.combinedCrc << 1) | (s.combinedCrc >> 31)) ^ blockCrc;
		s.encoder.encode_block(s.block.data(), s.fill, s.used, blockCrc);
	}
	if (last)
		s.encoder.write_stream_end(s.combinedCrc);
	s.fill = 0;
	s.blockCrc = 0xFFFFFFFF;
	std::fill(std::begin(s.used), std::end(s.used), false);
}

void output::_Hand(bool all)
{
	state& s = *fState;
	std::string& bytes = s.encoder.bytes();
	while (bytes.size() - s.handed >= kPiece) {
		fTarget->write(bytes.data() + s.handed, kPiece);
		s.handed += kPiece;
	}
	if (all && bytes.size() > s.handed) {
		fTarget->write(bytes.data() + s.handed, bytes.size() - s.handed);
		s.handed = bytes.size();
	}
	// Drop what was handed out once it is the larger part.
	if (s.handed > 0 && s.handed * 2 >= bytes.size()) {
		bytes.erase(0, s.handed);
		s.handed = 0;
	}
}

void output::flush()
{
	if (!fState)
		return;
	state& s = *fState;
	if (s.encoder.bytes().size() == s.handed)
		return;
	if (s.runByte != kNoByte) {
		_AddRun();
		s.runByte = kNoByte;
		s.runLength = 0;
	}
	_EndBlock(false);
	_Hand(true);
}

void output::close()
{
	if (fFinalized)
		return;
	if (!fState)
		throw basic::algorithm_exception("bzip2 output error");
	state& s = *fState;
	if (s.runByte != kNoByte)
		_AddRun();
	_EndBlock(true);
	_Hand(true);
	fState.reset();
	fFinalized = true;
}

} // namespace bzip2
