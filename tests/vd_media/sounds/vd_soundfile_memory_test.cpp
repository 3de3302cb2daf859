// A file the sound library runs out of memory on, in a test program of its own: a forked child's
// address-space bound holds only in a process that never ran threads, whose malloc arenas the
// child would otherwise take memory from without mapping more.
#include "vd_media/sounds/vd_soundfile_p.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "vd_media/media/image_tool.h"
#include "vd_media/media/media_temp_dir.h"
#include "support/sanitizer_build.h"

namespace {

std::string Bytes(uint32_t value, int count, bool bigEndian)
{
	std::string out(size_t(count), '\0');
	for (int i = 0; i < count; i++)
		out[size_t(bigEndian ? count - 1 - i : i)] = char((value >> (8 * i)) & 0xFF);
	return out;
}

} // namespace

// A file the sound library runs out of memory on is refused for that, not taken for one it
// cannot open (which would go on to the movie decoder): a FLAC whose comment block of 8 MiB is
// more than the decode's memory bound allows.
TEST(SoundFileMemory, AFileTheLibraryHasNoMemoryForIsRefusedForMemory)
{
	MediaTempDir dir;
	const std::string plain = dir.File("tone.flac");
	ASSERT_TRUE(RunImageTool(
	    {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", plain, "synth", "1", "sine", "300"},
	    "/dev/null"));
	// The same sound behind a Vorbis comment block of 8 MiB, the last metadata block.
	std::ifstream in(plain, std::ios::binary);
	const std::string bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	ASSERT_EQ(bytes.compare(0, 4, "fLaC"), 0);
	std::string blocks;
	size_t at = 4;
	for (bool last = false; !last;) {
		ASSERT_LE(at + 4, bytes.size());
		last = (uint8_t(bytes[at]) & 0x80) != 0;
		const size_t length = (size_t(uint8_t(bytes[at + 1])) << 16)
		    | (size_t(uint8_t(bytes[at + 2])) << 8) | size_t(uint8_t(bytes[at + 3]));
		if ((uint8_t(bytes[at]) & 0x7F) != 4)
			blocks += char(uint8_t(bytes[at]) & 0x7F) + bytes.substr(at + 1, 3 + length);
		at += 4 + length;
	}
	// Written in pieces: a whole block in this process's heap would leave the heap room for the
	// library's allocation in the child.
	const uint32_t commentLength = uint32_t(8) << 20;
	const std::string head = Bytes(4, 4, false) + "kovo" + Bytes(1, 4, false) + Bytes(commentLength, 4, false) + "COMMENT=";
	const uint32_t blockLength = uint32_t(head.size()) + commentLength - 8;
	blocks += char(0x80 | 4) + Bytes(blockLength, 3, true) + head;
	const std::string path = dir.File("commented.flac");
	{
		std::ofstream out(path, std::ios::binary);
		out << "fLaC" << blocks;
		const std::string piece(65536, 'a');
		for (uint32_t written = 8; written < commentLength; written += uint32_t(piece.size())) {
			const size_t count = std::min<size_t>(piece.size(), commentLength - written);
			out.write(piece.data(), std::streamsize(count));
		}
		out << bytes.substr(at);
	}

	// Large blocks mapped apart, as in a fresh process: a freed block would raise the heap's own
	// threshold and leave it room the child would inherit. The sanitizer's allocator maps large
	// blocks apart already and takes no such setting.
	if (!kAddressSanitizerBuild) {
		ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 128 * 1024), 1);
	}
	VD_SoundDecodeBounds bounds = SoundDecodeBounds();
	bounds.extraAddressSpace = uint64_t(4) << 20;
	const DecodedSound<float> starved = DecodeSoundFile<float>(path.c_str(), bounds);
	EXPECT_FALSE(starved.opened);
	EXPECT_EQ(starved.refusal, "the sound library needed more than 4 MiB of memory for it");

	const DecodedSound<float> read = DecodeSoundFile<float>(path.c_str(), SoundDecodeBounds());
	EXPECT_TRUE(read.opened) << read.refusal;
	EXPECT_EQ(read.refusal, "");
	EXPECT_EQ(read.sampleCount, 44100);
}
