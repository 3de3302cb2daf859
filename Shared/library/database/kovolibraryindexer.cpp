#include "library/database/kovolibraryindexer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "library/database/kovosqlitedatabaseagent.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_path.h"

namespace {

const char* const kKovoIndexerItemExtensions[] = {
	"stridan", "stridanx", "stridanproj", "brvx", "flecko", "fleckox", "fleckoproj",
	"kovostyle", "zeltostyle", "kovoaction",
};

bool KovoIndexerIsDocument(const char* ext)
{
	if (std::strcmp(ext, "kovo") == 0 || IsDocumentExtension(ext))
		return true;
	for (const char* one : kKovoIndexerItemExtensions)
		if (std::strcmp(ext, one) == 0)
			return true;
	return false;
}

std::string KovoIndexerLower(std::string text)
{
	for (char& c : text)
		if (c >= 'A' && c <= 'Z')
			c = char(c - 'A' + 'a');
	return text;
}

// How long a request waits for a worker that is ending after a stop.
constexpr std::chrono::seconds kKovoIndexerLeaveWait {10};

struct KovoIndexerRequest {
	std::vector<std::string> folders;
	int32_t phase = 0;
};

// Never destroyed: the worker may still wait on it while the process ends.
struct KovoIndexerQueue {
	std::mutex lock;
	std::condition_variable changed;
	std::deque<KovoIndexerRequest> waiting;
	bool busy = false;
	KovoLibraryIndexerThread* worker = nullptr;
	// The worker saw the stop flag and is ending: the next request after a resume needs a new one.
	bool workerLeaving = false;
	KovoLibraryIndexerThreadFactory factory;
	KovoLibraryIndexerThread::WalkHook hook = nullptr;
	void* hookContext = nullptr;
};

KovoIndexerQueue& KovoIndexerTheQueue()
{
	static auto* queue = new KovoIndexerQueue;
	return *queue;
}

TGSQLiteDatabaseUpdateThread* KovoIndexerEnqueue(std::vector<std::string> folders, int32_t phase)
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::lock_guard<std::mutex> hold(queue.lock);
	if (gStopIndexing.load())
		return nullptr;
	KovoIndexerRequest request;
	request.phase = phase == 1 ? 1 : 0;
	for (std::string& folder : folders) {
		if (folder.empty())
			continue;
		bool queued = false;
		for (const KovoIndexerRequest& one : queue.waiting)
			if (one.phase <= request.phase &&
			    std::find(one.folders.begin(), one.folders.end(), folder) != one.folders.end())
				queued = true;
		if (!queued && std::find(request.folders.begin(), request.folders.end(), folder) ==
		                   request.folders.end())
			request.folders.push_back(std::move(folder));
	}
	if (!request.folders.empty()) {
		queue.waiting.push_back(std::move(request));
		queue.changed.notify_all();
	}
	if (queue.worker != nullptr && queue.workerLeaving) {
		// It ends without the queue's lock; a worker that does not is left to the exit.
		if (!queue.worker->Join(kKovoIndexerLeaveWait))
			return nullptr;
		delete queue.worker;
		queue.worker = nullptr;
		queue.workerLeaving = false;
	}
	if (queue.worker == nullptr) {
		queue.worker = new KovoLibraryIndexerThread(&queue.factory, BPath(), 0);
		queue.worker->SetDetached(false);
		queue.worker->Start();
	}
	return queue.worker;
}

BStringList KovoIndexerList(const std::vector<std::string>& folders)
{
	BStringList list;
	for (const std::string& folder : folders)
		list.Add(BString(folder.c_str()));
	return list;
}

} // namespace

bool HasCompanionItem(const char* path)
{
	if (path == nullptr)
		return false;
	BString folder;
	BString name;
	SplitPath(path, &folder, &name, nullptr);
	if (folder.IsEmpty() || name.IsEmpty())
		return false;
	DIR* dir = ::opendir(folder.String());
	if (dir == nullptr)
		return false;
	std::string stem = KovoIndexerLower(name.String());
	bool found = false;
	while (dirent* entry = ::readdir(dir)) {
		std::string other = entry->d_name;
		size_t dot = other.rfind('.');
		if (dot == std::string::npos || dot == 0)
			continue;
		if (KovoIndexerLower(other.substr(0, dot)) != stem)
			continue;
		std::string ext = KovoIndexerLower(other.substr(dot + 1));
		if (ext == "mov" || ext == "avi" || ext == "jpg" || ext == "lnk" ||
		    KovoIndexerIsDocument(ext.c_str())) {
			found = true;
			break;
		}
	}
	::closedir(dir);
	return found;
}

