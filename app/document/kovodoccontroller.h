#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class RootedPathSet;
class VD_BaseImage;
class VD_Error;
class VD_Message;
class VD_StringList;
class VD_Wnd;

// A document format the controller offers: display name, extensions without a dot, and the
// document-kind id.
struct DocumentFormatEntry {
	VD_String name;
	std::vector<VD_String> extensions;
	int32_t id = 0;
};

// The process-wide document controller: the registered document formats, the documents open in
// the program (not owned), the source roots kept in "SourceRoots.json", and the open, save,
// Save As and autosave flows that run on background tasks while the interface thread waits.
class KovoDocController : public VD_Handler {
public:
	static constexpr char kErrorDomain[] = "KovoDocControllerErrorDomain";
	static constexpr int32_t kSaveFailed = 1;
	static constexpr int32_t kNoDocument = -1;
	static constexpr int32_t kCancelled = -17;
	// Message codes: the save chooser's answer, and the autosave watch's timer tick.
	static constexpr int32_t kSaveDialogReply = 1000;
	static constexpr int32_t kAutosaveTick = 2000;

	using ProgressCallback = std::function<void()>;
	using SaveDialogCallback = std::function<void(VD_Path& path, int32_t& format)>;

	// The instance, made on first use and never destroyed during the run.
	static KovoDocController* Instance();

	// The default roots, then the custom roots of the application's "SourceRoots.json".
	KovoDocController();
	// The same with the source roots kept in the given file (tests).
	explicit KovoDocController(const VD_Path& sourceRootsFile);
	~KovoDocController() override;
	KovoDocController(const KovoDocController&) = delete;
	KovoDocController& operator=(const KovoDocController&) = delete;

	const char* ClassName() const override;
	// 1000: the save chooser's answer for the pending callback; 2000: the autosave watch tick.
	void HandleMessage(VD_Message* message) override;

	// Formats. A second registration of an id adds the extension to the first entry.
	void RegisterFormat(const char* name, const char* extension, int32_t id, bool makeCurrent);
	const std::vector<DocumentFormatEntry>& Formats() const { return fFormats; }
	const DocumentFormatEntry& CurrentFormat() const { return fCurrentFormat; }
	bool IsRegisteredFormat(int32_t id) const;
	// The kind a save to the path writes: the registered kind its extension names, else the
	// fallback. Every later save of that file reads its kind from the same extension.
	int32_t SaveKindForPath(const char* path, int32_t fallback) const;

	// Open documents (not owned).
	const std::vector<KovoDoc*>& OpenDocuments() const { return fOpenDocuments; }
	void ForgetDocument(KovoDoc* document);
	// Byte for byte against the open documents' paths.
	bool IsNameInUse(const char* path) const;
	// A new empty document with its own copy of the source roots; not listed as open.
	void NewDocument(std::unique_ptr<KovoDoc>& document);
	bool IsAutosaving() const;
	// Waits on the interface thread until no autosave task runs, delivering what other threads
	// send meanwhile, as every wait of the controller does.
	void WaitWhileAutosaving();
	// Whether any task (open, save, autosave, gather) runs now.
	bool IsTaskRunning() const { return fOpening > 0 || !fBusy.empty() || IsAutosaving(); }
	// Whether a task (open, save, autosave, gather) runs on the document now.
	bool IsBusy(const KovoDoc* document) const;
	// Whether a task other than an autosave (open, save, gather) runs on the document now.
	bool IsOpeningOrSaving(const KovoDoc* document) const { return fBusy.count(document) > 0; }

	// Source roots.
	const RootedPathSet& SourceRoots() const { return *fSourceRoots; }
	RootedPathSet& SourceRoots() { return *fSourceRoots; }
	const VD_Path& SourceRootsFile() const { return fSourceRootsFile; }
	void AddDefaultRoots();
	[[nodiscard]] bool SaveSourceRoots();
	[[nodiscard]] bool LoadSourceRoots();
	bool HasSourceRoot(const char* path, const char* name) const;
	[[nodiscard]] bool AddCustomRoot(const char* path, const char* name);
	[[nodiscard]] bool RemoveCustomRoot(const char* path, const char* name);

	// Open flow: never null; a failed load shows in the document's LoadFailed.
	std::unique_ptr<KovoDoc> OpenWithProgress(const char* path, VD_Wnd* owner,
	    bool* checkForUpdates, VD_Error** error, bool* pathsUpdated = nullptr);
	struct OpenResult {
		// Out of line: the error record's type stays private to the controller's sources.
		OpenResult();
		OpenResult(OpenResult&& other) noexcept;
		OpenResult& operator=(OpenResult&& other) noexcept;
		~OpenResult();

		std::unique_ptr<KovoDoc> document;
		std::unique_ptr<VD_Error> error;
		// The read pointed stored paths at files found elsewhere.
		bool pathsUpdated = false;
	};
	OpenResult RunOpenTask(const char* path, bool ignoreNewer, const ProgressCallback& progress);
	// OpenWithProgress, then the document is listed as open (a failed one too).
	// pathsUpdated, when given, tells whether the read pointed stored paths at files found
	// elsewhere.
	void OpenDocument(std::unique_ptr<KovoDoc>& document, const char* path, VD_Wnd* owner,
	    bool* checkForUpdates, VD_Error** error, bool* pathsUpdated = nullptr);

