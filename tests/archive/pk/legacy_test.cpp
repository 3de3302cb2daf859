// The legacy zip decoders: Shrink, Reduce, Implode and the DCL. The archives
// in vectors/ are hand-made by vectors/make_vectors.py from the zip
// application note (unzip and 7z check the Shrink and Implode ones); the
// small streams below are built bit by bit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/pk/dcl_input.h"
#include "archive/pk/implode_input.h"
#include "archive/pk/reduce_input.h"
#include "archive/pk/shrink_decoder.h"
#include "archive/pk/shrink_input.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/reader_interface.h"

namespace {

using archive_test::memory_input;
using archive_test::memory_output;
using archive_test::read_file;

std::string Vector(const std::string& name)
{
	return read_file(std::string(KOVO_ARCHIVE_TESTS_DIR) + "/pk/vectors/" + name);
}

// The one entry of an archive, decoded and checked by the entry decoder.
std::string Extract(const std::string& archive)
{
	memory_input listing(archive);
	memory_input decoding(archive);
	zip::reader_interface reader(&listing);
	zip::decoder_interface decoder(&decoding);
	reader.start();
	int64_t position = -1;
	while (generic::element* e = reader.next()) {
		if (const generic::fork* f = e->as_fork())
			position = f->position();
		reader.resume();
	}
	reader.finish();
	decoder.begin();
	nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(position));
	std::string data;
	char chunk[1000];
	for (size_t n; (n = in->read(chunk, sizeof(chunk))) > 0;)
		data.append(chunk, n);
	decoder.finish_item();
	return data;
}

TEST(LegacyVectorsTest, EveryMethodDecodes)
{
	const std::string payload = Vector("payload.bin");
	ASSERT_EQ(payload.size(), 30000u);
	const std::string zeros(4, '\0');
	const struct {
		const char* archive;
		std::string content;
	} cases[] = {
	    {"shrink.zip", payload},
	    {"reduce1.zip", payload},
	    {"reduce2.zip", payload},
	    {"reduce3.zip", payload},
	    {"reduce4.zip", payload},
	    {"implode_literals_8k.zip", zeros + payload},
	    {"implode_4k.zip", zeros + payload},
	    {"dcl_coded_4k.zip", payload},
	    {"dcl_raw_2k.zip", payload},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.archive);
		std::string data;
		try {
			data = Extract(Vector(c.archive));
		} catch (const basic::exception& e) {
			ADD_FAILURE() << e.message();
		}
		EXPECT_TRUE(data == c.content);
	}
}

// Bits least significant first, as the legacy methods store them.
class bit_writer {
public:
	bit_writer& put(uint32_t value, int n)
	{
		for (int i = 0; i < n; ++i) {
			if (fCount == 0)
				fBytes.push_back('\0');
			if ((value >> i) & 1)
				fBytes.back() = static_cast<char>(fBytes.back() | (1 << fCount));
			fCount = (fCount + 1) % 8;
		}
		return *this;
	}

	// A prefix code, its first (most significant) bit first.
	bit_writer& code(uint32_t value, int n)
	{
		for (int i = n - 1; i >= 0; --i)
			put((value >> i) & 1, 1);
		return *this;
	}

	const std::string& bytes() const noexcept { return fBytes; }

private:
	std::string fBytes;
	int fCount = 0;
};

struct decoded_legacy {
	std::string data;
	std::string error;
};

// Reads a filter input to its end; close() is part of the reading.
template <class Input, class... Args> decoded_legacy ReadAll(const std::string& stored, Args... args)
{
	decoded_legacy d;
	memory_input source(stored);
	Input in(&source, args...);
	try {
		in.open();
		char chunk[700];
		for (size_t n; (n = in.read(chunk, sizeof(chunk))) > 0;)
			d.data.append(chunk, n);
		in.close();
		EXPECT_EQ(in.read(chunk, sizeof(chunk)), 0u);
	} catch (const basic::exception& e) {
		d.error = e.message();
	}
	return d;
}

