// Layer scripts: a script file named by path whose function LayerScript runs every time the
// layer is brought to a frame or draws its overlay.
#include "lib_kovo/layers/kovolayer.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/layerscripthost.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

std::atomic<KovoLayerScriptHost*> sLayerScriptHost {nullptr};

} // namespace

void SetLayerScriptHost(KovoLayerScriptHost* host)
{
	// Under both locks, so that no layer script is half-way through the host it replaces.
	VD_ScriptLock scriptLock;
	std::lock_guard<std::recursive_mutex> guard(KovoLayer::LayerScriptMutex());
	sLayerScriptHost.store(host, std::memory_order_release);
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
	fLayerScriptGlobal.Set("");
	fScriptData.Set("NewLayerScript", "TRUE");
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
		fLayerScriptGlobal.Set(host->LoadLayerScript(*this, path.Buffer(), name) ? name : "");
		// Also after a failure: a broken file is not read again until SetLayerScript.
		fLayerScriptReady = true;
	}
	if (fLayerScriptGlobal.IsEmpty() || owner == nullptr)
		return;

	const VD_String global(fLayerScriptGlobal);
	host->CallLayerScript(*this, *owner, global.Buffer());
	// The script may have moved bones.
	const int32_t type = LayerType();
	if (type == LT_BONE || type == LT_SWITCH) {
		if (auto* bones = dynamic_cast<BoneLayer*>(this); bones != nullptr && bones->Skeleton())
			bones->Skeleton()->UpdateBoneMatrix(-1);
	}
}