	// Save flows.
	bool SaveDocument(KovoDoc* document, VD_Wnd* owner, const char* path, int32_t format,
	    const char* creator, bool withThumbnail, const VD_BaseImage* thumbnail, VD_Error** error);
	// True when the save failed.
	bool RunSaveTask(KovoDoc* document, const char* path, int32_t format, const char* creator,
	    bool withThumbnail, const VD_BaseImage* thumbnail, const ProgressCallback& progress);
	bool SaveInPlace(
	    KovoDoc* document, VD_Wnd* owner, const VD_BaseImage* thumbnail, VD_Error** error);
	bool SaveDocumentAs(
	    KovoDoc* document, VD_Wnd* owner, const VD_BaseImage* thumbnail, VD_Error** error);
	void AskForSavePath(const char* initialPath, const char* initialName, bool selectFormat,
	    int32_t initialFormat, VD_Wnd* owner, SaveDialogCallback callback);
	bool SaveToChosenPath(const char* path, KovoDoc* document, VD_Wnd* owner, int32_t format,
	    const char* creator, const VD_BaseImage* thumbnail, VD_Error** error);

	// Autosave: a copy saved in the background, watched by a one-second timer on the window.
	// The copy is written in the kind the target's extension names.
	void Autosave(KovoDoc* document, const char* path, VD_Wnd* window);
	// The copy an autosave writes, made on the interface thread while the window waits.
	static std::shared_ptr<KovoDoc> CopyForAutosave(KovoDoc* document);
	// The autosave tasks still watched.
	int32_t AutosaveWatchCount() const { return static_cast<int32_t>(fAutosaveWatches.size()); }

	// Gather: a copy of the document with every media file it uses, in a folder of its own
	// next to the chosen path, with a bill of materials.
	static constexpr int32_t kNoDocumentToGather = -3;
	// Asks for the path as Save As does and gathers there; the gathered document's path goes
	// into gatheredPath. A gather that did not happen answers false with -17 unless a failure
	// of its own was recorded.
	bool GatherDocument(KovoDoc* document, VD_Wnd* owner, VD_String& gatheredPath,
	    VD_Error** error, const VD_BaseImage* thumbnail);
	// The gather into the chosen path's own new folder ("<name>", else "<name> 1" ...), or
	// again into the earlier gather folder that holds the chosen path; on success the chosen
	// path becomes the gathered document's. Format 0 takes the preferred one.
	bool GatherToPath(KovoDoc* document, VD_Wnd* owner, int32_t format, VD_Path& chosenPath,
	    const VD_BaseImage* thumbnail, const VD_StringList* searchFolders, VD_Error** error);
	// Runs GatherDocumentCopy on a task and waits as the other flows do.
	bool RunGatherTask(KovoDoc* document, const char* target, int32_t format,
	    const VD_BaseImage* thumbnail, bool uniqueNames, const ProgressCallback& progress,
	    const VD_StringList* searchFolders);

	// Waits on the interface thread until the task is ready: between polls the progress
	// callback runs, and the messages other threads queued are delivered, so a task's
	// synchronous send to the interface thread never deadlocks the wait.
	static void WaitForTask(const std::future<void>& task, const ProgressCallback& progress);

private:
	struct AutosaveWatch {
		std::shared_future<bool> task;
		int32_t timerID = 0;
		VD_Wnd* window = nullptr;
	};

	void _Init();
	VD_Error* _NewError(int32_t code, const char* message) const;

	SaveDialogCallback fPendingSaveCallback;
	std::vector<KovoDoc*> fOpenDocuments;
	std::vector<DocumentFormatEntry> fFormats;
	DocumentFormatEntry fCurrentFormat;
	std::vector<AutosaveWatch> fAutosaveWatches;
	std::unique_ptr<RootedPathSet> fSourceRoots;
	std::shared_ptr<std::atomic<KovoDoc*>> fAutosaving;
	// Documents a task works on now; interface thread only.
	std::set<const KovoDoc*> fBusy;
	// Open tasks waited for now; interface thread only.
	int32_t fOpening = 0;
	VD_Path fSourceRootsFile;
};

// The body of the gather task: the document saved to the target (its modified mark kept), read
// back into a copy with the given roots, the copy's media collected into the target's folder,
// the copy saved again and the bill of materials written beside it.
bool GatherDocumentCopy(const RootedPathSet& roots, KovoDoc* document, const char* target,
    int32_t format, const VD_BaseImage* thumbnail, bool uniqueNames,
    const VD_StringList* searchFolders);
// Whether the path names an existing file in a folder that holds a bill of materials.
bool IsInGatherFolder(const VD_Path& path);
// Writes the document's bill of materials into the folder, numbered with "_" when the name is
// taken; false when it cannot be written whole.
bool WriteBillOfMaterialsFile(const KovoDoc* document, const VD_Path& folder);
// The credit line written into gathered documents.
VD_String CreditText();

// The warning shown when a save target is the file of an open document.
void AlertNameInUse(const char* path, VD_Wnd* window);
// The user preferences folder joined with "SourceRoots.json".
VD_Path SourceRootsFilePath();
