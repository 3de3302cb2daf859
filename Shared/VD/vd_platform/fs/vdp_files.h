#pragma once

#include <string>
#include <string_view>

// File and folder changes that need more care than a single system call: moving without ever
// replacing, copying, exclusive creation, folder creation with safe rights and recursive removal
// that never follows links. Paths are UTF-8 texts with "/" separators.
namespace vdp {

// Results of MoveNoReplace, the same codes the file operations of the program report.
inline constexpr int kMoveDone = 0;
inline constexpr int kMoveFailed = -5;
inline constexpr int kMoveSourceMissing = -6;
inline constexpr int kMoveFolderMissing = -11;
inline constexpr int kMoveDestinationExists = -12;

// Moves or renames a file, folder or link, failing with kMoveDestinationExists (and touching
// nothing) when anything is at the destination. Across file systems a file or link is copied
// to a destination created exclusively and the source then removed; a folder cannot cross.
[[nodiscard]] int MoveNoReplace(const char* from, const char* to);

// Copies everything that can be read from one open file to another, from where each stands;
// false on a read or write error (a full disk among them).
[[nodiscard]] bool CopyDescriptorBytes(int from, int to);

// Copies a regular file's bytes, permission bits and modification time to another path,
// replacing an existing destination file. Refused when the destination is the source file
// itself under another name, which would otherwise be emptied.
[[nodiscard]] bool CopyFileReplacing(const char* from, const char* to);

// Creates an empty file (mode 0600) that must not exist yet; a link at the path is not followed.
[[nodiscard]] bool CreateFileExclusive(const char* path);

// Creates and opens for reading and writing (mode 0666 less the umask) a new file named
// "<target>.<random>.temp" in the target's folder, made with O_EXCL so that no other save, in
// this process or another, can share it; its path goes to temporary. -1 when it cannot be made.
// The file is locked (a shared flock) for as long as the descriptor is open, and within a save in
// progress (SaveInProgress) until that ends, renamed or not: RemoveUnheldSaveTemporary never
// takes it from a live save.
[[nodiscard]] int CreateSaveTemporary(const char* target, std::string& temporary);
// The target's file name within a file name CreateSaveTemporary makes (the name less its random
// part and ".temp"); empty when the name is not of that shape. A save cut short (the process
// ended before its rename) leaves a file of that name.
[[nodiscard]] std::string_view SaveTemporaryTarget(std::string_view name);

// Removes a file a save cut short left (the process ended before its rename), unless a live save
// still holds it; false when it stays (held, not a regular file, a link, gone).
[[nodiscard]] bool RemoveUnheldSaveTemporary(const char* path);

// Where a save of a path goes. A link is saved through to the file it names. An existing device,
// pipe or other file that is not a regular one cannot be replaced by a renamed file: it is
// written in place (replace false). Otherwise the save is written beside the target and renamed
// over it, taking the permission bits of the file it replaces (mode, when exists).
struct SaveTarget {
	std::string path;
	bool replace = true;
	bool exists = false;
	unsigned mode = 0;
};
[[nodiscard]] SaveTarget ResolveSaveTarget(const char* path);

// Folder creation with the default rights, never world-writable whatever the umask. MakeFolder
// creates the last component only; MakeFolderWithParents every missing one. Both are false when
// something other than a folder is in the way.
[[nodiscard]] bool MakeFolder(const char* path);
[[nodiscard]] bool MakeFolderWithParents(const char* path);

// Deletes a file or link, or a folder with everything in it. Links inside are removed, never
// followed. False when anything could not be deleted (the rest is still deleted).
[[nodiscard]] bool RemoveTree(const char* path);

} // namespace vdp
