#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "archive/archive_calls.h"
#include "archive/fs/file.h"
#include "archive/nio/pipe.h"

namespace nio {
class filter_input;
}
namespace zip {
class writer_interface;
class reader_interface;
class decoder_interface;
} // namespace zip

// The handles' layout, shared by the call interface and its tests.

inline constexpr uint32_t kArchiveWriteKind = 0x20202020;
inline constexpr uint32_t kArchiveReadKind = 0x30303030;

// The common head of both handles: the functions check the kind before anything else.
struct archive_handle_head {
	explicit archive_handle_head(uint32_t kind)
	    : fKind(kind)
	{
	}

	uint32_t fKind;
	// "OK" until a call fails; then the failure's message.
	std::string fError = "OK";
};

struct archive_write_handle : archive_handle_head {
	archive_write_handle();
	~archive_write_handle();

	fs::file fArchive;
	// Declared before the writer: the writer's worker reads it until the writer is gone.
	nio::pipe fPipe;
	std::unique_ptr<zip::writer_interface> fWriter;
	bool fEncoding = false;
	int32_t fMethod = 8;
	int32_t fLevel = 5;
};

struct archive_read_handle : archive_handle_head {
	archive_read_handle();
	~archive_read_handle();

	fs::file fReaderFile;
	fs::file fDecoderFile;
	std::unique_ptr<zip::reader_interface> fReader;
	std::unique_ptr<zip::decoder_interface> fDecoder;
	nio::filter_input* fCurrent = nullptr;
	// Empty: an encrypted entry is refused, never tried with a guessed passphrase.
	std::string fPassphrase;
	std::map<std::string, archive_item> fItems;
};
