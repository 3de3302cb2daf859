#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

class ArchiveAccess;
class VD_Error;
struct archive_item;

// A whole item read into memory: a new array the caller frees with delete[], or null.
struct VDZipItemData {
	char* fData = nullptr;
	int64_t fSize = 0;
};

// A zip package read or written through the archive call interface, with UTF-8
// paths and names and whole items in memory. Failures are VD_Error records in
// the domain "VDZipArchiveError".
class VDZipArchive {
public:
	VDZipArchive();
	~VDZipArchive();
	VDZipArchive(const VDZipArchive&) = delete;
	VDZipArchive& operator=(const VDZipArchive&) = delete;

	[[nodiscard]] bool Open(const char* path, VD_Error** outError = nullptr);
	// The first item whose name ends with the given one, or null; valid until Close.
	const archive_item* FindItem(const char* name, VD_Error** outError = nullptr);
	// The whole item in a new array (the caller deletes it with delete[]). Memory
	// grows with the bytes decoded; an item holding less than its declared size,
	// or declaring more than ZipItemBudget(), is an error.
	[[nodiscard]] VDZipItemData ExtractItem(
	    const archive_item* item, VD_Error** outError = nullptr);
	// False when the held handle did not close cleanly: for a package being
	// written, it is incomplete.
	bool Close();

	// The item ending in "preview.jpg" of a package; empty on any failure.
	[[nodiscard]] static VDZipItemData ReadPreview(const char* path);

	// For the package writers below.
	void Hold(std::unique_ptr<ArchiveAccess> archive);
	ArchiveAccess* Held() const { return fArchive.get(); }

private:
	std::unique_ptr<ArchiveAccess> fArchive;
};

// The most bytes one item may inflate to when it is read whole (the project text of a package
// and its preview among them): 256 MiB unless the application sets another figure, from its
// "MaxPackageMemberMB" preference. Checked against the declared size before any decoding; the
// decoding never goes past the declared size.
constexpr int64_t kDefaultZipItemBudget = int64_t(256) << 20;
void SetZipItemBudget(int64_t bytes);
int64_t ZipItemBudget();

// True when the file's first four bytes are the zip local-header signature;
// the file is left at its start.
bool IsZipFile(std::FILE* file);
bool EndsWith(const char* text, const char* suffix);

// Creates the package at path (an existing file is replaced).
[[nodiscard]] bool CreateZipArchive(VDZipArchive& archive, const char* path, VD_Error** outError);
// Adds one item, deflated, to a package made by CreateZipArchive.
[[nodiscard]] bool AddFileToZipArchive(
    VDZipArchive& archive, const char* name, const void* data, uint32_t size, VD_Error** outError);