decoded_legacy Unshrink(const std::string& stored, uint64_t size)
{
	decoded_legacy d;
	memory_input source(stored);
	memory_output target;
	pk::shrink_decoder coder(&source, &target, stored.size(), size);
	try {
		coder.process();
	} catch (const basic::exception& e) {
		d.error = e.message();
	}
	d.data = target.fData;
	return d;
}

TEST(ShrinkTest, SmallStreams)
{
	// One byte from the first code alone.
	EXPECT_EQ(Unshrink(bit_writer().put('Q', 9).bytes(), 1).data, "Q");
	EXPECT_EQ(Unshrink("", 0).data, "");
	EXPECT_EQ(Unshrink("", 3).error, "end of channel reading the first shrink code");

	// "ab", then code 257 ("ab") made after the second code; 256, 1 raises
	// the code size to 10 bits.
	const std::string sized = bit_writer()
	                              .put('a', 9)
	                              .put('b', 9)
	                              .put(256, 9)
	                              .put(1, 9)
	                              .put(257, 10)
	                              .put('c', 10)
	                              .bytes();
	EXPECT_EQ(Unshrink(sized, 5).data, "ababc");

	// The code about to be made: the previous string and its first byte.
	EXPECT_EQ(Unshrink(bit_writer().put('x', 9).put(257, 9).bytes(), 3).data, "xxx");

	// 256, 2 frees the leaves 258 ("ba") and 259 ("abc"), keeping 257
	// ("ab", parent of 259); the next code made takes 258.
	const std::string cleared = bit_writer()
	                                .put('a', 9) // a
	                                .put('b', 9) // b, makes 257 "ab"
	                                .put(257, 9) // ab, makes 258 "ba"
	                                .put('c', 9) // c, makes 259 "abc"
	                                .put(256, 9)
	                                .put(2, 9)
	                                .put('d', 9) // d, makes 258 "cd"
	                                .put(258, 9) // cd
	                                .put(257, 9) // ab
	                                .bytes();
	EXPECT_EQ(Unshrink(cleared, 10).data, "ababcdcdab");
	EXPECT_EQ(Unshrink(cleared, 9).data, "ababcdcda");
}

TEST(ShrinkTest, DamageEnds)
{
	// Ends early, raises the code size past 13 bits, names a code no string has.
	EXPECT_EQ(Unshrink(bit_writer().put('a', 9).bytes(), 5).error, "legacy zip data ends early");
	bit_writer tooWide;
	tooWide.put('a', 9);
	for (int size = 9; size <= 13; ++size)
		tooWide.put(256, size).put(1, size);
	EXPECT_EQ(Unshrink(tooWide.put(0, 14).bytes(), 5).error, "bad shrink code");
	EXPECT_EQ(Unshrink(bit_writer().put(300, 9).bytes(), 5).error, "bad shrink code");
}

TEST(ShrinkTest, OnAWorker)
{
	const std::string stored = bit_writer().put('x', 9).put(257, 9).put(258, 9).bytes();
	memory_input source(stored + "after");
	pk::shrink_input in(&source, stored.size(), 6);
	in.open();
	char out[16];
	EXPECT_EQ(in.read(out, sizeof(out)), 6u);
	EXPECT_EQ(std::string(out, 6), "xxxxxx");
	in.close();

	// The decoder's failure reaches the reader.
	memory_input shortSource(stored);
	pk::shrink_input damaged(&shortSource, stored.size(), 9);
	damaged.open();
	EXPECT_THROW(
	    {
		    while (damaged.read(out, sizeof(out)) > 0) { }
		    damaged.close();
	    },
	    basic::algorithm_exception);
}

