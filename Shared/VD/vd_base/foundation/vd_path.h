#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_string.h"

class VD_PathList;
class VD_StringList;

// The name of a file or folder: UTF-8 text with "/" separators. Taking names apart and putting
// them together never touches the disk (except MakeAbsolute, which reads the current folder);
// the file-system queries and changes report failures by their results alone.
//
// The operations that take a name apart also accept "\" as a separator, as found in paths from
// documents and settings written on other systems; the composing ones write kSeparator only.
// Equality is the exact byte comparison of the texts.
class VD_Path : public VD_String {
public:
	static constexpr char kSeparator = '/';
	static constexpr char kForeignSeparator = '\\';

	VD_Path();
	VD_Path(const char* text);
	VD_Path(const VD_String& other);
	VD_Path(const VD_Path& other);
	VD_Path& operator=(const char* text);
	VD_Path& operator=(const VD_String& other);
	VD_Path& operator=(const VD_Path& other);
	~VD_Path() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// Taking a path apart

	// The text before the last separator ("/a/b.png" gives "/a"); "/" for an item at the root;
	// empty when there is no separator, or for "/" itself.
	VD_Path ParentFolder() const;
	// The text after the last separator of either kind; empty when there is none.
	VD_String FileName() const;
	// The last component (the whole text when it has no separator or ends in one) without the
	// part from its last dot on.
	VD_String NameWithoutExtension() const;
	// The lower-case text after the last dot of the last component; empty when there is none.
	VD_String Extension() const;
	// The pieces between separators; a new list the caller deletes.
	[[nodiscard]] VD_StringList* Components() const;
	bool BeginsWith(const VD_String& other) const;
	// True unless the text starts with the separator.
	bool IsRelative() const;

	// Changing a path in place

	// Joins a component with one separator between; an empty path simply takes it.
	void Append(const char* component);
	void Append(const VD_String& component) { Append(component.Buffer()); }
	// Drops one trailing separator, then adds a dot (unless one is there already) and the
	// extension.
	void AppendExtension(const char* extension);
	// Both turn every "\" into the separator: the design's backslash form and slash form are
	// one and the same here.
	void ToBackslashes();
	void ToSlashes();
	void SetToSeparator();
	// A relative path is joined to the current folder, with "." and ".." resolved.
	void MakeAbsolute();

	// Building names

	// The parent folder, the name without extension, the separator text, the number and the
	// lower-case extension: "/out/Shot.PNG" with 3 and "_" gives "/out/Shot_3.png".
	VD_Path NumberedVariant(int32_t number, const char* separator) const;
	// The path of a "file:" URL (local host only), percent escapes decoded; empty when the URL
	// is not one.
	static VD_Path FromUrl(const char* url);

	// Queries on the disk

	// Something exists at the path (a dangling link too); isFolder tells whether it is a folder.
	bool Exists(bool* isFolder = nullptr) const;
	bool IsFile() const;
	bool IsFolder() const;
	// The size of a file that opens for reading; 0 otherwise.
	int64_t FileSize() const;
	// Seconds since 1970 UTC, modulo 2^32; 0 when nothing is at the path. Without a recorded
	// creation time the creation time is the modification time.
	uint32_t CreationTime() const;
	uint32_t ModificationTime() const;
	// 0 when the path is not a file; 100000000 for a modification time of 0.
	int64_t SecondsSinceModified() const;
	// Waits (up to 10 passes of one second) until the file was last modified more than 4
	// seconds ago, so that a file another program is still writing is not read half-written;
	// returns its modification time.
	uint32_t WaitUntilUnchanged() const;
	// The same wait with a clock of the caller's: now() answers seconds since 1970 and pause()
	// stands for one second's sleep. Lets a caller's tests run without sleeping.
	struct SettleClock {
		uint32_t (*now)();
		void (*pause)();
	};
	uint32_t WaitUntilUnchanged(const SettleClock& clock) const;
	// The same wait for a file last seen with modification time `known`: a file still at that
	// time answers at once, as nothing has changed for it to settle from. Callers ask this on
	// the interface thread whenever the window comes forward.
	uint32_t WaitUntilUnchangedSince(uint32_t known) const;
	uint32_t WaitUntilUnchangedSince(uint32_t known, const SettleClock& clock) const;
	bool IsReadable() const;
	// Whether the program may write the file, or a file into the folder, at the path; never
	// inside the program's own folder.
	bool IsWritable() const;
	// Whether a file can be written at the path. A missing file is created (and stays); an
	// existing one is opened for writing without being changed.
	bool CanCreate() const;
	// The low 32 bits of the file's index (inode) on its file system; 0 when it cannot be
	// opened.
	uint32_t FileIndex() const;

