#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;

// What the search for moved media files knows about one document read: the folder of the
// document being opened, whether the user may be asked to locate a file by hand, and the folders
// in which the user located files during this read. Each read has its own, attached to the
// document it reads (KovoDoc::SetFileSearch), so that documents read on other threads (render
// copies, referenced documents) never see it. Reads without one search the shared folders only.
class MissingFileSearch {
public:
	static constexpr int32_t kLocatedFolderCount = 32;

	MissingFileSearch() = default;
	// The search of an open of the document at documentPath: its folder, asking as given.
	MissingFileSearch(const char* documentPath, bool askUser);

	const VD_Path& DocumentFolder() const { return fDocumentFolder; }
	void SetDocumentFolder(const char* folder) { fDocumentFolder.Set(folder != nullptr ? folder : ""); }
	bool AskUser() const { return fAskUser; }
	void SetAskUser(bool ask) { fAskUser = ask; }
	// Remembers the folder in the ring of located folders (the oldest is replaced once the
	// ring is full).
	void AddLocatedFolder(const char* folder);
	int32_t LocatedCount() const { return fLocatedCount; }
	// Empty outside 0 .. kLocatedFolderCount - 1 or where nothing was stored.
	const char* LocatedFolder(int32_t index) const;
	// Whether the read pointed a stored path at a file found elsewhere; the read's other
	// fix-ups mark the document modified but leave this alone.
	bool PathsUpdated() const { return fPathsUpdated; }
	void NotePathUpdated() { fPathsUpdated = true; }
	// Back to the state of a read without a document folder, asking, located folders or
	// updated paths.
	void Clear();

private:
	VD_Path fDocumentFolder;
	bool fAskUser = false;
	std::array<std::string, kLocatedFolderCount> fLocatedFolders;
	int32_t fLocatedCount = 0;
	bool fPathsUpdated = false;
};

// Attaches a search to a document for the length of a read and takes it off again.
class MissingFileSearchScope {
public:
	MissingFileSearchScope(KovoDoc& document, MissingFileSearch& search);
	~MissingFileSearchScope();
	MissingFileSearchScope(const MissingFileSearchScope&) = delete;
	MissingFileSearchScope& operator=(const MissingFileSearchScope&) = delete;

private:
	KovoDoc& fDocument;
	MissingFileSearch* fPrevious;
};

// The folder "Shared Resources" inside the content folder and every folder below it, a folder
// before its sub-folders (each followed by its own, in name order). Symbolic links are not
// followed, so a link back up the tree cannot make the walk endless. Empty when there is no
// such folder.
[[nodiscard]] std::vector<std::string> BuildSharedResourceFolders(const char* contentFolder);
// The process-wide list every search looks in; replaced by the application at start-up and
// when the content folder changes, read by any thread.
void SetSharedResourceFolders(std::vector<std::string> folders);
[[nodiscard]] std::vector<std::string> SharedResourceFolders();

// A request to let the user locate a missing file by hand.
struct LocateFileRequest {
	// The suffix ("*", a tag, "*") the stored path carried; empty when none.
	VD_String suffix;
	// The missing file, without its suffix.
	VD_String path;
	// The caller's path: the handler writes the chosen file with the suffix into it.
	VD_String* locatePath = nullptr;
	// The search of the read; the handler may remember a folder or switch asking off.
	MissingFileSearch* search = nullptr;
};
// Puts the chosen file (with the request's suffix) into the caller's path and remembers its
// folder among the located folders; what a handler does when the user picks a file.
void AnswerLocateRequest(LocateFileRequest& request, const char* chosenFile);

// The main window's handler of locate requests. A handler registered on the interface thread
// (the thread bound to the message pump) runs there: a read on another thread sends the request
// synchronously and waits, and every wait of the interface thread keeps delivering such sends.
// Any other handler is called directly on the reading thread. Null (the default) means nobody is
// asked; requests still waiting are then dropped.
using LocateFileHandler = void (*)(LocateFileRequest& request, void* userData);
void SetLocateFileHandler(LocateFileHandler handler, void* userData);

// Looks for the file of a path just read from a document when nothing is there: beside the
// document, in its Images, Audio, Movies and Scripts folders, in the folders where the user
// located files during this read, in the shared folders (guided by documentPath, the file the
// path was read from), and finally by asking the user. A found file replaces path (its "*"
// suffix kept), marks the document modified and is noted in the read's search. True when path
// was replaced.
bool LocateMissingFile(VD_String& path, const char* documentPath, KovoDoc* document);