// Reduce data with empty follower sets: every byte is 8 plain bits.
std::string Reduced(const std::vector<uint8_t>& bytes)
{
	bit_writer w;
	for (int i = 0; i < 256; ++i)
		w.put(0, 6);
	for (uint8_t b : bytes)
		w.put(b, 8);
	return w.bytes();
}

TEST(ReduceTest, EscapesAndCopies)
{
	// 144 0 is a literal 144.
	EXPECT_EQ(
	    ReadAll<pk::reduce_input>(Reduced({144, 0, 144, 0}), 1, uint64_t(2)).data, "\x90\x90");
	// Factor 1: V = 0x03 is length 3 + 3 from distance C + 1 (V's top bit 0).
	EXPECT_EQ(ReadAll<pk::reduce_input>(Reduced({'a', 'b', 144, 0x03, 1}), 1, uint64_t(8)).data,
	    "abababab");
	// Factor 1, length field 0x7F: a further length byte follows.
	const decoded_legacy longRun
	    = ReadAll<pk::reduce_input>(Reduced({'z', 144, 0x7F, 10, 0}), 1, uint64_t(1 + 140));
	EXPECT_EQ(longRun.data, std::string(141, 'z'));
	// Factor 4: lengths 0x0F wide, distances (V >> 4) * 256 + C + 1; a copy
	// from before the start yields zeros.
	EXPECT_EQ(ReadAll<pk::reduce_input>(Reduced({'q', 144, 0x12, 0}), 4, uint64_t(6)).data,
	    std::string("q\0\0\0\0\0", 6));
	EXPECT_EQ(ReadAll<pk::reduce_input>(Reduced({'q', 144, 0x0F, 1, 0}), 4, uint64_t(20)).data,
	    std::string(20, 'q'));
	// A copy longer than what remains ends the data.
	EXPECT_EQ(
	    ReadAll<pk::reduce_input>(Reduced({'q', 144, 0x0F, 1, 0}), 4, uint64_t(5)).data, "qqqqq");
}

TEST(ReduceTest, FollowerSets)
{
	// After 'a' the set {'b', 'c'}: 0 and a 1-bit index, or 1 and 8 plain bits.
	bit_writer w;
	for (int i = 255; i >= 0; --i) {
		if (i == 'a')
			w.put(2, 6).put('b', 8).put('c', 8);
		else
			w.put(0, 6);
	}
	w.put('a', 8).put(0, 1).put(1, 1); // a, then c from the set
	w.put('a', 8).put(1, 1).put('z', 8); // a, then z in plain
	EXPECT_EQ(ReadAll<pk::reduce_input>(w.bytes(), 2, uint64_t(4)).data, "acaz");
}

TEST(ReduceTest, DataThatEndsEarlyFails)
{
	EXPECT_EQ(ReadAll<pk::reduce_input>(Reduced({'a'}), 1, uint64_t(3)).error,
	    "legacy zip data ends early");
	EXPECT_EQ(ReadAll<pk::reduce_input>(std::string(10, '\0'), 1, uint64_t(3)).error,
	    "legacy zip data ends early");
}

// A tree of n symbols all of one length (n a power of 2), as stored.
std::string FlatTree(int n, int length)
{
	std::string t(1, static_cast<char>(n / 16 - 1));
	for (int i = 0; i < n / 16; ++i)
		t.push_back(static_cast<char>(0xF0 | (length - 1)));
	return t;
}

TEST(ImplodeTest, CopiesWithBothDictionaries)
{
	// Two 64-symbol trees of 6-bit codes: code c is stored as ~c, first bit first.
	const std::string trees = FlatTree(64, 6) + FlatTree(64, 6);
	for (bool big : {false, true}) {
		const int low = big ? 7 : 6;
		bit_writer w;
		w.put(1, 1).put('h', 8).put(1, 1).put('o', 8);
		// Distance 2 (low bits 1, code 0), length 2 + 3 (code 3).
		w.put(0, 1).put(1, low).code(~0u & 63, 6).code(~3u & 63, 6);
		const decoded_legacy d = ReadAll<pk::implode_input>(trees + w.bytes(), uint64_t(7), false, big);
		EXPECT_EQ(d.error, "");
		EXPECT_EQ(d.data, "hohohoh") << big;
	}
}

