#pragma once

#include <cstdint>
#include <string>

// The read side of the archive engine's call interface, as the handler's own copy of the engine
// offers it: plain functions over an opaque handle. No exception leaves them; a failure's text
// stays in the handle.

struct archive_read_handle;

// What archive_next_item hands out; owned by the handle until it is closed.
struct archive_item {
	// 0 a folder, 1 a file with data.
	uint8_t kind = 0;
	// Where the item's local header lies in the archive.
	int64_t position = 0;
	// UTF-8, "/" between folders, as stored.
	std::string name;
	// The decoded size the archive lists; not checked against the data.
	uint64_t size = 0;
};

// Stores the new handle in out before the file is opened, so a failed call can still leave a
// handle to close (null only when it could not be made).
bool archive_open_read(const char16_t* path, archive_read_handle** out);
bool archive_next_item(archive_read_handle* handle, archive_item** out);
bool archive_start_decoding(archive_read_handle* handle, const archive_item* item);
// Bytes placed, fewer than count only at the item's end; 0 for a count of 0; -1 on failure.
int32_t archive_decode_buffer(archive_read_handle* handle, void* destination, uint32_t count);
bool archive_finish_decoding(archive_read_handle* handle);
// True once the handle is freed.
bool archive_close_read(archive_read_handle* handle);
