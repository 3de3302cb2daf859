#include "lib_kovo/document/missingfilesearch.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "lib_kovo/document/kovodoc.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

// Deeper than any folder tree anyone keeps resources in; keeps the walk's recursion bounded
// where a bind mount repeats a tree.
constexpr int32_t kMaxSharedFolderDepth = 64;

bool IsSeparator(char c)
{
	return c == VD_Path::kSeparator || c == VD_Path::kForeignSeparator;
}

// The second text after the first with one separator between them; the second alone when the
// first is empty.
VD_String Join(const VD_String& first, const VD_String& second)
{
	if (first.IsEmpty())
		return second;
	VD_String joined(first);
	const bool firstEnds = IsSeparator(first.CharAt(first.Length() - 1));
	const bool secondBegins = !second.IsEmpty() && IsSeparator(second.CharAt(0));
	if (!firstEnds && !secondBegins)
		joined.AppendChar(VD_Path::kSeparator);
	joined.Append(second);
	return joined;
}

// The pieces between separators of either kind, blanks kept.
std::vector<std::string> Components(const char* text)
{
	std::vector<std::string> parts(1);
	for (const char* c = text; *c != '\0'; c++) {
		if (IsSeparator(*c))
			parts.emplace_back();
		else
			parts.back().push_back(*c);
	}
	return parts;
}

const std::vector<VD_String>& SubFolderNames()
{
	static const std::vector<VD_String> names = {
	    VD_String(Localize("/Layers/ImageLayer/Images=Images")),
	    VD_String(Localize("/Layers/AudioLayer/Audio=Audio")),
	    VD_String(Localize("/Layers/ImageLayer/Movies=Movies")),
	    VD_String(Localize("/Layers/KovoLayer/Scripts=Scripts"))};
	return names;
}

// Shared folders: replaced whole under the lock, read as a snapshot.
std::mutex sSharedLock;
std::shared_ptr<const std::vector<std::string>> sSharedFolders;

std::shared_ptr<const std::vector<std::string>> SharedSnapshot()
{
	std::lock_guard lock(sSharedLock);
	return sSharedFolders;
}

// The registered locate handler and whether it runs on the interface thread.
struct LocateHandlerEntry {
	LocateFileHandler handler = nullptr;
	void* userData = nullptr;
	bool onPumpThread = false;
};
std::mutex sHandlerLock;
LocateHandlerEntry sHandler;
// The pump target locate requests are queued for.
const char sLocateTarget = 0;

class LocateMessage : public vdp::PumpMessage {
public:
	LocateMessage(const LocateHandlerEntry& entry, LocateFileRequest& request)
	    : fEntry(entry)
	    , fRequest(request)
	{
	}
	void Deliver(vdp::PumpTarget) override { fEntry.handler(fRequest, fEntry.userData); }

private:
	LocateHandlerEntry fEntry;
	LocateFileRequest& fRequest;
};

// Hands the request to the handler, on the interface thread when it belongs there; false when
// nobody is asked or the request was dropped.
bool AskForFile(LocateFileRequest& request)
{
	LocateHandlerEntry entry;
	{
		std::lock_guard lock(sHandlerLock);
		entry = sHandler;
	}
	if (entry.handler == nullptr)
		return false;
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	if (!entry.onPumpThread || pump.IsPumpThread()) {
		entry.handler(request, entry.userData);
		return true;
	}
	return pump.Send(&sLocateTarget, std::make_unique<LocateMessage>(entry, request));
}

void WalkSharedFolder(const std::filesystem::path& folder, int32_t depth,
    std::vector<std::string>& out)
{
	out.push_back(folder.string());
	if (depth >= kMaxSharedFolderDepth)
		return;
	std::error_code error;
	std::vector<std::filesystem::path> children;
	for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
	     it.increment(error)) {
		// A link is never entered: a link to a parent folder would repeat the walk forever.
		if (it->is_symlink(error) || error)
			continue;
		if (it->is_directory(error) && !error)
			children.push_back(it->path());
	}
	std::sort(children.begin(), children.end());
	for (const std::filesystem::path& child : children)
		WalkSharedFolder(child, depth + 1, out);
}

} // namespace

MissingFileSearch::MissingFileSearch(const char* documentPath, bool askUser)
    : fAskUser(askUser)
{
	fDocumentFolder = VD_Path(documentPath != nullptr ? documentPath : "").ParentFolder();
}

void MissingFileSearch::AddLocatedFolder(const char* folder)
{
	if (fLocatedCount >= kLocatedFolderCount || fLocatedCount < 0)
		fLocatedCount = 0;
	fLocatedFolders[size_t(fLocatedCount)] = folder != nullptr ? folder : "";
	fLocatedCount++;
}

const char* MissingFileSearch::LocatedFolder(int32_t index) const
{
	if (index < 0 || index >= kLocatedFolderCount)
		return "";
	return fLocatedFolders[size_t(index)].c_str();
}

void MissingFileSearch::Clear()
{
	fDocumentFolder.Set("");
	fAskUser = false;
	for (std::string& folder : fLocatedFolders)
		folder.clear();
	fLocatedCount = 0;
	fPathsUpdated = false;
}

MissingFileSearchScope::MissingFileSearchScope(KovoDoc& document, MissingFileSearch& search)
    : fDocument(document)
    , fPrevious(document.FileSearch())
{
	document.SetFileSearch(&search);
}

MissingFileSearchScope::~MissingFileSearchScope()
{
	fDocument.SetFileSearch(fPrevious);
}