	// Changes on the disk

	// True at once for an existing folder. Folders get the default rights, never writable by
	// every user: openToEveryUser is accepted for the callers' sake and grants nothing more.
	[[nodiscard]] bool CreateFolder(bool openToEveryUser, bool withParents) const;
	// Copies a file, replacing an existing destination file; true for the same text.
	[[nodiscard]] bool CopyTo(const VD_Path& destination) const;
	// Moves a file or folder; never replaces anything at the destination. The path keeps its
	// text.
	[[nodiscard]] bool MoveTo(const VD_Path& destination) const;
	// Renames the item within its folder, never replacing anything; takes the new text on
	// success.
	[[nodiscard]] bool Rename(const char* newName);
	// Deletes a file; true also when there was none, as long as its folder exists.
	bool Delete() const;
	// Removes an empty folder, or with onlyWhenEmpty false the folder and everything in it.
	bool DeleteFolder(bool onlyWhenEmpty) const;
	// Moves the file or folder to the desktop's trash.
	bool MoveToRecycleBin() const;

	// Names that depend on the disk

	// The path itself when nothing is there, else the first free NumberedVariant from 1 to
	// 10000 (the 10000th when all are taken).
	VD_Path MakeUnique(const char* separator) const;
	// The numbered sequence of files starting at this one (shot_0098.png, shot_0099.png,
	// shot_0100.png ...) up to the first gap; a new list the caller deletes.
	[[nodiscard]] VD_PathList* FindSequenceFiles() const;

	// Shell services: shortcuts are symbolic links whose names end in ".lnk".

	// The target of a shortcut (a relative one taken from the shortcut's folder); any other
	// path, or a shortcut that cannot be read, gives the path itself.
	VD_Path ResolveShortcut() const;
	bool IsShortcut() const;
	// Makes (or replaces) the shortcut at shortcutPath pointing at this path; 0, or -5 on
	// failure.
	[[nodiscard]] int32_t CreateShortcut(const VD_Path& shortcutPath) const;
	// "Folder" for a folder, else the kind of file by its name ("PNG File", "File").
	VD_String TypeDescription() const;
	// The name shown for the item; folders have no translated names here, so the file name.
	VD_String LocalizedName() const;
	// The MIME-like type by extension (a shortcut's by its target's); "application/octet-stream"
	// for unknown kinds.
	VD_String MimeType() const;
	// The part of MimeType before its slash ("image", "audio", "video", "text", "application").
	VD_String MimeMajorType() const;
};

// A fresh, empty file "vd_temp_<n>" in the run's private temporary folder (made with mkdtemp,
// readable by the user only, removed at the end of the run). The file is created exclusively,
// so the name is never shared; callers write it or append an extension of their own. Empty
// when no temporary folder can be made.
VD_Path MakeTempFilePath();
// The run's private temporary folder.
VD_Path GetTempFolder();
// The running executable and its folder.
VD_Path GetApplicationPath();
VD_Path GetApplicationFolder();
// The user's desktop folder (else the home folder); empty when there is neither.
VD_Path GetDesktopFolder();
// A newly made UUID: 36 characters, lower-case hexadecimal groups 8-4-4-4-12 joined by "-".
VD_String NewUuidString();