int64_t KovoSQLiteDatabaseTraverser::ModificationTime(const BPath& path)
{
	struct stat info;
	if (::stat(path.FullPath().String(), &info) != 0)
		return 0;
	return int64_t(info.st_mtime);
}

bool KovoSQLiteDatabaseTraverser::ShouldIndexFolder(const char* leaf, int32_t kind)
{
	return (kind & BDirRefTraverser::kFolderEntry) != 0 && leaf != nullptr &&
	       std::strcmp(leaf, "_LibraryData") != 0;
}

bool KovoSQLiteDatabaseTraverser::ShouldIndexFile(const BPath& path, int32_t kind)
{
	if ((kind & BDirRefTraverser::kFileEntry) == 0)
		return false;
	VD_Path file(path.FullPath().String());
	if (file.ParentFolder().FileName() == "_LibraryData")
		return false;
	VD_String ext = file.Extension();
	if (KovoIndexerIsDocument(ext.Buffer()))
		return true;
	VD_String major = file.MimeMajorType();
	if (major == "image")
		return !(ext == "png" && HasCompanionItem(path.FullPath().String()));
	return major == "video" || major == "audio";
}

BArray<TGSQLiteDatabaseAgent::FieldValuePair> KovoSQLiteDatabaseTraverser::MakeItemRow(
	const char* uri, const char* label, bool isFolder)
{
	BArray<TGSQLiteDatabaseAgent::FieldValuePair> row;
	auto add = [&row](const char* field, const TGSQLiteDatabaseValue& value) {
		TGSQLiteDatabaseAgent::FieldValuePair pair;
		pair.field = field;
		pair.value = value;
		row.Add(pair);
	};
	add("label", TGSQLiteDatabaseValue::Text(label));
	add("uri", TGSQLiteDatabaseValue::Text(uri));
	add("thumbnail", TGSQLiteDatabaseValue::Text(""));
	add("description", TGSQLiteDatabaseValue::Text(""));
	if (isFolder) {
		add("isDir", TGSQLiteDatabaseValue::Integer(1));
	} else {
		add("user_comments", TGSQLiteDatabaseValue::Text(""));
		add("framerate", TGSQLiteDatabaseValue::Text(""));
	}
	for (const char* field : {"creator", "type", "title", "contributor", "rights", "rightsholder",
	                          "created", "hasVersion", "audience", "instructionalMethod",
	                          "subject", "requires"})
		add(field, TGSQLiteDatabaseValue::Text(""));
	return row;
}

void KovoSQLiteDatabaseTraverser::RecordEntry(const BPath& path, const BString& name,
                                              bool isFolder)
{
	if (fAgent == nullptr)
		return;
	BString uri("file://");
	uri.Append(path.FullPath());
	BString label = name;
	if (!isFolder) {
		BString ext;
		path.GetExtension(ext);
		if (!ext.IsEmpty()) {
			label.Append('.');
			label.Append(ext);
		}
	}
	TGSQLiteDatabaseAgent::FieldValuePair key;
	key.field = "uri";
	key.value = TGSQLiteDatabaseValue::Text(uri.String());
	bool exists = false;
	int tested = fAgent->ResourceExists(key, exists);
	if (fPhase == 0) {
		auto row = MakeItemRow(uri.String(), label.String(), isFolder);
		if (tested == 0 && !exists)
			fAgent->InsertResource(row);
		else
			fAgent->UpdateResource(key, row);
	} else if (!isFolder && tested == 0 && !exists) {
		fAgent->InsertResource(MakeItemRow(uri.String(), label.String(), false));
	}
}

KovoLibraryIndexerThread::KovoLibraryIndexerThread(TGSQLiteDatabaseUpdateThreadFactory* factory,
                                                   const BPath& folder, int32_t phase)
	: TGSQLiteDatabaseUpdateThread(factory, folder, phase)
{
}