std::vector<std::string> BuildSharedResourceFolders(const char* contentFolder)
{
	std::vector<std::string> folders;
	if (contentFolder == nullptr || contentFolder[0] == '\0')
		return folders;
	const std::filesystem::path root = std::filesystem::path(contentFolder) / "Shared Resources";
	std::error_code error;
	if (std::filesystem::is_symlink(root, error) || !std::filesystem::is_directory(root, error))
		return folders;
	WalkSharedFolder(root, 0, folders);
	return folders;
}

void SetSharedResourceFolders(std::vector<std::string> folders)
{
	auto list = std::make_shared<const std::vector<std::string>>(std::move(folders));
	std::lock_guard lock(sSharedLock);
	sSharedFolders = std::move(list);
}

std::vector<std::string> SharedResourceFolders()
{
	std::shared_ptr<const std::vector<std::string>> list = SharedSnapshot();
	return list != nullptr ? *list : std::vector<std::string>();
}

void AnswerLocateRequest(LocateFileRequest& request, const char* chosenFile)
{
	if (chosenFile == nullptr || chosenFile[0] == '\0')
		return;
	if (request.locatePath != nullptr) {
		request.locatePath->Set(chosenFile);
		request.locatePath->Append(request.suffix);
	}
	if (request.search != nullptr)
		request.search->AddLocatedFolder(VD_Path(chosenFile).ParentFolder().Buffer());
}

void SetLocateFileHandler(LocateFileHandler handler, void* userData)
{
	{
		std::lock_guard lock(sHandlerLock);
		sHandler.handler = handler;
		sHandler.userData = userData;
		sHandler.onPumpThread = handler != nullptr && vdp::MessagePump::Shared().IsPumpThread();
	}
	// A read still waiting on the old handler is woken without an answer.
	(void)vdp::MessagePump::Shared().Purge(&sLocateTarget);
}

bool LocateMissingFile(VD_String& path, const char* documentPath, KovoDoc* document)
{
	MissingFileSearch* search = document != nullptr ? document->FileSearch() : nullptr;
	const std::shared_ptr<const std::vector<std::string>> shared = SharedSnapshot();
	const bool hasShared = shared != nullptr && !shared->empty();
	const bool hasFolder = search != nullptr && !search->DocumentFolder().IsEmpty();
	const bool asks = search != nullptr && search->AskUser();
	const bool hasLocated = search != nullptr && search->LocatedCount() >= 1;
	if (!hasFolder && !asks && !hasLocated && !hasShared)
		return false;

	// A "*" at the end marks a tag: everything from the first "*" on stays with the path.
	VD_String filePart(path);
	VD_String suffix;
	const int32_t star = path.FindChar('*');
	if (path.EndsWith("*") && star >= 0) {
		filePart = path.Left(star);
		suffix = path.Substring(star, path.Length());
	}
	if (filePart.IsEmpty() || VD_Path(filePart).IsFile())
		return false;

	const VD_String fileName = VD_Path(filePart).FileName();
	if (fileName.IsEmpty())
		return false;
	const auto take = [&](const VD_String& candidate) {
		if (!VD_Path(candidate).IsFile())
			return false;
		path = candidate;
		path.Append(suffix);
		if (document != nullptr)
			document->MarkModified();
		if (search != nullptr)
			search->NotePathUpdated();
		return true;
	};

	// Without a document folder there is nothing to look beside: relative names would only
	// probe the process's current folder.
	if (hasFolder) {
		const VD_String& folder = search->DocumentFolder();
		if (take(Join(folder, fileName)))
			return true;
		for (const VD_String& name : SubFolderNames()) {
			if (take(Join(Join(folder, name), fileName)))
				return true;
		}
	}

	if (hasLocated) {
		for (int32_t i = 0; i < MissingFileSearch::kLocatedFolderCount; i++) {
			const char* folder = search->LocatedFolder(i);
			if (folder[0] == '\0')
				break;
			if (take(Join(VD_String(folder), fileName)))
				return true;
		}
	}

	if (hasShared) {
		// The document's name among the stored folders guesses where below a shared folder its
		// files were kept: D:\Old\Show\Images\sky.png from Show.kovoproj gives Show/Images.
		// Stored paths may carry either separator.
		const std::vector<std::string> parts = Components(filePart.Buffer());
		VD_String guess;
		if (documentPath != nullptr && documentPath[0] != '\0') {
			const VD_String base = VD_Path(documentPath).NameWithoutExtension();
			guess = base;
			if (parts.size() > 2) {
				for (size_t i = parts.size() - 2; i >= 1; i--) {
					if (parts[i] == base.Buffer()) {
						for (size_t j = i + 1; j + 1 < parts.size(); j++)
							guess = Join(guess, VD_String(parts[j].c_str()));
						break;
					}
				}
			}
		}
		const VD_String parentName(parts.size() >= 2 ? parts[parts.size() - 2].c_str() : "");
		for (const std::string& entry : *shared) {
			const VD_String folder(entry.c_str());
			if (!guess.IsEmpty() && take(Join(Join(folder, guess), fileName)))
				return true;
			if (!parentName.IsEmpty() && take(Join(Join(folder, parentName), fileName)))
				return true;
			if (take(Join(folder, fileName)))
				return true;
		}
	}

	if (asks) {
		LocateFileRequest request;
		request.suffix = suffix;
		request.path = filePart;
		request.locatePath = &path;
		request.search = search;
		const VD_String before(path);
		if (AskForFile(request) && !(path == before)) {
			if (document != nullptr)
				document->MarkModified();
			search->NotePathUpdated();
			return true;
		}
	}
	return false;
}
