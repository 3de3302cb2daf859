// The decoding process: serves the program's requests to decode other people's pictures,
// sounds and movies, one at a time, each bounded by the request (see vdp::ServedChild); a movie
// opened stays open for the frames asked of it (see VD_MovieSession). Started by the program,
// never by a person.
#include <FreeImage.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/wall/vd_decoderequest.h"
#include "vd_media/wall/vd_imagedecodewall.h"
#include "vd_media/wall/vd_moviesession.h"
#include "vd_media/wall/vd_sounddecode.h"
#include "vd_platform/memory/vdp_sharedblock.h"
#include "vd_platform/process/vdp_servedchild.h"

namespace {

uint32_t PatternAt(int32_t x, int32_t y)
{
	return 0xFF000000u | uint32_t(x * 7919 + y * 104729);
}

// Spends milliseconds of processor time.
void Spend(int64_t milliseconds)
{
	const std::clock_t start = std::clock();
	volatile uint64_t turns = 0;
	while (std::clock() - start < std::clock_t(milliseconds) * (CLOCKS_PER_SEC / 1000))
		turns = turns + 1;
}

// What a test asks of the decoding process, as a decode.
void RunTestHook(
    VD_DecodeTestHook hook, int32_t side, VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told)
{
	switch (hook) {
	case VD_DecodeTestHook::kPattern:
		// A first size given up, as a decode that scales does.
		if (pixels.Allocate(9, 9, 32) != 0 || pixels.Allocate(side, side, 32) != 0)
			return;
		for (int32_t y = 0; y < side; y++) {
			auto* row = reinterpret_cast<uint32_t*>(pixels.RowAddress(y));
			for (int32_t x = 0; x < side; x++)
				row[x] = PatternAt(x, y);
		}
		told.status = kImageRead;
		told.why = "shown, but cut short";
		told.flags = 5;
		return;
	case VD_DecodeTestHook::kAbort:
		std::abort();
	case VD_DecodeTestHook::kFault:
		std::raise(SIGSEGV);
		return;
	case VD_DecodeTestHook::kSpin: {
		volatile uint64_t turns = 0;
		for (;;)
			turns = turns + 1;
	}
	case VD_DecodeTestHook::kGrabMemory: {
		std::vector<char*> held;
		for (int i = 0; i < 64; i++) {
			// Address space is what the bound counts: one byte a block keeps the allocation
			// without spending the processor time that filling it would.
			char* block = new char[64 << 20];
			block[0] = 1;
			held.push_back(block);
		}
		told.status = kImageRead;
		return;
	}
	case VD_DecodeTestHook::kHugePixels:
		told.status = pixels.Allocate(16384, 16384, 32);
		return;
	case VD_DecodeTestHook::kSlowWithProgress:
		for (int step = 0; step < 6; step++) {
			Spend(500);
			VD_ImageDecodeWall::TellProgress();
		}
		told.status = pixels.Allocate(2, 2, 32);
		return;
	case VD_DecodeTestHook::kSlowWithoutProgress:
		Spend(3000);
		told.status = kImageRead;
		return;
	case VD_DecodeTestHook::kWait:
		for (;;)
			pause();
	}
}

void Serve(const VD_DecodeRequest& request, const std::vector<int>& descriptors, bool testHooks,
    VD_DecodeAnswer& answer)
{
	const size_t expected = request.hasFile != 0 ? 2 : 1;
	if (request.mark != kDecodeRequestMark || descriptors.size() != expected) {
		answer.status = kImageRefused;
		answer.SetWhy("the decoding process was asked something it does not know");
		return;
	}
	const int file = request.hasFile != 0 ? descriptors[0] : -1;
	// Each reader takes a copy of the memory file of its own, to close when done with it.
	const int block = descriptors.back();
	vdp::served::BeginRequest(request.cpuSeconds, request.memoryBytes);
	switch (request.reader) {
	case VD_DecodeReader::kPictureFile: {
		FILE* opened = file >= 0 ? fdopen(dup(file), "rb") : nullptr;
		if (opened == nullptr) {
			answer.status = kImageRefused;
			answer.SetWhy("the decoding process could not read it");
			return;
		}
		// Read from its start, as a file opened afresh is.
		rewind(opened);
		VD_ImageDecodeWall::Serve(
		    [&](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
			    told = DecodePicture(request, opened, nullptr, 0, pixels);
		    },
		    dup(block), answer);
		std::fclose(opened);
		return;
	}
	case VD_DecodeReader::kPictureInMemory: {
		vdp::SharedBlock bytes(dup(file));
		if (!bytes.MapWhole()) {
			answer.status = kImageMemoryShort;
			return;
		}
		VD_ImageDecodeWall::Serve(
		    [&](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
			    told = DecodePicture(request, nullptr, bytes.Data(), int64_t(bytes.Size()), pixels);
		    },
		    dup(block), answer);
		return;
	}
	case VD_DecodeReader::kSoundFile:
	case VD_DecodeReader::kSoundFile16:
	case VD_DecodeReader::kMovieSound:
		ServeSound(request, file, dup(block), answer);
		return;
	case VD_DecodeReader::kMovieOpen:
	case VD_DecodeReader::kMovieFrame:
		VD_MovieSession::Serve(request, file >= 0 ? dup(file) : -1, dup(block), answer);
		return;
	case VD_DecodeReader::kTestHook:
		if (!testHooks)
			break;
		VD_ImageDecodeWall::Serve(
		    [&](VD_BaseImage& pixels, VD_ImageDecodeWall::Answer& told) {
			    RunTestHook(VD_DecodeTestHook(request.format), request.maxSize, pixels, told);
		    },
		    dup(block), answer);
		return;
	}
	answer.status = kImageRefused;
	answer.SetWhy("the decoding process was asked something it does not know");
}

} // namespace

// Under AddressSanitizer an allocation past the address-space bound answers null, as the C
// library's does: the decoder then refuses the file for memory. Reporting it instead needs more
// memory than the bound leaves, and the report's own failure hangs the process until its wall
// time ends.
extern "C" const char* __asan_default_options()
{
	return "allocator_may_return_null=1";
}

int main(int argc, char** argv)
{
	if (!vdp::served::Begin(argc, argv))
		return 1;
	const char* hooks = std::getenv(kDecoderTestHooksVariable);
	const bool testHooks = hooks != nullptr && std::strcmp(hooks, "1") == 0;
	FreeImage_Initialise(TRUE);
	VD_ImageDecodeWall::KeepLibraryMessages();
	std::vector<char> message;
	std::vector<int> descriptors;
	while (vdp::served::Receive(message, descriptors)) {
		VD_DecodeRequest request;
		VD_DecodeAnswer answer;
		if (message.size() == sizeof request) {
			std::memcpy(&request, message.data(), sizeof request);
			request.path[sizeof request.path - 1] = '\0';
			Serve(request, descriptors, testHooks, answer);
		} else {
			answer.status = kImageRefused;
			answer.SetWhy("the decoding process was asked something it does not know");
		}
		// The request's file and memory are let go before it is answered: nothing of one request
		// stays in this process but the movie a session holds open, with its memory file.
		for (const int descriptor : descriptors)
			close(descriptor);
		vdp::served::Answer(&answer, sizeof answer);
		if (request.reader == VD_DecodeReader::kMovieFrame)
			VD_MovieSession::DecodeAhead(request.cpuSeconds, request.memoryBytes);
	}
	return 0;
}