TEST(ImplodeTest, BadTrees)
{
	const std::string lengths = FlatTree(64, 6);
	struct bad {
		std::string stored;
		bool literals;
		const char* error;
	};
	const bad cases[] = {
	    {FlatTree(128, 8) + lengths + lengths, true, "bad implode literal tree"},
	    {FlatTree(32, 5) + lengths, false, "bad implode length tree"},
	    {lengths + FlatTree(128, 7), false, "bad implode distance tree"},
	    // 64 codes of 5 bits: more than 5 bits can hold.
	    {lengths + std::string("\x03\xF4\xF4\xF4\xF4", 5), false,
	        "short Huffman codeword set input"},
	    // 32 codes of 4 bits before the longer ones.
	    {lengths + std::string("\x03\xF3\xF3\xF7\xF7", 5), false,
	        "bad input, too many Huffman codewords"},
	};
	for (const bad& c : cases)
		EXPECT_EQ(
		    ReadAll<pk::implode_input>(c.stored, uint64_t(10), c.literals, false).error, c.error);
}

TEST(ImplodeTest, CodesOutsideAnIncompleteTreeFail)
{
	// A distance tree of one code of 1 bit (stored 1) and 63 of 16 bits
	// leaves code space unused; all-zero bits decode to none of them.
	std::string distances("\x04\x00\xFF\xFF\xFF\xEF", 6);
	bit_writer w;
	w.put(0, 1).put(0, 6).put(0xFFFF, 16).put(0, 8);
	const decoded_legacy d = ReadAll<pk::implode_input>(
	    FlatTree(64, 6) + distances + w.bytes(), uint64_t(10), false, false);
	EXPECT_EQ(d.error, "bad implode distance code");
}

TEST(ImplodeTest, DataThatEndsEarlyFails)
{
	const std::string trees = FlatTree(64, 6) + FlatTree(64, 6);
	EXPECT_EQ(ReadAll<pk::implode_input>(trees, uint64_t(10), false, false).error,
	    "legacy zip data ends early");
	EXPECT_EQ(ReadAll<pk::implode_input>(std::string("\x03"), uint64_t(10), false, false).error,
	    "legacy zip data ends early");
}

TEST(DclTest, PublishedExample)
{
	const std::string stored("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8);
	const decoded_legacy d = ReadAll<pk::dcl_input>(stored);
	EXPECT_EQ(d.error, "");
	EXPECT_EQ(d.data, "AIAIAIAIAIAIA");
}

TEST(DclTest, Header)
{
	EXPECT_EQ(
	    ReadAll<pk::dcl_input>(std::string("\x02\x06", 2)).error, "bad dcl literal flag byte");
	EXPECT_EQ(
	    ReadAll<pk::dcl_input>(std::string("\x00\x07", 2)).error, "bad dcl window size flag byte");
	EXPECT_EQ(
	    ReadAll<pk::dcl_input>(std::string("\x00\x03", 2)).error, "bad dcl window size flag byte");
	EXPECT_EQ(ReadAll<pk::dcl_input>(std::string()).error, "bad dcl literal flag byte");
	// Raw literals and a 4 KiB dictionary; the data ends before the end marker.
	EXPECT_EQ(
	    ReadAll<pk::dcl_input>(std::string("\x00\x06", 2)).error, "legacy zip data ends early");
	const std::string published("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8);
	for (size_t cut = 2; cut < published.size(); ++cut)
		EXPECT_EQ(
		    ReadAll<pk::dcl_input>(published.substr(0, cut)).error, "legacy zip data ends early")
		    << cut;
}

} // namespace
