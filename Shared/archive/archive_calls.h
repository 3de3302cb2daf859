#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The archive engine's call interface: plain functions over opaque handles.
// No exception leaves these functions; a failure's text stays in its handle.

struct archive_write_handle;
struct archive_read_handle;

// What archive_next_item hands out; owned by the read handle until it is closed.
struct archive_item {
	// 0 a folder, 1 a file with data.
	uint8_t kind = 0;
	// Where the item's local header lies in the archive.
	int64_t position = 0;
	int64_t second_position = 0;
	std::vector<char> data;
	// UTF-8, "/" between folders.
	std::string name;
	int64_t compressed_size = 0;
	int64_t size = 0;
	// 100-ns ticks since 1601-01-01 UTC.
	int64_t first_time = 0;
	int64_t modification_time = 0;
	uint32_t attributes = 0;
	uint32_t mode = 0;
	uint64_t checksum = 0;
};

struct archive_item_description {
	uint8_t kind;
	const char* name;
	int64_t compressed_size;
	int64_t size;
	int64_t first_time;
	int64_t modification_time;
	uint32_t attributes;
	uint32_t checksum;
};

// Both store the new handle in out before the work starts, so a failed call
// leaves a handle to close (null only when it could not be allocated).
bool archive_create(const char16_t* path, archive_write_handle** out);
bool archive_open(const char16_t* path, archive_read_handle** out);

// With out: true when an item was found; without: true when one was skipped.
bool archive_next_item(archive_read_handle* handle, archive_item** out);
bool archive_rewind(archive_read_handle* handle);
bool archive_describe_item(const archive_item* item, archive_item_description* out);
bool archive_start_decoding(archive_read_handle* handle, const archive_item* item);
// Bytes read, fewer than count only at the item's end; -1 on failure.
int32_t archive_decode(archive_read_handle* handle, void* buffer, uint32_t count);
bool archive_finish_decoding(archive_read_handle* handle);
// True once the handle is freed.
bool archive_close_read(archive_read_handle* handle);

bool archive_start_encoding(archive_write_handle* handle, const char* name);
bool archive_encode(archive_write_handle* handle, const void* data, uint32_t count);
bool archive_finish_encoding(archive_write_handle* handle);
// True only when every item and the archive's closing records were written;
// the handle is freed either way (unless it is no write handle).
bool archive_close_write(archive_write_handle* handle, uint64_t* size);