bool KovoLibraryIndexerThread::Run()
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	KovoIndexerRequest request;
	{
		std::unique_lock<std::mutex> hold(queue.lock);
		queue.changed.wait(hold, [&] { return gStopIndexing.load() || !queue.waiting.empty(); });
		if (gStopIndexing.load()) {
			queue.workerLeaving = true;
			return false;
		}
		request = std::move(queue.waiting.front());
		queue.waiting.pop_front();
		queue.busy = true;
	}
	BStringList folders = KovoIndexerList(request.folders);
	if (request.phase == 0) {
		ReportState(kUpdateFirstPassStarting);
		SetPass(folders, 0);
		WalkFolders();
		ReportState(kUpdateFirstPassDone);
	}
	if (!gStopIndexing.load()) {
		SortByValidation(folders);
		SetPass(folders, 1);
		WalkFolders();
		ReportState(kUpdateSecondPassDone);
	}
	{
		std::lock_guard<std::mutex> hold(queue.lock);
		queue.busy = false;
		queue.changed.notify_all();
	}
	return true;
}

void KovoLibraryIndexerThread::GetAgent(TGSQLiteDatabaseAgent& agent)
{
	KovoSQLiteDatabaseAgent library;
	agent.connection = library.connection;
}

TGSQLiteDatabaseTraverser* KovoLibraryIndexerThread::NewTraverser(TGSQLiteDatabaseAgent& agent,
                                                                  int32_t phase)
{
	return new KovoSQLiteDatabaseTraverser(&agent, phase);
}

void KovoLibraryIndexerThread::WillWalkFolder(const char* path)
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	KovoLibraryIndexerThread::WalkHook hook;
	void* context;
	{
		std::lock_guard<std::mutex> hold(queue.lock);
		hook = queue.hook;
		context = queue.hookContext;
	}
	if (hook != nullptr)
		hook(path, Phase(), context);
}

void KovoLibraryIndexerThread::SetWalkHook(WalkHook hook, void* context)
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::lock_guard<std::mutex> hold(queue.lock);
	queue.hook = hook;
	queue.hookContext = context;
}

void KovoLibraryIndexerThread::SortByValidation(BStringList& folders)
{
	std::vector<std::pair<int32_t, std::string>> dated;
	KovoSQLiteDatabaseAgent agent;
	for (int32_t i = 0; i < folders.Count(); ++i)
		dated.emplace_back(agent.GetDirectoryDateValidated(folders.ItemAt(i)), folders.ItemAt(i));
	// std::string compares as unsigned bytes.
	std::sort(dated.begin(), dated.end());
	BStringList sorted;
	for (const auto& one : dated)
		sorted.Add(BString(one.second.c_str()));
	folders = sorted;
}

TGSQLiteDatabaseUpdateThread* KovoLibraryIndexerThreadFactory::NewThreadForFolder(
	const BPath& path, int32_t phase)
{
	return KovoIndexerEnqueue({path.FullPath().String()}, phase);
}

TGSQLiteDatabaseUpdateThread* KovoLibraryIndexerThreadFactory::NewThreadForFolders(
	const BStringList& folders, int32_t phase)
{
	std::vector<std::string> list;
	for (int32_t i = 0; i < folders.Count(); ++i)
		list.emplace_back(folders.ItemAt(i));
	return KovoIndexerEnqueue(std::move(list), phase);
}

bool KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::milliseconds bound)
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::unique_lock<std::mutex> hold(queue.lock);
	return queue.changed.wait_for(hold, bound,
	                              [&] { return queue.waiting.empty() && !queue.busy; });
}

void KovoLibraryIndexerThreadFactory::StopAll()
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::lock_guard<std::mutex> hold(queue.lock);
	gStopIndexing.store(true);
	queue.waiting.clear();
	queue.changed.notify_all();
}

void KovoLibraryIndexerThreadFactory::Resume()
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::lock_guard<std::mutex> hold(queue.lock);
	gStopIndexing.store(false);
}

bool KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::milliseconds bound)
{
	StopAll();
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	KovoLibraryIndexerThread* worker;
	{
		std::lock_guard<std::mutex> hold(queue.lock);
		worker = queue.worker;
	}
	if (worker == nullptr)
		return true;
	worker->RequestStop();
	if (!worker->Join(bound))
		return false;
	std::lock_guard<std::mutex> hold(queue.lock);
	delete queue.worker;
	queue.worker = nullptr;
	queue.workerLeaving = false;
	return true;
}

int32_t KovoLibraryIndexerThreadFactory::WaitingCount()
{
	KovoIndexerQueue& queue = KovoIndexerTheQueue();
	std::lock_guard<std::mutex> hold(queue.lock);
	return int32_t(queue.waiting.size());
}
