// Layer scripts: a script file named by path whose function LayerScript runs every time the
// layer is brought to a frame or draws its overlay.
#include "lib_kovo/layers/kovolayer.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <system_error>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

std::atomic<KovoLayerScriptHost*> sLayerScriptHost {nullptr};
// The layer scripts running on this thread, the nested ones counted.
thread_local int sLayerScriptDepth = 0;

class LayerScriptScope {
public:
	LayerScriptScope() { sLayerScriptDepth++; }
	~LayerScriptScope() { sLayerScriptDepth--; }
	LayerScriptScope(const LayerScriptScope&) = delete;
	LayerScriptScope& operator=(const LayerScriptScope&) = delete;
};

// The path with symbolic links of its existing part resolved and "." and ".." taken out; empty
// when it cannot be resolved.
std::filesystem::path Resolved(const std::filesystem::path& path)
{
	std::error_code error;
	std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
	if (error || !resolved.is_absolute())
		return {};
	return resolved.lexically_normal();
}

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
	if (folder.empty() || path.empty())
		return false;
	auto inner = path.begin();
	for (auto part = folder.begin(); part != folder.end(); ++part, ++inner) {
		// The root's trailing separator gives an empty last part.
		if (part->empty() && std::next(part) == folder.end())
			return true;
		if (inner == path.end() || *inner != *part)
			return false;
	}
	return true;
}

} // namespace

bool LayerScriptMayReach(const char* documentPath, const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return false;
	const std::filesystem::path target = Resolved(path);
	if (target.empty())
		return false;
	if (documentPath != nullptr && documentPath[0] != '\0') {
		const std::filesystem::path folder
		    = Resolved(std::filesystem::path(documentPath).parent_path());
		if (IsInside(target, folder))
			return true;
	}
	KovoLayerScriptHost* host = LayerScriptHost();
	if (host == nullptr)
		return false;
	for (const std::string& content : host->ContentFolders()) {
		if (!content.empty() && IsInside(target, Resolved(content)))
			return true;
	}
	return false;
}

void RefuseStrayLayerScript(const char* documentPath, VD_Path& path)
{
	if (path.IsEmpty() || LayerScriptHost() == nullptr
	    || LayerScriptMayReach(documentPath, path.Buffer()))
		return;
	ConsolePrintError("The layer script \"%s\" lies outside the document's folder and the content "
	                  "folders, so it is not run",
	    path.Buffer());
	path.Set("");
}

bool ScriptMayReach(const char* path)
{
	KovoLayerScriptHost* host = LayerScriptHost();
	return host == nullptr || host->MayReach(path);
}

void SetLayerScriptHost(KovoLayerScriptHost* host)
{
	// Under both locks, so that no layer script is half-way through the host it replaces.
	VD_ScriptLock scriptLock;
	std::lock_guard<std::recursive_mutex> guard(KovoLayer::LayerScriptMutex());
	sLayerScriptHost.store(host, std::memory_order_release);
}

bool LayerScriptRunning()
{
	return sLayerScriptDepth > 0;
}

KovoLayerScriptHost* LayerScriptHost()
{
	return sLayerScriptHost.load(std::memory_order_acquire);
}

void KovoLayer::SetLayerScript(const char* path)
{
	VD_ScriptLock scriptLock;
	std::lock_guard<std::recursive_mutex> guard(LayerScriptMutex());
	fLayerScriptRef.reset();
	fLayerScriptPath.Set(path != nullptr ? path : "");
	fLayerScriptReady = false;
	_UnloadLayerScript();
	fScriptData.Set("NewLayerScript", "TRUE");
}

void KovoLayer::_UnloadLayerScript()
{
	if (fLayerScriptGlobal.IsEmpty())
		return;
	if (KovoLayerScriptHost* host = LayerScriptHost(); host != nullptr)
		host->UnloadLayerScript(fLayerScriptGlobal.Buffer());
	fLayerScriptGlobal.Set("");
}

void KovoLayer::RunLayerScript(KovoDoc* document)
{
	KovoDoc* owner = fDocument != nullptr ? fDocument : document;
	if (owner != nullptr && (owner->IsSaving() || owner->IsRestoringSnapshot()))
		return;
	if (fLayerScriptPath.IsEmpty() || LayerScriptHost() == nullptr)
		return;

	// The script lock before the layer-script lock, always: a tool script that brings a layer to
	// a frame already holds the script lock when it gets here.
	VD_ScriptLock scriptLock;
	std::lock_guard<std::recursive_mutex> guard(LayerScriptMutex());
	KovoLayerScriptHost* host = LayerScriptHost();
	if (host == nullptr || fLayerScriptPath.IsEmpty())
		return;

	if (!fLayerScriptReady) {
		// The file stays reachable for the length of the load.
		const std::shared_ptr<VD_FileRef> use = fLayerScriptRef;
		char name[48];
		std::snprintf(name, sizeof(name), "LS_%p", static_cast<void*>(this));
		const VD_Path path(fLayerScriptPath);
		const LayerScriptScope running;
		fLayerScriptGlobal.Set(host->LoadLayerScript(*this, path.Buffer(), name) ? name : "");
		// Also after a failure: a broken file is not read again until SetLayerScript.
		fLayerScriptReady = true;
	}
	if (fLayerScriptGlobal.IsEmpty() || owner == nullptr)
		return;

	const VD_String global(fLayerScriptGlobal);
	{
		const LayerScriptScope running;
		host->CallLayerScript(*this, *owner, global.Buffer());
	}
	// The script may have moved bones.
	const int32_t type = LayerType();
	if (type == LT_BONE || type == LT_SWITCH) {
		if (auto* bones = dynamic_cast<BoneLayer*>(this); bones != nullptr && bones->Skeleton())
			bones->Skeleton()->UpdateBoneMatrix(-1);
	}
}
